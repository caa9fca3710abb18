/*
 * Keeps the current controller and both toggle events in world state, so listeners can subscribe
 * without a controller at hand. Awake makes the newest controller current; the click methods flip
 * a field on their own object, then raise the shared event.
 */
#include "debug/debug_controller.h"

#include "core/player_prefs_wrapper.h"
#include "core/system_extends.h"
#include "engine/slots.h"

namespace debug {

namespace {
struct ControllerState {
  engine::Handle<DebugController> instance;
  engine::Event<bool> onEnableDebugTexts;
  engine::Event<bool> onEnableLogView;
};
ControllerState& State() { return engine::World().Get<ControllerState>(); }
}  // namespace

DebugController* DebugController::Instance() { return State().instance.get(); }
engine::Event<bool>& DebugController::OnEnableDebugTexts() { return State().onEnableDebugTexts; }
engine::Event<bool>& DebugController::OnEnableLogView() { return State().onEnableLogView; }

void DebugController::Awake() { State().instance = engine::Ref(this); }

void DebugController::ClickDebugTexts() {
  // Flipped before the event, so a listener that reads the field sees the new value.
  EnableDebugTexts = !EnableDebugTexts;
  core::SystemExtends::SafeInvoke(OnEnableDebugTexts(), EnableDebugTexts);
}

void DebugController::ClickLogView() {
  EnableLogView = !EnableLogView;
  core::SystemExtends::SafeInvoke(OnEnableLogView(), EnableLogView);
}

void DebugController::ClearPrefs() { core::PlayerPrefsWrapper::Clear(); }

}  // namespace debug
