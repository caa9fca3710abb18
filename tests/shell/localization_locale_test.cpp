// Locale matching: the desktop's locale from the environment, the table's
// best locale for a key, and the lookup's fallbacks.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/lockit_info.h"
#include "shell/system_locale.h"
#include "tests/shell/localization_support.h"

namespace {

using core::LockitInfo;
using shell::SystemLocale;

// PlatformForm uses a dash and turns ja into jp, the name the table uses; CultureForm keeps the
// underscore and ja. Both drop the charset and the modifier, and C and POSIX count as no locale at
// all.
TEST(LocalizationLocale, PlatformFormOfPosixLocales) {
  struct Case {
    const char* posix;
    const char* platform;
    const char* culture;
  };
  const Case cases[] = {
      {"ru_RU.UTF-8", "ru-RU", "ru_RU"}, {"pt_BR", "pt-BR", "pt_BR"},     {"de", "de", "de"},
      {"ja_JP.UTF-8", "jp", "ja_JP"},    {"ja", "jp", "ja"},              {"sr_RS@latin", "sr-RS", "sr_RS"},
      {"zh_TW.UTF-8", "zh-TW", "zh_TW"}, {"en_US.ISO-8859-1", "en-US", "en_US"}, {"C", "", ""},
      {"C.UTF-8", "", ""},               {"POSIX", "", ""},               {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SystemLocale::PlatformForm(c.posix), c.platform) << c.posix;
    EXPECT_EQ(SystemLocale::CultureForm(c.posix), c.culture) << c.posix;
  }
  EXPECT_EQ(SystemLocale::LanguageName("ru_RU.UTF-8"), "Russian");
  EXPECT_EQ(SystemLocale::LanguageName("jp"), "Japanese");
  EXPECT_EQ(SystemLocale::LanguageName(""), "Unknown");
}

TEST(LocalizationLocale, EnvironmentTakesLcAllThenLcMessagesThenLang) {
  struct Saved {
    const char* name;
    std::optional<std::string> value;
  };
  // The optional keeps "not set" apart from "set but empty", so that the restore at the end can
  // put back either.
  Saved saved[] = {{"LC_ALL", {}}, {"LC_MESSAGES", {}}, {"LANG", {}}};
  for (Saved& s : saved)
    if (const char* v = std::getenv(s.name)) s.value = v;

  ::setenv("LANG", "de_DE.UTF-8", 1);
  ::setenv("LC_MESSAGES", "", 1);
  ::unsetenv("LC_ALL");
  // LC_MESSAGES is set but empty here, which counts as not set, so LANG answers.
  EXPECT_EQ(SystemLocale::EnvironmentLocale(), "de_DE.UTF-8");
  ::setenv("LC_MESSAGES", "fr_CA.UTF-8", 1);
  EXPECT_EQ(SystemLocale::EnvironmentLocale(), "fr_CA.UTF-8");
  ::setenv("LC_ALL", "ru_RU.UTF-8", 1);
  EXPECT_EQ(SystemLocale::EnvironmentLocale(), "ru_RU.UTF-8");
  ::unsetenv("LC_ALL");
  ::unsetenv("LC_MESSAGES");
  ::unsetenv("LANG");
  EXPECT_EQ(SystemLocale::EnvironmentLocale(), "");

  // The environment belongs to the whole process, so later tests would see these changes. The
  // checks above are EXPECTs, which go on after a failure, so the restore is still reached.
  for (const Saved& s : saved) {
    if (s.value) ::setenv(s.name, s.value->c_str(), 1);
    else ::unsetenv(s.name);
  }
}

// The match is made per key, not per locale: pt_BR finds library_tab_new in pt-BR, but "no" only
// in pt. Parts are dropped from the right, so zh-Hant-TW reaches zh-Hant, while zh-Hans does not
// match it. English is not tried here.
TEST(LocalizationLocale, BestLocaleOfTheTableForAKey) {
  const auto table = l10n_test::FixtureTable();
  struct Case {
    const char* locale;
    const char* key;
    std::optional<std::string> match;
  };
  const Case cases[] = {
      {"pt_BR", "library_tab_new", "pt-BR"},
      {"pt-BR", "no", "pt"},                   // missing in pt-BR, present in pt
      {"pt_BR", "ok", std::nullopt},           // in neither
      {"ja_JP", "yes", "jp"},
      {"ja-JP", "library_tab_new", "jp"},
      {"jp", "yes", "jp"},
      {"zh-Hant-TW", "yes", "zh-Hant"},
      {"zh-Hans", "yes", std::nullopt},
      {"fr-FR", "yes", std::nullopt},
      {"tr", "ok", std::nullopt},              // not a string in the file
      {"en-US", "empty_works_header", std::nullopt},  // empty text
      {"en_US", "yes", "en-US"},
      {"broken", "yes", std::nullopt},         // not an object in the file: no locale
  };
  for (const Case& c : cases)
    EXPECT_EQ(table->GetSupportedLocalForKey(c.locale, c.key), c.match) << c.locale << " " << c.key;
  EXPECT_EQ(table->GetSupportedLocal("pt_PT"), "pt");
}

// Get adds the last steps to the match above. For pt_BR, "ok" is in neither Portuguese table and
// comes from English, while empty_works_header has only an empty text there and so gives back its
// own key.
TEST(LocalizationLocale, LookupFallsBackToEnglishThenToTheKey) {
  const auto table = l10n_test::FixtureTable();
  EXPECT_EQ(table->Get("library_tab_new", "pt_BR"), "Novidades");
  EXPECT_EQ(table->Get("no", "pt_BR"), "N\u00e3o");
  EXPECT_EQ(table->Get("ok", "pt_BR"), "OK");
  EXPECT_EQ(table->Get("empty_works_header", "pt_BR"), "empty_works_header");
  EXPECT_EQ(table->Get("no_such_key", "ru"), "no_such_key");
}

}  // namespace
