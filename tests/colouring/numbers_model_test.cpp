// The numbers file is downloaded content: only the number-model classes
// read, and a file with a bad entry reads as nothing, with the reason logged.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "colouring/numbers_model.h"
#include "core/serialization/record.h"
#include "core/serialization/serializer.h"
#include "engine/log.h"

namespace colouring_test {
namespace {

using colouring::NumbersModel;

// Round-trips number models through the serializer: each test builds a model in memory, turns it
// into bytes and loads those bytes as NumbersModel. Sound() is the valid baseline, read back whole
// by one test and spoilt one entry at a time by another. The rejection tests want both a false
// result and an error holding a given fragment, so a load refused for another reason doesn't pass.
// Error output to stderr is off while those tests run and is turned on again at their end.
std::shared_ptr<NumbersModel::NumberModel> Entry(float x, float y, float scale) {
  auto n = std::make_shared<NumbersModel::NumberModel>();
  n->PositionX = x;
  n->PositionY = y;
  n->Scale = scale;
  n->Number = 1;
  return n;
}

// Keys go in as 0, 2, 1, so insertion order differs from key order. The scale of 0 on entry 2 is
// deliberate: zero has to load, while -1 is refused.
NumbersModel Sound() {
  NumbersModel m;
  m.Numbers.Add(0, Entry(0.25f, -0.5f, 0.3f));
  m.Numbers.Add(2, Entry(-1, 1, 0));
  m.Numbers.Add(1, Entry(3, 4, 0.8f));
  return m;
}

// The same layout under other class names: what a hostile file could hold.
struct Stranger {
  static constexpr auto RecordName = "NumbersModel+Stranger";
  float PositionX = 0, PositionY = 0, Scale = 0;
  std::int32_t Number = 0;
  template <class V>
  void Members(V& v) {
    v("PositionX", PositionX);
    v("PositionY", PositionY);
    v("Scale", Scale);
    v("Number", Number);
  }
};
struct StrangerModel {
  // The outer record keeps the expected name, which leaves the entry's class as the foreign one.
  static constexpr auto RecordName = "NumbersModel";
  core::OrderedMap<std::int32_t, std::shared_ptr<Stranger>> Numbers;
  template <class V>
  void Members(V& v) {
    v("Numbers", Numbers);
  }
};

TEST(NumbersModelFile, ASoundFileReadsBackInOrder) {
  const auto bytes = Serialization::Serialize(Sound());
  auto back = Serialization::Serializer::LoadFromBytes<NumbersModel>(bytes);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->Numbers.size(), 3u);
  // The second pair has key 2 because it was added second; a load that sorted by key would put 1
  // here.
  EXPECT_EQ(back->Numbers.begin()[1].first, 2);
  EXPECT_FLOAT_EQ(back->Numbers.at(1)->Scale, 0.8f);
}

TEST(NumbersModelFile, BadEntriesReadAsNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::function<void(NumbersModel&)> spoil;
    const char* reason;
  };
  const Case cases[] = {
      {"negative index", [](NumbersModel& m) { m.Numbers.Add(-3, Entry(0, 0, 1)); }, "negative piece index"},
      {"missing entry", [](NumbersModel& m) { m.Numbers.Add(9, nullptr); }, "piece 9 is missing"},
      {"nan position", [&](NumbersModel& m) { m.Numbers.at(0)->PositionX = nan; }, "out of range"},
      {"infinite position", [&](NumbersModel& m) { m.Numbers.at(1)->PositionY = -inf; }, "out of range"},
      {"far position", [](NumbersModel& m) { m.Numbers.at(1)->PositionY = 1e9f; }, "out of range"},
      {"negative scale", [](NumbersModel& m) { m.Numbers.at(2)->Scale = -1; }, "bad scale"},
      {"huge scale", [](NumbersModel& m) { m.Numbers.at(2)->Scale = 1e30f; }, "bad scale"},
      {"nan scale", [&](NumbersModel& m) { m.Numbers.at(2)->Scale = nan; }, "bad scale"},
  };
  engine::Log::SetStderr(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so one spoilt entry never reaches the next.
    NumbersModel m = Sound();
    c.spoil(m);
    const auto bytes = Serialization::Serialize(m);
    // A capture per case, opened after serializing, keeps an earlier case's reason from satisfying
    // this one.
    engine::LogCapture log;
    EXPECT_FALSE(Serialization::Serializer::LoadFromBytes<NumbersModel>(bytes));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, c.reason));
  }
  engine::Log::SetStderr(true);
}

TEST(NumbersModelFile, MoreEntriesThanAPictureMayHavePiecesReadAsNothing) {
  engine::Log::SetStderr(false);
  NumbersModel m;
  const auto shared = Entry(0, 0, 1);  // one entry record, referenced by every pair
  m.Numbers.reserve(NumbersModel::kMaxEntries + 1);
  // The <= adds kMaxEntries + 1 pairs, one over the limit, and their shared entry is valid, so
  // only the count is wrong.
  for (std::size_t i = 0; i <= NumbersModel::kMaxEntries; ++i) m.Numbers.Add(std::int32_t(i), shared);
  const auto bytes = Serialization::Serialize(m);
  engine::LogCapture log;
  EXPECT_FALSE(Serialization::Serializer::LoadFromBytes<NumbersModel>(bytes));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "more than"));
  engine::Log::SetStderr(true);
}

TEST(NumbersModelFile, OnlyTheNumberModelClassesRead) {
  engine::Log::SetStderr(false);
  StrangerModel stranger;
  stranger.Numbers.Add(0, std::make_shared<Stranger>());
  engine::LogCapture log;
  EXPECT_FALSE(Serialization::Serializer::LoadFromBytes<NumbersModel>(Serialization::Serialize(stranger)));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "Stranger"));
  engine::Log::SetStderr(true);
}

}  // namespace
}  // namespace colouring_test
