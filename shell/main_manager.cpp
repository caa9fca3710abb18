#include "shell/main_manager.h"

#include "core/system_extends.h"
#include "engine/input/input.h"

namespace shell {

using core::SystemExtends;

engine::Handle<MainManager>& MainManager::InstanceSlot() {
  static engine::Handle<MainManager> instance;
  return instance;
}

MainManager* MainManager::Instance() { return InstanceSlot().get(); }

MainManager::~MainManager() {
  if (InstanceSlot() == this) InstanceSlot().reset();
}

void MainManager::Awake() { InstanceSlot() = engine::Ref(this); }

void MainManager::Update() {
  SystemExtends::SafeInvoke(OnUpdate);
  if (engine::Input::touchCount() > 0) SystemExtends::SafeInvoke(OnInteraction);
}

void MainManager::OnDestroy() {
  if (InstanceSlot() == this) InstanceSlot().reset();
}

}  // namespace shell
