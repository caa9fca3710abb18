#include "colouring/input_manager.h"

#include <cmath>

#include "colouring/game_manager.h"
#include "colouring/zoom_camera.h"
#include "engine/slots.h"
#include "engine/input/input.h"
#include "shell/scene_tools.h"

namespace colouring {
namespace {

using engine::Input;
using engine::TouchPhase;
using engine::Vector2;

struct TapStateSlot {
  TapState state = TapState::None;
};

int ActiveTouches() {
  int count = 0;
  for (const auto& t : Input::touches()) count += t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
  return count;
}

float FirstTwoDistance() { return Vector2::Distance(Input::GetTouch(0).position, Input::GetTouch(1).position); }

}  // namespace

TapState InputManager::CurrentTapState() { return engine::World().Get<TapStateSlot>().state; }

void InputManager::CurrentTapState(TapState state) {
  auto& slot = engine::World().Get<TapStateSlot>();
  if (slot.state != state) slot.state = state;
}

bool InputManager::CheckMultiTouch() {
  if (Input::touchCount() <= 1) return false;
  if (ActiveTouches() <= 1) return false;
  m_touchesDelta = FirstTwoDistance();
  m_mousePrev = Input::mousePosition();
  CurrentTapState(TapState::Multitouch);
  return true;
}

void InputManager::OnPointerDown(engine::ui::PointerEventData&) {
  if (CheckMultiTouch()) return;
  m_mousePrev = Input::mousePosition();
  CurrentTapState(TapState::Down);
}

void InputManager::OnPointerUp(engine::ui::PointerEventData&) {
  if (CurrentTapState() == TapState::Down) Tap();
  CurrentTapState(TapState::None);
}

void InputManager::Tap() {
  if (auto* game = m_gameManager.get()) game->CheckClickItem();
}

bool InputManager::ZoomAllowed() const {
  const auto* game = m_gameManager.get();
  return shell::SceneTools::EventSystemActive() && game && game->isZoomEnabled;
}

void InputManager::Pan() {
  const Vector2 mouse = Input::mousePosition();
  if (auto* camera = m_zoomCamera.get()) camera->ChangeMove(m_mousePrev - mouse);
  m_mousePrev = mouse;
}

void InputManager::OnDrag(engine::ui::PointerEventData&) {
  if (!ZoomAllowed()) {
    CurrentTapState(TapState::None);
    return;
  }
  switch (CurrentTapState()) {
    case TapState::Multitouch: {
      if (ActiveTouches() < 2) return;
      const float d = FirstTwoDistance();
      if (auto* camera = m_zoomCamera.get()) camera->ChangeZoom(m_touchesDelta - d);
      m_touchesDelta = d;
      Pan();
      break;
    }
    case TapState::Drag:
      Pan();
      break;
    case TapState::Down:
      CurrentTapState(TapState::Drag);
      break;
    case TapState::None:
      break;
  }
}

void InputManager::OnScroll(engine::ui::PointerEventData& eventData) {
  if (!ZoomAllowed()) {
    CurrentTapState(TapState::None);
    return;
  }
  auto* camera = m_zoomCamera.get();
  if (!camera) return;
  const float z = camera->CurrentZoom();
  camera->ChangeZoom(z - z * std::pow(2.1f, eventData.scrollDelta.y));
}

void InputManager::Update() {
  const TapState state = CurrentTapState();
  if (state == TapState::None || state == TapState::Drag) CheckMultiTouch();
  if (CurrentTapState() == TapState::Multitouch && ActiveTouches() == 0) CurrentTapState(TapState::None);
}

}  // namespace colouring
