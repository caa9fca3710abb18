// Tab bars: taps, repeated taps, the disabled bar, the wait for the main
// bar, and the button kinds' looks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/device_tools.h"
#include "engine/ui/text.h"
#include "menu/tab_buttons.h"
#include "tabs_support.h"

namespace menu_test {
namespace {

using menu::TabToggles;

// Exercises tab bars built from code: which event a tap raises, when a bar starts to react, and
// how the kinds of button show that they are current. A bar gets its buttons through SetToggles,
// is initialised in the frames that follow, and from then on a press raises OnToggle for a new
// index or OnToggleRepeat for the current one. Awake_SetCurrent updates the buttons without
// raising either event, so the tests of the looks use it in place of taps.
class TabTogglesTest : public TabsTest {};

TEST_F(TabTogglesTest, ATapChoosesAnotherTabAndARepeatedTapOnlyRepeats) {
  TabToggles* bar = MakeBar("Bar", 3);
  // The bar is wired in these frames and not by SetToggles, so the taps have to come after them.
  Frame(2);
  ASSERT_TRUE(bar->Initialized());
  std::vector<std::string> seen;
  auto toggled = bar->OnToggle.Subscribe([&](int i) {
    // The buttons show the new state before the listeners run.
    EXPECT_EQ(Actives(bar), (std::vector<bool>{false, false, true}));
    seen.push_back("toggle " + std::to_string(i));
  });
  auto repeated = bar->OnToggleRepeat.Subscribe([&](int i) { seen.push_back("repeat " + std::to_string(i)); });

  Tap(bar, 2);
  Tap(bar, 2);
  // The second tap finds tab 2 already current, so it arrives as a repeat and not as another
  // toggle.
  EXPECT_EQ(seen, (std::vector<std::string>{"toggle 2", "repeat 2"}));
  EXPECT_EQ(bar->Current(), 2);

  // A disabled bar ignores taps, repeated ones too; a negative index is no tab.
  seen.clear();
  bar->disable = true;
  // With tab 2 current, these two taps would raise one event of each kind if the bar were enabled.
  Tap(bar, 0);
  Tap(bar, 2);
  // The bar is enabled again first, so only the check of the index can stop the -1.
  bar->disable = false;
  bar->ToggleThis(-1);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(bar->Current(), 2);
}

TEST_F(TabTogglesTest, SetCurrentFromCodeRaisesNothing) {
  TabToggles* bar = MakeBar("Bar", 3);
  Frame(2);
  int events = 0;
  auto toggled = bar->OnToggle.Subscribe([&](int) { ++events; });
  auto repeated = bar->OnToggleRepeat.Subscribe([&](int) { ++events; });
  bar->Awake_SetCurrent(1);
  EXPECT_EQ(events, 0);
  EXPECT_EQ(Actives(bar), (std::vector<bool>{false, true, false}));
}

TEST_F(TabTogglesTest, ABarThatWaitsForTheMainBarReactsOnlyAfterItsEndWait) {
  TabToggles* main = MakeBar("Menu", 2);
  // The main bar is registered by hand instead of through Bind, so no pages are involved and only
  // the wait is tested.
  menu::PageTabToggle::menuTabs = engine::Ref(main);
  TabToggles* bar = MakeBar("Library", 3, /*waitForIt=*/true);
  // Two frames are enough for a bar that does not wait; after five this one is still not
  // initialised.
  Frame(5);
  EXPECT_FALSE(bar->Initialized());
  int toggles = 0;
  auto toggled = bar->OnToggle.Subscribe([&](int) { ++toggles; });
  Tap(bar, 1);
  EXPECT_EQ(toggles, 0) << "the buttons are not wired yet";

  main->EndWait = true;
  Frame(2);
  EXPECT_TRUE(bar->Initialized());
  Tap(bar, 1);
  EXPECT_EQ(toggles, 1);
}

TEST_F(TabTogglesTest, ButtonKindsShowTheirState) {
  TabToggles* bar = MakeBar("Bar", 0);
  engine::ui::Text* label = nullptr;
  engine::GameObject* underline = nullptr;
  menu::SimpleTab* simple = nullptr;
  menu::NameLineTab* nameLine = nullptr;
  {
    engine::BuildScope scope;
    auto* a = MakeRect("Simple", bar->transform());
    a->gameObject()->AddComponent<engine::ui::Button>();
    simple = a->gameObject()->AddComponent<menu::SimpleTab>();
    auto* text = MakeRect("Label", a);
    label = text->gameObject()->AddComponent<engine::ui::Text>();
    simple->tabText = engine::Ref(label);
    auto* b = MakeRect("NameLine", bar->transform());
    b->gameObject()->AddComponent<engine::ui::Image>();
    b->gameObject()->AddComponent<engine::ui::Button>();
    nameLine = b->gameObject()->AddComponent<menu::NameLineTab>();
    underline = MakeRect("Off", b)->gameObject();
    nameLine->Off = engine::Ref(underline);
  }
  // The position in this list is the tab's index: simple is 0 and nameLine is 1.
  bar->SetToggles({engine::Ref<TabToggles::ToggleButton>(simple), engine::Ref<TabToggles::ToggleButton>(nameLine)});
  // No frame runs in this test, so the looks checked below are set by this call itself.
  bar->Awake_SetCurrent(0);
  EXPECT_EQ(label->color(), simple->tabTextActiveColor);
  // Despite its name, Off is the object shown while its tab is current: hidden here with tab 0
  // chosen, shown below with tab 1.
  EXPECT_FALSE(underline->activeSelf());
  EXPECT_TRUE(nameLine->GetComponent<engine::ui::Button>()->interactable());

  bar->Awake_SetCurrent(1);
  // A tab that is no longer current gets this fixed colour, written as bytes over 255, so red is
  // 135 / 255, about 0.53.
  EXPECT_EQ(label->color(), (engine::Color{135 / 255.0f, 160 / 255.0f, 175 / 255.0f, 1}));
  EXPECT_TRUE(underline->activeSelf());
  EXPECT_FALSE(nameLine->GetComponent<engine::ui::Button>()->interactable()) << "the current name is not a button";
}

TEST_F(TabTogglesTest, TheCalendarTabShowsTodayAndItsPressFeedback) {
  TabToggles* bar = MakeBar("Bar", 0);
  menu::CalendarTab* tab = nullptr;
  engine::ui::Text* day = nullptr;
  {
    engine::BuildScope scope;
    auto* a = MakeRect("Daily", bar->transform());
    a->gameObject()->AddComponent<engine::ui::Image>();
    a->gameObject()->AddComponent<engine::ui::Button>();
    tab = a->gameObject()->AddComponent<menu::CalendarTab>();
    day = MakeRect("Day", a)->gameObject()->AddComponent<engine::ui::Text>();
    tab->_textView = engine::Ref(day);
  }
  bar->SetToggles({engine::Ref<TabToggles::ToggleButton>(tab)});
  tab->Init(bar, 0);  // as the bar initialises its buttons
  Frame(2);
  const std::string today = std::to_string(core::DateTime::Now().Day());
  EXPECT_EQ(day->text(), today);
  // The same day does not rewrite the label.
  day->SetText("x");
  // The planted text survives only if the update compares the day with the last day it wrote, not
  // with what the label shows.
  tab->UpdateTodayText();
  EXPECT_EQ(day->text(), "x");

  // Unlike ToggleThis, this call acts on -1: it puts the tab in its plain colour, from which the
  // press feedback can be seen.
  bar->Awake_SetCurrent(-1);  // no tab current
  EXPECT_EQ(day->color(), tab->simpleColor);
  tab->OnDown();
  EXPECT_EQ(day->color(), tab->highColor);
  // Leaving during a press restores the plain colour but does not end the press, so coming back in
  // with OnEnter lights the day again.
  tab->OnExit();
  EXPECT_EQ(day->color(), tab->simpleColor);
  tab->OnEnter();
  EXPECT_EQ(day->color(), tab->highColor);
  // This ends the press, so the OnExit after it has nothing to take back.
  tab->OnUp();
  tab->OnExit();
  EXPECT_EQ(day->color(), tab->highColor) << "without a press, leaving changes nothing";
  bar->Awake_SetCurrent(0);
  EXPECT_EQ(day->color(), tab->highColor);
}

TEST_F(TabTogglesTest, TheSwitcherGivesTheBarItsPhoneOrTabletSetBeforeItsButtonsAreSetUp) {
  for (const bool tablet : {false, true}) {
    SCOPED_TRACE(tablet ? "tablet" : "phone");
    // The diagonal decides the kind of device: 5 leads to the phone set and 10 to the tablet set.
    // It is set before the bar is built, so the switcher finds it when it runs.
    core::DeviceTools::m_diagonale = tablet ? 10.0f : 5.0f;
    TabToggles* bar = nullptr;
    std::vector<engine::Handle<TabToggles::ToggleButton>> phone, pad;
    {
      engine::BuildScope scope;
      // The bar starts with no buttons, so the two it has later can only come from the switcher.
      // Tab0 and Tab1 form the phone set, Tab2 and Tab3 the tablet set.
      bar = MakeBar("Bar", 0);
      auto* switcher = bar->gameObject()->AddComponent<menu::TabTogglesSwitcher>();
      for (int i = 0; i < 4; ++i) {
        auto* b = MakeRect("Tab" + std::to_string(i), bar->transform());
        b->gameObject()->AddComponent<engine::ui::Image>();
        b->gameObject()->AddComponent<engine::ui::Button>();
        (i < 2 ? phone : pad).push_back(engine::Ref<TabToggles::ToggleButton>(b->gameObject()->AddComponent<menu::SimpleTab>()));
      }
      switcher->m_togglesForPhone = phone;
      switcher->m_togglesForTablet = pad;
      switcher->m_tabToggles = engine::Ref(bar);
    }
    Frame(2);
    const auto& chosen = tablet ? pad : phone;
    const auto& other = tablet ? phone : pad;
    ASSERT_EQ(bar->Toggles().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(bar->Toggles()[i], chosen[i]);
      EXPECT_TRUE(chosen[i]->gameObject()->activeSelf());
      EXPECT_FALSE(other[i]->gameObject()->activeSelf());
      // The index counts within the chosen set: on a tablet, Tab2 gets 0 and Tab3 gets 1.
      EXPECT_EQ(chosen[i]->index, static_cast<int>(i)) << "set up as the bar's own";
    }
    // Starts at -1, which is no tab's index, so the 1 checked below shows that the listener ran.
    int toggled = -1;
    auto listen = bar->OnToggle.Subscribe([&](int i) { toggled = i; });
    Tap(bar, 1);
    EXPECT_EQ(toggled, 1);
    engine::Destroy(bar->gameObject());
    Frame();
  }
}

}  // namespace
}  // namespace menu_test
