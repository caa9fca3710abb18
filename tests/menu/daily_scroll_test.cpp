// The daily calendar: its map of month sections, folding, recycling of
// headers and rows, the single-flight updates and the remembered months.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/images_info.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/layout_element.h"
#include "menu/daily_scroll.h"
#include "menu/month_container.h"
#include "menu/page_tab_toggle.h"
#include "tests/menu/menu_support.h"
#include "works/saved_work_info.h"

namespace menu_test {
namespace {

using menu::DailyElement;
using menu::DailyElementType;
using menu::DailyScroll;
using menu::MonthContainer;
using menu::PageTabToggle;

// The template is registered under this name and the calendar asks for it by the same name, so
// both must use this constant.
constexpr const char* kHeaderTemplate = "TestMonthHeader";
constexpr float kHeaderHeight = 100;

// One picture for StartDaily. A completed one also gets a finished work in the index, which is
// what the month headers count.
struct Daily {
  std::string key;
  int year, month, day;
  bool completed = false;
};

// The daily pictures, latest first (ties keep catalogue order); `tweak`
// changes the result, `fail` throws.
class DailyFilter : public menu::IFilter {
 public:
  bool fail = false;
  // Counts the calls that throw as well, since it goes up before the check of `fail`.
  int calls = 0;
  std::function<void(menu::ImageList&)> tweak;
  // The co_return makes this a coroutine, so the throw goes to the promise of the returned Task
  // and not straight out of the call.
  engine::Task<menu::ImageList> Filter(menu::ImageList list) override {
    ++calls;
    if (fail) throw std::runtime_error("filter failed");
    // Null entries have to go before the sort, whose comparison dereferences both sides.
    std::erase_if(list, [](const catalogue::ImageInfoPtr& info) { return !info || !info->IsDaily; });
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
      return a->GetDailyDate() > b->GetDailyDate();
    });
    // Runs after the sort, so whatever it inserts stays where it was put.
    if (tweak) tweak(list);
    co_return list;
  }
};

class TestCalendar : public DailyScroll {
 public:
  // The same object becomes m_filter, so a test can change the filter's behaviour or read its
  // count while the calendar is using it.
  std::shared_ptr<DailyFilter> filter = std::make_shared<DailyFilter>();

 protected:
  // The filter and the header template are set before the base Awake runs, so it already finds the
  // test's own ones.
  void Awake() override {
    m_filter = filter;
    m_monthContainer = kHeaderTemplate;
    DailyScroll::Awake();
  }
};

// The tests call the helpers in a fixed order: SetToday, StartDaily, MakeCalendar, then Settle.
// The date comes first because the sections, the banner and the left-out future pictures all
// depend on it.
class DailyScrollTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    engine::Templates::Register(kHeaderTemplate, [] {
      auto root = engine::ui::CreateUIObject("MonthHeader");
      Place(root.get(), {0, 1}, {1, 1}, {0.5f, 1}, {0, kHeaderHeight});
      root->AddComponent<engine::ui::LayoutElement>()->SetPreferredHeight(kHeaderHeight);
      auto* image = root->AddComponent<engine::ui::Image>();
      auto* button = root->AddComponent<engine::ui::Button>();
      button->SetTargetGraphic(image);
      // m_button is wired here because the template is built in code, and the folding test presses
      // the header through it.
      root->AddComponent<MonthContainer>()->m_button = button;
      return root;
    });
  }
  void TearDown() override {
    // lastMonths is static and outlives the fixture, so months folded in one test would otherwise
    // come back in the next.
    PageTabToggle::lastMonths.Ref().Clear();
    MenuTest::TearDown();
  }

  // Noon UTC of the day (the test's local day too).
  void SetToday(int year, int month, int day) {
    nowTicks_ = core::DateTime::Create(year, month, day, 12).ticks;
  }
  // Ships the pictures as the catalogue and starts the data manager and the
  // works index, with the completed ones in the index.
  void StartDaily(const std::vector<Daily>& pictures) {
    catalogue::ImagesInfo::ImageList list;
    // Falls by one for each picture, giving 100, 99, 98 and so on in the order the test lists
    // them.
    std::int64_t t = 100;
    for (const auto& p : pictures) {
      auto info = catalogue::ImageInfo::CreateNew(catalogue_test::Record(p.key, t--));
      // A failed ASSERT_TRUE leaves only this helper; the test body that called it carries on.
      ASSERT_TRUE(info);
      info->IsDaily = true;
      info->Year = p.year;
      info->Month = p.month;
      info->Day = p.day;
      list.Images.push_back(info);
    }
    SaveRecord(assetsDir() / "image_list.bin", list);
    Make();
    Index();
    for (const auto& p : pictures)
      if (p.completed)
        list_->Saves->Set(p.key, works::SavedWorkInfo::CreateNew(p.key, core::DateTime::Now(), true, 40));
  }
  // Tests set `tweak` or `fail` on the filter after this returns and before Settle, so that the
  // first update already sees them.
  TestCalendar* MakeCalendar(bool remember = false, float bannerSize = 0) {
    auto* calendar = MakeGrid<TestCalendar>("Daily", ModelsScroll::Types::Daily, remember);
    calendar->SetBannerSize(bannerSize);
    return calendar;
  }
  // Pumps 10 more times whether or not the init succeeded, which gives the work that follows it
  // frames to run in. The result tells only about the init.
  bool Settle(TestCalendar* calendar) {
    const bool inited = UntilInited(calendar);
    Pump([] { return false; }, 10);
    return inited;
  }

  // "[2026-12 2/31] (a b) (c) [2026-11 1/30] (d)".
  static std::string Layout(const DailyScroll* calendar) {
    std::ostringstream out;
    for (const auto& e : calendar->Map()) {
      if (!out.str().empty()) out << " ";
      if (e.type == DailyElementType::Header) {
        // "2026-12" takes seven characters and a terminator, well within 16. The zero padding
        // keeps the width the same for single-digit months.
        char month[16];
        std::snprintf(month, sizeof month, "%04d-%02d", e.month->year, e.month->month);
        out << "[" << month << " " << e.month->completed << "/" << e.month->days << "]";
      } else {
        out << "(";
        for (std::size_t i = 0; i < e.ids.size(); ++i) out << (i ? " " : "") << e.ids[i];
        out << ")";
      }
    }
    return out.str();
  }
  // Today's picture and its section: "key@2026-12", "key@-", or "".
  static std::string Today(const DailyScroll* calendar) {
    const auto& banner = calendar->TodayElement();
    if (banner.ids.empty()) return "";
    // The picture can have no section at all, as on the first of a month, when its own month has
    // no header yet.
    if (!banner.month) return banner.ids[0] + "@-";
    char month[16];
    std::snprintf(month, sizeof month, "%04d-%02d", banner.month->year, banner.month->month);
    return banner.ids[0] + "@" + month;
  }
  // Every element's top and bottom: "-300/-400 -400/-940 ...".
  static std::string Positions(const DailyScroll* calendar) {
    std::ostringstream out;
    // The values count down from the top of the content, so they are negative: under a banner of
    // 300, a header 100 high gives "-300/-400".
    for (const auto& e : calendar->Map()) out << (out.str().empty() ? "" : " ") << e.topY << "/" << e.bottomY;
    return out.str();
  }
  // The elements whose having an object does not match being in view.
  static std::string Misplaced(DailyScroll* calendar) {
    // Works out for each element, from world coordinates, whether it overlaps the viewport, and
    // compares that with whether it holds a live object. An empty result means that the two agree
    // everywhere.
    auto* view = calendar->PivotScroll();
    auto* viewport = view->viewRect();
    engine::Vector3 corners[4];
    viewport->GetWorldCorners(corners);
    const float viewBottom = corners[0].y, viewTop = corners[1].y;
    auto* content = view->content();
    const float top = content->rect().yMax();
    std::string out;
    const auto& map = calendar->Map();
    for (std::size_t i = 0; i < map.size(); ++i) {
      const auto& e = map[i];
      // The rows of a folded month have no height but still have a position, which may lie inside
      // the viewport. Without this check they would be reported as missing.
      const bool collapsed = e.type == DailyElementType::Pair && e.month->collapsed;
      // topY is measured from the top edge of the content, so the edge's own local y is added
      // before the change to world coordinates.
      const float y0 = content->TransformPoint({0, top + e.topY, 0}).y;
      const float y1 = content->TransformPoint({0, top + e.bottomY, 0}).y;
      // Both comparisons are strict: an element whose bottom just touches the top of the viewport
      // is out of view and must hold no object.
      const bool inView = !collapsed && y1 < viewTop && y0 > viewBottom;
      // " 3:missing" means that element 3 is in view without an object, " 3:extra" that it holds
      // one while out of view.
      if (inView != engine::Alive(e.obj)) out += " " + std::to_string(i) + (inView ? ":missing" : ":extra");
    }
    return out;
  }
};

// One day and its catalogue, with the expected results written in the formats of Layout() and
// Today(). An empty `tweak` is allowed, as the filter tests it before the call.
struct MapCase {
  const char* name;
  int year, month, day;
  std::vector<Daily> pictures;
  std::function<void(menu::ImageList&)> tweak;
  const char* layout;
  const char* today;
  // GoogleTest finds this overload by argument lookup and prints the case's name in place of its
  // raw bytes.
  friend void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }
};

class DailyMapTest : public DailyScrollTest, public ::testing::WithParamInterface<MapCase> {};

TEST_P(DailyMapTest, MapOfTheDailyPictures) {
  const MapCase& c = GetParam();
  SetToday(c.year, c.month, c.day);
  StartDaily(c.pictures);
  auto* calendar = MakeCalendar();
  calendar->filter->tweak = c.tweak;
  ASSERT_TRUE(Settle(calendar));
  EXPECT_EQ(Layout(calendar), c.layout);
  EXPECT_EQ(Today(calendar), c.today);
}

// Rows hold two pictures and never cross a month. In OrdinaryDay d27 and d26 share a row, d20
// stands alone and November starts a new one; the 2 of "2/31" is today's picture plus d27, and the
// finished future one is not counted. Sections go by year and month, so the two Decembers stay
// apart. In TodayCountedOnce today's date adds one however many pictures it has: with d27 and d01
// that makes 3.
INSTANTIATE_TEST_SUITE_P(
    Days, DailyMapTest,
    ::testing::Values(
        MapCase{"OrdinaryDay", 2026, 12, 28,
                // Future pictures left out; today's in the banner, counted in its month.
                {{"future", 2026, 12, 29, true}, {"today", 2026, 12, 28, true}, {"d27", 2026, 12, 27, true},
                 {"d26", 2026, 12, 26}, {"d20", 2026, 12, 20}, {"n30", 2026, 11, 30, true}, {"n02", 2026, 11, 2}},
                {},
                "[2026-12 2/31] (d27 d26) (d20) [2026-11 1/30] (n30 n02)",
                "today@2026-12"},
        // Today's picture only in the banner, counted nowhere.
        MapCase{"FirstOfTheMonth", 2026, 12, 1,
                {{"today", 2026, 12, 1, true}, {"n30", 2026, 11, 30, true}, {"n29", 2026, 11, 29}},
                {},
                "[2026-11 1/30] (n30 n29)",
                "today@-"},
        MapCase{"SameMonthAYearApart", 2026, 12, 28,
                {{"a", 2026, 12, 10, true}, {"b", 2025, 12, 5, true}, {"c", 2025, 12, 1}},
                {},
                "[2026-12 1/31] (a) [2025-12 1/31] (b c)",
                ""},
        // A header and an empty row.
        MapCase{"MonthOfTodayAlone", 2026, 12, 28,
                {{"today", 2026, 12, 28}, {"n03", 2026, 11, 3}},
                {},
                "[2026-12 0/31] () [2026-11 0/30] (n03)",
                "today@2026-12"},
        // Today's picture listed twice, and a second picture of today.
        MapCase{"TodayCountedOnce", 2026, 12, 28,
                {{"today", 2026, 12, 28, true}, {"second", 2026, 12, 28, true}, {"d27", 2026, 12, 27, true},
                 {"d01", 2026, 12, 1, true}},
                [](menu::ImageList& list) { list.insert(list.begin() + 1, list.front()); },
                "[2026-12 3/31] (d27 d01)",
                "today@2026-12"}),
    [](const ::testing::TestParamInfo<MapCase>& info) { return std::string(info.param.name); });

TEST_F(DailyScrollTest, FoldingAMonthTakesItsRowsAndTheGapBelowThem) {
  SetToday(2026, 12, 28);
  StartDaily({{"future", 2026, 12, 30}, {"d27", 2026, 12, 27}, {"d26", 2026, 12, 26}, {"d25", 2026, 12, 25},
              {"n30", 2026, 11, 30}});
  auto* calendar = MakeCalendar(false, 300);
  ASSERT_TRUE(Settle(calendar));
  ASSERT_FLOAT_EQ(calendar->CellHeight(), 540);
  // The first header right under the banner; 38.5 above the next one.
  const std::string open = "-300/-400 -400/-940 -940/-1480 -1518.5/-1618.5 -1618.5/-2158.5";
  EXPECT_EQ(Positions(calendar), open);
  auto* content = calendar->PivotScroll()->content();
  EXPECT_FLOAT_EQ(content->rect().height, 2158.5f);

  auto* header = dynamic_cast<MonthContainer*>(calendar->Map()[0].obj.get());
  // The cast gives null when the element holds no object or another kind of one, so this also
  // checks that the header is in view.
  ASSERT_TRUE(header);
  header->m_button->Press();
  Pump([] { return false; }, 5);
  EXPECT_EQ(Positions(calendar), "-300/-400 -400/-400 -400/-400 -400/-500 -500/-1040");
  EXPECT_FLOAT_EQ(content->rect().height, 1040);
  EXPECT_EQ(Misplaced(calendar), "");

  // Looked up again, because headers are recycled and the element may hold another object after
  // the fold.
  header = dynamic_cast<MonthContainer*>(calendar->Map()[0].obj.get());
  ASSERT_TRUE(header);
  header->m_button->Press();
  Pump([] { return false; }, 5);
  EXPECT_EQ(Positions(calendar), open);
  EXPECT_EQ(Misplaced(calendar), "");
}

TEST_F(DailyScrollTest, OnlyElementsInViewHoldObjectsAndParkedRowsAreHidden) {
  SetToday(2026, 12, 31);
  std::vector<Daily> pictures;
  for (int d = 31; d >= 1; --d) pictures.push_back({"d" + std::to_string(d), 2026, 12, d});
  for (int d = 30; d >= 1; --d) pictures.push_back({"n" + std::to_string(d), 2026, 11, d});
  StartDaily(pictures);
  auto* calendar = MakeCalendar();
  ASSERT_TRUE(Settle(calendar));
  // Two headers and 15 rows for each month. December has 31 pictures, but that of the 31st is in
  // the banner, which leaves 30.
  ASSERT_EQ(calendar->Map().size(), 2u + 15 + 15);
  EXPECT_EQ(Misplaced(calendar), "");

  auto* view = calendar->PivotScroll();
  auto* content = view->content();
  std::size_t most = 0;
  // 0 is the bottom and 1 the top. The positions jump instead of going step by step, so whole
  // screens of rows must be swapped at once.
  for (float position : {0.0f, 0.5f, 1.0f, 0.2f}) {
    SCOPED_TRACE(position);
    view->SetVerticalNormalizedPosition(position);
    Pump([] { return false; }, 5);
    EXPECT_EQ(Misplaced(calendar), "");
    std::size_t rows = 0;
    // The `true` asks for inactive children too, so parked rows are counted along with those in
    // use.
    for (auto* pair : content->GetComponentsInChildren<PairUI>(true)) {
      ++rows;
      const bool used = std::any_of(calendar->ActivePairs().begin(), calendar->ActivePairs().end(),
                                    [pair](const auto& p) { return p == pair; });
      EXPECT_EQ(pair->gameObject()->activeSelf(), used);
      // A row that is not in use must be inactive, moved away to kParkedY, and have its cells
      // disabled as well.
      if (!used) {
        EXPECT_FLOAT_EQ(pair->transform()->position().y, DailyScroll::kParkedY);
        for (const auto& cell : pair->models()) EXPECT_FALSE(cell->isActiveAndEnabled());
      }
    }
    // Keeps the highest number of row objects seen at a stop, parked ones included. The limit of 8
    // against 30 rows in the map shows that rows are reused.
    most = std::max(most, rows);
  }
  // One screen of rows and a few more, however far it jumped.
  EXPECT_LE(most, 8u);
}

// The first update throws in the filter and leaves an empty map, yet the init still completes. The
// second can fill the map only if the failed one no longer counts as running.
TEST_F(DailyScrollTest, AFailedUpdateReleasesItsMarks) {
  SetToday(2026, 12, 28);
  StartDaily({{"d27", 2026, 12, 27}, {"d26", 2026, 12, 26}});
  auto* page = MakeCalendar();
  auto* calendar = page;
  calendar->filter->fail = true;
  // The menu does not wait for a calendar whose update failed.
  ASSERT_TRUE(Settle(calendar));
  EXPECT_EQ(Layout(calendar), "");

  calendar->filter->fail = false;
  auto update = calendar->UpdateModelsUI("", true, false, true);
  EXPECT_TRUE(Pump([&] { return update.IsCompleted(); }, 600));
  EXPECT_EQ(Layout(calendar), "[2026-12 0/31] (d27 d26)");
}

// Both calls are made before another frame is pumped, so the second meets the first in progress.
// Each task must complete, though the filter runs once for the two; `before` sets aside the calls
// made by the init.
TEST_F(DailyScrollTest, TwoUpdatesAtOnceMakeOne) {
  SetToday(2026, 12, 28);
  StartDaily({{"d27", 2026, 12, 27}});
  auto* calendar = MakeCalendar();
  ASSERT_TRUE(Settle(calendar));
  const int before = calendar->filter->calls;
  auto first = calendar->UpdateModelsUI("", true, false, true);
  auto second = calendar->UpdateModelsUI("", true, false, true);
  EXPECT_TRUE(Pump([&] { return first.IsCompleted() && second.IsCompleted(); }, 600));
  EXPECT_EQ(calendar->filter->calls, before + 1);
}

// December's 2 are today's picture in the banner and d27 in its row. Removing a work lowers the
// count of its month but leaves the picture in the row, because only the saved work is gone.
TEST_F(DailyScrollTest, ADeletedWorkRecountsOnlyItsMonth) {
  SetToday(2026, 12, 28);
  StartDaily({{"today", 2026, 12, 28, true}, {"d27", 2026, 12, 27, true}, {"n30", 2026, 11, 30, true},
              {"n29", 2026, 11, 29, true}});
  auto* calendar = MakeCalendar();
  ASSERT_TRUE(Settle(calendar));
  ASSERT_EQ(Layout(calendar), "[2026-12 2/31] (d27) [2026-11 2/30] (n30 n29)");

  // The work leaves the index before the handler runs, since the handler counts again from what is
  // saved.
  list_->Saves->Remove("n29");
  calendar->OnDeleteImageHandler("n29");
  EXPECT_EQ(Layout(calendar), "[2026-12 2/31] (d27) [2026-11 1/30] (n30 n29)");
  // Element 2 is November's header: element 0 is December's header and element 1 its single row.
  auto* header = dynamic_cast<MonthContainer*>(calendar->Map()[2].obj.get());
  ASSERT_TRUE(header);

  // Today's picture deleted from the banner counts in its own month only.
  list_->Saves->Remove("today");
  calendar->OnDeleteImageHandler("today");
  EXPECT_EQ(Layout(calendar), "[2026-12 1/31] (d27) [2026-11 1/30] (n30 n29)");
}

// On the 27th d27 is in the banner and counts through it; on the 28th it moves to the row beside
// d26. It must then count through the row alone.
TEST_F(DailyScrollTest, ANewDayCountsYesterdaysPictureOnce) {
  // Yesterday's picture of the banner is in a row today; the new day has
  // no picture of its own.
  SetToday(2026, 12, 27);
  StartDaily({{"d27", 2026, 12, 27, true}, {"d26", 2026, 12, 26, true}});
  auto* calendar = MakeCalendar();
  ASSERT_TRUE(Settle(calendar));
  ASSERT_EQ(Today(calendar), "d27@2026-12");

  SetToday(2026, 12, 28);
  calendar->CheckToday();
  Pump([] { return false; }, 20);
  EXPECT_EQ(Layout(calendar), "[2026-12 2/31] (d27 d26)");
  EXPECT_EQ(Today(calendar), "");
  // d26 is still in the index, so this only forces a recount. The result stays at 2; a banner
  // still holding d27 would make it 3.
  calendar->OnDeleteImageHandler("d26");
  EXPECT_EQ(Layout(calendar), "[2026-12 2/31] (d27 d26)");
}

TEST_F(DailyScrollTest, FoldedMonthsComeBackWithTheCalendarOnTheSameDay) {
  SetToday(2026, 12, 28);
  StartDaily({{"d27", 2026, 12, 27}, {"n30", 2026, 11, 30}, {"o31", 2026, 10, 31}});
  auto* calendar = MakeCalendar(true);
  ASSERT_TRUE(Settle(calendar));
  // Months are numbered from the latest, so 1 is November, and false folds it.
  calendar->OnToggleMonthHandler(1, false);
  Pump([] { return false; }, 5);
  auto* cell = calendar->ActivePairs().front()->models().front().get();
  ASSERT_TRUE(cell);
  // Opening a picture is the step that stores the date and the folded months for the next
  // calendar.
  calendar->OnLoadLevelHandler(cell);
  EXPECT_EQ(PageTabToggle::lastDate.Ref(), core::DateTime::Today());

  // One letter for each month, latest first: "oxo" has only the middle one folded.
  const auto folded = [](const DailyScroll* c) {
    std::string out;
    for (const auto& m : c->Months()) out += m->collapsed ? "x" : "o";
    return out;
  };
  // The menu scene is loaded again: a new calendar.
  engine::Destroy(calendar->gameObject());
  // Gives the destroyed calendar frames to go away before the next one is made.
  Pump([] { return false; }, 2);
  calendar = MakeCalendar(true);
  ASSERT_TRUE(Settle(calendar));
  EXPECT_EQ(folded(calendar), "oxo");

  // On another day they are forgotten.
  engine::Destroy(calendar->gameObject());
  Pump([] { return false; }, 2);
  // The stored date is now a day old, so the new calendar opens every month and also empties the
  // remembered list.
  SetToday(2026, 12, 29);
  calendar = MakeCalendar(true);
  ASSERT_TRUE(Settle(calendar));
  EXPECT_EQ(folded(calendar), "ooo");
  EXPECT_TRUE(PageTabToggle::lastMonths.Ref().empty());
}

}  // namespace
}  // namespace menu_test
