/*
 * Keeps one tap state for the whole world instead of one per instance, and changes it only through
 * the setter; the pointer handlers and the frame update do nothing.
 */
#include "colouring/input_manager.h"

#include "colouring/game_manager.h"
#include "colouring/zoom_camera.h"
#include "core/world_value.h"

namespace colouring {

namespace {
struct TapStateSlot {
  TapState state = TapState::None;
};
}  // namespace

TapState InputManager::CurrentTapState() { return engine::World().Get<TapStateSlot>().state; }

void InputManager::CurrentTapState(TapState state) {
  // Taken by reference, so the write lands in the world's slot.
  auto& slot = engine::World().Get<TapStateSlot>();
  if (slot.state != state) slot.state = state;
}

// Placeholders until touch input lands.
bool InputManager::CheckMultiTouch() { return false; }
void InputManager::OnPointerDown(engine::ui::PointerEventData&) {}
void InputManager::OnPointerUp(engine::ui::PointerEventData&) {}
void InputManager::OnDrag(engine::ui::PointerEventData&) {}
void InputManager::OnScroll(engine::ui::PointerEventData&) {}
void InputManager::Update() {}

}  // namespace colouring
