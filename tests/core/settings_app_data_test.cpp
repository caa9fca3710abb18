// App settings over the preference store: keys, defaults, encodings and the
// start-up step.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/app_data.h"
#include "core/core_hooks.h"
#include "core/player_prefs_wrapper.h"
#include "engine/player_prefs.h"
#include "settings_support.h"

namespace core {
namespace {

using engine::PlayerPrefs;

using AppDataTest = settings_test::AppFixture;

// The ticks are captured by value, so the clock stands still until the next call. Only the ticks
// are handed over, not the kind of the date.
void SetNow(const DateTime& now) {
  CoreHooks::Get().utcNowTicks = [t = now.ticks] { return t; };
}

// One row describes one setting: its key in the store, its accessors, and the value read while the
// key is missing.
struct BoolSetting {
  const char* key;
  bool (*get)();
  void (*set)(bool);
  bool fallback;
};
struct IntSetting {
  const char* key;
  int (*get)();
  void (*set)(int);
  int fallback;
};
// There is no fallback column because every date in the table reads as the minimum date while its
// key is missing.
struct DateSetting {
  const char* key;
  DateTime (*get)();
  void (*set)(const DateTime&);
};

// Getter and setter share one name, so each cast selects one overload by its signature. The key is
// spelled out in the table and not taken from AppData, so a changed key fails the test.
#define BOOL_SETTING(Name, Key, Default) \
  BoolSetting { Key, static_cast<bool (*)()>(&AppData::Name), static_cast<void (*)(bool)>(&AppData::Name), Default }
#define INT_SETTING(Name, Key, Default) \
  IntSetting { Key, static_cast<int (*)()>(&AppData::Name), static_cast<void (*)(int)>(&AppData::Name), Default }
#define DATE_SETTING(Name, Key)                                      \
  DateSetting {                                                      \
    Key, static_cast<DateTime (*)()>(&AppData::Name),                \
        static_cast<void (*)(const DateTime&)>(&AppData::Name)       \
  }

// Some keys do not match their accessor. HideCompleted is kept under \"showCompleted\" and is not
// inverted: true is stored as \"1\". Existing stores hold these texts, so changing a key would
// lose the saved value.
const BoolSetting kBools[] = {
    BOOL_SETTING(SoundEnabled, "sounds", true),
    BOOL_SETTING(MusicEnabled, "music", true),
    BOOL_SETTING(WeekSecondsTracked, "week_sec_tracked", false),
    BOOL_SETTING(HideCompleted, "showCompleted", false),
    BOOL_SETTING(IsHintContinueShown, "is_hint_continue_shown", false),
    BOOL_SETTING(VibroColorEnabled, "vibro_color_enabled", false),
    BOOL_SETTING(VibroErrorEnabled, "vibro_error_enabled", false),
    BOOL_SETTING(VibroEndColorEnabled, "vibro_end_color_enabled", true),
    BOOL_SETTING(CloudImageShown, "CloudImageAlreadyShown", false),
    BOOL_SETTING(GooglePlayGamesAlertShown, "GooglePlayGamesAlertShown", false),
    BOOL_SETTING(GooglePlayGamesAvailable, "GooglePlayGamesAvailable", false),
    BOOL_SETTING(FirstLibraryShown, "FirstLibraryShown", false),
    BOOL_SETTING(FirstPictureOpened, "FirstPictureOpened", false),
    BOOL_SETTING(FirstActionMade, "FirstActionMade", false),
    BOOL_SETTING(GooglePlayAlert5ImagesShown, "GooglePlayAlert5ImagesShown", false),
    BOOL_SETTING(GooglePlayAlertAtStart, "s_GooglePlayAlertAtStart", false),
    BOOL_SETTING(IsFirstUpdateToPreviewV2, "IsFirstUpdateToPreviewV2", false),
    BOOL_SETTING(IsNewEmbeddedImagesUpdated_v2, "s_isNewEmbeddedImagesUpdated", false),
};

// BonusHintCount is the one counter here that does not start at 0.
const IntSetting kInts[] = {
    INT_SETTING(SessionId, "session_id", 0),
    INT_SETTING(AllSessionsId, "all_sessions_id", 0),
    INT_SETTING(PictureCompletedCount, "picture_done_count", 0),
    INT_SETTING(SecondsInGame, "seconds_count", 0),
    INT_SETTING(VersionImages, "images_version", 0),
    INT_SETTING(VersionLocalization, "localization_version", 0),
    INT_SETTING(BonusHintCount, "bonus_hint_count", 5),
    INT_SETTING(BoostDay, "boostDay", 0),
    INT_SETTING(MinutesInGame, "MinutesInGame", 0),
};

const DateSetting kDates[] = {
    DATE_SETTING(FirstLaunch, "first_launch"),
    DATE_SETTING(LastRatingUpdated, "last_rating_updated"),
    DATE_SETTING(LastUpdatedSettings, "LastUpdatedSettings"),
    DATE_SETTING(LastClearUnnessary, "LastClearUnnessary"),
    DATE_SETTING(LastNewsUpdated, "LastNewsUpdated"),
};

TEST_F(AppDataTest, BoolsDefaultWhenMissingAndStoreOneOrZero) {
  for (const auto& s : kBools) {
    SCOPED_TRACE(s.key);
    // This holds only with a fresh store, and it shows that the value on the next line comes from
    // the default.
    EXPECT_FALSE(PlayerPrefs::HasKey(s.key));
    EXPECT_EQ(s.get(), s.fallback);
    s.set(!s.fallback);
    // For \"music\" the default is true, so the first write stores \"0\" and the second \"1\". The
    // \"?\" default would reveal a key that had not been written.
    EXPECT_EQ(PlayerPrefs::GetString(s.key, "?"), s.fallback ? "0" : "1");
    EXPECT_EQ(s.get(), !s.fallback);
    s.set(s.fallback);
    // Writing the default value stores it like any other and does not remove the key.
    EXPECT_EQ(PlayerPrefs::GetString(s.key, "?"), s.fallback ? "1" : "0");
    // Any stored text but "1" reads as false, whatever the default.
    PlayerPrefs::SetString(s.key, "true");
    EXPECT_FALSE(s.get());
  }
  // This setting is checked through its getter only, so its text is put into the store directly.
  EXPECT_FALSE(AppData::FirstLaunch2_3());
  PlayerPrefs::SetString("FirstLaunch2_3", "1");
  EXPECT_TRUE(AppData::FirstLaunch2_3());
}

TEST_F(AppDataTest, IntsAndStringsUseTheStoresOwnKinds) {
  for (const auto& s : kInts) {
    SCOPED_TRACE(s.key);
    EXPECT_EQ(s.get(), s.fallback);
    s.set(-123456);
    // Reading through GetInt shows that the number is stored as an integer and not as text, unlike
    // the bools and dates.
    EXPECT_EQ(PlayerPrefs::GetInt(s.key, 0), -123456);
    EXPECT_EQ(s.get(), -123456);
  }
  EXPECT_EQ(AppData::LastBonusIdForRemove(), "");
  AppData::LastBonusIdForRemove("bonus_7");
  EXPECT_EQ(PlayerPrefs::GetString("LastBonusIdForRemove", ""), "bonus_7");
  EXPECT_EQ(AppData::LastBonusIdForRemove(), "bonus_7");
}

TEST_F(AppDataTest, PerPictureAndPerLocaleKeys) {
  EXPECT_FALSE(AppData::ImpressionSend("cat"));
  AppData::ImpressionSendSet("cat");
  // The picture id is appended to a fixed prefix, and the counter adds \"_count\" behind the id,
  // so \"cat\" gives impression_send_cat and impression_send_cat_count.
  EXPECT_EQ(PlayerPrefs::GetString("impression_send_cat", ""), "1");
  EXPECT_TRUE(AppData::ImpressionSend("cat"));
  EXPECT_FALSE(AppData::ImpressionSend("dog"));

  EXPECT_EQ(AppData::ImpressionCount("cat"), 0);
  AppData::SetImpressionCount("cat", 3);
  EXPECT_EQ(PlayerPrefs::GetInt("impression_send_cat_count", 0), 3);
  EXPECT_EQ(AppData::ImpressionCount("cat"), 3);

  // The general version is set to 9 first, so the 0 read for \"fr\" proves that a missing locale
  // does not fall back to it.
  AppData::VersionLocalization(9);
  EXPECT_EQ(AppData::GetVersionLocalizationByLocal("fr"), 0);
  AppData::SetVersionLocalizationByLocal("fr", 4);
  EXPECT_EQ(PlayerPrefs::GetInt("localization_version.fr", 0), 4);
  EXPECT_EQ(AppData::GetVersionLocalizationByLocal("fr"), 4);
  EXPECT_EQ(AppData::GetVersionLocalizationByLocal("de"), 0);
  EXPECT_EQ(AppData::VersionLocalization(), 9);
}

TEST_F(AppDataTest, DatesAreDecimalTextsOfTheirBinaryForm) {
  const DateTime utc = DateTime::Create(2024, 5, 17, 15, 45, 30, 0, DateTimeKind::Utc);
  for (const auto& s : kDates) {
    SCOPED_TRACE(s.key);
    EXPECT_EQ(s.get(), DateTime::MinValue());
    s.set(utc);
    // The top two bits carry the kind: 638515575300000000 + 4611686018427387904 =
    // 5250201593727387904.
    EXPECT_EQ(PlayerPrefs::GetString(s.key, ""), "5250201593727387904");  // ticks + 2^62
    EXPECT_EQ(s.get(), utc);
    // Written by hand: an unspecified date, then text that does not parse.
    PlayerPrefs::SetString(s.key, "638515575300000000");
    // Plain ticks have both top bits clear, so the date comes back as unspecified. Equality
    // compares the kind as well, so a UTC result would fail.
    EXPECT_EQ(s.get(), DateTime::Create(2024, 5, 17, 15, 45, 30));
    PlayerPrefs::SetString(s.key, "abc");
    EXPECT_EQ(s.get(), DateTime::MinValue());
    // A date stored under an integer reads as the minimum date too.
    PlayerPrefs::SetInt(s.key, 5);
    EXPECT_EQ(s.get(), DateTime::MinValue());
  }
}

// The date table: each date through a setting, its text in the store, and
// the same text read back by the setting.
TEST_F(AppDataTest, DateTextTable) {
  // The local rows depend on the zone, so it is fixed for this test: +2 hours in summer and +1 in
  // winter.
  settings_test::ScopedTimeZone zone;
  constexpr std::int64_t kTicks = 638515575300000000;  // 2024-05-17 15:45:30
  struct Case {
    const char* name;
    DateTime date;
    const char* text;
  };
  // In the last row 00:30 minus one hour is -30 minutes, or -18000000000 ticks. Wrapped into 62
  // bits this is 2^62 - 18000000000, and bit 63 subtracts 2^63, which leaves -4611686036427387904.
  const Case cases[] = {
      {"minimum", DateTime::MinValue(), "0"},
      {"unspecified", DateTime{kTicks, DateTimeKind::Unspecified}, "638515575300000000"},
      // UTC: ticks + 2^62.
      {"utc", DateTime{kTicks, DateTimeKind::Utc}, "5250201593727387904"},
      {"utc maximum", DateTime{DateTime::MaxTicks, DateTimeKind::Utc}, "7767064994427387903"},
      // Local: its UTC ticks (15:45:30 +2 is 13:45:30 UTC) with bit 63 set, so negative.
      {"local summer", DateTime{kTicks, DateTimeKind::Local}, "-8584856533554775808"},
      {"local winter", DateTime::Create(2024, 1, 10, 8, 0, 0, 0, DateTimeKind::Local), "-8584967368854775808"},
      // Local just after year 1 begins, east of UTC: the UTC ticks wrap round below zero.
      {"local year 1", DateTime::Create(1, 1, 1, 0, 30, 0, 0, DateTimeKind::Local), "-4611686036427387904"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppData::LastNewsUpdated(c.date);
    EXPECT_EQ(PlayerPrefs::GetString("LastNewsUpdated", ""), c.text);
    // Deleting the key first makes the read depend on the table's text alone and not on what the
    // setter stored.
    PlayerPrefs::DeleteKey("LastNewsUpdated");
    PlayerPrefs::SetString("LastNewsUpdated", c.text);
    const DateTime back = AppData::LastNewsUpdated();
    // Ticks and kind are compared separately, so a failure tells which half of the encoding went
    // wrong.
    EXPECT_EQ(back.ticks, c.date.ticks);
    EXPECT_EQ(back.kind, c.date.kind);
  }
  // The local kind with the ambiguous-hour mark (both top bits) reads as local.
  const auto marked = static_cast<std::uint64_t>(kTicks - 2 * TimeSpan::TicksPerHour) | (3ull << 62);
  PlayerPrefs::SetString("LastNewsUpdated", std::to_string(static_cast<std::int64_t>(marked)));
  EXPECT_EQ(AppData::LastNewsUpdated(), (DateTime{kTicks, DateTimeKind::Local}));
}

TEST_F(AppDataTest, FirstStartThenSecondStart) {
  const DateTime now = DateTime::Create(2024, 6, 1, 8, 0, 0, 0, DateTimeKind::Utc);
  // The clock has to be set before Init, which records it as the first launch.
  SetNow(now);
  int hideChanged = 0;
  AppData::OnChangedHide() += [&] { ++hideChanged; };
  // Init has to remove these seven keys and leave the rest of the store alone, which \"unrelated\"
  // checks.
  for (const char* key : {"vibro", "vibro_right", "vibro_wrong", "local_cleared_unnecessary", "update_to_1_3",
                          "IsFirstUpdateToBonus", "updateTo1_3v2"})
    PlayerPrefs::SetString(key, "1");
  PlayerPrefs::SetString("unrelated", "kept");

  AppData::Init();
  EXPECT_EQ(AppData::SessionId(), 1);
  EXPECT_EQ(AppData::FirstLaunch(), now);
  EXPECT_TRUE(AppData::FirstLaunch2_3());
  // The default is false, so the first start has switched this on, and that write raises the event
  // counted below.
  EXPECT_TRUE(AppData::HideCompleted());
  EXPECT_EQ(AppData::SecondsInGame(), 0);
  // A missing key would read as 0 as well, so only HasKey shows that Init has written the counter.
  EXPECT_TRUE(PlayerPrefs::HasKey("seconds_count"));
  EXPECT_EQ(hideChanged, 1);
  EXPECT_EQ(AppData::BonusHintCount(), 5);
  EXPECT_TRUE(AppData::SoundEnabled());
  EXPECT_TRUE(AppData::MusicEnabled());
  EXPECT_TRUE(AppData::VibroEndColorEnabled());
  for (const char* key : {"vibro", "vibro_right", "vibro_wrong", "local_cleared_unnecessary", "update_to_1_3",
                          "IsFirstUpdateToBonus", "updateTo1_3v2"})
    EXPECT_FALSE(PlayerPrefs::HasKey(key)) << key;
  EXPECT_EQ(PlayerPrefs::GetString("unrelated", ""), "kept");

  // The next run, a day later, over the saved store.
  AppData::HideCompleted(false);
  AppData::SecondsInGame(700);
  // The write to HideCompleted above has raised the event too, so the count starts again from
  // zero.
  hideChanged = 0;
  StopApp();
  StartApp();
  // The clock and the handler are set again for the new App before its Init runs.
  SetNow(now.AddDays(1));
  AppData::OnChangedHide() += [&] { ++hideChanged; };
  AppData::Init();
  // Only the session number moves on. The first launch keeps the earlier day although the clock is
  // now one day later.
  EXPECT_EQ(AppData::SessionId(), 2);
  EXPECT_EQ(AppData::FirstLaunch(), now);
  EXPECT_FALSE(AppData::HideCompleted());
  EXPECT_EQ(AppData::SecondsInGame(), 700);
  EXPECT_EQ(hideChanged, 0);
}

TEST_F(AppDataTest, EveryHideCompletedWriteRaisesTheEventAndShieldsTheWriter) {
  engine::LogCapture log;
  std::vector<std::string> seen;
  AppData::OnChangedHide() += [&] { seen.push_back("a"); };
  AppData::OnChangedHide() += [&] {
    seen.push_back("thrower");
    throw std::runtime_error("list refresh failed");
  };
  // Handlers run in the order they were added and a throw ends the round, so this one is never
  // reached.
  AppData::OnChangedHide() += [&] { seen.push_back("skipped"); };
  EXPECT_NO_THROW(AppData::HideCompleted(true));
  EXPECT_NO_THROW(AppData::HideCompleted(true));  // the same value raises it again
  // The value is stored even though a handler threw.
  EXPECT_TRUE(AppData::HideCompleted());
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "thrower", "a", "thrower"}));
  // Each of the two writes logs its exception once and does not pass it on to the caller.
  EXPECT_EQ(log.Count(engine::LogType::Error), 2u);
}

TEST_F(AppDataTest, WrapperListAndDictionaryForms) {
  using W = PlayerPrefsWrapper;
  EXPECT_TRUE(W::GetStringList("list").empty());
  W::SetStringList("list", std::vector<std::string>{"a", "b"});
  // Every item ends with a line break, the last one included.
  EXPECT_EQ(PlayerPrefs::GetString("list", ""), "a\nb\n");
  EXPECT_EQ(W::GetStringList("list"), (std::vector<std::string>{"a", "b"}));
  PlayerPrefs::SetString("list", "a\n\nb");
  // Blank lines are dropped when reading, so an empty item does not survive a save and a load.
  EXPECT_EQ(W::GetStringList("list"), (std::vector<std::string>{"a", "b"}));
  W::SetStringList("list", std::vector<std::string>{});
  EXPECT_EQ(PlayerPrefs::GetString("list", "?"), "");
  // A null list is stored like an empty one, while a null dictionary further down leaves the
  // stored text as it was.
  W::SetStringList("list", static_cast<const std::vector<std::string>*>(nullptr));
  EXPECT_EQ(PlayerPrefs::GetString("list", "?"), "");

  // Only \"k=v\" is kept. A line is dropped when its value is empty, its key is empty, or it has a
  // second equals sign.
  PlayerPrefs::SetString("dict", "k=v\nx=\n=y\nm=n=o\n");
  const auto dict = W::GetStringDictionary("dict");
  ASSERT_EQ(dict.Count(), 1u);
  EXPECT_EQ(dict.at("k"), "v");
  W::StringDictionary out;
  // \"b\" goes in before \"a\" to show that the text follows the order of insertion and is not
  // sorted.
  out.Set("b", "2");
  out.Set("a", "1");
  W::SetStringDictionary("dict", out);
  EXPECT_EQ(PlayerPrefs::GetString("dict", ""), "b=2\na=1\n");
  W::SetStringDictionary("dict", static_cast<const W::StringDictionary*>(nullptr));
  EXPECT_EQ(PlayerPrefs::GetString("dict", ""), "b=2\na=1\n");

  // A missing key gives the caller's default, whichever it is.
  EXPECT_TRUE(W::GetBool("missing", true));
  EXPECT_FALSE(W::GetBool("missing", false));
  EXPECT_EQ(W::GetInt("missing", 7), 7);
  EXPECT_EQ(W::GetString("missing", "d"), "d");
  W::SetInt("n", 1);
  EXPECT_TRUE(W::Exists("n"));
  W::Delete("n");
  EXPECT_FALSE(W::Exists("n"));
  // The key is written again so that Clear has something to remove. \"dict\" from above must be
  // gone as well.
  W::SetInt("n", 1);
  W::Clear();
  EXPECT_FALSE(W::Exists("n"));
  EXPECT_FALSE(W::Exists("dict"));
}

}  // namespace
}  // namespace core
