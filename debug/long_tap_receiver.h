#pragma once
// LongTapReceiver: a hidden long press on the element that carries it.
// A release more than m_duration seconds after the press flips a toggle of
// DebugController::Instance(): the debug texts for ShareWindow, the log
// view for SettingsWindow. Every release forgets the press. Inert in a
// release build.

#include <limits>

#include "engine/object.h"
#include "engine/ui/event_system.h"

namespace debug {

class LongTapReceiver : public engine::Component,
                        public engine::ui::IPointerDownHandler,
                        public engine::ui::IPointerUpHandler {
 public:
  enum class TypeObject { ShareWindow = 0, SettingsWindow = 1 };

  TypeObject type = TypeObject::ShareWindow;
  // Seconds a press must last (strictly more).
  float m_duration = 1.0f;

  void OnPointerDown(engine::ui::PointerEventData& eventData) override;
  void OnPointerUp(engine::ui::PointerEventData& eventData) override;

  // No press held.
  static constexpr double kNoPress = std::numeric_limits<double>::infinity();
  double DownTime() const { return m_downTime; }

 private:
  // The engine's real time of the press (monotonic), kNoPress without one.
  double m_downTime = kNoPress;
};

}  // namespace debug
