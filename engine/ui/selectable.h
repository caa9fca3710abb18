/*
 * Keeps the pointer flags and tint settings that decide a control's look. currentSelectionState
 * derives the visible state from the flags and IsInteractable when asked; m_lastState only
 * remembers what was last passed to DoStateTransition, so that an unchanged state isn't faded
 * again. Setters and handlers change their field first and then call EvaluateAndTransition.
 */
#pragma once
// Selectable: a control's interactable state and the colour-tint transition
// on its target graphic, from the pointer.

#include <vector>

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
  // Applied to whichever state colour is chosen, just before the fade starts.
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
  // A group above can change the result of IsInteractable without touching this object's fields,
  // so the state is worked out again.
  void OnCanvasGroupChanged() override { EvaluateAndTransition(false); }
  // Subclasses can replace the tint here; m_lastState already holds the new state when this runs.
  virtual void DoStateTransition(SelectionState state, bool instant);
  void EvaluateAndTransition(bool instant);

 private:
  bool m_interactable = true;
  Transition m_transition = Transition::ColorTint;
  ColorBlock m_colors;
  Handle<Graphic> m_targetGraphic;
  // True once SetTargetGraphic was called, even with null; until then the graphic on this object
  // is used.
  bool m_targetSet = false;
  bool m_pointerInside = false;
  bool m_pointerDown = false;
  SelectionState m_lastState = SelectionState::Normal;
};

}  // namespace engine::ui
