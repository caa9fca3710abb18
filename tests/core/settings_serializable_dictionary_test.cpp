// The dictionary a configuration stores as two parallel arrays.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/serializable_dictionary.h"

namespace core {
namespace {

using Dict = SerializableDictionary<std::string, int>;

// Copies the pairs out in iteration order, so comparing the result checks the order as well as the
// contents.
std::vector<std::pair<std::string, int>> Entries(const Dict& d) { return {d.begin(), d.end()}; }

TEST(SerializableDictionaryTest, StoringFillsParallelArraysInOrder) {
  Dict d;
  d.Set("z", 1);
  d.Set("a", 2);
  d.Set("m", 3);
  d.Set("z", 4);  // a replaced entry keeps its place
  // Both arrays are written by this call from the same pass order: z was set first, so its later
  // value 4 lands at index 0.
  d.OnBeforeSerialize();
  ASSERT_TRUE(d.m_keys && d.m_values);
  EXPECT_EQ(*d.m_keys, (std::vector<std::string>{"z", "a", "m"}));
  EXPECT_EQ(*d.m_values, (std::vector<int>{4, 2, 3}));
}

TEST(SerializableDictionaryTest, LoadingRebuildsFromMatchingArraysOnly) {
  Dict d;
  d.Set("old", 0);
  d.m_keys = std::vector<std::string>{"a", "b", "a"};
  d.m_values = std::vector<int>{1, 2, 3};
  // The entry "old" must vanish, since loading replaces the contents. The third pair overwrites
  // the 1 stored for a with 3, leaving a ahead of b.
  d.OnAfterDeserialize();
  // A repeated key keeps its later value; the arrays are dropped.
  EXPECT_EQ(Entries(d), (std::vector<std::pair<std::string, int>>{{"a", 3}, {"b", 2}}));
  EXPECT_FALSE(d.m_keys.has_value());
  EXPECT_FALSE(d.m_values.has_value());

  d.m_keys = std::vector<std::string>{"x", "y", "z"};
  d.m_values = std::vector<int>{1, 2};
  // Three keys cannot be paired with two values, so the load changes neither the entries nor the
  // arrays.
  d.OnAfterDeserialize();
  EXPECT_EQ(Entries(d), (std::vector<std::pair<std::string, int>>{{"a", 3}, {"b", 2}}));
  EXPECT_EQ(d.m_keys->size(), 3u);
  EXPECT_EQ(d.m_values->size(), 2u);

  d.m_values.reset();
  // An absent array counts as a mismatch too, even though three keys are still waiting.
  d.OnAfterDeserialize();
  EXPECT_EQ(d.Count(), 2u);
}

TEST(SerializableDictionaryTest, CopiesReplaceEveryEntry) {
  const std::map<std::string, int> source{{"b", 2}, {"a", 1}};
  Dict copy(source);
  // A std::map iterates by key, so a comes first although the literal lists b first.
  EXPECT_EQ(Entries(copy), (std::vector<std::pair<std::string, int>>{{"a", 1}, {"b", 2}}));

  Dict d;
  d.Set("gone", 9);
  d.CopyFrom(copy);
  EXPECT_EQ(Entries(d), Entries(copy));
  d.CopyFrom(d);  // from itself: unchanged
  EXPECT_EQ(Entries(d), Entries(copy));

  EXPECT_TRUE(d.Remove("a"));
  EXPECT_FALSE(d.Remove("a"));
  EXPECT_EQ(Entries(d), (std::vector<std::pair<std::string, int>>{{"b", 2}}));
  // Add refuses a key that is present, where Set would replace its value.
  EXPECT_THROW(d.Add("b", 1), std::invalid_argument);
  EXPECT_THROW(d.at("a"), std::out_of_range);
}

}  // namespace
}  // namespace core
