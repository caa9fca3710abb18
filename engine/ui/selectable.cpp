/*
 * Turns pointer events, interactability and canvas group changes into a tint, and builds buttons,
 * toggles and exclusive toggle groups on top. The pointer handlers store flags and call
 * EvaluateAndTransition, which derives the state afresh and hands it to DoStateTransition. A
 * toggle and its group call each other: Toggle::Set stores the new value, then NotifyToggleOn
 * switches the other registered toggles off, which brings them through their own value change.
 */
#include "engine/ui/selectable.h"
#include "engine/ui/button.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"

#include <algorithm>

#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"

namespace engine::ui {

// ---- Selectable ----

void Selectable::SetInteractable(bool v) {
  if (m_interactable == v) return;
  m_interactable = v;
  // Forget the press, or the control would show as pressed again if it became interactable with
  // the pointer still inside.
  if (!v) m_pointerDown = false;
  EvaluateAndTransition(false);
}

void Selectable::SetTransition(Transition t) {
  m_transition = t;
  EvaluateAndTransition(true);
}

void Selectable::SetColors(const ColorBlock& c) {
  m_colors = c;
  EvaluateAndTransition(true);
}

Graphic* Selectable::targetGraphic() const {
  // m_targetSet tells a graphic set to null on purpose from one that was not set, which falls back
  // to the graphic on this object.
  if (m_targetSet) return m_targetGraphic.get();
  return GetComponent<Graphic>();
}

void Selectable::SetTargetGraphic(Graphic* g) {
  m_targetGraphic = g;
  m_targetSet = true;
  EvaluateAndTransition(true);
}

bool Selectable::IsInteractable() const { return m_interactable && CanvasGroup::AllowsInteraction(gameObject()); }

Selectable::SelectionState Selectable::currentSelectionState() const {
  // Disabled outranks the pointer flags. A press shows only while the pointer is inside: leaving
  // with the button held gives Normal, and coming back gives Pressed again.
  if (!IsInteractable()) return SelectionState::Disabled;
  if (m_pointerDown && m_pointerInside) return SelectionState::Pressed;
  if (m_pointerInside) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

void Selectable::EvaluateAndTransition(bool instant) {
  if (!IsActive()) return;
  const SelectionState state = currentSelectionState();
  // An instant call goes through even when the state is the same, since the setters use it after
  // changing the colours, the graphic or the transition.
  if (!instant && state == m_lastState) return;
  m_lastState = state;
  DoStateTransition(state, instant);
}

void Selectable::DoStateTransition(SelectionState state, bool instant) {
  if (m_transition != Transition::ColorTint) return;
  Graphic* g = targetGraphic();
  if (!g) return;
  Color c = m_colors.normalColor;
  switch (state) {
    case SelectionState::Normal: c = m_colors.normalColor; break;
    case SelectionState::Highlighted: c = m_colors.highlightedColor; break;
    case SelectionState::Pressed: c = m_colors.pressedColor; break;
    case SelectionState::Disabled: c = m_colors.disabledColor; break;
  }
  g->CrossFadeColor(c * m_colors.colorMultiplier, instant ? 0.0f : m_colors.fadeDuration, true, true);
}

void Selectable::OnEnable() {
  // EvaluateAndTransition ignores changes while inactive, so the state is read afresh here and
  // shown without a fade.
  m_lastState = currentSelectionState();
  DoStateTransition(m_lastState, true);
}

void Selectable::OnDisable() {
  // Flags left set would show a highlight or a press on the next enable, wherever the pointer is
  // by then.
  m_pointerDown = false;
  m_pointerInside = false;
  if (m_transition == Transition::ColorTint)
    if (Graphic* g = targetGraphic()) g->CrossFadeColor(Color::white(), 0, true, true);
}

void Selectable::OnPointerDown(PointerEventData& eventData) {
  if (eventData.button != PointerEventData::InputButton::Left) return;
  if (IsInteractable()) m_pointerDown = true;
  EvaluateAndTransition(false);
}

void Selectable::OnPointerUp(PointerEventData& eventData) {
  if (eventData.button != PointerEventData::InputButton::Left) return;
  // Cleared even when the control is not interactable, so a press doesn't outlast its release.
  m_pointerDown = false;
  EvaluateAndTransition(false);
}

void Selectable::OnPointerEnter(PointerEventData&) {
  m_pointerInside = true;
  EvaluateAndTransition(false);
}

void Selectable::OnPointerExit(PointerEventData&) {
  m_pointerInside = false;
  EvaluateAndTransition(false);
}

// ---- Button ----

void Button::Press() {
  if (!IsActive() || !IsInteractable()) return;
  onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData& eventData) {
  if (eventData.button != PointerEventData::InputButton::Left) return;
  Press();
}

// ---- Toggle ----

void Toggle::SetGroup(ToggleGroup* group) {
  // Leave the old group first, so that it no longer counts this toggle or switches it off.
  if (ToggleGroup* old = m_group.get()) old->UnregisterToggle(this);
  m_group = group;
  if (group && IsActive()) group->RegisterToggle(this);
  // A toggle that joins a group while on turns the others off.
  if (group && m_isOn && IsActive()) group->NotifyToggleOn(this);
}

void Toggle::SetGraphic(Graphic* g) {
  m_graphic = g;
  PlayEffect(true);
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  if (ToggleGroup* g = m_group.get()) g->RegisterToggle(this);
  PlayEffect(true);
}

void Toggle::OnDisable() {
  if (ToggleGroup* g = m_group.get()) g->UnregisterToggle(this);
  Selectable::OnDisable();
}

void Toggle::Start() { PlayEffect(true); }

void Toggle::Set(bool value, bool sendCallback) {
  if (m_isOn == value) return;
  // Stored before the group is told: when the others are switched off, AnyTogglesOn already finds
  // this one, so they are not turned back on.
  m_isOn = value;
  ToggleGroup* g = m_group.get();
  if (g && IsActive()) {
    // Switching off the last toggle that is on is refused unless the group allows it. m_isOn is
    // already false here, so AnyTogglesOn finds none and the toggle goes back on.
    if (m_isOn || (!g->AnyTogglesOn() && !g->allowSwitchOff())) {
      m_isOn = true;
      g->NotifyToggleOn(this, sendCallback);
    }
  }
  PlayEffect(toggleTransition == ToggleTransition::None);
  // Passes m_isOn, not value, because the group may have turned the toggle back on.
  if (sendCallback) onValueChanged.Invoke(m_isOn);
}

void Toggle::PlayEffect(bool instant) {
  Graphic* g = m_graphic.get();
  if (!g) return;
  g->CrossFadeAlpha(m_isOn ? 1.0f : 0.0f, instant ? 0.0f : 0.1f, true);
}

void Toggle::OnPointerClick(PointerEventData& eventData) {
  if (eventData.button != PointerEventData::InputButton::Left) return;
  if (!IsActive() || !IsInteractable()) return;
  SetIsOn(!m_isOn);
}

// ---- ToggleGroup ----

std::vector<Toggle*> ToggleGroup::LiveToggles() const {
  // The list is separate from m_toggles, so callbacks raised while a caller loops over it may
  // register or unregister toggles without upsetting the loop.
  std::vector<Toggle*> out;
  for (const auto& h : m_toggles)
    if (Toggle* t = h.get()) out.push_back(t);
  return out;
}

void ToggleGroup::RegisterToggle(Toggle* toggle) {
  if (!toggle) return;
  for (const auto& h : m_toggles)
    if (h == toggle) return;
  m_toggles.push_back(Ref(toggle));
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) {
  // Handles whose toggle is gone are dropped along with the given one.
  std::erase_if(m_toggles, [toggle](const Handle<Toggle>& h) { return h == toggle || !h.get(); });
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool sendCallback) {
  for (Toggle* t : LiveToggles()) {
    if (t == toggle) continue;
    if (sendCallback)
      t->SetIsOn(false);
    else
      t->SetIsOnWithoutNotify(false);
  }
}

bool ToggleGroup::AnyTogglesOn() const {
  for (Toggle* t : LiveToggles())
    if (t->isOn()) return true;
  return false;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (Toggle* t : LiveToggles())
    if (t->isOn()) out.push_back(t);
  return out;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
  for (Toggle* t : LiveToggles())
    if (t->isOn()) return t;
  return nullptr;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
  const bool old = m_allowSwitchOff;
  // Without this, the last toggle switched off would turn itself back on in Toggle::Set. The old
  // setting returns after the loop.
  m_allowSwitchOff = true;
  for (Toggle* t : LiveToggles()) {
    if (sendCallback)
      t->SetIsOn(false);
    else
      t->SetIsOnWithoutNotify(false);
  }
  m_allowSwitchOff = old;
}

void ToggleGroup::EnsureValidState() {
  const auto toggles = LiveToggles();
  if (!m_allowSwitchOff && !AnyTogglesOn() && !toggles.empty()) {
    toggles.front()->SetIsOn(true);
    NotifyToggleOn(toggles.front());
  }
  // Only one stays on.
  const auto on = ActiveToggles();
  // Registration order decides: the first toggle found on stays on.
  if (on.size() > 1) {
    Toggle* first = GetFirstActiveToggle();
    for (Toggle* t : on)
      if (t != first) t->SetIsOn(false);
  }
}

}  // namespace engine::ui
