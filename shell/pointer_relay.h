#pragma once
// PointerRelay: a control's pointer down, up and exit as events, for
// handlers that tell a press from a long hold.

#include "engine/event.h"
#include "engine/object.h"
#include "engine/ui/event_system.h"

namespace shell {

class PointerRelay : public engine::Component,
                     public engine::ui::IPointerDownHandler,
                     public engine::ui::IPointerUpHandler,
                     public engine::ui::IPointerExitHandler {
 public:
  engine::Event<> onDown;
  engine::Event<> onUp;
  engine::Event<> onExit;

  void OnPointerDown(engine::ui::PointerEventData&) override { onDown.Invoke(); }
  void OnPointerUp(engine::ui::PointerEventData&) override { onUp.Invoke(); }
  void OnPointerExit(engine::ui::PointerEventData&) override { onExit.Invoke(); }
};

}  // namespace shell
