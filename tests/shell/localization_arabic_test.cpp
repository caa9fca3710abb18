// Arabic for display: contextual forms, lam-alef, dropped diacritics,
// display order with Latin and digits, and the markup put back afterwards.

#include <gtest/gtest.h>

#include <string>

#include "core/arabic_shaper.h"
#include "core/lockit_info.h"

namespace {

using core::ArabicShaper;
using core::LockitInfo;
using core::Utf32ToUtf8;
using core::Utf8ToUtf32;

// Both sides are compared as UTF-8, so that a failure prints the text itself.
std::string U8(std::u32string_view s) { return Utf32ToUtf8(s); }

// Checks the joining step alone, before any reordering, so the forms stand in the order the
// letters are typed. Each letter's form depends on whether its neighbours join to it.
TEST(LocalizationArabic, ContextualFormsInLogicalOrder) {
  struct Case {
    const char* name;
    std::u32string input;
    std::u32string forms;
  };
  // In "lam-alef final", seen, lam, alef, meem give three forms: seen is initial (FEB3), lam and
  // alef merge into one final ligature (FEFC), and meem is isolated (FEE1) because alef does not
  // join to the letter after it.
  const Case cases[] = {
      {"isolated beh", U"\u0628", U"\uFE8F"},
      {"initial medial final", U"\u0628\u0628\u0628", U"\uFE91\uFE92\uFE90"},
      {"alef joins only before it", U"\u0628\u0627\u0628", U"\uFE91\uFE8E\uFE8F"},
      {"non-joining run", U"\u062F\u0627\u0631", U"\uFEA9\uFE8D\uFEAD"},
      {"hamza breaks the word", U"\u0628\u0621\u0628", U"\uFE8F\uFE80\uFE8F"},
      {"lam-alef isolated", U"\u0644\u0627", U"\uFEFB"},
      {"lam-alef final", U"\u0633\u0644\u0627\u0645", U"\uFEB3\uFEFC\uFEE1"},
      {"lam-alef with hamza above", U"\u0644\u0623", U"\uFEF7"},
      {"lam-alef with hamza below, final", U"\u0628\u0644\u0625", U"\uFE91\uFEFA"},
      {"lam-alef with madda", U"\u0644\u0622", U"\uFEF5"},
      {"diacritics dropped", U"\u0628\u064E\u0628\u0651", U"\uFE91\uFE90"},
      {"tatweel joins", U"\u0628\u0640\u0628", U"\uFE91\u0640\uFE90"},
      {"teh marbuta final", U"\u0642\u0637\u0629", U"\uFED7\uFEC4\uFE94"},
      {"space separates words", U"\u0628 \u0628", U"\uFE8F \uFE8F"},
      {"latin untouched", U"abc", U"abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(U8(ArabicShaper::ShapeLogical(c.input)), U8(c.forms)) << c.name;
}

// Shape joins the letters and then puts them in left-to-right drawing order. The first word is the
// one ShapeLogical turns into FEB3 FEFC FEE1, here reversed to FEE1 FEFC FEB3.
TEST(LocalizationArabic, DisplayOrderWithLatinAndDigits) {
  struct Case {
    const char* name;
    std::u32string input;
    std::u32string display;
  };
  const Case cases[] = {
      {"word reversed", U"\u0633\u0644\u0627\u0645", U"\uFEE1\uFEFC\uFEB3"},
      {"two words", U"\u0628\u0627\u0628 \u062F\u0627\u0631", U"\uFEAD\uFE8D\uFEA9 \uFE8F\uFE8E\uFE91"},
      // مرحبا Zelvo 2024: the Latin phrase and the number keep their order.
      {"latin and digits", U"\u0645\u0631\u062D\u0628\u0627 Zelvo 2024",
       U"Zelvo 2024 \uFE8E\uFE92\uFEA3\uFEAE\uFEE3"},
      {"number inside", U"\u0639\u062F\u062F 15 \u0628", U"\uFE8F 15 \uFEA9\uFEAA\uFECB"},
      {"decimal number", U"\u0628 3.5", U"3.5 \uFE8F"},
      {"lines keep their order", U"\u0628\u0628\n\u062F \u0628\u00B1ok",
       U"\uFE90\uFE91\n\uFE8F \uFEA9\u00B1ok"},
      {"brackets mirrored", U"(\u0628)", U"(\uFE8F)"},
  };
  for (const Case& c : cases) EXPECT_EQ(U8(ArabicShaper::Shape(c.input)), U8(c.display)) << c.name;
}

TEST(LocalizationArabic, PostProcessingRestoresMarkup) {
  const std::string beh = U8(U"\uFE8F");
  // Two behs join as initial FE91 and final FE90, and the display order puts the final one first.
  const std::string bb = U8(U"\uFE90\uFE91");  // ﺑﺐ in display order
  struct Case {
    const char* name;
    std::string input;
    std::string output;
  };
  // Markup moves with its text but is not reversed inside: "{0} beh {12}" becomes "{12} beh {0}",
  // with 12 intact, and an opening tag still comes before its closing tag.
  const Case cases[] = {
      {"bold", "<b>" + U8(U"\u0628\u0628") + "</b>", "<b>" + bb + "</b>"},
      {"bold inside a sentence", U8(U"\u0628 ") + "<b>" + U8(U"\u0628\u0628") + "</b>" + U8(U" \u0628"),
       beh + " <b>" + bb + "</b> " + beh},
      {"colour", "<color=#FF00aa>" + U8(U"\u0628") + "</color>", "<color=#FF00aa>" + beh + "</color>"},
      {"placeholder", "{0} " + U8(U"\u0628"), beh + " {0}"},
      {"two placeholders", "{0} " + U8(U"\u0628") + " {12}", "{12} " + beh + " {0}"},
      {"link", U8(U"\u0628 ") + "https://zelvo.example/help", "https://zelvo.example/help " + beh},
      {"brackets of the translators removed", "[[[" + U8(U"\u0628") + "]]]", beh},
      {"digits stay western", U8(U"\u0628 ") + "42", "42 " + beh},
  };
  for (const Case& c : cases) EXPECT_EQ(LockitInfo::PostProcessTranslate(c.input, "ar"), c.output) << c.name;

  // Other locales are left alone, markup and all.
  const std::string russian = "<b>\u0414\u0430</b> {0} [[[x]]]";
  EXPECT_EQ(LockitInfo::PostProcessTranslate(russian, "ru"), russian);
  // A region after the language does not matter: "ar-SA" is processed just like "ar".
  EXPECT_EQ(LockitInfo::PostProcessTranslate("<b>" + U8(U"\u0628") + "</b>", "ar-SA"), "<b>" + beh + "</b>");
}

TEST(LocalizationArabic, Utf8RoundTripAndInvalidBytes) {
  // The characters take 1, 2, 2, 3 and 4 bytes, so each UTF-8 length makes the round trip.
  const std::string text = "a\u00e9\u0628\u4e2d\U0001F600";
  EXPECT_EQ(Utf32ToUtf8(Utf8ToUtf32(text)), text);
  // The literal is split because a hex escape takes in all hex digits that follow, and would
  // swallow the b.
  EXPECT_EQ(Utf8ToUtf32("a\xff" "b"), U"a\uFFFDb");
  EXPECT_EQ(Utf8ToUtf32("\xe0\x80"), U"\uFFFD\uFFFD");  // truncated
  // These bytes would decode to 0x2F, a slash, which UTF-8 allows only in its one-byte form. Each
  // of the two bytes gives its own replacement character.
  EXPECT_EQ(Utf8ToUtf32("\xc0\xaf"), U"\uFFFD\uFFFD");  // overlong
}

}  // namespace
