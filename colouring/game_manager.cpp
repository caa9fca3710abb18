/*
 * Runs one colouring session, from placing the picture to leaving for the menu. Init starts a
 * coroutine that builds the copy, fits the cameras and replays the saved history through TryClick,
 * the same path a tap takes. A tapped piece adds a history step and raises a change counter, which
 * SaveWork compares with the last saved one. The picture's events come back to the handlers near
 * the end, which update the palette and start the finishing save. Coroutines hold a handle to the
 * manager and test it after waiting, because the scene can go away meanwhile.
 */
#include "colouring/game_manager.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <span>

#include "catalogue/data_manager.h"
#include "colouring/asset_image.h"
#include "colouring/layer_image_item.h"
#include "colouring/layer_symbol_item.h"
#include "colouring/picture_photographer.h"
#include "colouring/replay_cam.h"
#include "colouring/ui_symbols_panel.h"
#include "colouring/zoom_camera.h"
#include "core/app_data.h"
#include "core/crash_reporter.h"
#include "core/ddebug.h"
#include "core/fps_manager.h"
#include "core/system_extends.h"
#include "core/world_value.h"
#include "engine/input/input.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/physics3d.h"
#include "engine/render/camera.h"
#include "engine/render/particles.h"
#include "engine/render/screen.h"
#include "engine/render/texture.h"
#include "engine/render/vector_art_renderer.h"
#include "engine/scheduler.h"
#include "engine/time.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "platform/event_manager.h"
#include "platform/screenshot_saver.h"
#include "platform/wrapper_plugins.h"
#include "shell/base_window.h"
#include "shell/localization_manager.h"
#include "shell/main_manager.h"
#include "shell/scene_tools.h"
#include "shell/windows_manager.h"
#include "works/cloud_manager.h"
#include "works/saved_works_list.h"

namespace colouring {

using core::DDebug;

namespace {

// Kept apart from the manager, so subscribers and the opening source do not depend on a
// GameManager existing.
struct SceneStatics {
  engine::Event<works::WorkDataPtr> onColoringComplete;
  std::string openedFrom = "library";
  engine::LayerMask layerMask = engine::LayerMask::Of(engine::kLayerImageLayer);
};

SceneStatics& Statics() { return engine::World().Get<SceneStatics>(); }

// A photo for the preview is taken again at most this often when the
// pools hand back one too small.
constexpr int kMaxPhotoTries = 3;
constexpr int kPreviewTries = 3;
constexpr int kRemindEveryPreviews = 5;

engine::Vector2 XY(engine::Vector3 v) { return {v.x, v.y}; }

}  // namespace

engine::Handle<GameManager>& GameManager::InstanceSlot() { return core::WorldInstance<GameManager>(); }

// Null until Awake has run and again once the manager is gone, so callers have to test it.
GameManager* GameManager::Instance() { return InstanceSlot().get(); }

works::WorkDataPtr GameManager::CurrentWork() {
  auto* game = Instance();
  return game ? game->m_workData : nullptr;
}

engine::Event<works::WorkDataPtr>& GameManager::OnColoringComplete() { return Statics().onColoringComplete; }

std::string& GameManager::OpenedFrom() { return Statics().openedFrom; }

engine::LayerMask GameManager::LayerMask() { return Statics().layerMask; }

// The slot is cleared only while it still points here, because another manager's Awake may already
// have taken it.
GameManager::~GameManager() {
  if (InstanceSlot() == this) InstanceSlot().reset();
}

void GameManager::Awake() {
  const int layer = engine::LayerMask::NameToLayer("LayerImage");
  // A negative layer means the name was not found; the built-in layer number is used then.
  Statics().layerMask = engine::LayerMask::Of(layer >= 0 ? layer : engine::kLayerImageLayer);
  InstanceSlot() = engine::Ref(this);
}

// Counts on in seconds from the time saved with the work, which InitGame loads.
void GameManager::Update() { m_timer += engine::Time::deltaTime(); }

LayerSymbolItem* GameManager::CurrentSelectedSymbol() const { return m_currentSelectedSymbol.get(); }
ZoomCamera* GameManager::ZoomCameraPtr() const { return m_zoomCamera.get(); }
PicturePhotographer* GameManager::PicturePhotographer() const { return m_picturePhotographer.get(); }
UISymbolsPanel* GameManager::SymbolsPanel() const { return m_symbolsPanel.get(); }
// Null until InitGame has placed the copy and handed it to the work.
AssetImage* GameManager::Picture() const { return m_workData ? m_workData->AssetImageInstance() : nullptr; }

// ---- opening ----

void GameManager::Init(works::WorkDataPtr work, std::string openedFrom) {
  m_workData = std::move(work);
  // An empty source keeps the one set before.
  if (!openedFrom.empty()) OpenedFrom() = std::move(openedFrom);
  if (auto* windows = shell::WindowsManager::Instance())
    m_sceneSubscriptions += windows->OnEscape.Subscribe([this] { UIBackToMenu(); });
  core::FpsManager::SetHigh(3);
  if (auto* text = m_congratzText.get()) text->gameObject()->SetActive(false);
  if (m_workData && m_workData->AssetImagePrefab()) {
    // Read before the replay, because replaying a full history raises OnEnded, which marks the
    // work completed. Read later, it could not tell a picture opened finished from one finished
    // now.
    m_isLoadedCompleted = m_workData->Completed;
    StartTask(InitTask());
  } else {
    DDebug::LogError("Work not choosed!");
    LoadMenu("");
  }
}

// Stops exceptions from InitGame here, so a failed opening is logged instead of escaping from the
// started task.
engine::Task<void> GameManager::InitTask() {
  auto self = engine::Ref(this);
  try {
    auto build = InitGame();
    co_await build;
  } catch (const std::exception& e) {
    DDebug::LogError(std::string("GameManager.Init failed: ") + e.what());
  }
}

// Back to the menu through the app controller, which may show the placement's
// interstitial first; a scene without the controller (tests) loads it directly.
void GameManager::LoadMenu(const std::string& interstitialPlacement) {
  if (auto* main = shell::MainManager::Instance()) {
    main->LoadMenu(interstitialPlacement);
    return;
  }
  LoadMenuScene();
}

void GameManager::LoadMenuScene() { shell::SceneTools::LoadScene(shell::BuildScene::Menu, true, true); }

engine::Task<void> GameManager::InitGame() {
  auto self = engine::Ref(this);
  works::WorkDataPtr work = m_workData;
  m_timer = static_cast<float>(work->TimeToWork());
  // While this is false, restored pieces and colours cause no vibration or log line, and Finished
  // holds back the save of a picture opened complete.
  m_isInited = false;
  // Opening counts as a change, so an unforced save on leaving still writes a begun work even when
  // no piece was added.
  ++m_changeCount;

  // The copy is built from the package with every art renderer off; they
  // come on one per frame so their meshes are built over as many frames.
  AssetImage* prefab = work->AssetImagePrefab();
  for (auto* art : prefab->GetComponentsInChildren<engine::VectorArtRenderer>(true)) art->SetEnabled(false);
  const auto& package = work->AssetPackage();
  std::shared_ptr<engine::GameObject> copy = package ? package->Instantiate(nullptr) : nullptr;
  AssetImage* picture = copy ? copy->GetComponent<AssetImage>() : nullptr;
  if (!picture) {
    DDebug::LogError("GameManager: the picture " + work->ImageID + " could not be placed");
    LoadMenuScene();
    co_return;
  }
  copy->transform()->SetPosition({ASSET_IMAGE_POSITION.x, ASSET_IMAGE_POSITION.y, 0});
  copy->transform()->SetRotation(engine::Quaternion::identity());
  // From here on Picture() finds the copy through the work.
  work->AssetImageInstance(picture);
  std::vector<engine::Handle<engine::VectorArtRenderer>> art;
  // Handles rather than pointers are collected, since a renderer may be destroyed during the
  // frames waited below.
  for (auto* renderer : copy->GetComponentsInChildren<engine::VectorArtRenderer>(true)) {
    renderer->SetEnabled(false);
    art.push_back(engine::Ref(renderer));
  }
  for (const auto& renderer : art) {
    if (auto* r = renderer.get()) r->SetEnabled(true);
    co_await engine::NextFrame();
    if (!engine::Alive(self)) co_return;
  }
  // Fetched again because the pointer taken before the waits may no longer be valid. The same is
  // done after the later waits.
  picture = work->AssetImageInstance();
  if (!picture) co_return;

  prefab = work->AssetImagePrefab();
  if (prefab) picture->NumberModelPtr(prefab->NumberModelPtr());
  // The handlers are attached before the replay, so restored progress reaches the palette and a
  // full history reaches the completion handler.
  m_pictureSubscriptions += picture->OnSymbolSelected.Subscribe([this](LayerSymbolItem* s) { OnSelectedSymbol(s); });
  m_pictureSubscriptions += picture->OnEnded.Subscribe([this] { AssetImageInstanceOnOnEnded(); });
  m_pictureSubscriptions +=
      picture->OnSymbolEnded.Subscribe([this](LayerSymbolItem* s) { AssetImageInstanceOnOnSymbolEnded(s); });
  m_pictureSubscriptions += picture->OnSymbolProgressChanged.Subscribe(
      [this](LayerSymbolItem* s, float p) { AssetImageInstanceOnOnSymbolProgressChanged(s, p); });

  try {
    picture->Init();
  } catch (const std::exception& e) {
    DDebug::LogError(e.what());
    catalogue::DataManager::DeleteImageData(work->ImageID, false, false);
    LoadMenuScene();
    co_return;
  }

  const int pieces = picture->ItemsAllCount();
  work->TotalCount(pieces);
  // A tenth of the pieces, held between 3 and 10: 20 pieces give 3, 57 give 5 and 400 give 10.
  // This is the most colliders one tap can examine.
  const int buffer = static_cast<int>(std::clamp(static_cast<float>(pieces) / 10.0f, 3.0f, 10.0f));
  if (picture->IsCollider3D())
    m_colliders3D.assign(static_cast<std::size_t>(buffer), nullptr);
  else
    m_colliders2D.assign(static_cast<std::size_t>(buffer), nullptr);

  if (auto* panel = m_symbolsPanel.get()) {
    m_sceneSubscriptions += panel->OnSelectedSymbol.Subscribe([this](LayerSymbolItem* s) { OnSelectedSymbol(s); });
    panel->SetSymbols(picture->GetSymbols());
  }

  // The layout moves the anchor once it has been laid out; 1 s at most.
  const float y0 = m_center ? m_center->position().y : 0.f;
  const float deadline = engine::Time::time() + 1.0f;
  // Done when the anchor's height differs from its starting value by practically any amount, or
  // when the deadline passes. A layout that never moves the anchor therefore delays the opening by
  // about a second but does not block it.
  auto laidOut = [self, y0, deadline] {
    // A manager that is gone also ends the wait; the check after it then leaves the coroutine.
    if (!engine::Alive(self)) return true;
    auto* center = self->m_center.get();
    const float y = center ? center->position().y : y0;
    return std::abs(y - y0) > std::numeric_limits<float>::min() || engine::Time::time() > deadline;
  };
  co_await engine::Until(laidOut);
  if (!engine::Alive(self)) co_return;
  co_await engine::NextFrame();
  if (!engine::Alive(self)) co_return;
  picture = work->AssetImageInstance();
  if (!picture) co_return;

  const engine::Vector2 p = m_center ? XY(m_center->position()) : engine::Vector2{};
  const engine::Vector2 global = m_globalCenter ? XY(m_globalCenter->position()) : engine::Vector2{};
  // Subtracting the picture's centre puts that centre, not the object's origin, on the anchor.
  // With the global centre at (0, 0), the anchor at (0, 3) and the picture's centre at (2, 1), the
  // object goes to (-2, 2).
  const engine::Vector2 at = global + p - picture->Center();
  picture->transform()->SetPosition({at.x, at.y, 0});

  auto cameras = InitCameras(p);
  co_await cameras;
  if (!engine::Alive(self)) co_return;
  if (auto* canvas = m_gameOverCanvas.get()) canvas->SetActive(false);

  ReplayHistory();
  picture = work->AssetImageInstance();
  if (!picture) co_return;
  // Comes after the replay, which marks finished colours complete; chosen earlier, the first
  // colour could be one already done. The choice comes back through OnSymbolSelected.
  picture->ActivateNextSymbol(nullptr);

  if (work->Completed) {
    if (auto* localization = shell::LocalizationManager::Instance()) localization->GetCongratzString(true);
  } else {
    SendStartEvents();
    if (auto* panel = m_symbolsPanel.get()) panel->StartAnimation();
  }
  // Set last: it enables the vibrations and releases Finished if the replay completed the picture.
  m_isInited = true;
  DDebug::Log(work->ImageID + " opened: " + std::to_string(picture->ItemsColoredCount()) + "/" +
              std::to_string(pieces) + " pieces filled");
}

engine::Task<void> GameManager::InitCameras(engine::Vector2 deltaPos) {
  AssetImage* picture = Picture();
  ZoomCamera* zoom = m_zoomCamera.get();
  if (!picture || !zoom) {
    DDebug::LogError("GameManager: the scene has no zoom camera or picture");
    co_return;
  }
  if (auto* ui = zoom->UICamera()) ui->SetEnabled(true);
  const engine::Vector2 topLeft = picture->TopLeftCorner();
  const engine::Vector2 bottomRight = picture->BottomRightCorner();
  // Y points up, so the height is top minus bottom: corners (-3, 4) and (3, -4) give 6 by 8.
  const engine::Vector2 size{bottomRight.x - topLeft.x, topLeft.y - bottomRight.y};
  const engine::Vector2 center = m_center ? XY(m_center->position()) : engine::Vector2{};
  // Both corners move by the same offset as the picture, so the camera's limits surround it where
  // it now stands.
  zoom->InitStart(topLeft - picture->Center() + center, bottomRight - picture->Center() + center, deltaPos);
  m_sceneSubscriptions += zoom->OnSizeCamera.Subscribe([this](float z) { ZoomCameraOnOnSizeCamera(z); });
  zoom->SetModelBounds(center, size);
  // Called once by hand so the symbols get the opening zoom without waiting for the first size
  // change.
  ZoomCameraOnOnSizeCamera(zoom->CurrentZoom());

  const engine::Vector2 global = m_globalCenter ? XY(m_globalCenter->position()) : engine::Vector2{};
  const bool fullscreen = m_workData && m_workData->ImageInfo && m_workData->ImageInfo->IsFullscreen;
  if (auto* photographer = m_picturePhotographer.get()) {
    photographer->PlaceCamera(global + deltaPos, size);
    photographer->SetFullscreen(fullscreen);
  }
  if (auto* replay = m_replayCamera.get()) replay->PlaceCamera(global + deltaPos, size, fullscreen);
  if (auto* camera = zoom->CameraPtr()) camera->SetEnabled(true);
}

// Restores the filled pieces from the saved keys. The pieces are coloured without a progress
// check, so the events are raised per colour in the closing loop instead of once for each piece.
void GameManager::ReplayHistory() {
  AssetImage* picture = Picture();
  if (!picture || !m_workData) return;
  works::WorkData& work = *m_workData;
  if (!work.History) work.History = std::make_shared<works::WorkData::HistoryMap>();
  auto& history = *work.History;
  const auto& pieces = picture->GetImages();
  const int count = static_cast<int>(pieces.size());

  if (history.Count() > 0) {
    // Bad keys are collected and removed after the loop, because removing them inside it would
    // disturb the iteration.
    std::vector<std::int32_t> invalid;
    for (const auto& [key, position] : history) {
      LayerImageItem* piece = key >= 0 && key < count ? pieces[static_cast<std::size_t>(key)].get() : nullptr;
      // Forced, so no colour has to be selected, and marked as a restore, so the piece is counted
      // but not recorded again.
      if (piece)
        TryClick(piece, true, false, true, false);
      else
        invalid.push_back(key);
    }
    for (std::int32_t key : invalid) history.Remove(key);
    if (!invalid.empty())
      DDebug::LogWarning(work.ImageID + ": " + std::to_string(invalid.size()) + " history keys outside the picture dropped");

    // A completed work whose history is too short is filled up. With 98 keys for 100 pieces, the
    // two left unfilled are coloured and added as steps.
    if (work.Completed && static_cast<int>(history.Count()) < count) {
      DDebug::Log(work.ImageID + ": differs layer image items\nhistory count: " + std::to_string(history.Count()) +
                  "\nlayer image item count: " + std::to_string(count));
      for (const auto& handle : pieces) {
        LayerImageItem* piece = handle.get();
        if (!piece || piece->IsComplete) continue;
        TryClick(piece, true, false, true, false);
        const engine::Vector3 at = piece->transform()->position();
        // Added directly, because TryClick returns before recording when it is restoring.
        work.AddStep(piece->Index, {at.x, at.y, at.z});
      }
    }
  }
  // Judged on the cleaned history: a history padded with keys outside the
  // picture does not count as complete.
  m_isLoadedCompleted = m_isLoadedCompleted || (count > 0 && static_cast<int>(history.Count()) >= count);

  // Untouched colours are skipped. For a full picture this loop also raises OnEnded, so Finished
  // can start while InitGame is still running.
  for (const auto& handle : picture->GetSymbols()) {
    LayerSymbolItem* symbol = handle.get();
    if (symbol && symbol->ItemsProgress() > 0) picture->CheckProgressChange(symbol);
  }
}

namespace {
// The picture's category names joined with ", " ("none" without any) and
// its date as "dd.MM.yyyy".
std::pair<std::string, std::string> CategoryAndDate(const works::WorkData& work) {
  std::string category = "none", date;
  if (!work.ImageInfo) return {category, date};
  const auto& categories = work.ImageInfo->GetCategories();
  if (!categories.empty()) {
    category.clear();
    for (const std::string& c : categories) {
      if (!category.empty()) category += ", ";
      category += c;
    }
  }
  date = work.ImageInfo->GetRealDate().ToString("dd.MM.yyyy");
  return {category, date};
}
}  // namespace

void GameManager::SendStartEvents() {
  if (!m_workData) return;
  const works::WorkData& work = *m_workData;
  const auto [category, date] = CategoryAndDate(work);
  // The flag set below limits this event to the first picture opened.
  if (core::AppData::FirstLaunch2_3() && core::AppData::FirstLibraryShown() && !core::AppData::FirstPictureOpened()) {
    platform::EventArgs first;
    first.Add("category", category);
    first.Add("date", date);
    platform::EventManager::SendEvent(platform::EventToken::first_picture_opened, std::move(first));
    core::AppData::FirstPictureOpened(true);
  }
  platform::EventArgs args;
  args.Add("picture_id", work.ImageID);
  // Begun is tested first, so a work that is both begun and reopened is reported as continued.
  args.Add("status", work.IsBegined() ? "continued" : work.IsReopened() ? "reopened" : "new");
  args.Add("source", OpenedFrom());
  args.Add("type", "free");
  args.Add("pieces", std::to_string(work.TotalCount()));
  args.Add("category", category);
  args.Add("date", date);
  platform::EventManager::SendEvent(platform::EventToken::picture_opened, std::move(args));
}

void GameManager::UIBackToMenu() {
  // Both the Escape subscription and a button can lead here. The flag makes a second request do
  // nothing, so only one task saves and loads the menu.
  if (m_backToMenuTapped) return;
  m_backToMenuTapped = true;
  StartTask(BackToMenuTask());
}

// Lets a running save end, then saves again if there is a need. False means the manager went away
// meanwhile, and the caller must not touch its members.
engine::Task<bool> GameManager::SaveAfterRunningOne(bool isForce) {
  auto self = engine::Ref(this);
  auto waiting = WaitSaving();
  co_await waiting;
  if (!engine::Alive(self)) co_return false;
  auto save = SaveWork(true, isForce);
  co_await save;
  co_return engine::Alive(self);
}

engine::Task<void> GameManager::BackToMenuTask() {
  auto saved = SaveAfterRunningOne(false);
  const bool alive = co_await saved;
  if (!alive) co_return;
  // Only a begun work is sent to the cloud, and the update is not awaited, so it does not delay
  // the menu.
  if (m_workData && m_workData->IsBegined()) engine::Forget(works::CloudManager::UpdateWork(m_workData));
  LoadMenu("gameScreen_Back_tapped");
}

// ---- play ----

void GameManager::CheckClickItem() {
  LayerSymbolItem* selected = CurrentSelectedSymbol();
  AssetImage* picture = Picture();
  ZoomCamera* zoom = m_zoomCamera.get();
  engine::Camera* camera = zoom ? zoom->CameraPtr() : nullptr;
  if (!selected || !picture || !camera) return;
  const engine::Vector2 pointer = engine::Input::mousePosition();
  // A pointer outside the screen is ignored, so it cannot fill a piece beyond the visible area.
  if (pointer.x < 0 || pointer.y < 0 || pointer.x >= static_cast<float>(engine::Screen::width()) ||
      pointer.y >= static_cast<float>(engine::Screen::height()))
    return;
  const engine::Vector3 w = camera->ScreenToWorldPoint({pointer.x, pointer.y, 0});
  const float c = zoom->Coefficient();
  // The touch radius in world units grows from 0.09 to 0.3 as the coefficient goes from 0 to 1; at
  // 0.5 it is 0.195.
  const float radius = 0.09f + (0.3f - 0.09f) * std::clamp(c, 0.0f, 1.0f);

  m_layerItems.clear();
  if (picture->IsCollider3D()) {
    const int hits = engine::Physics::OverlapSphereNonAlloc({w.x, w.y, 1}, radius, std::span(m_colliders3D), LayerMask());
    // Only the first `hits` slots belong to this query; later ones may still hold colliders from
    // an earlier tap.
    for (int i = 0; i < hits; ++i)
      if (auto* piece = m_colliders3D[static_cast<std::size_t>(i)]->GetComponent<LayerImageItem>())
        m_layerItems.push_back(piece);
  } else {
    const int hits = engine::Physics2D::OverlapCircleNonAlloc({w.x, w.y}, radius, std::span(m_colliders2D), LayerMask());
    for (int i = 0; i < hits; ++i) {
      // In a 2D picture the collider sits on a child object, so the piece is looked up on its
      // parent. In a 3D picture it sits on the piece itself.
      engine::GameObject* parent = m_colliders2D[static_cast<std::size_t>(i)]->gameObject()->parent();
      if (auto* piece = parent ? parent->GetComponent<LayerImageItem>() : nullptr) m_layerItems.push_back(piece);
    }
  }
  if (m_layerItems.empty()) return;
  // The first unfilled piece of the selected colour wins, so a tap fills at most one piece and
  // touching a neighbour of another colour does no harm.
  for (LayerImageItem* piece : m_layerItems) {
    if (!piece->IsComplete && piece->Key() == selected->Key) {
      TryClick(piece, false, false, false, false);
      return;
    }
  }
  // Reached when the tap touched pieces but none could be filled, including pieces already filled.
  // A tap that touched nothing has returned above without vibrating.
  if (m_isInited && core::AppData::VibroErrorEnabled()) platform::WrapperPlugins::PlayVibroWrong();
}

// Colours one piece for a tap, a restore or the paint replay. Without isForce the piece must match
// the selected colour, which must be of the Symbol kind; with it, a piece that does not match is
// still coloured. isLoadSave counts the piece but records nothing, and isAnimating neither counts
// nor records. isCheat counts and records, but without vibration or a progress check.
void GameManager::TryClick(LayerImageItem* item, bool isForce, bool isCheat, bool isLoadSave, bool isAnimating) {
  AssetImage* picture = Picture();
  if (!item || !picture) return;
  LayerSymbolItem* selected = CurrentSelectedSymbol();
  const bool bySelected = selected && selected->ItemType == GameEnums::Symboltems::Symbol && selected->Key == item->Key();
  if (bySelected)
    item->TryColor(selected, isForce);
  else if (isForce)
    item->TryColor(nullptr, true);
  else
    return;
  const bool tap = !isCheat && !isLoadSave && !isAnimating;
  if (tap && core::AppData::VibroColorEnabled()) platform::WrapperPlugins::PlayVibroRight();
  // The paint replay recolours pieces that are already counted; counting them again would push the
  // progress past 1.
  if (!isAnimating) picture->OnUseSymbol(bySelected ? selected : item->SymbolItem(), !(isLoadSave || isCheat));
  if (isLoadSave || isAnimating || !m_workData) return;

  const engine::Vector3 at = item->transform()->position();
  m_workData->AddStep(item->Index, {at.x, at.y, at.z});
  ++m_changeCount;
  // Counts down recorded pieces and starts a forced save each time it runs out. The save is not
  // awaited, so play goes on while it runs.
  if (--m_countToSave <= 0) {
    m_countToSave = SAVE_EVERY;
    StartTask(SaveWork(true, true));
  }
}

void GameManager::OnSelectedSymbol(LayerSymbolItem* layerSymbolItem) {
  LayerSymbolItem* previous = CurrentSelectedSymbol();
  // Selecting the same colour again changes nothing, so its highlight and palette entry are not
  // set twice.
  if (previous == layerSymbolItem) return;
  UISymbolsPanel* panel = m_symbolsPanel.get();
  if (previous) {
    previous->SetHighlighted(false, false, true);
    if (panel) panel->SetDeselectSymbol(previous);
  }
  // Counts a step from a finished colour to the unfinished one right after it: moving from index 3
  // to 4 counts, from 3 to 5 does not. The work keeps the highest count.
  if (previous && layerSymbolItem && previous->IsComplete && !layerSymbolItem->IsComplete &&
      layerSymbolItem->Index == previous->Index + 1) {
    ++currentSequence;
    if (m_workData && m_workData->MaxSymbolCount < currentSequence) m_workData->MaxSymbolCount = currentSequence;
  }
  m_currentSelectedSymbol = engine::Ref(layerSymbolItem);
  if (layerSymbolItem) {
    layerSymbolItem->SetHighlighted(true, false, true);
    if (panel) panel->SetSelectSymbol(layerSymbolItem);
  }
}

void GameManager::SelectFirstUncompleteSymbol() {
  if (AssetImage* picture = Picture()) picture->ActivateNextSymbol(nullptr);
}

// ---- saving and photos ----

bool GameManager::IsChangedWork() const { return m_changeCount != m_savedChangeCount; }

// Writes the work's record and, if asked, a new preview. isForce skips the test for a changed and
// begun work, but a living manager with a work is still needed.
engine::Task<void> GameManager::SaveWork(bool withPreview, bool isForce) {
  auto self = engine::Ref(this);
  auto wanted = [self, isForce] {
    return engine::Alive(self) && self->m_workData && (isForce || (self->IsChangedWork() && self->m_workData->IsBegined()));
  };
  if (!wanted()) co_return;
  // One save at a time; a request made meanwhile runs after it, when it
  // still has something to write.
  while (m_saving) {
    co_await engine::NextFrame();
    if (!engine::Alive(self)) co_return;
  }
  // Asked again because the save that just ended may already have covered this request.
  if (!wanted()) co_return;

  m_saving = true;
  // Taken before any waiting, so a piece filled during the save stays unsaved. If the save starts
  // at 7 and a tap makes it 8, 7 is stored and the work still counts as changed.
  const std::uint64_t version = m_changeCount;
  // A reference of its own, because OnDestroy drops the manager's while this coroutine may still
  // be waiting.
  works::WorkDataPtr work = m_workData;
  try {
    work->TimeToWork(static_cast<std::int32_t>(m_timer));
    std::shared_ptr<works::SavedWorksList> index = works::SavedWorksList::Instance();
    std::optional<engine::Task<bool>> record;
    // Created before the preview and awaited after it. The optional stays empty when there is no
    // saved-works list.
    if (index) record.emplace(index->Save(work, !m_isLoadedCompleted, false));
    if (withPreview && work->ImageInfo) {
      auto preview = SavePreview(work, isForce);
      co_await preview;
    }
    if (record) {
      co_await std::move(*record);
    }
  } catch (const std::exception& e) {
    // Not thrown on, so m_saving is still cleared below; left set, it would keep later saves
    // waiting.
    core::CrashReporter::RecordException(std::string("GameManager.SaveWork: ") + e.what());
  }
  if (!engine::Alive(self)) co_return;
  m_savedChangeCount = std::max(m_savedChangeCount, version);
  m_saving = false;
}

// Takes a photo, stores it as the work's preview and at times also saves it as a screenshot. The
// photo comes from a texture pool and has to be given back, even when the manager went away while
// it was being taken.
engine::Task<void> GameManager::SavePreview(works::WorkDataPtr work, bool isForce) {
  auto self = engine::Ref(this);
  auto present = [self, work] { return engine::Alive(self) && work && work->ImageInfo; };
  core::TexturePtr photo;
  // A photo smaller than the preview is given back and taken again, a
  // bounded number of times.
  for (int attempt = 0; attempt < kMaxPhotoTries; ++attempt) {
    auto shot = GetScreenshotFromCurrentWork();
    core::TexturePtr taken = co_await shot;
    photo = std::move(taken);
    if (!present()) {
      if (photo) core::TexturesPoolsController::ReleaseTexture(photo);
      co_return;
    }
    if (photo && photo->width() >= PicturePhotographer::PHOTO_SIZE && photo->height() >= PicturePhotographer::PHOTO_SIZE)
      break;
    if (photo) core::TexturesPoolsController::ReleaseTexture(photo);
    // Cleared so that a last attempt that was too small is seen below as no photo at all.
    photo = nullptr;
  }
  if (!photo) {
    DDebug::LogError("GameManager: no preview photo of " + work->ImageID);
    co_return;
  }
  bool stored = false;
  // Storing is tried up to three times with the same photo, two frames apart, and stops early once
  // the manager or the picture's information is gone.
  for (int attempt = 0; attempt < kPreviewTries && !stored; ++attempt) {
    auto store = work->SetNewPreview(photo);
    const bool done = co_await store;
    stored = done;
    if (stored || !present()) break;
    co_await engine::Frames(2);
    if (!present()) break;
  }
  if (engine::Alive(self)) {
    ++m_savedPreviewForNotification;
    // The test is strict, so with a limit of 5 the sixth preview is the first that can save a
    // screenshot. It must also be forced and stored, and the work unfinished. The count then
    // starts again.
    if (isForce && !work->Completed && stored && m_savedPreviewForNotification > kRemindEveryPreviews) {
      co_await engine::Frames(2);
      platform::ScreenshotSaver::Save(work->ImageID, photo);
      if (engine::Alive(self)) m_savedPreviewForNotification = 0;
    }
  }
  core::TexturesPoolsController::ReleaseTexture(photo);
}

// Also returns when the manager is gone, so the caller has to check that before using it.
engine::Task<void> GameManager::WaitSaving() {
  auto self = engine::Ref(this);
  auto done = [self] { return !engine::Alive(self) || !self->m_saving; };
  if (done()) co_return;
  co_await engine::Until(done);
}

engine::Task<core::TexturePtr> GameManager::GetScreenshotFromCurrentWork() {
  colouring::PicturePhotographer* photographer = m_picturePhotographer.get();
  if (!photographer) co_return nullptr;
  engine::Handle<LayerSymbolItem> selected = m_currentSelectedSymbol;
  // The photo camera's own target (the completion window's replay) is put
  // back after the photo, so the replay it shows goes on.
  engine::Handle<engine::Camera> camera = engine::Ref(photographer->PhotoCamera());
  std::shared_ptr<engine::RenderTexture> target = camera ? camera->targetTexture() : nullptr;
  // The highlight is off only around the shot, which keeps the selection out of the preview.
  auto before = [selected] {
    if (auto* s = selected.get()) s->SetHighlighted(false, false, true);
  };
  auto after = [selected] {
    if (auto* s = selected.get()) s->SetHighlighted(true, false, true);
  };
  auto photo = photographer->TakeAPhoto(false, before, after);
  core::TexturePtr texture = co_await photo;
  // Put back only if the camera had a target before and the photo changed it.
  if (auto* c = camera.get(); c && target && c->targetTexture() != target) c->SetTargetTexture(target);
  co_return texture;
}

// Gives null when the manager goes away during the half-second wait, or when the scene lacks the
// photographer or the replay camera.
engine::Task<core::TexturePtr> GameManager::TakeAPhoto() {
  auto self = engine::Ref(this);
  co_await engine::Seconds(0.5f);
  if (!engine::Alive(self)) co_return nullptr;
  colouring::PicturePhotographer* photographer = m_picturePhotographer.get();
  ReplayCam* replay = m_replayCamera.get();
  if (!photographer || !replay) co_return nullptr;
  replay->SetWatermark(false);
  engine::Handle<LayerSymbolItem> selected = m_currentSelectedSymbol;
  if (auto* s = selected.get()) s->SetHighlighted(false, false, true);
  auto photo = photographer->TakeAPhotoShare(replay->Camera());
  core::TexturePtr texture = co_await photo;
  if (auto* s = selected.get()) s->SetHighlighted(true, false, true);
  co_return texture;
}

// ---- paint replay ----

engine::Task<void> GameManager::ShowPaintAnimation(float seconds) {
  auto self = engine::Ref(this);
  if (auto* main = shell::MainManager::Instance(); main && main->IsShowingSplash()) co_return;
  m_animateEnding = true;
  AssetImage* picture = Picture();
  if (!picture || !m_workData || !m_workData->History) co_return;
  const std::size_t entries = m_workData->History->Count();
  // The time is shared among the entries, at most 0.2 s each: 5 s for 100 entries gives 0.05 s,
  // while 10 entries take 0.2 s each and finish in about 2 s.
  const float interval = entries > 0 ? std::min(seconds / static_cast<float>(entries), 0.2f) : 0.2f;
  for (const auto& handle : picture->GetImages())
    if (auto* piece = handle.get()) piece->Show(true, true);
  works::WorkDataPtr work = m_workData;
  if (entries == 0) co_return;

  m_isPaintingAnimationCoroutine = true;
  // The keys are copied because the history could change during the waits, which would break an
  // open iteration.
  std::vector<std::int32_t> keys;
  keys.reserve(entries);
  for (const auto& [key, position] : *work->History) keys.push_back(key);
  std::size_t nextStop = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // Once StopPaintAnimation clears the flag there are no more waits, and the remaining pieces
    // are coloured at once in the same frame.
    if (m_animateEnding && i == nextStop) {
      if (interval < engine::Time::deltaTime()) {
        co_await engine::NextFrame();
      } else {
        co_await engine::Seconds(interval);
      }
      if (!engine::Alive(self)) co_return;
      if (m_workData != work) break;
      // When frames are longer than the interval, several pieces share one: a 0.025 s frame with a
      // 0.01 s interval gives 2. With a longer interval the division gives 0, and the minimum of 1
      // keeps the loop pausing at each piece.
      const auto perFrame = static_cast<std::size_t>(engine::Time::deltaTime() / interval);
      nextStop = i + std::max<std::size_t>(1, perFrame);
    }
    picture = work->AssetImageInstance();
    if (!picture) break;
    const std::int32_t key = keys[i];
    const auto& pieces = picture->GetImages();
    if (key >= 0 && static_cast<std::size_t>(key) < pieces.size())
      TryClick(pieces[static_cast<std::size_t>(key)].get(), true, false, false, true);
  }
  m_isPaintingAnimationCoroutine = false;
}

void GameManager::StopPaintAnimation(bool isDisableEventSystem, bool withClearing) {
  // Does not end the replay by itself; the loop sees the flag when it next resumes and then
  // finishes without pauses.
  m_animateEnding = false;
  if (auto* button = m_stopPaintAnimationButton.get()) button->gameObject()->SetActive(false);
  if (withClearing) {
    if (auto* particles = confetti.get()) {
      particles->Stop();
      particles->Clear();
    }
  }
  if (isDisableEventSystem) shell::SceneTools::DisableEventSystem();
}

// ---- handlers ----

void GameManager::ZoomCameraOnOnSizeCamera(float) {
  AssetImage* picture = Picture();
  ZoomCamera* zoom = m_zoomCamera.get();
  if (!picture || !zoom) return;
  const float c = zoom->Coefficient();
  // Up to 0.9 the coefficient is passed on as it is; above that it jumps to 10, so 0.5 stays 0.5
  // and 0.95 becomes 10.
  const float value = c > 0.9f ? 10.0f : c;
  for (const auto& handle : picture->GetSymbols())
    if (auto* symbol = handle.get()) symbol->SetZoom(value);
}

void GameManager::AssetImageInstanceOnOnSymbolProgressChanged(LayerSymbolItem* symbol, float progress) {
  if (auto* panel = m_symbolsPanel.get()) panel->SetProgressSymbol(symbol, progress);
}

void GameManager::AssetImageInstanceOnOnSymbolEnded(LayerSymbolItem* symbol) {
  // Colours completed by the restore arrive before m_isInited is set, so they update the palette
  // without a log line or vibration.
  if (m_isInited && symbol) DDebug::Log("Colour finished: " + std::to_string(symbol->Index + 1));
  if (m_isInited && core::AppData::VibroEndColorEnabled()) platform::WrapperPlugins::PlayVibroMedium();
  if (auto* panel = m_symbolsPanel.get()) panel->SetProgressSymbol(symbol, 1.0f);
}

void GameManager::AssetImageInstanceOnOnEnded() {
  if (!m_workData) return;
  m_workData->TimeToWork(static_cast<std::int32_t>(m_timer));
  // Done before the final save, so SavePreview sees a completed work and saves no screenshot of
  // it.
  m_workData->SetCompleted();
  StartTask(Finished());
}

engine::Task<void> GameManager::Finished() {
  auto self = engine::Ref(this);
  // For a tap, OnEnded fires inside TryClick before the last piece is recorded. Waiting a frame
  // lets that step into the history before the completion is announced and saved.
  co_await engine::NextFrame();
  if (!engine::Alive(self)) co_return;
  works::WorkDataPtr work = m_workData;
  // Only a picture finished in this session is announced; one opened complete just gets its
  // preview written again.
  if (!m_isLoadedCompleted) {
    DDebug::Log("Picture finished: " + work->ImageID);
    core::SystemExtends::SafeInvoke(OnColoringComplete(), work);
  }
  // Checked again because a completion handler may have closed the scene.
  if (!engine::Alive(self)) co_return;
  if (m_isLoadedCompleted) {
    // Under the white overlay the scene loader left up: the final preview
    // is written, then the overlay lifts.
    auto ready = [self] { return !engine::Alive(self) || self->m_isInited; };
    // OnEnded came from the replay inside InitGame, so the save waits until the opening is done.
    co_await engine::Until(ready);
    if (!engine::Alive(self)) co_return;
    auto save = SaveWork(true, true);
    co_await save;
    if (!engine::Alive(self)) co_return;
    auto hide = shell::SceneTools::WhiteHide(false);
    co_await hide;
    co_return;
  }
  // Forced, so the finished state is written even if an autosave has just stored the latest
  // change.
  auto saved = SaveAfterRunningOne(true);
  const bool alive = co_await saved;
  if (!alive) co_return;
  engine::Forget(works::CloudManager::UpdateWork(work));
  engine::Forget(platform::ScreenshotSaver::DeleteScreenshot(work->ImageID));
}

// The subscribed lambdas hold a plain pointer to the manager, so they must be removed before it
// goes away.
void GameManager::Unsubscribe() {
  m_pictureSubscriptions.Clear();
  m_sceneSubscriptions.Clear();
}

void GameManager::OnDestroy() {
  if (InstanceSlot() == this) InstanceSlot().reset();
  Unsubscribe();
  // The handlers are already detached here, so unloading the picture cannot call back into a
  // manager being destroyed. A save still running keeps its own reference to the work.
  if (m_workData) m_workData->UnloadAssetImage();
  m_workData.reset();
  m_renderTex.reset();
}

}  // namespace colouring
