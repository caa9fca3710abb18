#include "shell/main_manager.h"

#include "core/system_extends.h"
#include "core/world_value.h"
#include "engine/input/input.h"

namespace shell {

using core::SystemExtends;

engine::Handle<MainManager>& MainManager::InstanceSlot() { return core::WorldInstance<MainManager>(); }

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
