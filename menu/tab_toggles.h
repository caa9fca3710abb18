#pragma once
// A tab bar: an ordered set of tab buttons, the current tab, and the events
// of a choice. Index in Toggles() = tab index.
//
// A tap (ToggleThis) on another tab makes it current, refreshes every
// button and raises OnToggle; a tap on the current tab raises only
// OnToggleRepeat; while `disable` is set taps change nothing.
//
// The buttons are initialised once per bar, when the bar's object is first
// enabled; a bar with WaitForIt set (the main bar) waits for its EndWait
// first (set when the library grids may load), so its buttons react only
// from then on. Main thread only.

#include <vector>

#include "engine/event.h"
#include "engine/object.h"
#include "engine/task.h"
#include "engine/ui/button.h"

namespace menu {

class TabToggles : public engine::Component {
 public:
  // The base of every tab button, a component on the button's object.
  class ToggleButton : public engine::Component {
   public:
    // Its tab index.
    int index = 0;
    // The owning bar.
    engine::Handle<TabToggles> father;
    // The tap button found on the same object (an AudioButton in scenes).
    engine::ui::Button* Button() const;
    bool Active = false;

    // Shows the button as the current tab or not. Base: stores Active.
    virtual void SetActive(bool active);
    // Stores the bar and the index, finds the button and makes its click
    // call father->ToggleThis(index).
    virtual void Init(TabToggles* tabSystem, int index);

   protected:
    engine::Handle<engine::ui::Button> m_button;
    engine::Subscription m_click;
  };

  // A different tab became current (after the buttons show it).
  engine::Event<int> OnToggle;
  // The current tab was tapped again.
  engine::Event<int> OnToggleRepeat;

  // While set, taps change nothing.
  bool disable = false;
  // Wait for the main bar's EndWait before initialising the buttons.
  bool WaitForIt = false;
  // Main bar only: the library grids may load (set by their start-up wait).
  bool EndWait = false;

  // The buttons in tab order.
  const std::vector<engine::Handle<ToggleButton>>& Toggles() const { return toggles; }
  void SetToggles(std::vector<engine::Handle<ToggleButton>> buttons) { toggles = std::move(buttons); }

  int Current() const { return m_current; }
  void SetCurrent(int value) { m_current = value; }
  // True once the buttons were initialised.
  bool Initialized() const { return m_initialized; }

  // The tap path of every button.
  void ToggleThis(int index);
  // Sets Current and refreshes the buttons without raising events.
  void Awake_SetCurrent(int value);
  // SetActive(i == Current) on every button i.
  void ResetActivations();

 protected:
  void OnEnable() override;

 private:
  engine::Task<void> InitSteps();

  std::vector<engine::Handle<ToggleButton>> toggles;
  int m_current = 0;
  bool m_initialized = false;
};

}  // namespace menu
