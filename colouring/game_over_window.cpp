/*
 * Runs the screen shown over a picture as a set of coroutines that share a few flags. CustomInit
 * keeps the window invisible and waits on m_previewEndLoading, which PrepareMainPreviewTask raises
 * once loading has ended, whether or not it worked. After that the window either slides in or
 * appears at once. The exits stop a running replay first, and the way to the menu also waits for
 * saving. The window can be destroyed while a coroutine is suspended, so those that go on to use
 * members hold a handle to it and test that handle after waiting.
 */
#include "colouring/game_over_window.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "colouring/game_manager.h"
#include "colouring/picture_share.h"
#include "core/crash_reporter.h"
#include "core/ddebug.h"
#include "core/image_map.h"
#include "core/sprite_map.h"
#include "engine/render/texture.h"
#include "engine/scheduler.h"
#include "engine/time.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "menu/model_ui.h"
#include "menu/page_tab_toggle.h"
#include "platform/ads_provider.h"
#include "shell/localization_manager.h"
#include "shell/main_manager.h"
#include "shell/scene_tools.h"
#include "shell/windows_manager.h"

namespace colouring {

using core::DDebug;

namespace {

// A null object is skipped, so callers can pass template references that were left unset.
void SetShown(engine::GameObject* object, bool shown) {
  if (object) object->SetActive(shown);
}
// Switches the component's whole game object, not just the component itself.
template <class T>
void SetShown(const engine::Handle<T>& component, bool shown) {
  if (auto* c = component.get()) c->gameObject()->SetActive(shown);
}
void SetShown(const engine::Handle<engine::GameObject>& object, bool shown) { SetShown(object.get(), shown); }

void SetAlpha(const engine::Handle<engine::ui::Image>& image, float alpha) {
  if (auto* i = image.get()) {
    // The colour is read back first, so that only its alpha changes and the tint stays.
    engine::Color c = i->color();
    c.a = alpha;
    i->SetColor(c);
  }
}

// For these kinds the preview task tries to photograph the picture anew instead of using the
// stored tiles.
bool IsPreviewOld(catalogue::PreviewResultType type) {
  using catalogue::PreviewResultType;
  return type == PreviewResultType::PreviewV2 || type == PreviewResultType::Preview_old ||
         type == PreviewResultType::Screenshot_old;
}

platform::AdsProvider* Ads() {
  auto* main = shell::MainManager::Instance();
  // Null without an app controller; callers then go on without an ad.
  return main ? main->AdsProvider() : nullptr;
}

// Back in the game after the window closed: the interstitial, then the
// white cover lifts. Runs on its own: the window is closed by then.
engine::Task<void> AfterBackToGame() {
  if (auto* ads = Ads()) {
    auto ad = ads->ShowInterstitialAndWaitEnd(GameOverWindow::kExitPlacement, false, nullptr);
    co_await ad;
  }
  co_await engine::NextFrame();
  auto hide = shell::SceneTools::WhiteHide(false);
  co_await hide;
}

}  // namespace

// ---- set-up and bindings ----

void GameOverWindow::Start() {
  Listen(m_backButton, [this] { Close(); });
  Listen(m_shareButton, [this] { UIShare(); });
  Listen(m_replayButton, [this] { ReplayAnimationClick(); });
  Listen(m_imageButton, [this] { ReplayAnimationClick(); });
  Listen(m_morePicturesButton, [this] { UIBackToMenu(); });
  // This event is reached through the class, not through one cell, and the lambda holds a bare
  // pointer to the window. The subscription must therefore end no later than the window, which
  // OnDestroy sees to.
  m_listeners += menu::ModelUI::OnBeforeLoadLevel().Subscribe([this](menu::ModelUI* cell) { OnCellOpens(cell); });
}

void GameOverWindow::OnDestroy() {
  // Listeners go first, so no event can reach the window while its textures are being released.
  m_listeners.Clear();
  UnloadTextures();
}

void GameOverWindow::Listen(const engine::Handle<engine::ui::Button>& button, std::function<void()> action) {
  // Each subscription is kept in m_listeners, so clearing that one collection detaches every
  // button; an unset button is skipped.
  if (auto* b = button.get()) m_listeners += b->onClick.Subscribe(std::move(action));
}

void GameOverWindow::Init() { BaseWindow::Init(); }

void GameOverWindow::OnEscapeClicked() { Close(); }

engine::Task<void> GameOverWindow::CustomInit(works::WorkDataPtr workData, bool isEndGame, bool isAlreadyEnded,
                                              bool isMainPreviewWaitAnimation) {
  auto self = engine::Ref(this);
  // The window counts as not inited until the last line, after any slide-in has finished.
  SetWindowInited(false);
  SetShown(m_nextView, false);
  m_isEndGame = isEndGame;
  m_workData = std::move(workData);
  // A null work stops the set-up here, before the canvas group or the preview flag is touched.
  if (!m_workData) {
    DDebug::LogError("GameOverWindow: no work to show");
    co_return;
  }

  if (auto* title = _title.get()) {
    auto* localization = shell::LocalizationManager::Instance();
    std::string text;
    // Without a localization manager the title is set to empty text, so a reused window does not
    // keep the title of an earlier work.
    if (localization)
      text = m_workData->Completed
                 ? localization->GetCongratzString(false)
                 : localization->GetString(shell::LocalizeKeys::congratz_keep_going,
                                           shell::LocalizationManager::Format::None, true);
    title->SetText(text);
  }

  auto* group = GetComponent<engine::ui::CanvasGroup>();
  if (group) {
    // Zero alpha hides the window while its objects stay active, and taps pass through it until
    // the preview is ready.
    group->SetAlpha(0);
    group->SetBlocksRaycasts(false);
  }
  // Only a game that ends now is animated. With isEndGame and isAlreadyEnded both true this is
  // false and the window appears at once, yet m_isEndGame stays true, so closing still leads to
  // the menu.
  m_animatedEnd = isEndGame && !isAlreadyEnded;
  if (isMainPreviewWaitAnimation) {
    SetShown(_rawImageMap, false);
    SetShown(_rawImage, false);
    SetShown(m_loadingAnimation, true);
  } else {
    // A reused window may still hold true from its last preview. Lowering the flag here makes the
    // wait below last until the new preview has ended loading, although PrepareMainPreview is
    // called only later.
    m_previewEndLoading = false;
  }
  // Started without waiting, so slow suggestions do not hold up the main preview.
  StartTask(PrepareSubPreviews(m_animatedEnd));

  if (!m_previewEndLoading) {
    // The test for a live window comes first: it guards the member read after it, and it ends the
    // wait if the window is destroyed.
    auto loaded = [self] { return !engine::Alive(self) || self->m_previewEndLoading; };
    co_await engine::Until(loaded);
    if (!engine::Alive(self)) co_return;
  }

  // For an animated end these parts stay hidden here, and AnimateEndGame reveals them in its own
  // order.
  const bool shownAtOnce = !m_animatedEnd;
  SetShown(m_top, shownAtOnce);
  SetShown(m_bottom, shownAtOnce);
  SetShown(m_content, shownAtOnce);
  SetShown(m_generalBackground, shownAtOnce);
  if (group) {
    group->SetAlpha(1);
    group->SetBlocksRaycasts(true);
  }

  if (m_animatedEnd) {
    // Mask and shadow belong to the framed preview, so they are off while it grows from full
    // screen and return once it rests.
    SwitchShadowAndMask(false);
    auto slide = AnimateEndGame();
    co_await slide;
    if (!engine::Alive(self)) co_return;
    SwitchShadowAndMask(true);
  } else {
    SwitchShadowAndMask(true);
    // Not awaited: the window counts as inited while the hint is still fading in.
    StartTask(ShowReplayButton(0, true));
  }
  SetWindowInited(true);
}

// ---- the preview ----

void GameOverWindow::PrepareMainPreview(bool) { StartTask(PrepareMainPreviewTask()); }

engine::Task<void> GameOverWindow::PrepareMainPreviewTask() {
  auto self = engine::Ref(this);
  m_previewEndLoading = false;
  // A local copy, so a later CustomInit that replaces m_workData cannot change the work in the
  // middle of loading.
  works::WorkDataPtr work = m_workData;
  std::shared_ptr<works::PreviewResult> result;
  bool loaded = false;
  bool failed = false;
  try {
    if (!work) throw std::runtime_error("no work");
    auto load = work->LoadPreviewAsync(true);
    std::shared_ptr<works::PreviewResult> preview = co_await load;
    result = std::move(preview);
    // The window went away during the load, so no view will take the result over and it must be
    // released here.
    if (!engine::Alive(self)) {
      if (result) {
        core::TexturesPoolsController::ReleaseTexture(result->Texture);
        if (result->ImageMap) result->ImageMap->Unload();
      }
      co_return;
    }
    if (!result) throw std::runtime_error("no preview of " + work->ImageID);

    SetShown(_rawImageMap, result->PreviewResultType == catalogue::PreviewResultType::ScreenshotV2);
    const bool newPhoto = IsPreviewOld(result->PreviewResultType);
    bool success = true;
    if (newPhoto) {
      if (result->ImageMap) result->ImageMap->Unload();
      result->ImageMap = nullptr;
      // Success is assumed lost until a new photograph has been cut into tiles. With no game
      // manager or a null photograph it stays false, and the branch below shows the stored texture
      // instead.
      success = false;
      auto* game = GameManager::Instance();
      core::TexturePtr photo;
      if (game) {
        auto shot = game->GetScreenshotFromCurrentWork();
        core::TexturePtr taken = co_await shot;
        photo = std::move(taken);
      }
      // The photograph is not yet owned by a map at this point, so it is released by itself along
      // with the stored texture.
      if (!engine::Alive(self)) {
        core::TexturesPoolsController::ReleaseTexture(photo);
        core::TexturesPoolsController::ReleaseTexture(result->Texture);
        co_return;
      }
      if (photo) {
        result->ImageMap = core::ImageMap::CreateNew(photo, engine::TextureFormat::RGB24);
        auto cut = result->ImageMap->InitializeTexture(core::ImageMap::SIZE, core::ImageMap::TOTAL_SIZE, true);
        const bool done = co_await cut;
        success = done;
        if (!engine::Alive(self)) {
          result->ImageMap->Unload();
          core::TexturesPoolsController::ReleaseTexture(result->Texture);
          co_return;
        }
      }
    }
    SetShown(_rawImage, newPhoto);
    if (success && result->ImageMap) {
      if (auto* view = _rawImageMap.get()) {
        // The view's former map is unloaded before it is replaced, except when it is the very map
        // about to be shown.
        if (auto previous = view->ImageMapPtr(); previous && previous != result->ImageMap) previous->Unload();
        view->Clear();
        view->Set(result->ImageMap, true);
        loaded = result->ImageMap->Initialized();
      }
    } else {
      if (auto* raw = _rawImage.get()) {
        // Only a Texture2D goes back to the pool. A texture of another kind fails the cast and is
        // left to its owner.
        if (auto shown = std::dynamic_pointer_cast<engine::Texture2D>(raw->texture()))
          core::TexturesPoolsController::ReleaseTexture(shown);
        // The UV rectangle comes from the picture's info; without it the image keeps the rectangle
        // it had.
        if (work->ImageInfo) work->ImageInfo->SetRawImageUV(raw);
        raw->SetTexture(result->Texture);
        raw->gameObject()->SetActive(true);
        loaded = result->Texture != nullptr;
      }
    }
  } catch (const std::exception& e) {
    failed = true;
    DDebug::LogError(std::string("GameOverWindow.PrepareMainPreview: ") + e.what());
  }
  // Covers the results no view took over, for example after an exception, with a null texture or
  // when the view is unset.
  if (!loaded && result) {
    core::TexturesPoolsController::ReleaseTexture(result->Texture);
    if (result->ImageMap) result->ImageMap->Unload();
  }
  // Raised after a failure too, since CustomInit would otherwise wait for as long as the window
  // lives.
  m_previewEndLoading = true;
  // A failed preparation leaves the loading mark in place of the preview.
  if (!failed) SetShown(m_loadingAnimation, false);
}

void GameOverWindow::SetRenderTex(std::shared_ptr<engine::Texture> texture) {
  if (auto* raw = _rawImage.get()) {
    // The still preview may have left a cropped UV rectangle; a render texture is shown whole.
    raw->SetUVRect({0, 0, 1, 1});
    if (m_materialClearPreview) raw->SetMaterial(m_materialClearPreview);
    raw->SetTexture(std::move(texture));
    raw->gameObject()->SetActive(true);
  }
  SetShown(_rawImageMap, false);
}

void GameOverWindow::SkipRenderTex() {
  if (auto* raw = _rawImage.get()) {
    // The image is hidden before its texture is dropped, and the tiled view then takes its place.
    raw->gameObject()->SetActive(false);
    raw->SetTexture(nullptr);
  }
  SetShown(_rawImageMap, true);
}

void GameOverWindow::UnloadTextures() {
  if (auto* view = _rawImageMap.get()) {
    if (auto map = view->ImageMapPtr()) map->Unload();
  }
  if (auto* raw = _rawImage.get()) {
    if (auto texture = std::dynamic_pointer_cast<engine::Texture2D>(raw->texture()))
      core::TexturesPoolsController::ReleaseTexture(texture);
    // Clearing the reference means a second call finds no texture here to release again.
    raw->SetTexture(nullptr);
  }
}

std::shared_ptr<core::ImageMap> GameOverWindow::ShownMap() const {
  auto* view = _rawImageMap.get();
  return view ? view->ImageMapPtr() : nullptr;
}

// ---- the slide-in ----

engine::Task<void> GameOverWindow::AnimateEndGame() {
  auto self = engine::Ref(this);
  // Input is off while the parts move, and comes back once the covers have faded.
  shell::SceneTools::DisableEventSystem();
  SetShown(m_bottomTransitionBackground, true);
  SetShown(m_transitionBackground, true);
  SetAlpha(m_transitionBackground, 0);
  if (auto* text = m_tapToReplayButtonText.get()) text->SetAlpha(0);

  co_await engine::Frames(2);
  if (!engine::Alive(self)) co_return;
  engine::Handle<engine::ui::RectTransform> container = m_imageContainer;
  engine::Vector2 minAnchor{0, 0}, maxAnchor{1, 1}, position{};
  if (auto* c = container.get()) {
    // The template's own anchors and position are kept as the goal of the slide before the
    // container is stretched over its whole parent.
    minAnchor = c->anchorMin();
    maxAnchor = c->anchorMax();
    position = c->anchoredPosition();
    c->SetAnchors({0, 0}, {1, 1});
  }
  if (auto* bottom = m_bottom.get()) bottom->SetSizeDelta({0, 0});

  co_await engine::NextFrame();
  if (!engine::Alive(self)) co_return;
  // Without a centre object the start equals the goal, so only the anchors move.
  const engine::Vector2 start = m_imageCenter ? m_imageCenter->anchoredPosition() : position;
  const engine::Vector2 bottomSize = m_bottomMaxSizeController ? m_bottomMaxSizeController->sizeDelta() : engine::Vector2{};
  if (auto* c = container.get()) c->SetAnchoredPosition(start);
  SetShown(m_content, true);
  if (auto* map = _rawImageMap.get()) map->SetAlpha(1);
  SetAlpha(m_transitionBackground, 1);
  SetShown(m_generalBackground, true);
  SetShown(m_replayButton, false);
  SetShown(m_bottom, true);
  SetShown(m_bottomMoreButton, false);

  // The floor keeps the division below from dividing by zero when the time is set to 0.
  const float moving = std::max(m_movingTime, 0.0001f);
  const float end = engine::Time::time() + moving;
  while (container && engine::Time::time() < end) {
    // Runs from 0 to 1. With 0.7 s in all and 0.35 s left, t is 1 - 0.5 = 0.5; a minimum anchor of
    // 0.1 then stands at 0.05 and a maximum of 0.9 at 0.95.
    const float t = std::clamp(1.0f - (end - engine::Time::time()) / moving, 0.0f, 1.0f);
    auto* c = container.get();
    c->SetAnchors(engine::Vector2{0, 0} + (minAnchor - engine::Vector2{0, 0}) * t,
                  engine::Vector2{1, 1} + (maxAnchor - engine::Vector2{1, 1}) * t);
    c->SetAnchoredPosition(start + (position - start) * t);
    if (auto* bottom = m_bottom.get()) bottom->SetSizeDelta(bottomSize * t);
    co_await engine::NextFrame();
    if (!engine::Alive(self)) co_return;
  }
  if (!engine::Alive(self) || !container) co_return;
  // The last frame of the loop stops short of t = 1, so the exact goal values are set here.
  container->SetAnchors(minAnchor, maxAnchor);
  container->SetAnchoredPosition(position);
  if (auto* bottom = m_bottom.get()) bottom->SetSizeDelta(bottomSize);
  SetShown(m_top, true);
  SetShown(m_bottomMoreButton, true);

  const float fading = std::max(m_fadeInElementsTime, 0.0001f);
  const float fadeEnd = engine::Time::time() + fading;
  while (engine::Time::time() < fadeEnd) {
    // Counts down, unlike the slide: with 0.175 s of 0.7 s left the covers have alpha 0.25.
    const float alpha = std::clamp((fadeEnd - engine::Time::time()) / fading, 0.0f, 1.0f);
    SetAlpha(m_transitionBackground, alpha);
    SetAlpha(m_bottomTransitionBackground, alpha);
    co_await engine::NextFrame();
    if (!engine::Alive(self)) co_return;
  }
  // Full transparency is set outright, as the loop ends before reaching it; then the covers are
  // switched off.
  SetAlpha(m_transitionBackground, 0);
  SetAlpha(m_bottomTransitionBackground, 0);
  SetShown(m_transitionBackground, false);
  SetShown(m_bottomTransitionBackground, false);
  SetShown(m_replayButton, true);
  shell::SceneTools::EnableEventSystem();
  StartTask(ShowReplayButton(0, true));
}

// A timeOut of 0 shows the hint without waiting. Without animation, or without a text, only the
// object is switched on and no alpha is changed.
engine::Task<void> GameOverWindow::ShowReplayButton(float timeOut, bool withAnimation) {
  auto self = engine::Ref(this);
  if (timeOut > 0) {
    co_await engine::Seconds(timeOut);
    if (!engine::Alive(self)) co_return;
  }
  SetShown(m_tapToReplayButton, true);
  auto* text = m_tapToReplayButtonText.get();
  if (!withAnimation || !text) co_return;
  text->SetAlpha(0);
  const float fading = std::max(m_fadeInElementsTime, 0.0001f);
  const float end = engine::Time::time() + fading;
  while (engine::Time::time() < end) {
    // The text is fetched again each frame, because it may have been destroyed during the wait.
    // With half the time left its alpha is 0.5.
    if (auto* t = m_tapToReplayButtonText.get()) t->SetAlpha(1.0f - (end - engine::Time::time()) / fading);
    co_await engine::NextFrame();
    if (!engine::Alive(self)) co_return;
  }
  if (auto* t = m_tapToReplayButtonText.get()) t->SetAlpha(1);
}

void GameOverWindow::SwitchShadowAndMask(bool isOn) {
  if (auto* mask = m_imageMask.get()) mask->SetEnabled(isOn);
  if (auto* shadow = m_shadow.get()) shadow->SetEnabled(isOn);
}

// ---- the exits ----

engine::Task<void> GameOverWindow::StopReplay() {
  auto* game = GameManager::Instance();
  // Returns at once when no replay runs, so callers need no delay in that case.
  if (!game || !game->IsPaintingAnimationCoroutine()) co_return;
  engine::Handle<GameManager> controller = engine::Ref(game);
  game->StopPaintAnimation(false);
  // A controller that has gone counts as stopped, so a scene change cannot leave this waiting. No
  // window member is used after the wait; callers test their own handle.
  auto stopped = [controller] { return !controller || !controller->IsPaintingAnimationCoroutine(); };
  co_await engine::Until(stopped);
  co_await engine::NextFrame();
}

void GameOverWindow::Close() { StartTask(CloseTask()); }

engine::Task<void> GameOverWindow::CloseTask() {
  auto self = engine::Ref(this);
  // From here the window counts as not ready and the suggestions are hidden, before any waiting
  // begins.
  SetWindowInited(false);
  ShowCells(false);
  if (auto* game = GameManager::Instance(); game && game->IsPaintingAnimationCoroutine()) {
    auto stop = StopReplay();
    co_await stop;
    if (!engine::Alive(self)) co_return;
  }
  if (m_isEndGame) {
    // The window is not closed on this path; it stays up while the menu loads.
    LoadMenu(false);
    co_return;
  }
  // The cover must be fully up before the window closes, so that the change back to the game
  // happens behind it.
  auto white = shell::SceneTools::WhiteShow(false);
  co_await white;
  if (!engine::Alive(self)) co_return;
  co_await engine::NextFrame();
  if (!engine::Alive(self)) co_return;
  if (auto* windows = shell::WindowsManager::Instance()) windows->CloseWindow(this, false);
  engine::Forget(AfterBackToGame());
}

void GameOverWindow::UIBackToMenu() {
  // The menu opens scrolled to the top of the daily page for a daily
  // picture, else of the library page.
  const bool daily = m_workData && m_workData->ImageInfo && m_workData->ImageInfo->IsDaily;
  menu::PageTabToggle::lastVerticalNormalizedScroll = 0.0f;
  menu::PageTabToggle::lastContainerName = std::string();
  menu::PageTabToggle::lastPage = daily ? 1 : 0;
  LoadMenu(true);
}

void GameOverWindow::LoadMenu(bool isForceToLibrary) {
  // The first request wins: a second tap on an exit, while the first still waits for a replay or a
  // save, starts nothing.
  if (m_isLoadingMenu) return;
  m_isLoadingMenu = true;
  StartTask(LoadMenuTask(isForceToLibrary));
}

engine::Task<void> GameOverWindow::LoadMenuTask(bool isForceToLibrary) {
  auto self = engine::Ref(this);
  // The more-pictures button passes true, so an unfinished picture (m_isEndGame false) also sets
  // this.
  menu::PageTabToggle::gameOver = m_isEndGame || isForceToLibrary;
  if (auto* game = GameManager::Instance(); game && game->IsPaintingAnimationCoroutine()) {
    engine::Handle<GameManager> controller = engine::Ref(game);
    auto stop = StopReplay();
    co_await stop;
    // If the controller has gone, its scene is going too, and the request is dropped.
    if (!engine::Alive(self) || !controller) co_return;
  }
  // Checked after the replay has stopped, so that the menu loads only once the controller reports
  // no save running.
  if (auto* game = GameManager::Instance(); game && game->Saving()) {
    engine::Handle<GameManager> controller = engine::Ref(game);
    auto saved = [controller] { return !controller || !controller->Saving(); };
    co_await engine::Until(saved);
    co_await engine::NextFrame();
    if (!engine::Alive(self) || !controller) co_return;
  }
  if (auto* main = shell::MainManager::Instance())
    main->LoadMenu(kExitPlacement);
  else
    DDebug::LogError("GameOverWindow: no app controller to return to the menu");
}

// ---- the replay ----

void GameOverWindow::ReplayAnimationClick() {
  // A tap on the preview arrives through another button, so ReplayTask itself also refuses to
  // start a second replay.
  if (auto* button = m_replayAnimationButton.get()) button->SetInteractable(false);
  StartTask(ReplayTask());
}

engine::Task<void> GameOverWindow::ReplayTask() {
  auto self = engine::Ref(this);
  auto* game = GameManager::Instance();
  // A work that was never begun has no filling to replay.
  if (game && !game->IsPaintingAnimationCoroutine() && m_workData && m_workData->IsBegined()) {
    auto replay = game->ReplayPainAnimation();
    co_await replay;
    if (!engine::Alive(self)) co_return;
  }
  // Also reached when no replay was started, so the button does not stay disabled.
  if (auto* button = m_replayAnimationButton.get()) button->SetInteractable(true);
}

// ---- sharing ----

void GameOverWindow::UIShare() {
  // Further taps are ignored until ShareTask lowers the flag.
  if (m_isSharing) return;
  m_isSharing = true;
  StartTask(ShareTask());
}

engine::Task<void> GameOverWindow::ShareTask() {
  auto self = engine::Ref(this);
  try {
    if (auto* share = GetComponent<PictureShare>()) {
      auto shared = share->UIShare(m_workData);
      co_await shared;
    } else {
      DDebug::LogWarning("GameOverWindow: no share on the window");
    }
  } catch (const std::exception& e) {
    DDebug::LogError(std::string("GameOverWindow.UIShare: ") + e.what());
  }
  if (engine::Alive(self)) m_isSharing = false;
}

}  // namespace colouring
