// Which pictures each page type shows, and in which order: the picture
// pages with the hide setting and opened bonus pictures, the daily list, and
// the works pages sorted by the saved works' times.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_data.h"
#include "core/core_hooks.h"
#include "menu/work_filters.h"
#include "tests/works/works_support.h"

namespace menu_test {
namespace {

using catalogue::ImageInfo;
using catalogue::ImageInfoPtr;
using menu::Filters;
using menu::ImageList;
using Types = menu::ModelsScroll::Types;

// What a test wants to vary in a catalogue record. The defaults describe an ordinary picture, so
// {"plain"} is enough for one.
struct Picture {
  std::string key;
  bool daily = false;
  bool bonus = false;
  std::int64_t popularity = 0;
  int year = 0, month = 0, day = 0;
};

// Gives each picture a date one lower than the one before it, 1000, 999, 998 and so on, so the
// order written in a test is also newest first. Flags, popularity and day are set on the finished
// record.
ImageList Catalogue(const std::vector<Picture>& pictures) {
  ImageList list;
  std::int64_t date = 1000;
  for (const auto& p : pictures) {
    auto info = ImageInfo::CreateNew(catalogue_test::Record(p.key, date--));
    info->IsDaily = p.daily;
    info->IsBonus = p.bonus;
    info->Popularity = p.popularity;
    info->Year = p.year;
    info->Month = p.month;
    info->Day = p.day;
    list.push_back(info);
  }
  return list;
}

// Joins the keys with commas, so order, gaps and duplicates all show in one string compare; an
// empty list gives an empty string.
std::string Listed(const ImageList& list) {
  std::string out;
  for (const auto& info : list) out += (out.empty() ? "" : ",") + info->Key;
  return out;
}

class WorkFilters : public works_test::WorksTest {
 protected:
  // The filter's answer is asynchronous; Run carries it through to the finished list.
  ImageList Filter(Types type, const ImageList& list) { return Run(Filters::GetFilterForType(type)->Filter(list)); }
  // A begun work of the picture saved now; completed when asked.
  void Begin(works::SavedWorksList& index, const std::string& key, bool completed = false) {
    works::WorkDataPtr work = Run(index.WorkOfImageId(key));
    // The step is what makes the work a begun one.
    work->AddStep(1, {0, 0, 0});
    if (completed) work->SetCompleted();
    // A failed assert here leaves only this helper, not the test that called it, but the test is
    // still marked as failed.
    ASSERT_TRUE(Run(index.Save(work, true, false)));
  }
};

TEST_F(WorkFilters, PicturePagesKeepTheirPicturesAndHideCompletedOnes) {
  catalogue::DataManager& data = Make();
  // The bonus list is set up before a picture in it is opened. Only bonusOpen is opened, which
  // leaves bonusShut to show that closed ones stay hidden.
  Run(data.InitBonusList());
  Run(data.OpenBonusPictures({"bonusOpen"}, false, {}));
  auto& index = Index();
  Begin(index, "done", true);

  // One picture for each reason to be kept or dropped. bonusDaily is both bonus and daily and
  // appears on none of the pages below, so the daily flag is enough to keep a picture off them.
  const ImageList list = Catalogue({{"plain", false, false, 1},
                                    {"done", false, false, 7},
                                    {"bonusOpen", false, true, 9},
                                    {"bonusShut", false, true, 9},
                                    {"daily", true, false, 9, 2026, 3, 1},
                                    {"popular", false, false, 7},
                                    {"bonusDaily", true, true, 9, 2026, 3, 2}});
  struct Case {
    Types type;
    bool hide;
    const char* expected;
  };
  // Undefined and the unknown type 42 give the same list as New. Popular drops the opened bonus
  // picture despite its popularity of 9; done and popular tie at 7 and come before plain with 1.
  const Case cases[] = {
      {Types::New, false, "plain,done,bonusOpen,popular"},
      {Types::New, true, "plain,bonusOpen,popular"},
      {Types::Undefined, false, "plain,done,bonusOpen,popular"},
      {static_cast<Types>(42), false, "plain,done,bonusOpen,popular"},
      // Most popular first; equal popularity keeps catalogue order.
      {Types::Popular, false, "done,popular,plain"},
      {Types::Popular, true, "popular,plain"},
      {Types::Bonus, false, "bonusOpen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + (c.hide ? " hidden" : ""));
    // Set before each Filter call, as the same catalogue has to give different lists with the
    // setting on and off.
    core::AppData::HideCompleted(c.hide);
    EXPECT_EQ(Listed(Filter(c.type, list)), c.expected);
  }
  // The input is left as it was.
  EXPECT_EQ(Listed(list), "plain,done,bonusOpen,bonusShut,daily,popular,bonusDaily");
}

TEST_F(WorkFilters, DailyListIsNewestFirstWithTodayOnce) {
  const core::DateTime today = core::DateTime::Today();
  // Taken from one reading of the clock, so both pictures of today carry the same day as each
  // other.
  const int y = today.Year(), m = today.Month(), d = today.Day();
  Index();
  core::AppData::HideCompleted(true);
  // Three of the eight entries must go: plain is not daily, todayAgain shares today's date, and
  // the second old repeats a key. Two pictures of one past day both stay, in catalogue order, and
  // a future day is not held back.
  const ImageList list = Catalogue({{"old", true, false, 0, 2020, 1, 5},
                                    {"plain"},
                                    {"today", true, false, 0, y, m, d},
                                    {"future", true, false, 0, y + 1, 1, 1},
                                    {"sameDayA", true, false, 0, 2021, 6, 6},
                                    {"sameDayB", true, false, 0, 2021, 6, 6},
                                    {"todayAgain", true, false, 0, y, m, d},
                                    {"old", true, false, 0, 2020, 1, 5}});
  // Today's picture is listed once, as the banner shows it, so the calendar
  // cannot count it twice in its month; a key listed twice counts once.
  EXPECT_EQ(Listed(Filter(Types::Daily, list)), "future,today,sameDayA,sameDayB,old");
}

TEST_F(WorkFilters, WorksPagesShowTheLatestSavedFirstAndSplitEqualTimes) {
  auto& index = Index();
  // The three works are saved without moving the clock, so they share one time; the assert on c
  // below makes sure of it.
  Begin(index, "a");
  Begin(index, "b", true);
  Begin(index, "c");
  AdvanceHours(1);
  Begin(index, "late");
  // Asking for the work does not save it, so fresh has no saved time and must be missing from the
  // result.
  Run(index.WorkOfImageId("fresh"));  // never begun
  const std::int64_t t = index.SaveOfImageId("a")->DateTime.ticks;
  ASSERT_EQ(index.SaveOfImageId("c")->DateTime.ticks, t);

  // Hiding completed pictures has no say on the works pages: b is completed and still listed under
  // MyWorks.
  core::AppData::HideCompleted(true);
  const ImageList list = Catalogue({{"a"}, {"fresh"}, {"b"}, {"late"}, {"c"}});
  // In catalogue order a keeps t, b gets t + 1 and c gets t + 2. Latest first then gives c, b, a,
  // behind late, which was saved an hour after them.
  EXPECT_EQ(Listed(Filter(Types::MyWorks, list)), "late,c,b,a");
  // The later ones in catalogue order were moved one tick each, in the index too.
  EXPECT_EQ(index.SaveOfImageId("a")->DateTime.ticks, t);
  EXPECT_EQ(index.SaveOfImageId("b")->DateTime.ticks, t + 1);
  EXPECT_EQ(index.SaveOfImageId("c")->DateTime.ticks, t + 2);

  // Of the same works only b is dropped, because it is completed.
  EXPECT_EQ(Listed(Filter(Types::InProgress, list)), "late,c,a");
}

TEST_F(WorkFilters, AWorkThatCannotBeOrderedIsReportedAndLeftOut) {
  std::vector<std::string> reported;
  // Stands in for the crash reporter, so the test can read what the filter reports.
  core::CoreHooks::Get().recordException = [&](const std::string& message) { reported.push_back(message); };
  auto& index = Index();
  Begin(index, "first");
  Begin(index, "last");
  // Both works get the same, highest possible time. Splitting the tie would move the second one a
  // tick later, and there is no tick after MaxTicks.
  for (const char* key : {"first", "last"})
    index.SaveOfImageId(key)->DateTime = core::DateTime{core::DateTime::MaxTicks, core::DateTimeKind::Local};

  // One work that fails does not empty the page: first is still listed.
  EXPECT_EQ(Listed(Filter(Types::MyWorks, Catalogue({{"first"}, {"last"}}))), "first");
  // Stops the test here if nothing was reported, before reported[0] is read.
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NE(reported[0].find("last"), std::string::npos);
}

TEST_F(WorkFilters, AnEmptyCatalogueGivesEmptyPages) {
  Index();
  // Covers the named types one by one, as each filter has its own path to an empty result.
  for (const Types type : {Types::Undefined, Types::New, Types::Popular, Types::MyWorks, Types::InProgress,
                           Types::Bonus, Types::Daily}) {
    EXPECT_TRUE(Filter(type, {}).empty()) << static_cast<int>(type);
  }
}

}  // namespace
}  // namespace menu_test
