/*
 * Sorts presses into taps and long taps with a timer started on pointer down. The timer and the
 * release share m_isPressed and m_longTapPressed, so a long tap that has fired suppresses the tap
 * on release. InitTap also collects the handlers that receive the forwarded events.
 */
#include "core/ui_widgets/button_pointer.h"

#include "core/system_extends.h"
#include "engine/scheduler.h"

namespace core {

void ButtonPointer::InitTap(std::function<void()> action) {
  if (action) actionTap += std::move(action);
  for (engine::GameObject* o = gameObject(); o; o = o->parent()) {
    for (const auto& c : o->components()) {
      // This component implements both interfaces itself, so forwarding to it would recurse
      // without end.
      if (c.get() == this) continue;
      if (auto* up = dynamic_cast<engine::ui::IPointerUpHandler*>(c.get())) m_pointerUpHandlers.push_back({engine::Ref(c), up});
      if (auto* down = dynamic_cast<engine::ui::IPointerDownHandler*>(c.get())) m_pointerDownHandlers.push_back({engine::Ref(c), down});
    }
  }
}

void ButtonPointer::InitLongTap(std::function<void()> action) {
  if (action) actionLongTap += std::move(action);
}

// Runs in the button's task scope.
engine::Task<void> ButtonPointer::PressTimer(std::uint32_t press) {
  co_await engine::Seconds(kLongTapTime);
  // A newer press or an earlier release makes this timer void.
  if (press != m_press || !m_isPressed) co_return;
  SystemExtends::SafeInvoke(actionLongTap);
  m_longTapPressed = true;
  m_isPressed = false;
}

void ButtonPointer::OnPointerDown(engine::ui::PointerEventData& eventData) {
  mousePos = eventData.position;
  m_isPressed = true;
  StartTask(PressTimer(++m_press));
  for (const auto& r : m_pointerDownHandlers)
    if (engine::Alive(r.owner)) r.handler->OnPointerDown(eventData);
}

void ButtonPointer::OnPointerUp(engine::ui::PointerEventData& eventData) {
  if ((eventData.position - mousePos).magnitude() > kMoveTolerance) {
    // Clearing m_isPressed also stops a pending long tap; the release is not forwarded.
    m_isPressed = false;
    m_longTapPressed = false;
    return;
  }
  if (!m_longTapPressed) SystemExtends::SafeInvoke(actionTap);
  m_longTapPressed = false;
  m_isPressed = false;
  for (const auto& r : m_pointerUpHandlers)
    if (engine::Alive(r.owner)) r.handler->OnPointerUp(eventData);
}

}  // namespace core
