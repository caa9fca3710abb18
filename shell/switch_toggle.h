#pragma once
// SwitchToggle: the animated switch of a settings row. It sits on the
// switch's knob; the toggle control is on the parent object. The knob
// slides between its two places and the track takes the state's colour; a
// state set while the switch was hidden is shown at once when it shows.
//
// The shown state is named "switch-on" or "switch-off".

#include <string>

#include "engine/event.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/render/color.h"

namespace engine::ui {
class Image;
class Toggle;
}  // namespace engine::ui

namespace shell {

class SwitchToggle : public engine::Component {
 public:
  static constexpr const char* kStatePrefix = "switch-";
  static constexpr float kSlideSeconds = 0.15f;

  // Set by the template: the knob's anchored positions and the track.
  engine::Vector2 m_offPosition{-40, 0};
  engine::Vector2 m_onPosition{40, 0};
  engine::Handle<engine::ui::Image> m_track;
  engine::Color m_offColor{0.8f, 0.8f, 0.82f, 1};
  engine::Color m_onColor{0.42f, 0.36f, 0.78f, 1};

  // Shows the state and sets the control, which raises its value-changed
  // event when the state changes.
  void OnToggle(bool value);
  // The control's state; writing it moves the knob at once (no slide) and
  // raises the value-changed event when the state changes.
  bool IsOn();
  void SetIsOn(bool value);
  // The control's value-changed event; null without a control (logged).
  engine::Event<bool>* OnValueChanged();

  // "switch-on" or "switch-off" after the shown state.
  std::string ShownState() const;
  bool Initialized() const { return m_initialized; }

 protected:
  void OnEnable() override;
  void OnDestroy() override;

 private:
  engine::ui::Toggle* Control();
  // Moves the knob and the track to the shown state, sliding when asked
  // and the switch is on screen.
  void Show(bool value, bool slide);
  void Place(float progress);

  engine::Handle<engine::ui::Toggle> m_toggle;
  engine::Subscription m_controlChanged;  // a tap on the control shows its state
  bool m_active = false;
  bool m_initialized = false;
  float m_shown = 0;  // 0 off .. 1 on, where the knob is now
  unsigned m_slide = 0;  // the latest slide; an older one stops
};

}  // namespace shell
