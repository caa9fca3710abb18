#pragma once
// Toggle: a selectable that is on or off, with an optional group.

#include "engine/event.h"
#include "engine/object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/selectable.h"

namespace engine::ui {

class Graphic;
class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  enum class ToggleTransition { None = 0, Fade = 1 };

  Event<bool> onValueChanged;

  bool isOn() const { return m_isOn; }
  // Raises onValueChanged when the value changes.
  void SetIsOn(bool value) { Set(value, true); }
  void SetIsOnWithoutNotify(bool value) { Set(value, false); }

  ToggleGroup* group() const { return m_group.get(); }
  void SetGroup(ToggleGroup* group);
  // The check mark, shown while on.
  Graphic* graphic() const { return m_graphic.get(); }
  void SetGraphic(Graphic* g);
  ToggleTransition toggleTransition = ToggleTransition::Fade;

  void OnPointerClick(PointerEventData& eventData) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

 private:
  friend class ToggleGroup;
  void Set(bool value, bool sendCallback);
  void PlayEffect(bool instant);
  bool m_isOn = false;
  Handle<ToggleGroup> m_group;
  Handle<Graphic> m_graphic;
};

}  // namespace engine::ui
