#pragma once
// Button: a selectable that raises onClick.

#include "engine/event.h"
#include "engine/ui/event_system.h"
#include "engine/ui/selectable.h"

namespace engine::ui {

class Button : public Selectable, public IPointerClickHandler {
 public:
  // Raised by a click (left button) while the button is active and interactable.
  Event<> onClick;

  void OnPointerClick(PointerEventData& eventData) override;
  // Clicks it from code, under the same conditions.
  void Press();
};

}  // namespace engine::ui
