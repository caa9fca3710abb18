// core::OrderedMap: the insertion-ordered map that stands for a C#
// Dictionary, with the change count and bucket count a record file stores.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ordered_map.h"

namespace {

template <class Map>
std::vector<typename Map::key_type> Keys(const Map& m) {
  std::vector<typename Map::key_type> keys;
  for (const auto& [k, v] : m) keys.push_back(k);
  return keys;
}

TEST(OrderedMap, KeepsInsertionOrderThroughReplaceAndRemove) {
  core::OrderedMap<std::string, int> m;
  m.Add("c", 1);
  m.Add("a", 2);
  m.Add("b", 3);
  EXPECT_THROW(m.Add("a", 9), std::invalid_argument);
  EXPECT_FALSE(m.TryAdd("a", 9));
  m.Set("a", 20);  // replaced in place
  EXPECT_TRUE(m.Remove("c"));
  EXPECT_FALSE(m.Remove("c"));
  m.Set("c", 30);  // back at the end
  m["d"] += 4;
  EXPECT_EQ(Keys(m), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(m.at("a"), 20);
  EXPECT_EQ(*m.Find("d"), 4);
  EXPECT_EQ(m.Find("x"), nullptr);
  EXPECT_THROW(m.at("x"), std::out_of_range);
  int out = 0;
  EXPECT_TRUE(m.TryGetValue("b", out));
  EXPECT_EQ(out, 3);
}

TEST(OrderedMap, FindsEveryKeyOfALargeMapAfterRemovals) {
  core::OrderedMap<std::int32_t, std::int32_t> m;
  for (std::int32_t i = 0; i < 5000; ++i) m.Add(i * 4096, i);  // keys that share their low bits
  for (std::int32_t i = 0; i < 5000; i += 3) ASSERT_TRUE(m.Remove(i * 4096));
  for (std::int32_t i = 0; i < 5000; ++i) {
    const std::int32_t* v = m.Find(i * 4096);
    if (i % 3 == 0) EXPECT_EQ(v, nullptr) << i;
    else ASSERT_TRUE(v && *v == i) << i;
  }
  const auto keys = Keys(m);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

TEST(OrderedMap, CountsChangesAndGrowsItsBucketsAsTheClassLibraryDoes) {
  core::OrderedMap<std::int32_t, float> m;
  EXPECT_EQ(m.HashSize(), 0);
  std::vector<std::int32_t> sizes;
  for (std::int32_t i = 0; i < 100; ++i) {
    m.Add(i, 0);
    if (sizes.empty() || sizes.back() != m.HashSize()) sizes.push_back(m.HashSize());
  }
  EXPECT_EQ(sizes, (std::vector<std::int32_t>{3, 7, 17, 37, 89, 197}));
  EXPECT_EQ(m.Version(), 100);
  m.Set(5, 1);       // a replacement is a change
  m.Remove(6);       // so is a removal
  m.Remove(600);     // a miss is not
  EXPECT_EQ(m.Version(), 102);
  m.Clear();
  m.Clear();  // clearing an empty map changes nothing
  EXPECT_EQ(m.Version(), 103);
  EXPECT_EQ(m.HashSize(), 197);  // buckets stay
  EXPECT_TRUE(m.empty());
}

}  // namespace
