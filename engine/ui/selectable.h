#pragma once
// Controls that react to the pointer: Selectable (interactable state and a
// colour-tint transition on its target graphic), Button, Toggle, ToggleGroup.

#include <vector>

#include "engine/event.h"
#include "engine/object.h"
#include "engine/render/color.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui_behaviour.h"

namespace engine::ui {

class Graphic;

struct ColorBlock {
  Color normalColor = Color::white();
  Color highlightedColor{0.9608f, 0.9608f, 0.9608f, 1};
  Color pressedColor{0.7843f, 0.7843f, 0.7843f, 1};
  Color selectedColor{0.9608f, 0.9608f, 0.9608f, 1};
  Color disabledColor{0.7843f, 0.7843f, 0.7843f, 0.502f};
  float colorMultiplier = 1.0f;
  float fadeDuration = 0.1f;
};

class Selectable : public UIBehaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
 public:
  enum class Transition { None = 0, ColorTint = 1 };
  enum class SelectionState { Normal, Highlighted, Pressed, Disabled };

  bool interactable() const { return m_interactable; }
  void SetInteractable(bool v);
  Transition transition() const { return m_transition; }
  void SetTransition(Transition t);
  const ColorBlock& colors() const { return m_colors; }
  void SetColors(const ColorBlock& c);
  // The graphic the transition tints; the graphic on this object by default.
  Graphic* targetGraphic() const;
  void SetTargetGraphic(Graphic* g);

  // Interactable, and every canvas group above allows it.
  bool IsInteractable() const;
  SelectionState currentSelectionState() const;
  bool isPointerInside() const { return m_pointerInside; }
  bool isPointerDown() const { return m_pointerDown; }

  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;
  void OnPointerEnter(PointerEventData& eventData) override;
  void OnPointerExit(PointerEventData& eventData) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnCanvasGroupChanged() override { EvaluateAndTransition(false); }
  virtual void DoStateTransition(SelectionState state, bool instant);
  void EvaluateAndTransition(bool instant);

 private:
  bool m_interactable = true;
  Transition m_transition = Transition::ColorTint;
  ColorBlock m_colors;
  Handle<Graphic> m_targetGraphic;
  bool m_targetSet = false;
  bool m_pointerInside = false;
  bool m_pointerDown = false;
  SelectionState m_lastState = SelectionState::Normal;
};

class Button : public Selectable, public IPointerClickHandler {
 public:
  // Raised by a click (left button) while the button is active and interactable.
  Event<> onClick;

  void OnPointerClick(PointerEventData& eventData) override;
  // Clicks it from code, under the same conditions.
  void Press();
};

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

// At most one toggle of the group is on; with allowSwitchOff false, exactly
// one (once any is on).
class ToggleGroup : public UIBehaviour {
 public:
  bool allowSwitchOff() const { return m_allowSwitchOff; }
  void SetAllowSwitchOff(bool v) { m_allowSwitchOff = v; }

  void RegisterToggle(Toggle* toggle);
  void UnregisterToggle(Toggle* toggle);
  // Turns the others off (raising their events).
  void NotifyToggleOn(Toggle* toggle, bool sendCallback = true);
  bool AnyTogglesOn() const;
  std::vector<Toggle*> ActiveToggles() const;
  // The first toggle that is on, or null.
  Toggle* GetFirstActiveToggle() const;
  void SetAllTogglesOff(bool sendCallback = true);
  // With allowSwitchOff false and none on, turns the first one on.
  void EnsureValidState();

 protected:
  void Start() override { EnsureValidState(); }

 private:
  std::vector<Toggle*> LiveToggles() const;
  bool m_allowSwitchOff = false;
  std::vector<Handle<Toggle>> m_toggles;
};

}  // namespace engine::ui
