// The colouring scene's ending: once the last piece is filled the work is
// saved, the picture glides to the centre while the panels slide away, the
// congratulation shows, the filling is replayed and confetti is thrown in
// the picture's colours; then the completion window opens with its
// interstitial. A picture complete on entry goes straight to the window
// under the white overlay. Also the completion window's replay.

#include <algorithm>
#include <exception>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "colouring/asset_image.h"
#include "colouring/game_manager.h"
#include "colouring/game_over_window.h"
#include "colouring/layer_symbol_item.h"
#include "colouring/picture_photographer.h"
#include "colouring/replay_cam.h"
#include "colouring/zoom_camera.h"
#include "core/crash_reporter.h"
#include "core/ddebug.h"
#include "core/extensions.h"
#include "core/fps_manager.h"
#include "engine/render/animation.h"
#include "engine/render/camera.h"
#include "engine/render/particles.h"
#include "engine/render/texture.h"
#include "engine/scheduler.h"
#include "engine/time.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "platform/ads_provider.h"
#include "platform/screenshot_saver.h"
#include "shell/localization_manager.h"
#include "shell/main_manager.h"
#include "shell/scene_tools.h"
#include "shell/windows_manager.h"
#include "works/cloud_manager.h"

namespace colouring {

using core::DDebug;

namespace {

constexpr const char* kWinPlacement = "winScreen_opened";
// An upper limit only: a picture with fewer colours throws just those it has.
constexpr std::size_t kConfettiColours = 8;
// The replay texture of the completion window.
constexpr int kReplayTextureSize = 768;
// The panels leave the screen by this much beyond their own size.
constexpr float kBottomOffScreen = 200;
constexpr float kTopOffScreen = 500;
constexpr float kCentreTolerance = 0.01f;

// Null when there is no main manager, so the callers here test it and go on without the ad.
platform::AdsProvider* Ads() {
  auto* main = shell::MainManager::Instance();
  return main ? main->AdsProvider() : nullptr;
}

// While the splash shows, the ending opens neither its canvas nor, for a picture complete on
// entry, the completion window. Without a main manager the answer is false.
bool SoftRestart() {
  auto* main = shell::MainManager::Instance();
  return main && main->IsShowingSplash();
}

engine::Vector2 XY(engine::Vector3 v) { return {v.x, v.y}; }

// Awaits a task; an exception goes to the crash reporter.
engine::Task<void> Reported(engine::Task<void> task, const char* what) {
  // Catches std::exception and what derives from it; anything else passes on to the awaiting code.
  // The pointer `what` is kept across the await, so it must outlive the task, as the string
  // literals passed here do.
  try {
    co_await task;
  } catch (const std::exception& e) {
    core::CrashReporter::RecordException(std::string(what) + ": " + e.what());
  }
}

}  // namespace

GameOverWindow* GameManager::GameOverWindowPtr() const { return m_gameOverWindow.get(); }

// Shuffles first and cuts afterwards, so a picture with 20 colours gives a random eight of them,
// while one with five gives all five in random order. An empty list stays empty.
std::vector<engine::Color> GameManager::ConfettiColours(const std::vector<engine::Color>& colours) {
  std::vector<engine::Color> shuffled = core::EnumerableExtensions::Shuffle(&colours).ToList();
  if (shuffled.size() > kConfettiColours) shuffled.resize(kConfettiColours);
  return shuffled;
}

GameOverWindow* GameManager::OpenGameOverWindow() {
  auto* windows = shell::WindowsManager::Instance();
  GameOverWindow* window = windows ? windows->OpenWindow<GameOverWindow>() : nullptr;
  // Stored even when null, so a handle to an earlier window does not linger after a failed
  // opening.
  m_gameOverWindow = engine::Ref(window);
  if (!window) DDebug::LogError("GameManager: no completion window");
  return window;
}

// The two paths differ in order: a picture complete on entry shows the interstitial before its
// window, a picture just finished shows it after.
engine::Task<void> GameManager::GameOver() {
  if (m_isLoadedCompleted) {
    auto path = GameOverLoadedCompleted();
    co_await path;
  } else {
    auto path = GameOverFinished();
    co_await path;
  }
}

engine::Task<void> GameManager::GameOverLoadedCompleted() {
  // The scene may go during any await, so `this` is guarded by a handle that is tested after the
  // waits before members are touched again. The later methods keep the same rule.
  auto self = engine::Ref(this);
  // A destroyed manager also ends the wait; otherwise the condition could never become true and
  // the coroutine would hang.
  auto ready = [self] { return !engine::Alive(self) || self->m_isInited; };
  co_await engine::Until(ready);
  if (!engine::Alive(self)) co_return;
  // A local copy of the work pointer, taken before the long waits, is what the window gets later.
  works::WorkDataPtr work = m_workData;
  auto white = shell::SceneTools::WhiteShow(false);
  co_await white;
  if (!engine::Alive(self)) co_return;
  // The final preview is written while the window gets ready.
  auto save = SaveWork(true, true);
  if (auto* zoom = m_zoomCamera.get())
    if (auto* camera = zoom->GameOverUICamera()) camera->SetEnabled(true);
  if (auto* ads = Ads()) {
    auto ad = ads->ShowInterstitialAndWaitEnd(kWinPlacement, false, nullptr);
    co_await ad;
  }
  if (!engine::Alive(self)) co_return;
  if (SoftRestart()) co_return;
  auto noWindow = [self] {
    auto* windows = shell::WindowsManager::Instance();
    return !engine::Alive(self) || !windows || !windows->IsHasOpened();
  };
  // The completion window must not open over another one. The condition also holds when the
  // manager or the windows manager is gone, so the wait cannot hang on them.
  co_await engine::Until(noWindow);
  if (!engine::Alive(self)) co_return;

  GameOverWindow* window = OpenGameOverWindow();
  std::optional<engine::Task<void>> init;
  if (window) init.emplace(window->CustomInit(work, true, true, true));
  // The save has to finish before PrepareMainPreview below, since it is the save that writes the
  // final preview.
  if (!save.IsCompleted()) co_await save;
  if (!engine::Alive(self)) co_return;
  // Read again from the handle, because the window may have been closed during the wait for the
  // save. In that case its preview and initialisation are skipped, and the overlay is still taken
  // away.
  window = m_gameOverWindow.get();
  if (window && init) {
    window->PrepareMainPreview(false);
    co_await std::move(*init);
    if (!engine::Alive(self)) co_return;
  }
  auto hide = shell::SceneTools::WhiteHide(false);
  co_await hide;
}

engine::Task<void> GameManager::GameOverFinished() {
  auto self = engine::Ref(this);
  works::WorkDataPtr work = m_workData;
  core::FpsManager::SetHigh(12);
  // Input stays off through the save and the first moves. AnimateEnding turns it on for the replay
  // and off again near its end, and it is turned on for good before the completion window opens.
  shell::SceneTools::DisableEventSystem();
  // A save may already be under way, so it is waited for before the final one starts.
  auto waiting = WaitSaving();
  co_await waiting;
  if (!engine::Alive(self)) co_return;
  auto save = SaveWork(true, true);
  co_await save;
  if (!engine::Alive(self)) co_return;
  // The camera changes to the ending's layers only once the final save is done.
  if (auto* zoom = m_zoomCamera.get())
    if (auto* camera = zoom->CameraPtr()) camera->SetCullingMask(static_cast<int>(m_endingGameCameraLayers.value));

  bool replayEnded = false;
  // The callback holds a reference to a local of this coroutine. That is valid because the ending
  // is awaited here, so the local outlives the call.
  auto ending = AnimateEnding([&replayEnded] { replayEnded = true; });
  co_await ending;
  if (!engine::Alive(self)) co_return;
  if (!replayEnded) DDebug::LogWarning("GameManager: the ending ended without its replay");

  // Neither of these is awaited, so the completion window does not wait for the cloud or for the
  // deletion of the screenshot.
  engine::Forget(works::CloudManager::UpdateWork(work));
  engine::Forget(platform::ScreenshotSaver::DeleteScreenshot(work->ImageID));
  shell::SceneTools::EnableEventSystem();

  if (GameOverWindow* window = OpenGameOverWindow()) {
    auto init = window->CustomInit(work, true, false, false);
    window->PrepareMainPreview(false);
    co_await init;
    if (!engine::Alive(self)) co_return;
  }
  if (auto* ads = Ads()) {
    auto ad = ads->ShowInterstitialAndWaitEnd(kWinPlacement, true, nullptr);
    co_await ad;
  }
}

// Runs the moves, the congratulation, the replay and the confetti in that order. A step that
// throws a standard exception is reported and the ending goes on. The callback is called after the
// replay, also when the replay failed, but not when the manager has gone.
engine::Task<void> GameManager::AnimateEnding(std::function<void()> endPaintAnimationCallback) {
  auto self = engine::Ref(this);
  // Zoom stays off until the last line. The early returns in between happen only when the manager
  // is gone, so there is nothing to restore on them.
  isZoomEnabled = false;
  ZoomCamera* zoom = m_zoomCamera.get();
  if (zoom) zoom->SetSlowMoving(true);

  {
    std::vector<engine::Task<void>> moves;
    try {
      // Each move is wrapped on its own, so one that fails does not stop the others.
      if (zoom) moves.push_back(Reported(zoom->ChangeToInit(), "ZoomCamera.ChangeToInit"));
      moves.push_back(Reported(CentrateImage(), "GameManager.CentrateImage"));
      moves.push_back(Reported(MoveBottom(), "GameManager.MoveBottom"));
      moves.push_back(Reported(MoveTop(), "GameManager.MoveTop"));
      if (auto* replay = m_replayCamera.get()) replay->transform()->SetPosition({0, 0, 0});
    } catch (const std::exception& e) {
      core::CrashReporter::RecordException(std::string("GameManager.AnimateEnding: ") + e.what());
    }
    // The moves are awaited one by one, so the congratulation appears only when the last of them
    // has ended.
    for (auto& move : moves) {
      co_await move;
      if (!engine::Alive(self)) co_return;
    }
  }

  if (auto* label = m_congratzText.get()) {
    auto* localization = shell::LocalizationManager::Instance();
    label->SetText(localization ? localization->GetCongratzString(true) : std::string());
    label->gameObject()->SetActive(true);
  }
  if (!engine::Alive(self)) co_return;

  shell::SceneTools::EnableEventSystem();
  if (auto* ads = Ads()) ads->HideBanner(true);
  if (auto* canvas = m_gameOverCanvas.get(); canvas && !SoftRestart()) canvas->SetActive(true);
  // The pointer is fetched anew, because the zoom camera may have been destroyed while the moves
  // were awaited.
  if (zoom = m_zoomCamera.get(); zoom) {
    if (auto* camera = zoom->GameOverUICamera()) camera->SetEnabled(true);
    zoom->SetSlowMoving(false);
  }

  try {
    auto replay = ShowPaintAnimation(m_secondsForAnimation);
    co_await replay;
  } catch (const std::exception& e) {
    core::CrashReporter::RecordException(std::string("GameManager.ShowPaintAnimation: ") + e.what());
  }
  if (!engine::Alive(self)) co_return;
  if (endPaintAnimationCallback) endPaintAnimationCallback();

  co_await engine::Frames(3);
  if (!engine::Alive(self)) co_return;
  // The optional lets the task outlive the try block: it is created here, but awaited only after
  // the two seconds have passed and the canvas is hidden. It stays empty when m_animateEnding is
  // off.
  std::optional<engine::Task<void>> confettiTask;
  if (m_animateEnding) {
    try {
      confettiTask.emplace(PlayConfetti());
    } catch (const std::exception& e) {
      core::CrashReporter::RecordException(std::string("GameManager.PlayConfetti: ") + e.what());
    }
  }
  co_await engine::Seconds(2);
  if (!engine::Alive(self)) co_return;
  shell::SceneTools::DisableEventSystem();
  if (auto* canvas = m_gameOverCanvas.get()) canvas->SetActive(false);
  if (confettiTask) {
    auto confettiDone = Reported(std::move(*confettiTask), "GameManager.PlayConfetti");
    co_await confettiDone;
    if (!engine::Alive(self)) co_return;
  }
  isZoomEnabled = true;
}

// Brings the picture and the photo camera to the same centre, frame by frame, and returns when
// both have arrived. Without a picture or a centre there is nothing to do.
engine::Task<void> GameManager::CentrateImage() {
  auto self = engine::Ref(this);
  AssetImage* picture = Picture();
  colouring::PicturePhotographer* photographer = m_picturePhotographer.get();
  engine::ui::RectTransform* global = m_globalCenter.get();
  if (!picture || !global) co_return;
  const engine::Vector2 centre = XY(global->position());
  // The picture's transform is aimed beside the centre by the offset Center(). With the centre at
  // (5, 0) and Center() at (2, 1), the transform goes to (3, -1).
  const engine::Vector2 pictureTarget = centre - picture->Center();
  engine::Handle<engine::Transform> pictureTransform = engine::Ref(picture->transform());
  engine::Handle<engine::Transform> photoTransform =
      photographer && photographer->PhotoCamera() ? engine::Ref(photographer->PhotoCamera()->transform())
                                                  : engine::Handle<engine::Transform>();
  // One lerp step toward the target in the picture's plane; the camera
  // keeps its distance.
  auto step = [](engine::Transform* t, engine::Vector2 target, bool keepZ) {
    if (!t) return;
    const engine::Vector3 at = t->position();
    const engine::Vector2 p{at.x, at.y};
    // The same tolerance as in `there` below. If this one were larger, a transform could stop
    // short of its target and the loop would never end.
    if ((p - target).magnitude() <= kCentreTolerance) return;
    // Each frame covers the share MOVING_SPEED of what is left, so the glide slows down as it
    // nears the target. With a share of 0.1, a distance of 1 becomes 0.9, then 0.81, and falls
    // under the tolerance after 44 frames. The share must lie between 0 and 1 for a glide without
    // overshoot.
    const engine::Vector2 next = p + (target - p) * MOVING_SPEED;
    t->SetPosition({next.x, next.y, keepZ ? at.z : 0.0f});
  };
  auto there = [](engine::Transform* t, engine::Vector2 target) {
    // A missing or destroyed transform counts as arrived, otherwise the loop would wait for it for
    // ever.
    if (!t) return true;
    return (XY(t->position()) - target).magnitude() <= kCentreTolerance;
  };
  while (!there(pictureTransform.get(), pictureTarget) || !there(photoTransform.get(), centre)) {
    step(pictureTransform.get(), pictureTarget, false);
    step(photoTransform.get(), centre, true);
    co_await engine::NextFrame();
    if (!engine::Alive(self)) co_return;
  }
}

namespace {

// Slides a panel's anchored position from `start` to `end` over `seconds`
// of game time; ends early when the owner goes or is inactive.
engine::Task<void> Slide(engine::Handle<GameManager> owner, engine::Handle<engine::ui::RectTransform> panel,
                         engine::Vector2 start, engine::Vector2 end, float seconds) {
  const float begin = engine::Time::time();
  while (true) {
    auto* game = owner.get();
    auto* rect = panel.get();
    if (!game || !rect || !game->isActiveAndEnabled()) co_return;
    const float elapsed = engine::Time::time() - begin;
    // The last step sets `end` itself, so no rounding or long frame leaves the panel short. It
    // also comes before the division, so a duration of zero jumps straight to the end.
    if (elapsed >= seconds) {
      rect->SetAnchoredPosition(end);
      co_return;
    }
    // Linear in time: with 0.5 seconds in all and 0.125 gone, the panel stands a quarter of the
    // way.
    rect->SetAnchoredPosition(start + (end - start) * (elapsed / seconds));
    co_await engine::NextFrame();
  }
}

}  // namespace

engine::Task<void> GameManager::MoveBottom() {
  engine::ui::LayoutElement* layout = m_bottomUI.get();
  if (!layout) co_return;
  // Taken out of the automatic layout first, which could otherwise put the panel back while it
  // slides.
  layout->SetIgnoreLayout(true);
  engine::Handle<engine::ui::RectTransform> panel =
      engine::Ref(static_cast<engine::ui::RectTransform*>(layout->transform()));
  const engine::Vector2 start = panel->anchoredPosition();
  const float contentHeight = m_allContent ? m_allContent->rect().height : 0.0f;
  // With content 1000 high and a panel of 300, the panel ends at -1000 - 300 - 200 = -1500.
  // Without the content its height counts as 0, and only the panel and the margin remain.
  const engine::Vector2 end{start.x, -contentHeight - panel->rect().height - kBottomOffScreen};
  auto slide = Slide(engine::Ref(this), panel, start, end, UI_MOVING_TIME);
  co_await slide;
}

engine::Task<void> GameManager::MoveTop() {
  engine::Handle<engine::ui::RectTransform> panel = m_topUI;
  if (!panel) co_return;
  const engine::Vector2 start = panel->anchoredPosition();
  // Upwards, so the sum is positive: a panel 150 high ends at 650. The x coordinate is kept.
  const engine::Vector2 end{start.x, panel->rect().height + kTopOffScreen};
  auto slide = Slide(engine::Ref(this), panel, start, end, UI_MOVING_TIME);
  co_await slide;
}

// Colours the particles from the picture's symbols, places them at the top of the view, plays
// them, and returns a frame after they have stopped. Without a particle system it ends early.
engine::Task<void> GameManager::PlayConfetti() {
  auto self = engine::Ref(this);
  if (auto* extra = extraBottom.get()) extra->SetActive(false);
  engine::ParticleSystem* particles = confetti.get();
  AssetImage* picture = Picture();
  if (!particles) co_return;

  std::vector<engine::Color> colours;
  if (picture)
    for (const auto& handle : picture->GetSymbols())
      if (auto* symbol = handle.get()) colours.push_back(symbol->Color);
  const std::vector<engine::Color> chosen = ConfettiColours(colours);
  // With no colours at all the particle system keeps the start colour it already has.
  if (!chosen.empty()) {
    const float n = static_cast<float>(chosen.size());
    std::vector<engine::GradientColorKey> colourKeys;
    std::vector<engine::GradientAlphaKey> alphaKeys;
    for (std::size_t k = 0; k < chosen.size(); ++k) {
      // The keys divide the range evenly and the last one lands on 1: four colours get the times
      // 0.25, 0.5, 0.75 and 1. Fixed mode keeps them as separate bands instead of blending
      // neighbours.
      const float time = static_cast<float>(k + 1) / n;
      colourKeys.push_back({chosen[k], time});
      alphaKeys.push_back({1.0f, time});
    }
    engine::Gradient gradient;
    gradient.mode = engine::GradientMode::Fixed;
    gradient.SetKeys(std::move(colourKeys), std::move(alphaKeys));
    particles->main.startColor = engine::MinMaxGradient(gradient);
  }
  // The confetti falls from the top edge of what the game camera shows.
  if (ZoomCamera* zoom = m_zoomCamera.get(); zoom && zoom->CameraPtr()) {
    engine::Camera* camera = zoom->CameraPtr();
    const engine::Vector3 at = camera->transform()->position();
    const float half = camera->orthographicSize();
    // The orthographic size is half the visible height, so the emitter sits slightly above the
    // view. With the camera at y = 0 and a size of 5 it is placed at 5.25, and at an aspect of 0.5
    // the box is 5 * 2 * 0.5 = 5 wide, the full width of the view.
    particles->transform()->SetPosition({at.x, at.y + half * 1.05f, 0});
    particles->shape.boxSize = {half * 2.0f * camera->aspect(), 0.1f, 0};
  }
  particles->Play();
  DDebug::Log("Confetti in " + std::to_string(chosen.size()) + " colours");
  // The system gets one frame after Play before isPlaying is polled.
  co_await engine::NextFrame();
  if (!engine::Alive(self)) co_return;
  auto stopped = [self] {
    auto* p = engine::Alive(self) ? self->confetti.get() : nullptr;
    // A destroyed manager or particle system counts as stopped, so the wait below always has a way
    // to end with them.
    return !p || !p->isPlaying();
  };
  co_await engine::Until(stopped);
  if (!engine::Alive(self)) co_return;
  co_await engine::NextFrame();
  if (!engine::Alive(self)) co_return;
  if (auto* extra = extraBottom.get()) extra->SetActive(false);
}

engine::Task<void> GameManager::ReplayPainAnimation() {
  auto self = engine::Ref(this);
  if (!m_gameOverWindow) co_return;
  // Created on the first replay and kept in m_renderTex, so later replays draw into the same
  // texture.
  if (!m_renderTex) {
    m_renderTex = engine::RenderTexture::Create(kReplayTextureSize, kReplayTextureSize, 0);
    m_renderTex->SetWrapMode(engine::TextureWrapMode::Clamp);
  }
  colouring::PicturePhotographer* photographer = m_picturePhotographer.get();
  engine::Camera* camera = photographer ? photographer->PhotoCamera() : nullptr;
  // The camera may go during the replay, so it is reached through this handle afterwards and not
  // through the raw pointer.
  engine::Handle<engine::Camera> cameraHandle = engine::Ref(camera);
  if (camera) {
    // The target is set before the camera is enabled, so that it draws into the texture and not
    // onto the screen. After the replay the two are undone.
    camera->SetTargetTexture(m_renderTex);
    camera->SetEnabled(true);
  }
  if (auto* window = m_gameOverWindow.get()) window->SetRenderTex(m_renderTex);
  auto replay = ShowPaintAnimation(m_secondsForAnimation);
  co_await replay;
  if (!engine::Alive(self) || !m_gameOverWindow) co_return;
  if (auto* c = cameraHandle.get()) {
    c->SetTargetTexture(nullptr);
    c->SetEnabled(false);
  }
  if (auto* selected = m_currentSelectedSymbol.get()) selected->SetHighlighted(true, false, true);
  if (auto* window = m_gameOverWindow.get()) window->SkipRenderTex();
}

}  // namespace colouring
