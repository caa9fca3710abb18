// Arabic display text around the bidirectional order: what sits inside a
// left-to-right run, and characters beyond the basic plane.

#include <gtest/gtest.h>

#include <string>

#include "core/arabic_shaper.h"
#include "core/lockit_info.h"

namespace core {
namespace {

TEST(ArabicShaperTest, RunsInsideArabicText) {
  const std::string beh = Utf32ToUtf8(U"\uFE8F");
  struct Case {
    const char* name;
    std::string input;
    std::string output;
  };
  const Case cases[] = {
      // Bold inside a Latin phrase stays where it is in the phrase.
      {"tags inside a latin run", Utf32ToUtf8(U"\u0628 ") + "Zelvo <b>is</b> great" + Utf32ToUtf8(U" \u0628"),
       beh + " Zelvo <b>is</b> great " + beh},
      {"colour around a latin word", Utf32ToUtf8(U"\u0628 ") + "<color=#00ff00>ok</color>",
       "<color=#00ff00>ok</color> " + beh},
      // A character beyond the basic plane keeps both halves, in order.
      {"emoji", Utf32ToUtf8(U"\u0628\U0001F600\u062F"), Utf32ToUtf8(U"\uFEA9\U0001F600\uFE8F")},
      {"superscript alef dropped", Utf32ToUtf8(U"\u0628\u0670\u0628"), Utf32ToUtf8(U"\uFE90\uFE91")},
      {"persian gaf medial", Utf32ToUtf8(U"\u0628\u06AF\u0628"), Utf32ToUtf8(U"\uFE90\uFB95\uFE91")},
  };
  for (const Case& c : cases) EXPECT_EQ(LockitInfo::PostProcessTranslate(c.input, "ar"), c.output) << c.name;
}

}  // namespace
}  // namespace core
