// The library grid: layout of a list into a ring of rows, recycling while
// scrolling, the single-flight updates and their failures, and the
// remembered position around opening a picture.

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/app_data.h"
#include "engine/log.h"
#include "engine/render/texture.h"
#include "menu/page_tab_toggle.h"
#include "menu/work_filters.h"
#include "tests/menu/menu_support.h"

namespace menu_test {
namespace {

class ModelsScrollTest : public MenuTest {
 protected:
  // Scrolls the grid's view to `position` and lets the recycling run.
  void ScrollTo(ModelsScroll* grid, float position) {
    grid->PivotScroll()->SetVerticalNormalizedPosition(position);
    Pump([] { return false; }, 6);
  }
  // The list rows the visible rows are placed at, and whether each is bound.
  static void ExpectRowsBound(ModelsScroll* grid) {
    for (const auto& pair : grid->Pairs()) {
      if (!pair->gameObject()->activeSelf()) continue;
      EXPECT_EQ(pair->m_row, pair->m_filledRow) << pair->gameObject()->name();
    }
  }
};

TEST_F(ModelsScrollTest, LaysTheListOutInARingOfRowsThatCoversTheScreen) {
  StartCatalogue(25);
  auto* grid = MakeGrid<FilteredGrid>("NewGrid", ModelsScroll::Types::New);
  int updates = 0;
  auto s = grid->OnUpdated.Subscribe([&] { ++updates; });
  ASSERT_TRUE(UntilInited(grid));
  Pump([] { return false; }, 3);

  EXPECT_EQ(grid->ImagesCount(), 25);
  EXPECT_EQ(updates, 1);
  // Rows of two on a phone, as tall as half the width: ceil(1920 / 540) + 1 rows.
  EXPECT_FLOAT_EQ(grid->CellHeight(), 540);
  ASSERT_EQ(grid->Pairs().size(), 5u);
  EXPECT_FLOAT_EQ(grid->PivotScroll()->content()->rect().height, 540 * 13 + 6);
  ASSERT_TRUE(CellsBind(grid)) << "the cells bind their works";
  const auto keys = PictureKeys(25);
  const auto bound = Bound(grid);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(bound[i], keys[i]) << i;

  // To the bottom and back: the rows move, none is made, every shown row
  // holds its own pictures.
  std::vector<engine::Handle<PairUI>> pool = grid->Pairs();
  ScrollTo(grid, 0);
  ExpectRowsBound(grid);
  auto atBottom = Bound(grid);
  EXPECT_EQ(atBottom[24], keys[24]);
  EXPECT_EQ(atBottom[20], keys[20]);
  EXPECT_TRUE(atBottom[0].empty());
  ScrollTo(grid, 1);
  ExpectRowsBound(grid);
  auto atTop = Bound(grid);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(atTop[i], keys[i]) << i;
  EXPECT_EQ(grid->Pairs(), pool);
}

TEST_F(ModelsScrollTest, ShortAndEmptyListsHideWhatIsPastTheirEnd) {
  struct Case {
    int pictures;
    int rows;
  };
  for (const Case c : {Case{5, 3}, Case{0, 0}}) {
    SCOPED_TRACE(c.pictures);
    StartCatalogue(25);
    auto* grid = MakeGrid<FilteredGrid>("Grid" + std::to_string(c.pictures), ModelsScroll::Types::New);
    grid->filter->take = c.pictures;
    int updates = 0;
    auto s = grid->OnUpdated.Subscribe([&] { ++updates; });
    ASSERT_TRUE(UntilInited(grid));
    Pump([] { return false; }, 3);
    EXPECT_EQ(grid->ImagesCount(), c.pictures);
    EXPECT_EQ(updates, 1);
    EXPECT_FLOAT_EQ(grid->PivotScroll()->content()->rect().height, 540.0f * static_cast<float>(c.rows) + 6);
    int shown = 0;
    for (const auto& pair : grid->Pairs()) shown += pair->gameObject()->activeSelf() ? 1 : 0;
    EXPECT_EQ(shown, c.rows);
    if (c.pictures == 5) {
      // The last row's second cell lies past the list's end.
      auto* last = grid->Pairs()[2].get();
      EXPECT_TRUE(last->models()[0]->gameObject()->activeSelf());
      EXPECT_FALSE(last->models()[1]->gameObject()->activeSelf());
    }
    engine::Destroy(grid->gameObject());
    Pump([] { return false; }, 2);
  }
}

TEST_F(ModelsScrollTest, ParkedRowsAreHiddenAndTheirCellsHoldNoTexture) {
  StartCatalogue(10);
  auto* grid = MakeGrid<FilteredGrid>("Grid", ModelsScroll::Types::New);
  ASSERT_TRUE(UntilInited(grid));
  Pump([] { return false; }, 3);
  ASSERT_TRUE(CellsBind(grid)) << "the cells bind their works";
  // Every cell holds a preview texture.
  for (const auto& pair : grid->Pairs())
    for (const auto& cell : pair->models()) {
      auto texture = std::make_shared<engine::Texture2D>(4, 4, engine::TextureFormat::RGBA32);
      cell->rawImage->SetTexture(texture);
    }
  grid->filter->take = 1;
  Run(grid->UpdateModelsUI("", true, false, true));
  Pump([] { return false; }, 3);
  EXPECT_EQ(grid->ImagesCount(), 1);
  for (std::size_t i = 1; i < grid->Pairs().size(); ++i) {
    auto* pair = grid->Pairs()[i].get();
    EXPECT_FALSE(pair->gameObject()->activeSelf()) << i;
    for (const auto& cell : pair->models()) EXPECT_EQ(cell->rawImage->texture(), nullptr) << i;
  }
}

TEST_F(ModelsScrollTest, AFailingFilterStillEndsTheFirstListWaitAndLaterUpdatesRun) {
  StartCatalogue(6);
  engine::LogCapture log;
  auto* grid = MakeGrid<FilteredGrid>("Grid", ModelsScroll::Types::New);
  grid->filter->fail = true;
  ASSERT_TRUE(UntilInited(grid));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "filter failed"));

  // The update mark was released: the next reload lays the list out.
  grid->filter->fail = false;
  auto reload = grid->UpdateModelsUI("", true, false, true);
  EXPECT_TRUE(Pump([&] { return reload.IsCompleted(); }, 600));
  EXPECT_EQ(grid->ImagesCount(), 6);
}

TEST_F(ModelsScrollTest, AnAbsentCatalogueIsAskedForAgainAFewTimes) {
  ShipCatalogue(PictureKeys(4));
  Index();
  engine::LogCapture log;
  // No data manager yet: the grid asks again every 0.1 s ...
  auto* grid = MakeGrid<FilteredGrid>("Grid", ModelsScroll::Types::New);
  Pump([] { return false; }, 30);
  EXPECT_FALSE(grid->IsInited());
  // ... and takes the catalogue once it is there.
  Make();
  ASSERT_TRUE(UntilInited(grid));
  EXPECT_EQ(grid->ImagesCount(), 4);

  // Without one for good it gives up, logs it, and shows an empty page.
  engine::DestroyImmediate(object_.get());
  object_.reset();
  auto* orphan = MakeGrid<FilteredGrid>("Orphan", ModelsScroll::Types::New);
  ASSERT_TRUE(UntilInited(orphan, 2000));
  EXPECT_EQ(orphan->ImagesCount(), 0);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "no catalogue for Orphan"));
}

TEST_F(ModelsScrollTest, AReloadDuringAReloadIsAbsorbed) {
  StartCatalogue(6);
  auto* grid = MakeGrid<FilteredGrid>("Grid", ModelsScroll::Types::New);
  ASSERT_TRUE(UntilInited(grid));
  const int before = grid->filter->calls;
  auto first = grid->UpdateModelsUI("", true, false, true);
  auto second = grid->UpdateModelsUI("", true, false, true);
  EXPECT_TRUE(Pump([&] { return first.IsCompleted() && second.IsCompleted(); }, 600));
  EXPECT_EQ(grid->filter->calls, before + 1);
}

TEST_F(ModelsScrollTest, ScrollToTopAtTheTopNeitherMovesNorReloads) {
  StartCatalogue(20);
  auto* grid = MakeGrid<FilteredGrid>("Grid", ModelsScroll::Types::New);
  ASSERT_TRUE(UntilInited(grid));
  Pump([] { return false; }, 3);
  const int before = grid->filter->calls;
  grid->ScrollToTop();
  Pump([] { return false; }, 10);
  EXPECT_EQ(grid->filter->calls, before);

  // From the bottom it goes up in a few frames, then reloads.
  ScrollTo(grid, 0);
  grid->ScrollToTop();
  Pump([] { return false; }, 20);
  EXPECT_NEAR(grid->PivotScroll()->verticalNormalizedPosition(), 1, 0.001);
  EXPECT_EQ(grid->filter->calls, before + 1);
  ExpectRowsBound(grid);
}

TEST_F(ModelsScrollTest, TheOpenedGridsPositionIsRestoredOnceByName) {
  StartCatalogue(20);
  auto* grid = MakeGrid<FilteredGrid>("Remembering", ModelsScroll::Types::Popular, true);
  auto* other = MakeGrid<FilteredGrid>("Other", ModelsScroll::Types::New, true);
  ASSERT_TRUE(UntilInited(grid));
  ASSERT_TRUE(UntilInited(other));
  ScrollTo(grid, 0.5f);
  auto* cell = grid->Pairs()[1]->models()[0].get();
  ModelUI::OnBeforeLoadLevel().Invoke(cell);
  EXPECT_EQ(std::string(menu::PageTabToggle::lastContainerName), "Remembering");
  EXPECT_NEAR(menu::PageTabToggle::lastVerticalNormalizedScroll, 0.5f, 0.01f);

  // The menu again: the same grid starts there, once; the other at the top.
  engine::Destroy(grid->gameObject());
  engine::Destroy(other->gameObject());
  Pump([] { return false; }, 2);
  auto* again = MakeGrid<FilteredGrid>("Remembering", ModelsScroll::Types::Popular, true);
  auto* otherAgain = MakeGrid<FilteredGrid>("Other", ModelsScroll::Types::New, true);
  ASSERT_TRUE(UntilInited(again));
  ASSERT_TRUE(UntilInited(otherAgain));
  Pump([] { return false; }, 3);
  EXPECT_NEAR(again->PivotScroll()->verticalNormalizedPosition(), 0.5f, 0.01f);
  EXPECT_NEAR(otherAgain->PivotScroll()->verticalNormalizedPosition(), 1, 0.001f);
  EXPECT_TRUE(std::string(menu::PageTabToggle::lastContainerName).empty());
  ExpectRowsBound(again);
}

TEST_F(ModelsScrollTest, TheFirstClickIsMarkedOnlyWhileTheNewPageIsShown) {
  StartCatalogue(6);
  auto* fresh = MakeGrid<FilteredGrid>("New", ModelsScroll::Types::New);
  auto* popular = MakeGrid<FilteredGrid>("Popular", ModelsScroll::Types::Popular);
  ASSERT_TRUE(UntilInited(fresh));
  ASSERT_TRUE(UntilInited(popular));
  Pump([] { return false; }, 3);
  // The popular page is shown, the new page hidden.
  fresh->gameObject()->SetActive(false);
  ASSERT_TRUE(CellsBind(popular)) << "the cells bind their works";
  auto* fromPopular = popular->Pairs()[0]->models()[1].get();
  ASSERT_TRUE(fromPopular->Work());
  ModelUI::OnBeforeLoadLevel().Invoke(fromPopular);
  EXPECT_FALSE(core::AppData::ImpressionSend(fromPopular->ImageID()));

  fresh->gameObject()->SetActive(true);
  popular->gameObject()->SetActive(false);
  Pump([] { return false; }, 3);
  auto* fromNew = fresh->Pairs()[0]->models()[0].get();
  ASSERT_TRUE(fromNew->Work());
  ModelUI::OnBeforeLoadLevel().Invoke(fromNew);
  EXPECT_TRUE(core::AppData::ImpressionSend(fromNew->ImageID()));
}

}  // namespace
}  // namespace menu_test
