// The completion window's suggested next pictures: the left pick prefers an
// earlier daily picture (for a daily picture), then a picture of a shared
// category, then the first one not begun; the right pick a saved work of a
// similar size, then the first one not begun. Each pick leaves the list.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalogue/image_info.h"
#include "colouring/game_manager.h"
#include "colouring/game_over_window.h"
#include "core/date_time.h"
#include "tests/colouring/game_scene_support.h"
#include "works/saved_works_list.h"
#include "works/work_data.h"

namespace {

using catalogue::ImageInfoPtr;
using colouring::GameOverWindow;

// One catalogue entry of a test row, written as a positional initialiser, so the field order
// matters: a new field belongs at the end, or the existing rows change meaning.
struct Record {
  std::string key;
  bool saved = false;
  int dailyDaysAgo = -1;  // -1: not a daily picture
  std::vector<std::string> categories = {};
  bool bonus = false;
  int pieces = 0;  // of a saved work
};

class SuggestionsTest : public colouring_test::GameSceneTest {
 protected:
  // Used both for the catalogue entries and for the open picture, so the two sides of a comparison
  // are built alike.
  ImageInfoPtr Info(const Record& r) {
    auto info = catalogue::ImageInfo::CreateNew(r.key, 1, false, 0);
    info->IsBonus = r.bonus;
    // The list is assigned before it is filled through the arrow, so a record without categories
    // carries an empty list.
    info->Categories = Serialization::List<std::string>{};
    for (const auto& c : r.categories) info->Categories->push_back(c);
    // Zero counts as daily and means today. The date is worked back from the current one, so a
    // value of 2 stays two days old whenever the test runs.
    if (r.dailyDaysAgo >= 0) {
      const core::DateTime day = core::DateTime::Now().AddDays(-r.dailyDaysAgo);
      info->IsDaily = true;
      info->Year = day.Year();
      info->Month = day.Month();
      info->Day = day.Day();
    }
    return info;
  }
  // The catalogue list; saved records get a begun work in the index.
  std::vector<ImageInfoPtr> Catalogue(const std::vector<Record>& records) {
    std::vector<ImageInfoPtr> list;
    for (const Record& r : records) {
      ImageInfoPtr info = Info(r);
      list.push_back(info);
      // An unsaved record is only listed, which makes it a picture not begun.
      if (!r.saved) continue;
      auto work = works::WorkData::CreateNew(r.key, false, "", nullptr, info);
      // One history step gives the saved work some progress.
      work->History->Add(0, {0, 0, 0});
      work->TotalCount(r.pieces);
      // Each save is waited for, so the index holds all the begun works before a pick looks at
      // them.
      auto save = m_index->Save(work, true, true);
      EXPECT_TRUE(frames().WaitFor([&] { return save.IsCompleted(); }));
    }
    return list;
  }
  // The open picture the picks relate to.
  void Current(const Record& r, int pieces = 100) {
    auto work = works::WorkData::CreateNew(r.key, false, "", nullptr, Info(r));
    // The piece count is set by hand because no asset package is given to this work; the right
    // pick measures similar size against it.
    work->TotalCount(pieces);
    auto object = Keep(engine::GameObject::Create("GameManager"));
    object->AddComponent<colouring::GameManager>()->SetCurrentWorkData(work);
    m_window = Keep(engine::GameObject::Create("Window"))->AddComponent<GameOverWindow>();
  }
  // Takes a callable so that the pick starts here, then runs frames until its task ends. A null
  // work becomes an empty string, which the tables use for no pick.
  template <class Pick>
  std::string Key(Pick pick) {
    auto task = pick();
    EXPECT_TRUE(frames().WaitFor([&] { return task.IsCompleted(); }));
    works::WorkDataPtr work = task.Result();
    return work ? work->ImageID : "";
  }
  // The list goes by reference because the pick removes its choice from it.
  std::string Left(std::vector<ImageInfoPtr>& list) {
    return Key([&] { return m_window->GetLeftImage(list); });
  }
  std::string Right(std::vector<ImageInfoPtr>& list) {
    return Key([&] { return m_window->GetRightImage(list); });
  }

  // Set by Current, which must run before Left or Right; each call points it at a new window.
  GameOverWindow* m_window = nullptr;
};

TEST_F(SuggestionsTest, TheLeftPickFollowsItsRulesInOrder) {
  struct Case {
    const char* name;
    Record current;
    std::vector<Record> records;
    std::string expected;
  };
  // Wherever a pick is expected, its record stands last, so simply taking the first entry would
  // fail the row. Today's daily is saved on purpose: not begun, it could win as the first new
  // picture and hide whether the date rule works.
  const std::vector<Case> cases = {
      {"an earlier daily never begun beats a category match",
       {"now", false, 0, {"cats"}},
       {{"cat", false, -1, {"cats"}}, {"old_daily", false, 1}},
       "old_daily"},
      {"a begun earlier daily beats a not-begun category picture",
       {"now", false, 0, {"cats"}},
       {{"cat", false, -1, {"cats"}}, {"old_daily", true, 2}},
       "old_daily"},
      {"today's daily is not earlier",
       {"now", false, 0},
       {{"today", true, 0, {}, false, 5}, {"plain", false}},
       "plain"},
      {"the first not-begun picture of a shared category ends the search",
       {"now", false, -1, {"cats", "dogs"}},
       {{"begun_cat", true, -1, {"dogs"}, false, 5}, {"plain", false}, {"cat", false, -1, {"cats"}}},
       "cat"},
      {"a begun category match beats the first not-begun picture",
       {"now", false, -1, {"cats"}},
       {{"plain", false}, {"begun_cat", true, -1, {"cats"}, false, 5}},
       "begun_cat"},
      {"bonus pictures are passed over",
       {"now", false, -1, {"cats"}},
       {{"bonus", false, -1, {"cats"}, true}, {"plain", false}},
       "plain"},
      {"only begun works without a shared category give nothing",
       {"now", false, -1, {"cats"}},
       {{"a", true, -1, {"dogs"}, false, 5}, {"b", true, -1, {}, false, 5}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Current(c.current);
    auto list = Catalogue(c.records);
    const std::size_t before = list.size();
    EXPECT_EQ(Left(list), c.expected);
    // With two records, a pick leaves one, while the last row expects nothing and keeps both.
    EXPECT_EQ(list.size(), before - (c.expected.empty() ? 0 : 1)) << "the pick leaves the list";
    // The rows share one index, so saved works are dropped to let a later row use the same key for
    // a new picture.
    m_index->DeleteAll();
  }
}

TEST_F(SuggestionsTest, TheRightPickPrefersASavedWorkOfSimilarSize) {
  struct Case {
    const char* name;
    std::vector<Record> records;
    std::string expected;
  };
  // Against 100 open pieces, 95 is 5 away and is taken, while 90 is exactly 10 away and is
  // refused, so the limit itself is excluded. In the last row the only unsaved picture is a bonus
  // one, which leaves no fallback.
  const std::vector<Case> cases = {
      {"within a tenth of the open picture's pieces",
       {{"new", false}, {"far", true, -1, {}, false, 50}, {"near", true, -1, {}, false, 95}},
       "near"},
      {"a tenth smaller is too far",
       {{"edge", true, -1, {}, false, 90}, {"new", false}},
       "new"},
      {"no saved work and nothing new gives nothing",
       {{"far", true, -1, {}, false, 10}, {"bonus", false, -1, {}, true}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Current({"now"}, 100);
    auto list = Catalogue(c.records);
    EXPECT_EQ(Right(list), c.expected);
    for (const auto& r : list) EXPECT_NE(r->Key, c.expected) << "the pick leaves the list";
    m_index->DeleteAll();
  }
}

TEST_F(SuggestionsTest, TheLeftAndRightCellsNeverShowTheSamePicture) {
  Current({"now", false, -1, {"cats"}}, 100);
  auto list = Catalogue({{"only", false, -1, {"cats"}}, {"second", false}});
  // The order matters: the left pick takes the first entry by its category. Were that entry still
  // listed, the right pick would return it too, as the first one not begun.
  const std::string left = Left(list);
  const std::string right = Right(list);
  EXPECT_EQ(left, "only");
  EXPECT_EQ(right, "second");
  EXPECT_EQ(Right(list), "") << "nothing left for a third cell";
}

}  // namespace
