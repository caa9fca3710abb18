// Unicode casing through ICU with the locale's rules, and the case formats
// of GetString.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shell/localization_manager.h"
#include "shell/localize_keys.h"
#include "shell/unicode_case.h"
#include "tests/shell/localization_support.h"

namespace {

// One table drives all the casing functions through a function pointer. The locales come in POSIX,
// dashed, bare and empty form, and each of them has to be accepted.
TEST(LocalizationCase, LocaleRules) {
  struct Case {
    const char* name;
    std::string (*fn)(std::string_view, std::string_view);
    const char* text;
    const char* locale;
    const char* expected;
  };
  // A result can differ in length from its input: the six letters of the German word become seven.
  // Sigma takes its final form only at the end of a word, and title case keeps a word that is all
  // capitals, so NASA stays while wORLD becomes World.
  const Case cases[] = {
      {"turkish dotted capital", shell::ToUpper, "istanbul", "tr", "\u0130STANBUL"},
      {"english i", shell::ToUpper, "istanbul", "en", "ISTANBUL"},
      {"turkish dotless small", shell::ToLower, "ISPARTA", "tr_TR.UTF-8", "\u0131sparta"},
      {"english I", shell::ToLower, "ISPARTA", "en-US", "isparta"},
      {"german sharp s", shell::ToUpper, "stra\u00dfe", "de", "STRASSE"},
      {"greek final sigma", shell::ToLower, "\u039f\u0394\u039f\u03a3", "el", "\u03bf\u03b4\u03bf\u03c2"},
      {"cyrillic", shell::ToUpper, "\u043d\u043e\u0432\u044b\u0435", "", "\u041d\u041e\u0412\u042b\u0415"},
      {"first upper turkish", shell::ToFirstUpper, "iSTANBUL", "tr", "\u0130stanbul"},
      {"first upper", shell::ToFirstUpper, "hELLO wORLD", "en", "Hello world"},
      {"first upper of nothing", shell::ToFirstUpper, "", "en", ""},
      {"title keeps acronyms", shell::ToTitleCase, "hello wORLD of NASA", "en", "Hello World Of NASA"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.fn(c.text, c.locale), c.expected) << c.name;
}

// The fixture table is saved after the base SetUp, which starts the app whose assets folder it
// goes into, and before InitWith, which waits for that local table to load.
class LocalizationFormatTest : public l10n_test::LocalizationTest {
 protected:
  void SetUp() override {
    LocalizationTest::SetUp();
    ShipFixture();
  }
  using Format = shell::LocalizationManager::Format;
};

TEST_F(LocalizationFormatTest, FormatsFollowTheDeviceCulture) {
  using shell::LocalizeKeys;
  InitWith("en_GB.UTF-8");
  EXPECT_EQ(Manager().GetString(LocalizeKeys::more_options, Format::FirstUpper), "Options and more");
  EXPECT_EQ(Manager().GetString(LocalizeKeys::more_options, Format::Caps), "OPTIONS AND MORE");
  // The stored text is "oPTIONS and MORE": the first word is recased, and MORE stays because it is
  // all capitals.
  EXPECT_EQ(Manager().GetString(LocalizeKeys::more_options, Format::Title), "Options And MORE");
  EXPECT_EQ(Manager().GetString(LocalizeKeys::more_options, Format::None), "oPTIONS and MORE");

  // A Russian device leaves title case alone, whatever the locale.
  Manager().SetDeviceLocale([] { return std::string("ru_RU.UTF-8"); });
  // The device locale was replaced without another Init, so GetString has to ask for it on each
  // call.
  EXPECT_EQ(Manager().GetString(LocalizeKeys::more_options, Format::Title), "oPTIONS and MORE");
  // A Turkish device upper-cases with the dotted capital I.
  Manager().SetDeviceLocale([] { return std::string("tr_TR.UTF-8"); });
  // The table has no such key, so the lookup gives back the key itself, and the format is still
  // applied to it.
  EXPECT_EQ(Manager().GetString("library_tab_new_in_istanbul", Format::Caps), "L\u0130BRARY_TAB_NEW_\u0130N_\u0130STANBUL");
}

TEST_F(LocalizationFormatTest, LineBreaksAndEmptyTexts) {
  using shell::LocalizeKeys;
  InitWith("en_US.UTF-8");
  EXPECT_EQ(Manager().GetString(LocalizeKeys::share_text, Format::None, true), "Colour with me\nevery day");
  EXPECT_EQ(Manager().GetString(LocalizeKeys::share_text, Format::None, false), "Colour with me\u00b1every day");
  EXPECT_EQ(Manager().GetString(LocalizeKeys::empty_works_header), "empty_works_header");
  EXPECT_EQ(Manager().GetString(LocalizeKeys::tutorial_text1), "Tap <b>here</b>");
}

// Passing true asks for a new draw, and false only reads the last one. Within one second even true
// gives back the same text, so repeated calls agree.
TEST_F(LocalizationFormatTest, CongratulationsAreDrawnOncePerSecond) {
  InitWith("en_US.UTF-8");
  EXPECT_EQ(Manager().GetCongratzString(false), "Awesome!");  // nothing drawn yet
  const std::string first = Manager().GetCongratzString(true);
  EXPECT_EQ(Manager().GetCongratzString(true), first);  // same second, same draw
  EXPECT_EQ(Manager().GetCongratzString(false), first);
  EXPECT_NE(first, "congratz_keep_going");
  EXPECT_EQ(first.back(), '!');  // one of the fifteen texts of the fixture

  std::set<std::string> seen;
  for (int s = 0; s < 40; ++s) {
    // Game time stands still in this fixture unless a test advances it; without this step the loop
    // would see a single draw.
    frames_->Advance(1.0);
    seen.insert(Manager().GetCongratzString(true));
  }
  // A loose bound: the draws are random, so the test asks only for some variety among the 40.
  EXPECT_GT(seen.size(), 3u);
  for (const std::string& text : seen) EXPECT_EQ(text.back(), '!') << text;
}

}  // namespace
