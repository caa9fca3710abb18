/*
 * Keeps the picture of the switch in step with a toggle control on its parent. Show records the
 * wanted state and moves the knob, while Control finds the toggle on first use and listens to it.
 * The setters call Show before they write the control, so the listener finds the state already
 * shown and starts no second slide.
 */
#include "shell/switch_toggle.h"

#include "core/ddebug.h"
#include "engine/render/tween.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"

namespace shell {

using core::DDebug;

engine::ui::Toggle* SwitchToggle::Control() {
  // A failed lookup is not remembered, so each later call searches and logs again.
  if (!m_toggle) {
    auto* parent = transform()->parent();
    auto* toggle = parent ? parent->gameObject()->GetComponent<engine::ui::Toggle>() : nullptr;
    if (!toggle) {
      DDebug::LogError("SwitchToggle: no toggle on the parent of " + name());
      return nullptr;
    }
    m_toggle = engine::Ref(toggle);
    m_controlChanged = toggle->onValueChanged.Subscribe([this](bool value) {
      if (value != m_active) Show(value, true);
    });
  }
  return m_toggle.get();
}

void SwitchToggle::OnToggle(bool value) {
  Show(value, true);
  if (auto* toggle = Control()) toggle->SetIsOn(value);
}

bool SwitchToggle::IsOn() {
  auto* toggle = Control();
  return toggle && toggle->isOn();
}

void SwitchToggle::SetIsOn(bool value) {
  Show(value, false);
  if (auto* toggle = Control()) toggle->SetIsOn(value);
}

engine::Event<bool>* SwitchToggle::OnValueChanged() {
  auto* toggle = Control();
  return toggle ? &toggle->onValueChanged : nullptr;
}

std::string SwitchToggle::ShownState() const { return std::string(kStatePrefix) + (m_active ? "on" : "off"); }

void SwitchToggle::OnEnable() {
  // Places the knob at its final position, since a slide may have been cut short by hiding. Before
  // the first state is set the template's look is left alone.
  if (m_initialized) Show(m_active, false);
}

// The listener captures this, and the control on the parent can outlive the knob.
void SwitchToggle::OnDestroy() { m_controlChanged.Reset(); }

void SwitchToggle::Show(bool value, bool slide) {
  m_active = value;
  m_initialized = true;
  // Counted even when no slide follows, so a slide still running sees a newer number and stops
  // instead of overwriting the new place.
  const unsigned slideId = ++m_slide;
  const float target = value ? 1.0f : 0.0f;
  if (!slide || !gameObject()->activeInHierarchy()) {
    Place(target);
    return;
  }
  // Starts from where the knob is now: reversed at 0.6, it slides from 0.6 to 0 without a jump.
  const float from = m_shown;
  auto self = engine::Ref(this);
  StartTask(engine::TweenValue(
      from, target, kSlideSeconds,
      [self](float t) {
        if (auto* knob = self.get()) knob->Place(t);
      },
      engine::Ease::OutQuad, [self, slideId] { return engine::Alive(self) && self->m_slide == slideId; }));
}

void SwitchToggle::Place(float progress) {
  m_shown = progress;
  if (auto* rect = dynamic_cast<engine::ui::RectTransform*>(transform()))
    rect->SetAnchoredPosition(engine::Vector2::Lerp(m_offPosition, m_onPosition, progress));
  if (auto* track = m_track.get()) track->SetColor(engine::Color::Lerp(m_offColor, m_onColor, progress));
}

}  // namespace shell
