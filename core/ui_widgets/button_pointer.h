#pragma once
// A button that tells a tap from a long press: a press released within 4.5
// pixels of where it went down is a tap, a press held 0.5 s is a long tap
// (and its release no tap), a press that moved further is neither. Pointer
// events are passed on to the pointer-down and pointer-up receivers of the
// object and its parents.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/event.h"
#include "engine/task.h"
#include "engine/ui/event_system.h"

namespace core {

class ButtonPointer : public engine::Component,
                      public engine::ui::IPointerDownHandler,
                      public engine::ui::IPointerUpHandler {
 public:
  static constexpr float kMoveTolerance = 4.5f;  // pixels
  static constexpr double kLongTapTime = 0.5;   // seconds

  void InitTap(std::function<void()> action);
  void InitLongTap(std::function<void()> action);

  void OnPointerDown(engine::ui::PointerEventData& eventData) override;
  void OnPointerUp(engine::ui::PointerEventData& eventData) override;

  engine::Event<> actionTap;
  engine::Event<> actionLongTap;

  bool longTapPressed() const { return m_longTapPressed; }
  bool isPressed() const { return m_isPressed; }

 private:
  engine::Task<void> PressTimer(std::uint32_t press);

  template <class H>
  struct Receiver {
    engine::Handle<engine::Component> owner;
    H* handler;
  };
  std::vector<Receiver<engine::ui::IPointerUpHandler>> m_pointerUpHandlers;
  std::vector<Receiver<engine::ui::IPointerDownHandler>> m_pointerDownHandlers;
  engine::Vector2 mousePos;
  std::uint32_t m_press = 0;  // the latest press; an older one's timer does nothing
  bool m_longTapPressed = false;
  bool m_isPressed = false;
};

}  // namespace core
