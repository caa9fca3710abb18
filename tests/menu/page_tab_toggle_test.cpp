// The page tabs: the remembered pages across menu loads, the pages shown,
// the return from a finished picture, the news tab, and the reset.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "menu/page_tab_toggle.h"
#include "tabs_support.h"

namespace menu_test {
namespace {

using menu::PageTabToggle;
using menu::TabToggles;
using Type = menu::PageTabToggle::Type;

// Checks how a tab bar joined to a set of pages picks its opening tab, shows the chosen page and
// remembers the choice in static fields of PageTabToggle. A test that needs remembered state sets
// those statics first, because the opening tab is already chosen when Bind returns. After that,
// EndWait and a few frames let the pages and the taps take effect. The main bar, the one that
// MenuTabs returns, holds the flag that EndWait raises, and the library and works bars depend on
// it too.
class PageTabToggleTest : public TabsTest {
 protected:
  // The main bar with four tabs over four pages, and its grids' wait ended.
  TabToggles* MakeMain(engine::GameObject** pages = nullptr, int count = 4) {
    TabToggles* bar = MakeBar("Menu", count, /*waitForIt=*/true);
    engine::GameObject* father = MakePages("MenuPages", count);
    // Binding with Type::Menu makes this bar the one MenuTabs returns, so it waits for a flag on
    // itself, which EndWait sets.
    Bind(bar, father, Type::Menu);
    if (pages) *pages = father;
    return bar;
  }
  static void EndWait() {
    if (auto* main = PageTabToggle::MenuTabs()) main->EndWait = true;
  }
};

TEST_F(PageTabToggleTest, TheMainBarOpensOnTheRememberedPageUnlessAFinishedPictureWouldLandOnMyWorks) {
  struct Case {
    int lastPage;
    bool gameOver;
    int opens;
  };
  // Only page 2 together with gameOver is redirected: {2, true} opens page 0, while {2, false}
  // still opens 2, and pages 1 and 3 open as remembered even after a finished picture.
  for (const Case c : {Case{2, true, 0}, Case{1, true, 1}, Case{2, false, 2}, Case{3, true, 3}}) {
    SCOPED_TRACE(testing::Message() << "lastPage " << c.lastPage << " gameOver " << c.gameOver);
    PageTabToggle::lastPage = c.lastPage;
    PageTabToggle::gameOver = c.gameOver;
    engine::GameObject* pages = nullptr;
    TabToggles* bar = MakeMain(&pages);
    EXPECT_EQ(bar->Current(), c.opens);
    // The flag is down once the main bar is bound, whether or not it changed the page, so it
    // affects one menu load only.
    EXPECT_FALSE(PageTabToggle::gameOver);
    EXPECT_EQ(PageTabToggle::MenuTabs(), bar);
    EndWait();
    Frame(2);
    std::vector<bool> shown(4, false);
    shown[static_cast<std::size_t>(c.opens)] = true;
    EXPECT_EQ(Shown(pages), shown);
    // The old bar and pages are destroyed and a frame is run before the next case builds its own,
    // so one case does not meet the main bar of another.
    engine::Destroy(bar->gameObject());
    engine::Destroy(pages);
    Frame();
  }
}

TEST_F(PageTabToggleTest, TheReturnFromAFinishedPictureDoesNotDependOnWhichBarIsCreatedFirst) {
  PageTabToggle::lastPage = 2;
  PageTabToggle::lastLibrary = 1;
  PageTabToggle::gameOver = true;
  // The library bar comes first in this scene.
  TabToggles* library = MakeBar("Library", 3);
  // Binding the library bar has to leave gameOver set. If it were cleared here, the main bar bound
  // next would open on the remembered page 2 instead of 0.
  Bind(library, MakePages("LibraryPages", 3), Type::Library);
  TabToggles* main = MakeMain();
  EXPECT_EQ(main->Current(), 0) << "a finished picture never lands on my works";
  // The redirect touches the main bar only; the library opens on its own remembered page.
  EXPECT_EQ(library->Current(), 1);
  EXPECT_FALSE(PageTabToggle::gameOver);
}

TEST_F(PageTabToggleTest, ChoicesAreRememberedPerBarAndSwitchThePages) {
  engine::GameObject* menuPages = nullptr;
  TabToggles* main = MakeMain(&menuPages);
  TabToggles* library = MakeBar("Library", 3);
  engine::GameObject* libraryPages = MakePages("LibraryPages", 3);
  Bind(library, libraryPages, Type::Library);
  TabToggles* works = MakeBar("Works", 2);
  engine::GameObject* worksPages = MakePages("WorksPages", 2);
  Bind(works, worksPages, Type::MyWorks);
  Frame(3);
  // Nothing is shown or wired before the grids may load.
  Tap(library, 1);
  // The tap on tab 1 left no trace although this bar was built without waitForIt: remembering a
  // choice starts only after the main bar's EndWait.
  EXPECT_EQ(PageTabToggle::lastLibrary, 0);

  EndWait();
  Frame(3);
  // The main and library bars get different indices, so a choice stored under the wrong one of
  // them would fail the checks.
  Tap(main, 1);
  Tap(library, 2);
  Tap(works, 1);
  EXPECT_EQ(PageTabToggle::lastPage, 1);
  EXPECT_EQ(PageTabToggle::lastLibrary, 2);
  EXPECT_EQ(PageTabToggle::lastWorks, 1);
  EXPECT_EQ(Shown(menuPages), (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(Shown(libraryPages), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(Shown(worksPages), (std::vector<bool>{false, true}));
}

TEST_F(PageTabToggleTest, WithTheNewsTestOffTheNewsTabIsHiddenAndTheOthersShareTheBar) {
  TabToggles* main = MakeMain();
  const auto& buttons = main->Toggles();
  // The first two world corners are bottom left and top left, so their y values are the button's
  // lower and upper edges, returned as x and y of the vector.
  const auto bottomAndTop = [&](int i) {
    engine::Vector3 corners[4];
    static_cast<engine::ui::RectTransform*>(buttons[static_cast<std::size_t>(i)]->transform())->GetWorldCorners(corners);
    return Vector2{corners[0].y, corners[1].y};
  };
  // Measured before the layout changes. MakeBar gives its buttons the same y and height, so button
  // 0 can stand for the others.
  const Vector2 before = bottomAndTop(0);
  EndWait();
  Frame(3);
  EXPECT_FALSE(buttons[3]->gameObject()->activeSelf());
  for (int i = 0; i < 3; ++i) {
    auto* rt = static_cast<engine::ui::RectTransform*>(buttons[static_cast<std::size_t>(i)]->transform());
    EXPECT_TRUE(rt->gameObject()->activeSelf());
    // With the fourth tab hidden, three buttons split the bar's width of 1000: button 1 is
    // anchored from 1/3 to 2/3 and is about 333.3 wide.
    EXPECT_NEAR(rt->anchorMin().x, i / 3.0f, 1e-5f);
    EXPECT_NEAR(rt->anchorMax().x, (i + 1) / 3.0f, 1e-5f);
    EXPECT_EQ(rt->anchorMin().y, 1);
    // The width comes wholly from the anchors, hence 0 in x, while the height stays a fixed 100.
    EXPECT_EQ(rt->sizeDelta(), (Vector2{0, 100}));
    EXPECT_NEAR(rt->rect().width, 1000 / 3.0f, 1e-3f);
    EXPECT_EQ(bottomAndTop(i), before) << "the buttons keep their height and place";
  }
}

TEST_F(PageTabToggleTest, AOneButtonMainBarKeepsItsButtonOverTheWholeBar) {
  TabToggles* main = MakeMain(nullptr, 1);
  EndWait();
  Frame(3);
  auto* rt = static_cast<engine::ui::RectTransform*>(main->Toggles()[0]->transform());
  EXPECT_TRUE(rt->gameObject()->activeSelf());
  EXPECT_EQ(rt->anchorMin(), (Vector2{0, 1}));
  EXPECT_EQ(rt->anchorMax(), (Vector2{1, 1}));
  EXPECT_NEAR(rt->rect().width, 1000, 1e-3f);
  // Sharing the bar among the buttons left without the last one would mean dividing by 1 - 1 = 0,
  // so the position is checked to be a finite number.
  EXPECT_TRUE(std::isfinite(rt->anchoredPosition().x));
}

TEST_F(PageTabToggleTest, ResetForgetsThePagesAndPositionButKeepsTheCalendarDate) {
  const auto date = core::DateTime::Create(2026, 3, 4);
  // The positions set here differ from what a reset leaves, so a field that ResetPositions skipped
  // would fail its check.
  PageTabToggle::lastPage = 3;
  PageTabToggle::lastLibrary = 2;
  PageTabToggle::lastWorks = 1;
  PageTabToggle::lastVerticalNormalizedScroll = 0.4f;
  PageTabToggle::lastContainerName = std::string("NewGrid");
  PageTabToggle::lastMonths.Ref().Add(5, true);
  PageTabToggle::lastDate = date;
  PageTabToggle::gameOver = true;
  PageTabToggle::ResetPositions();
  EXPECT_EQ(PageTabToggle::lastPage, 0);
  EXPECT_EQ(PageTabToggle::lastLibrary, 0);
  EXPECT_EQ(PageTabToggle::lastWorks, 0);
  EXPECT_EQ(PageTabToggle::lastVerticalNormalizedScroll, 0.0f);
  EXPECT_EQ(PageTabToggle::lastContainerName.Ref(), "");
  EXPECT_TRUE(PageTabToggle::lastMonths.Ref().empty());
  EXPECT_EQ(PageTabToggle::lastDate.Ref().ticks, date.ticks);
  // The reset leaves gameOver alone too, so it is still there for the next main bar that is bound.
  EXPECT_TRUE(PageTabToggle::gameOver);
}

}  // namespace
}  // namespace menu_test
