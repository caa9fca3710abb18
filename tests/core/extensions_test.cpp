// The common extensions.

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/extensions.h"

namespace {

using core::EnumerableExtensions;

// Always draws the lowest allowed index: the shuffle then keeps the order.
class FirstRandom : public core::Random {
 public:
  int Next(int minValue, int) override { return minValue; }
};
// Always the highest: yields the last item, then walks the buffer's swaps.
class LastRandom : public core::Random {
 public:
  // The upper bound is exclusive, so the highest index that may be drawn is one below it.
  int Next(int, int maxValue) override { return maxValue - 1; }
};

// The sequence keeps a pointer to the source and reads it only when enumerated, so the 5 added
// after the call still appears. The source therefore has to outlive the sequence.
TEST(Extensions, ShuffleIsALazyFisherYates) {
  std::vector<int> source{1, 2, 3, 4};
  auto shuffled = EnumerableExtensions::Shuffle(&source, std::make_shared<FirstRandom>());
  source.push_back(5);  // nothing is read before enumeration
  EXPECT_EQ(shuffled.ToList(), (std::vector<int>{1, 2, 3, 4, 5}));

  std::vector<int> abc{1, 2, 3};
  // j = 2: yield 3, slot 2 = 1 -> [1,2,1]; j = 2: yield 1, slot 2 = 2; j = 2: yield 2.
  EXPECT_EQ(EnumerableExtensions::Shuffle(&abc, std::make_shared<LastRandom>()).ToList(),
            (std::vector<int>{3, 1, 2}));

  std::vector<int> empty;
  EXPECT_TRUE(EnumerableExtensions::Shuffle(&empty).ToList().empty());
  std::vector<int> one{9};
  EXPECT_EQ(EnumerableExtensions::Shuffle(&one).ToList(), one);
}

TEST(Extensions, ShuffleKeepsEveryItemAndReshufflesEachEnumeration) {
  // The source is already in order and holds a duplicate b. Sorting a run must give it back
  // exactly, which would expose both a lost and a doubled item.
  std::vector<std::string> source{"a", "b", "b", "c", "d", "e", "f", "g"};
  // A fixed seed makes the six runs the same on each execution. The generator is shared by the
  // enumerations and moves on between them, so a later run can differ from the first.
  auto shuffled = EnumerableExtensions::Shuffle(&source, std::make_shared<core::Random>(1234u));
  std::vector<std::vector<std::string>> runs;
  for (int i = 0; i < 6; ++i) {
    std::vector<std::string> run;
    for (const auto& s : shuffled) run.push_back(s);
    auto sorted = run;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, source);
    runs.push_back(run);
  }
  EXPECT_TRUE(std::any_of(runs.begin() + 1, runs.end(), [&](const auto& r) { return r != runs[0]; }));
  // A list has no random access, so this shows the shuffle needs nothing more from its source than
  // walking through it.
  std::list<int> items{1, 2, 3};
  EXPECT_EQ(EnumerableExtensions::Shuffle(&items).ToList().size(), 3u);
}

// The returned sequence is never enumerated here, so the exceptions must come from the call
// itself, although the shuffling is lazy. The message is just the name of the bad argument.
TEST(Extensions, ShuffleChecksItsArgumentsAtTheCall) {
  const std::vector<int>* none = nullptr;
  std::vector<int> v{1};
  try {
    EnumerableExtensions::Shuffle(none, std::make_shared<core::Random>());
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "source");
  }
  try {
    EnumerableExtensions::Shuffle(&v, nullptr);
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "rng");
  }
}

// The bounds may come in either order and both belong to the range: 0 and 10 are inside 10..0.
// Equal bounds leave one value, so 3 passes and 3.0001 does not.
TEST(Extensions, Between) {
  struct Case {
    float value, a, b;
    bool in;
  } cases[] = {{5, 0, 10, true},  {5, 10, 0, true},  {0, 10, 0, true},    {10, 10, 0, true},
               {10, 0, 10, true}, {-1, 0, 10, false}, {11, 10, 0, false}, {3, 3, 3, true},
               {3.0001f, 3, 3, false}};
  for (const auto& c : cases)
    EXPECT_EQ(core::DigitalsExtensions::Between(c.value, c.a, c.b), c.in) << c.value << " in " << c.a << ".." << c.b;
}

// Base64 turns three bytes into four characters, so one byte left over ends in two padding signs
// and two bytes in one. The last row holds a single character of two bytes, which shows that bytes
// are encoded, not characters.
TEST(Extensions, StringsAndArrays) {
  struct Case {
    const char* text;
    const char* base64;
  } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
               {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"user:pass", "dXNlcjpwYXNz"},
               {"\xC3\xA9", "w6k="}};
  for (const auto& c : cases) EXPECT_EQ(core::StringExtensions::Base64Encode(c.text), c.base64) << c.text;

  EXPECT_EQ(core::StringExtension::ReverseString("abc"), "cba");
  EXPECT_EQ(core::StringExtension::ReverseString(""), "");
  // The expected literal is split in two because a is a hex digit and would otherwise be read as
  // part of the escape before it.
  EXPECT_EQ(core::StringExtension::ReverseString("a\xC3\xA9z"), "z\xC3\xA9" "a") << "characters stay whole";

  const std::vector<std::string> array{"x", "y"};
  auto list = core::ArrayExtentions::ToList(array);
  EXPECT_EQ(list, array);
  list.push_back("z");
  EXPECT_EQ(array.size(), 2u);
}

}  // namespace
