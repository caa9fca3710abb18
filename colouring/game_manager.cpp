#include "colouring/game_manager.h"

#include "core/world_value.h"

namespace colouring {

engine::Handle<GameManager>& GameManager::InstanceSlot() { return core::WorldInstance<GameManager>(); }

GameManager* GameManager::Instance() { return InstanceSlot().get(); }

namespace {
struct SceneStatics {
  engine::Event<works::WorkDataPtr> onColoringComplete;
  std::string openedFrom;
};
}  // namespace

engine::Event<works::WorkDataPtr>& GameManager::OnColoringComplete() {
  return engine::World().Get<SceneStatics>().onColoringComplete;
}

std::string& GameManager::OpenedFrom() { return engine::World().Get<SceneStatics>().openedFrom; }

GameManager::~GameManager() {
  if (InstanceSlot() == this) InstanceSlot().reset();
}

void GameManager::Awake() { InstanceSlot() = engine::Ref(this); }

// Placeholders until the scene's picture build lands: the work is held and
// the scene counts as built.
void GameManager::Init(works::WorkDataPtr work, std::string openedFrom) {
  m_currentWorkData = std::move(work);
  if (!openedFrom.empty()) OpenedFrom() = std::move(openedFrom);
  m_isInited = true;
}

engine::Task<void> GameManager::SaveWork(bool, bool) { co_return; }

void GameManager::StopPaintAnimation(bool, bool) {}

void GameManager::OnDestroy() {
  if (InstanceSlot() == this) InstanceSlot().reset();
}

}  // namespace colouring
