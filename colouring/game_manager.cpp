#include "colouring/game_manager.h"

namespace colouring {

engine::Handle<GameManager>& GameManager::InstanceSlot() {
  static engine::Handle<GameManager> instance;
  return instance;
}

GameManager* GameManager::Instance() { return InstanceSlot().get(); }

GameManager::~GameManager() {
  if (InstanceSlot() == this) InstanceSlot().reset();
}

void GameManager::Awake() { InstanceSlot() = engine::Ref(this); }

void GameManager::OnDestroy() {
  if (InstanceSlot() == this) InstanceSlot().reset();
}

}  // namespace colouring
