#pragma once
// ToggleGroup: keeps at most one of its toggles on.

#include <vector>

#include "engine/object.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_behaviour.h"

namespace engine::ui {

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
