// The grids' companions: the empty-page screens, the new-content button,
// the repeated tab tap and the square cells.

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/grid_layout_group.h"
#include "engine/ui/image.h"
#include "menu/grid_cell_auto_size.h"
#include "menu/new_content_button.h"
#include "menu/no_images_in_tab_checker.h"
#include "menu/tab_repeat_scroll_to_top.h"
#include "menu/tab_toggles.h"
#include "shell/scene_tools.h"
#include "tests/menu/menu_support.h"

namespace menu_test {
namespace {

class GridCompanionsTest : public MenuTest {
 protected:
  // The screen starts hidden, so when a test finds it active, something has switched it on since.
  std::shared_ptr<engine::GameObject> Screen(const std::string& name) {
    auto screen = engine::ui::CreateUIObject(name, MenuCanvas()->transform());
    screen->SetActive(false);
    return screen;
  }
  menu::TabToggles* Bar(const std::string& name) {
    auto bar = engine::ui::CreateUIObject(name, MenuCanvas()->transform());
    return bar->AddComponent<menu::TabToggles>();
  }
};

// Follows the screen through three lists of the same grid: full, empty, then full again. It must
// go away again by itself once pictures return.
TEST_F(GridCompanionsTest, TheEmptyScreenShowsOnlyOverAnEmptyList) {
  StartCatalogue(3);
  auto* grid = MakeGrid("Grid", ModelsScroll::Types::New);
  auto screen = Screen("Empty");
  auto* checker = grid->gameObject()->AddComponent<menu::NoImagesInTabChecker>();
  checker->noImagesYetObject = screen;
  // Before the first list nothing is decided.
  checker->SwitchNoImagesYetScreen();
  EXPECT_FALSE(screen->activeSelf());
  ASSERT_TRUE(UntilInited(grid));
  EXPECT_FALSE(screen->activeSelf());
  // With `take` at 0 the filter lets nothing through, which empties the grid without touching the
  // catalogue.
  grid->filter->take = 0;
  Run(grid->UpdateModelsUI("", true, false, true));
  EXPECT_TRUE(screen->activeSelf());
  grid->filter->take = 2;
  Run(grid->UpdateModelsUI("", true, false, true));
  EXPECT_FALSE(screen->activeSelf());
}

// The checker sits on the empty "Progress" grid but picks its icon by the other one: pictures
// there give m_iconWithCompleted, none give m_iconDefault.
TEST_F(GridCompanionsTest, TheInProgressScreenPicksItsIconByTheFinishedWorks) {
  StartCatalogue(3);
  auto* progress = MakeGrid("Progress", ModelsScroll::Types::New);
  auto* finished = MakeGrid("Finished", ModelsScroll::Types::New);
  progress->filter->take = 0;
  auto screen = Screen("Empty");
  auto icon = engine::ui::CreateUIObject("Icon", screen->transform());
  auto* checker = progress->gameObject()->AddComponent<menu::NoImagesInTabCheckerForProgress>();
  checker->noImagesYetObject = screen;
  checker->m_modelsScrollCompleted = finished;
  checker->m_icon = icon->AddComponent<engine::ui::Image>();
  auto texture = std::make_shared<engine::Texture2D>(2, 2);
  // Both sprites share one texture, as the test compares the sprites themselves and not what they
  // look like.
  checker->m_iconDefault = engine::ui::Sprite::Create(texture);
  checker->m_iconWithCompleted = engine::ui::Sprite::Create(texture);
  ASSERT_TRUE(UntilInited(progress));
  ASSERT_TRUE(UntilInited(finished));
  EXPECT_TRUE(screen->activeSelf());
  EXPECT_EQ(checker->m_icon->sprite(), checker->m_iconWithCompleted);
  finished->filter->take = 0;
  // Only the finished grid is updated here, so the icon changes only if the checker listens to
  // that grid too.
  Run(finished->UpdateModelsUI("", true, false, true));
  EXPECT_EQ(checker->m_icon->sprite(), checker->m_iconDefault);
}

TEST_F(GridCompanionsTest, ARepeatedTabTapBringsThatTabsGridsToTheTop) {
  // Thirty pictures make the grids taller than their view; without room to scroll, the top and the
  // bottom could not be told apart.
  StartCatalogue(30);
  auto* library = MakeGrid("Library", ModelsScroll::Types::New);
  auto* works = MakeGrid("Works", ModelsScroll::Types::MyWorks);
  ASSERT_TRUE(UntilInited(library));
  ASSERT_TRUE(UntilInited(works));
  auto* main = Bar("Menu");
  auto holder = engine::GameObject::Create("Repeat");
  auto* repeat = holder->AddComponent<menu::TabRepeatScrollToTop>();
  repeat->_scrolls1 = {library};
  repeat->_scrolls2 = {works};
  // One bar fills all three places and is the main one as well, so a single event source drives
  // every case.
  repeat->_tabToggles = {main, main, main};
  repeat->_tabTogglesMain = main;
  Pump([] { return false; }, 2);
  struct Case {
    int tab;
    bool libraryUp, worksUp;
  };
  // Tab 0 moves the first group, tab 2 the second, and 4 and -1 move neither. Both grids go back
  // to the bottom before each case, so a move left from the last one cannot pass for a new one.
  for (const Case c : {Case{0, true, false}, Case{2, false, true}, Case{4, false, false}, Case{-1, false, false}}) {
    SCOPED_TRACE(c.tab);
    library->PivotScroll()->SetVerticalNormalizedPosition(0);
    works->PivotScroll()->SetVerticalNormalizedPosition(0);
    main->OnToggleRepeat.Invoke(c.tab);
    // The library jumps at once; the works grids glide up within a few frames.
    EXPECT_NEAR(library->PivotScroll()->verticalNormalizedPosition(), c.libraryUp ? 1 : 0, 0.001);
    Pump([] { return false; }, 10);
    EXPECT_NEAR(works->PivotScroll()->verticalNormalizedPosition(), c.worksUp ? 1 : 0, 0.001);
  }
}

// The button follows two things: whether new content is waiting and which tab is open. Switching
// tabs only hides it, while a click uses the content up.
TEST_F(GridCompanionsTest, TheNewContentButtonShowsForNewContentAndReloadsTheGrids) {
  StartCatalogue(4);
  auto* grid = MakeGrid("Grid", ModelsScroll::Types::New);
  ASSERT_TRUE(UntilInited(grid));
  auto* bar = Bar("Library");
  auto object = engine::ui::CreateUIObject("NewContent", MenuCanvas()->transform());
  auto* image = object->AddComponent<engine::ui::Image>();
  object->AddComponent<engine::ui::Button>();
  auto* button = object->AddComponent<menu::NewContentButton>();
  button->_updatableScrolls = {grid};
  button->_pageToggles = bar;
  // Gives the button frames to start in before the events below are raised by hand.
  Pump([] { return false; }, 2);
  EXPECT_FALSE(image->enabled());

  // Before the player has left the menu a catalogue update shows nothing.
  shell::SceneTools::IsButtonNewImagesShow = false;
  works::SavedWorksList::Instance()->OnWorksUpdated.Invoke();
  EXPECT_FALSE(image->enabled());
  shell::SceneTools::IsButtonNewImagesShow = true;
  works::SavedWorksList::Instance()->OnWorksUpdated.Invoke();
  EXPECT_TRUE(image->enabled());
  // Tab 1 hides the button without forgetting the new content, so it is back on tab 0 with no
  // further update.
  bar->OnToggle.Invoke(1);
  EXPECT_FALSE(image->enabled());
  bar->OnToggle.Invoke(0);
  EXPECT_TRUE(image->enabled());

  const int before = grid->filter->calls;
  object->GetComponent<engine::ui::Button>()->onClick.Invoke();
  EXPECT_FALSE(image->enabled());
  // After a click the state itself is cleared, not just the image as on tab 1.
  EXPECT_FALSE(button->IsActiveState());
  Pump([&] { return grid->filter->calls > before; }, 600);
  // Goes on after the first reload, so that a second one from the same click would break the count
  // below.
  Pump([] { return false; }, 30);
  EXPECT_EQ(grid->filter->calls, before + 1);
}

// The padding takes 20 + 20 and each gap 20. Two cells have one gap, so (1000 - 40 - 20) / 2 =
// 470; three have two, so (1000 - 40 - 40) / 3 is about 306.67.
TEST_F(GridCompanionsTest, SquareCellsShareTheWidthTwoOrThreeARow) {
  struct Case {
    bool tablet;
    float side;
  };
  for (const Case c : {Case{false, (1000 - 40 - 20) / 2.0f}, Case{true, (1000 - 40 - 40) / 3.0f}}) {
    SCOPED_TRACE(c.tablet);
    // The diagonal decides the number of cells in a row: 9.7 gives the three of a tablet, 5.5 the
    // two of a phone.
    core::DeviceTools::m_diagonale = c.tablet ? 9.7f : 5.5f;
    auto outer = engine::ui::CreateUIObject("Outer", MenuCanvas()->transform());
    Place(outer.get(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {1000, 800});
    // Only Outer is given the width of 1000. Middle is left as created, so the cells must get
    // their size from two levels up.
    auto middle = engine::ui::CreateUIObject("Middle", outer->transform());
    auto inner = engine::ui::CreateUIObject("Grid", middle->transform());
    // The grid stays inactive while it is put together, so GridCellAutoSize first becomes active
    // with the padding and the spacing already set.
    inner->SetActive(false);
    auto* layout = inner->AddComponent<engine::ui::GridLayoutGroup>();
    layout->SetPadding({20, 20, 0, 0});
    layout->SetSpacing({20, 20});
    inner->AddComponent<menu::GridCellAutoSize>();
    inner->SetActive(true);
    Pump([] { return false; }, 2);
    EXPECT_FLOAT_EQ(layout->cellSize().x, c.side);
    EXPECT_FLOAT_EQ(layout->cellSize().y, c.side);
  }
}

}  // namespace
}  // namespace menu_test
