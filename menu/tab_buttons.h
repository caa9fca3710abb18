#pragma once
// The kinds of tab button.

#include <memory>

#include "engine/event.h"
#include "engine/object.h"
#include "engine/render/color.h"
#include "menu/tab_toggles.h"

#include "engine/render/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace menu {

// A label and an icon, both in the active or the inactive colour.
class SimpleTab : public TabToggles::ToggleButton {
 public:
  engine::Handle<engine::ui::Text> tabText;
  engine::Color tabTextActiveColor{0, 0, 0, 1};
  engine::Color tabTextInactiveColor{135 / 255.0f, 160 / 255.0f, 175 / 255.0f, 1};
  engine::Handle<engine::ui::Image> icon;

  void SetActive(bool active) override;
};

// The daily page's tab: a SimpleTab with today's day of the month on it,
// dark while current or pressed.
class CalendarTab : public SimpleTab {
 public:
  // Shows today's day of the month.
  engine::Handle<engine::ui::Text> _textView;
  engine::Color simpleColor{1, 1, 1, 1};
  engine::Color highColor{0.078431375f, 0.14509805f, 0.21568628f, 1};

  void SetActive(bool active) override;
  // Shows today's day, and again whenever the app resumes.
  void Init(TabToggles* tabSystem, int index) override;

  // Press feedback, bound to the tab's pointer events.
  void OnDown();
  void OnUp();
  void OnEnter();
  void OnExit();
  // Shows today's day unless it is the day shown.
  void UpdateTodayText();

  bool Pressed() const { return m_react; }
  int CurrentDay() const { return m_currentDay; }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  bool m_react = false;
  int m_currentDay = 0;
  engine::Subscription m_paused;
};

// A coloured view with a label whose font changes with the state.
class GPStyleTab : public TabToggles::ToggleButton {
 public:
  engine::Handle<engine::ui::Graphic> view;
  engine::Color activeColor{0, 0, 0, 1};
  engine::Color unactiveColor{0.5f, 0.5f, 0.5f, 1};
  std::shared_ptr<engine::Font> m_activeFont;
  std::shared_ptr<engine::Font> m_unactiveFont;
  // Found on the same object by Init.
  engine::Handle<engine::ui::Text> text;
  bool activeTab = false;

  void SetActive(bool active) override;
  void Init(TabToggles* tabSystem, int index) override;
};

// A name with an underline shown under the current tab; only the other
// tabs can be tapped.
class NameLineTab : public TabToggles::ToggleButton {
 public:
  engine::Handle<engine::GameObject> Off;

  void SetActive(bool active) override;
};

// Gives a bar its phone or tablet set of buttons when the scene starts
// (before the bar initialises them).
class TabTogglesSwitcher : public engine::Component {
 public:
  std::vector<engine::Handle<TabToggles::ToggleButton>> m_togglesForPhone;
  std::vector<engine::Handle<TabToggles::ToggleButton>> m_togglesForTablet;
  engine::Handle<TabToggles> m_tabToggles;

  // Chooses the set now (run by Awake; again by hand is harmless).
  void Apply();

 protected:
  void Awake() override;
};

}  // namespace menu
