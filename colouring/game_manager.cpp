#include "colouring/game_manager.h"

#include "colouring/asset_image.h"
#include "colouring/layer_image_item.h"
#include "colouring/layer_symbol_item.h"
#include "colouring/picture_photographer.h"
#include "colouring/replay_cam.h"
#include "colouring/ui_symbols_panel.h"
#include "colouring/zoom_camera.h"
#include "core/world_value.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/physics3d.h"
#include "engine/render/texture.h"
#include "engine/time.h"
#include "shell/base_window.h"

namespace colouring {

engine::Handle<GameManager>& GameManager::InstanceSlot() { return core::WorldInstance<GameManager>(); }

GameManager* GameManager::Instance() { return InstanceSlot().get(); }

works::WorkDataPtr GameManager::CurrentWork() {
  auto* game = Instance();
  return game ? game->m_workData : nullptr;
}

namespace {
struct SceneStatics {
  engine::Event<works::WorkDataPtr> onColoringComplete;
  std::string openedFrom;
  engine::LayerMask layerMask = engine::LayerMask::Of(engine::kLayerImageLayer);
};
}  // namespace

engine::Event<works::WorkDataPtr>& GameManager::OnColoringComplete() {
  return engine::World().Get<SceneStatics>().onColoringComplete;
}

std::string& GameManager::OpenedFrom() { return engine::World().Get<SceneStatics>().openedFrom; }

engine::LayerMask GameManager::LayerMask() { return engine::World().Get<SceneStatics>().layerMask; }

GameManager::~GameManager() {
  if (InstanceSlot() == this) InstanceSlot().reset();
}

void GameManager::Awake() { InstanceSlot() = engine::Ref(this); }

void GameManager::Update() { m_timer += engine::Time::deltaTime(); }

LayerSymbolItem* GameManager::CurrentSelectedSymbol() const { return m_currentSelectedSymbol.get(); }
ZoomCamera* GameManager::ZoomCameraPtr() const { return m_zoomCamera.get(); }
PicturePhotographer* GameManager::PicturePhotographer() const { return m_picturePhotographer.get(); }
UISymbolsPanel* GameManager::SymbolsPanel() const { return m_symbolsPanel.get(); }
AssetImage* GameManager::Picture() const { return m_workData ? m_workData->AssetImageInstance() : nullptr; }

// Placeholders until the scene's picture build lands: the work is held and
// the scene counts as built.
void GameManager::Init(works::WorkDataPtr work, std::string openedFrom) {
  m_workData = std::move(work);
  if (!openedFrom.empty()) OpenedFrom() = std::move(openedFrom);
  m_isInited = true;
}

engine::Task<void> GameManager::InitTask(works::WorkDataPtr) { co_return; }
engine::Task<void> GameManager::InitGame() { co_return; }
engine::Task<void> GameManager::InitCameras(engine::Vector2) { co_return; }
void GameManager::ReplayHistory() {}
void GameManager::SendStartEvents() {}
void GameManager::UIBackToMenu() {}
engine::Task<void> GameManager::BackToMenuTask() { co_return; }
void GameManager::CheckClickItem() {}
void GameManager::TryClick(LayerImageItem*, bool, bool, bool, bool) {}
void GameManager::OnSelectedSymbol(LayerSymbolItem*) {}
void GameManager::SelectFirstUncompleteSymbol() {}
engine::Task<void> GameManager::SaveWork(bool, bool) { co_return; }
engine::Task<void> GameManager::WaitSaving() { co_return; }
engine::Task<core::TexturePtr> GameManager::GetScreenshotFromCurrentWork() { co_return nullptr; }
engine::Task<core::TexturePtr> GameManager::TakeAPhoto() { co_return nullptr; }
engine::Task<void> GameManager::ShowPaintAnimation(float) { co_return; }
void GameManager::StopPaintAnimation(bool, bool) {}
void GameManager::ZoomCameraOnOnSizeCamera(float) {}
void GameManager::AssetImageInstanceOnOnSymbolProgressChanged(LayerSymbolItem*, float) {}
void GameManager::AssetImageInstanceOnOnSymbolEnded(LayerSymbolItem*) {}
void GameManager::AssetImageInstanceOnOnEnded() {}
void GameManager::Unsubscribe() {
  m_pictureSubscriptions.Clear();
  m_sceneSubscriptions.Clear();
}

void GameManager::OnDestroy() {
  if (InstanceSlot() == this) InstanceSlot().reset();
  Unsubscribe();
}

}  // namespace colouring
