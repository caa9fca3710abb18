#include "colouring/game_manager.h"

#include "core/world_value.h"

namespace colouring {

engine::Handle<GameManager>& GameManager::InstanceSlot() { return core::WorldInstance<GameManager>(); }

GameManager* GameManager::Instance() { return InstanceSlot().get(); }

GameManager::~GameManager() {
  if (InstanceSlot() == this) InstanceSlot().reset();
}

void GameManager::Awake() { InstanceSlot() = engine::Ref(this); }

void GameManager::OnDestroy() {
  if (InstanceSlot() == this) InstanceSlot().reset();
}

}  // namespace colouring
