// The local reminders: what a pause schedules (days, times, texts and
// pictures), the rotation of texts, the reports of passed reminders, the
// stored times, and emoji on old devices.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/app_data.h"
#include "core/core_hooks.h"
#include "core/date_time.h"
#include "core/lockit_info.h"
#include "core/player_prefs_wrapper.h"
#include "engine/log.h"
#include "native/desktop_host.h"
#include "native/desktop_modules.h"
#include "platform/gdpr_manager.h"
#include "platform/local_notification_wrapper.h"
#include "platform/screenshot_saver.h"
#include "shell/localization_manager.h"
#include "shell/main_manager.h"
#include "tests/platform/platform_support.h"

namespace {

using core::DateTime;
using core::PlayerPrefsWrapper;
using platform::LocalNotificationWrapper;
using Bytes = LocalNotificationWrapper::Bytes;
using native::classes::kLocalNotifications;

// The texts of the reminders; day 3's has no title marker.
constexpr const char* kTexts = R"({"localization": {"en-US": {
  "notification_today1": "Today 1\u00b1Come back 1",
  "notification_today2": "Today 2\u00b1Come back 2",
  "notification_today3": "Today 3\u00b1Come back 3",
  "notification_today4": "Today 4\u00b1Come back 4",
  "notification_2_day1": "Day one 1\u00b1Body",
  "notification_2_day2": "Day one 2\u00b1Body",
  "notification_2_day3": "Day one 3\u00b1Body",
  "notification_2_day4": "Day one 4\u00b1Body",
  "notification_3_day": "No marker here",
  "notification_5_day": "Five \ud83c\udf89\u00b1Colour \ud83d\udc4d\ud83c\udffd today",
  "notification_8_day": "Eight\u00b1Body",
  "notification_12_day": "Twelve\u00b1Body"
}}})";

// Supplies kTexts as the local table and nothing from the server, and reports that no update is
// needed, so the reminders' texts are fixed without any network.
class TextTable : public shell::LocalizationDataSource {
 public:
  engine::Task<bool> IsNeedUpdateLocalizationAsync() override { co_return false; }
  engine::Task<bool> IsNeedUpdateLocalizationAsync(std::string) override { co_return false; }
  engine::Task<std::shared_ptr<core::LockitInfo>> GetLockit(bool isServer) override {
    co_return isServer ? nullptr : core::LockitInfo::Parse(kTexts);
  }
  engine::Task<bool> UpdateLockitByLocal(std::string, std::shared_ptr<core::LockitInfo>) override { co_return false; }
  int VersionLocalization() override { return 0; }
};

// Local time is UTC while a test runs.
class UtcZone {
 public:
  // The old value is copied into a string because the pointer from getenv may stop being valid
  // once setenv changes the variable. tzset makes the C library take up the new zone.
  UtcZone() {
    if (const char* old = std::getenv("TZ")) m_saved = old;
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  ~UtcZone() {
    // A variable that was not set before is removed again, which is not the same as leaving it
    // empty.
    if (m_saved) setenv("TZ", m_saved->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> m_saved;
};

// One Schedule call to the native module, unpacked by Records from the call's positional
// arguments. The delay is in seconds from the pause, and image is empty when the call carried no
// bytes.
struct Scheduled {
  int id = 0;
  std::string title, message;
  std::int64_t delay = 0;
  std::string extra;
  std::optional<Bytes> image;
};

// The fixture fixes everything a schedule depends on: clock, time zone, texts and API level. Tests
// then raise pause and resume on the MainManager and read the resulting calls from the recording
// host.
class Reminders : public platform_test::PlatformTest {
 protected:
  void SetUp() override {
    platform_test::PlatformTest::SetUp();
    core::AppData::Init();
    platform::GdprManager::Accepted = true;
    auto* texts = shell::LocalizationManager::Instance();
    // The locale has to lead to "en-US", the one language in the table. Locale and source are both
    // set before Init.
    texts->SetDeviceLocale([] { return std::string("en_US.UTF-8"); });
    texts->SetDataSource(&m_texts);
    texts->Init();
    // Level 30 lies above the limit for stripping emoji, so texts arrive unchanged unless a test
    // lowers it.
    host->SetResult(native::classes::kBuildVersion, "SDK_INT", std::int32_t{30});
    SetNow(14, 0);
    m_controllerObject = engine::GameObject::Create("MainManager");
    m_controller = m_controllerObject->AddComponent<shell::MainManager>();
    m_object = engine::GameObject::Create("LocalNotificationWrapper");
    m_reminders = m_object->AddComponent<LocalNotificationWrapper>();
  }
  void TearDown() override {
    m_object.reset();
    m_controllerObject.reset();
    // The localization manager is a shared instance that outlives the fixture, while m_texts is a
    // member of it. Clearing the source keeps the manager from holding a dangling pointer.
    shell::LocalizationManager::Instance()->SetDataSource(nullptr);
    platform_test::PlatformTest::TearDown();
  }

  // 2024-05-10 at that local time, plus whole days.
  void SetNow(int hour, int minute, int days = 0) {
    m_now = DateTime::Create(2024, 5, 10, hour, minute, 0, 0, core::DateTimeKind::Utc).AddDays(days);
    // The hook reads m_now at each call, so a later SetNow moves the clock for objects that
    // already exist.
    core::CoreHooks::Get().utcNowTicks = [this] { return m_now.ticks; };
  }
  void Pause() { m_controller->OnAppPaused.Invoke(true); }
  void Resume() { m_controller->OnAppPaused.Invoke(false); }

  std::vector<Scheduled> Records() const {
    std::vector<Scheduled> out;
    for (const native::Call& c : host->CallsTo(kLocalNotifications, "Schedule")) {
      // The argument positions are those of the native call. Reading them with std::get also
      // checks their types, since a different one throws.
      Scheduled s{std::get<std::int32_t>(c.args.at(0)), std::get<std::string>(c.args.at(1)),
                  std::get<std::string>(c.args.at(2)), std::get<std::int64_t>(c.args.at(3)),
                  std::get<std::string>(c.args.at(6)), std::nullopt};
      if (const auto* png = std::get_if<native::Bytes>(&c.args.at(7))) s.image = *png;
      out.push_back(std::move(s));
    }
    return out;
  }
  std::vector<int> Ids() const {
    std::vector<int> ids;
    for (const auto& r : Records()) ids.push_back(r.id);
    return ids;
  }
  static std::optional<DateTime> Stored(int day) { return LocalNotificationWrapper::StoredPushTime(day); }

  TextTable m_texts;
  DateTime m_now;
  std::shared_ptr<engine::GameObject> m_controllerObject, m_object;
  shell::MainManager* m_controller = nullptr;
  LocalNotificationWrapper* m_reminders = nullptr;
  // As a member it is constructed before SetUp runs, so UTC already applies when the first times
  // are computed.
  UtcZone m_zone;
};

constexpr std::int64_t kHour = 3600, kDay = 24 * kHour;

TEST_F(Reminders, APauseSchedulesTheDaysOutsideTheQuietHours) {
  const struct {
    int hour, minute;
    bool sameDay;            // the day-0 reminder, three hours on
    std::int64_t dayOneDelay;  // seconds to the day-1 reminder
  } cases[] = {
      {14, 0, true, kDay},                      // 17:00 today, 14:00 on later days
      {17, 30, false, kDay},                    // 20:30 is quiet
      {22, 15, false, kDay - 3 * kHour},        // base 19:15 today
      {6, 40, false, kDay + 13 * kHour},        // 09:40 is quiet; base 19:40
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute));
    // Wiping the stored times and text counters, and the recorded calls, makes each row
    // independent of the one before.
    PlayerPrefsWrapper::DeleteAll();
    host->ClearCalls();
    SetNow(c.hour, c.minute);
    m_reminders->Init();
    Pause();
    const auto records = Records();
    // Later days use 7100 plus the day, while day 0 has 7111 and is scheduled first. A later day
    // 11 would collide with it.
    std::vector<int> expected{7101, 7103, 7105, 7108, 7112};
    if (c.sameDay) expected.insert(expected.begin(), 7111);
    EXPECT_EQ(Ids(), expected);
    std::map<int, std::int64_t> delays;
    for (const auto& r : records) delays[r.id] = r.delay;
    if (c.sameDay) {
      EXPECT_EQ(delays[7111], 3 * kHour);
    }
    for (const int day : LocalNotificationWrapper::kLaterDays) {
      // Later reminders keep the hour of day one. For the pause at 22:15, day one is 21 hours
      // away, at 19:15 the next evening, and day 3 is two days more: 75600 + 172800 = 248400
      // seconds.
      EXPECT_EQ(delays[7100 + day], c.dayOneDelay + (day - 1) * kDay) << "day " << day;
      EXPECT_EQ(Stored(day), m_now.ToLocalTime().AddSeconds(static_cast<double>(delays[7100 + day])))
          << "the time stored for day " << day;
    }
    // A same-day reminder left out for quiet hours must store no time either, or a later resume
    // would report one that was never scheduled.
    EXPECT_EQ(Stored(0).has_value(), c.sameDay);
    // Without the resume the next row's pause would schedule nothing, since one pause schedules
    // only once.
    Resume();
  }
}

TEST_F(Reminders, WithTheTestFlagTheRemindersComeWithinSeconds) {
  // The flag takes effect through config.Init, which therefore comes before the reminders are set
  // up. Delays are then a few seconds instead of days.
  config.ForceNotificationSend = true;
  config.Init();
  m_reminders->Init();
  Pause();
  std::vector<std::pair<int, std::int64_t>> got;
  for (const auto& r : Records()) got.emplace_back(r.id, r.delay);
  EXPECT_EQ(got, (std::vector<std::pair<int, std::int64_t>>{
                     {7111, 10}, {7101, 20}, {7103, 40}, {7105, 60}, {7108, 90}, {7112, 130}}));
}

TEST_F(Reminders, TextsRotateOverPausesAndCarryTheirSubId) {
  m_reminders->Init();
  std::vector<std::string> today, dayOne;
  // Five pauses over four texts show the wrap: the fifth uses the first text again.
  for (int i = 0; i < 5; ++i) {
    host->ClearCalls();
    Pause();
    for (const auto& r : Records()) {
      if (r.id == 7111) today.push_back(r.title + "|" + r.message);
      if (r.id == 7101) dayOne.push_back(r.title);
    }
    // The stored number is the 1-based text used last. It reads 1 for i = 0, 4 for i = 3, and 1
    // again for i = 4.
    EXPECT_EQ(PlayerPrefsWrapper::GetInt("pushe_saved_text_0", 0), i % 4 + 1);
    Resume();
  }
  EXPECT_EQ(today, (std::vector<std::string>{"Today 1|Come back 1", "Today 2|Come back 2", "Today 3|Come back 3",
                                             "Today 4|Come back 4", "Today 1|Come back 1"}));
  EXPECT_EQ(dayOne, (std::vector<std::string>{"Day one 1", "Day one 2", "Day one 3", "Day one 4", "Day one 1"}));
  EXPECT_EQ(PlayerPrefsWrapper::GetInt("pushe_saved_text_8", 0), 1) << "no rotation";

  // Calls were cleared at the start of each round, so these are the records of the fifth pause
  // alone.
  const auto records = Records();
  for (const auto& r : records) {
    // The id is turned back into its day: 7111 gives 0 and 7108 gives 8. The subId is a string in
    // the JSON, not a number, and comparing parsed values ignores spacing.
    const int day = r.id == 7111 ? 0 : r.id - 7100;
    EXPECT_EQ(nlohmann::json::parse(r.extra), nlohmann::json({{"subId", std::to_string(day)}}));
  }
  const auto dayThree = std::find_if(records.begin(), records.end(), [](const auto& r) { return r.id == 7103; });
  ASSERT_NE(dayThree, records.end()) << "a text without its marker is still scheduled";
  // Title and message are split at the marker character. With no marker neither part is filled, so
  // the original words do not appear at all.
  EXPECT_EQ(dayThree->title, "");
  EXPECT_EQ(dayThree->message, "");
}

TEST_F(Reminders, EmojiAreStrippedUpToApiLevel22) {
  m_reminders->Init();
  // Returns the first match among all recorded calls, which is why the calls are cleared before
  // the second pause. Otherwise the text of the first pause would be found again.
  const auto dayFive = [&] {
    for (const auto& r : Records())
      if (r.id == 7105) return r.title + "|" + r.message;
    return std::string("none");
  };
  Pause();
  EXPECT_EQ(dayFive(), "Five \xF0\x9F\x8E\x89|Colour \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD today") << "kept at 30";
  Resume();
  host->ClearCalls();
  // The level changes after Init and still has its effect, so it has to be looked up when
  // scheduling and not remembered from the start.
  host->SetResult(native::classes::kBuildVersion, "SDK_INT", std::int32_t{22});
  Pause();
  // Only the emoji goes, together with its skin tone. The blanks on both sides stay, which leaves
  // two in a row.
  EXPECT_EQ(dayFive(), "Five |Colour  today");
}

TEST(ReminderTexts, StripEmojiRemovesPictographsAndTheirSequencesOnly) {
  // Characters are judged by their sequence. A digit or # is removed only as part of a keycap, so
  // "1" goes before the enclosing mark but stays in "#1". The joiner goes between pictographs and
  // stays inside a script. In the family row the literal is split before "b", because b is a hex
  // digit and would otherwise be read into the escape.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"Hi \xF0\x9F\x98\x80!", "Hi !"},                                      // face
      {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD ok", " ok"},                         // skin tone
      {"a\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7" "b", "ab"},  // joined family
      {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA flag", " flag"},                     // regional indicators
      {"key 1\xEF\xB8\x8F\xE2\x83\xA3 #\xE2\x83\xA3", "key  "},               // keycaps
      {"\xE2\x9D\xA4\xEF\xB8\x8F love \xE2\x98\x80", " love "},               // symbol emoji
      {"5 pictures, 10% off #1", "5 pictures, 10% off #1"},                  // digits and signs stay
      {"\xE0\xA4\x95\xE0\xA5\x8D\xE2\x80\x8D\xE0\xA4\xB7", "\xE0\xA4\x95\xE0\xA5\x8D\xE2\x80\x8D\xE0\xA4\xB7"},  // a script's joiner
      {"caf\xC3\xA9 \xC2\xB1 \xE6\x97\xA5\xE6\x9C\xAC", "caf\xC3\xA9 \xC2\xB1 \xE6\x97\xA5\xE6\x9C\xAC"},
  };
  for (const auto& c : cases) EXPECT_EQ(LocalNotificationWrapper::StripEmoji(c.in), c.out) << c.in;
}

TEST_F(Reminders, PicturesAreTheNewestScreenshotAndThePreviewsWithFallbacks) {
  auto init = platform::ScreenshotSaver::Init();
  // Saving starts only after the saver's own start has completed, and the pause only after the
  // save, so the screenshot is there when day 0 is scheduled.
  ASSERT_TRUE(zelvo_test::RunFramesSettled(frames(), app(), [&] { return init.IsCompleted(); }, 20));
  const Bytes shot = {0x89, 'P', 'N', 'G', 1};
  auto save = platform::ScreenshotSaver::Save("work", shot);
  ASSERT_TRUE(zelvo_test::RunFramesSettled(frames(), app(), [&] { return save.IsCompleted(); }, 20));
  m_reminders->Init();
  Pause();
  for (const auto& r : Records()) {
    if (r.id == 7111) {
      EXPECT_EQ(r.image, shot) << "the newest work screenshot";
    } else {
      EXPECT_EQ(r.image, std::nullopt) << r.id << ": no previews yet";
    }
  }

  const Bytes one = {1}, two = {2}, three = {3};
  // Day 1 takes the first preview, day 8 the second and day 12 the third, each falling back to the
  // last one present. With two previews day 12 gets the second, and with one all three share it.
  // Days 3 and 5 have no picture in any row.
  const struct {
    std::vector<Bytes> previews;
    std::optional<Bytes> day1, day8, day12;
  } cases[] = {
      {{}, std::nullopt, std::nullopt, std::nullopt},
      {{one}, one, one, one},
      {{one, two}, one, two, two},
      {{one, two, three}, one, two, three},
  };
  for (const auto& c : cases) {
    LocalNotificationWrapper::Previews previews;
    for (std::size_t i = 0; i < c.previews.size(); ++i) previews.Put(i, "p" + std::to_string(i), c.previews[i]);
    SCOPED_TRACE(c.previews.size());
    EXPECT_EQ(previews.ForDay(1), c.day1);
    EXPECT_EQ(previews.ForDay(8), c.day8);
    EXPECT_EQ(previews.ForDay(12), c.day12);
    EXPECT_EQ(previews.ForDay(3), std::nullopt);
    EXPECT_EQ(previews.ForDay(5), std::nullopt);
  }
}

TEST_F(Reminders, PassedRemindersAreReportedOnceAtStartAndResume) {
  m_reminders->Init();
  // This pause at 14:00 on the 10th sets the times used below: day 0 at 17:00 that day, then 14:00
  // on the 11th, 13th, 15th, 18th and 22nd.
  Pause();
  SetNow(14, 0, /*days=*/1);
  Resume();  // day 0 (17:00 yesterday) has passed; day 1 is due right now, not passed
  EXPECT_EQ(Sent(), (std::vector<platform_test::SentEvent>{{"local_push_received", R"({"day":"0","text":"1"})"}}));
  host->ClearCalls();
  // It is now 15:00 on the 13th. Days 1 and 3 lie behind and are reported in that order, while day
  // 5 is still two days off.
  SetNow(15, 0, /*days=*/3);
  Resume();
  EXPECT_EQ(SentIds(), (std::vector<std::string>{"local_push_received", "local_push_received"}));
  EXPECT_EQ(Sent()[0].second, R"({"day":"1","text":"1"})");
  EXPECT_EQ(Sent()[1].second, R"({"day":"3","text":"1"})");
  host->ClearCalls();
  Resume();
  EXPECT_TRUE(Sent().empty()) << "each passed reminder once";

  // A new run reports at its start what passed since.
  SetNow(15, 0, /*days=*/6);
  // The old object is really destroyed before the new one starts, so the new one can know the due
  // times and text numbers only from the stored preferences. At 15:00 on the 16th just day 5 is
  // newly passed.
  engine::Destroy(m_object.get());
  frames().RunFrames(1);
  m_object = engine::GameObject::Create("LocalNotificationWrapper");
  m_object->AddComponent<LocalNotificationWrapper>()->Init();
  EXPECT_EQ(Sent(), (std::vector<platform_test::SentEvent>{{"local_push_received", R"({"day":"5","text":"1"})"}}));
}

TEST_F(Reminders, AnUnreadableStoredTimeCountsAsNoneAndIsWrittenOver) {
  PlayerPrefsWrapper::SetString("pushe_saved_3", "not a date");
  PlayerPrefsWrapper::SetString("pushe_saved_5", "99999999999999999999");  // past the 64-bit range
  // The next entry is the largest 64-bit number: it fits the type but is still no usable time, so
  // parsing alone is not enough of a check.
  PlayerPrefsWrapper::SetString("pushe_saved_8", std::to_string(static_cast<std::int64_t>(0x7FFF'FFFF'FFFF'FFFFLL)));
  {
    engine::LogCapture capture;
    m_reminders->Init();
    EXPECT_TRUE(capture.Contains(engine::LogType::Error, "cannot be read"));
  }
  EXPECT_TRUE(Sent().empty());
  for (const char* key : {"pushe_saved_3", "pushe_saved_5", "pushe_saved_8"})
    EXPECT_EQ(PlayerPrefsWrapper::GetString(key, ""), "0") << key;

  // A resume that meets one goes on to its end, so the next pause schedules.
  PlayerPrefsWrapper::SetString("pushe_saved_12", "garbage");
  // The pause writes real times over the garbage just stored, so it is put in again below for the
  // resume to find.
  Pause();
  host->ClearCalls();
  PlayerPrefsWrapper::SetString("pushe_saved_12", "garbage");
  {
    engine::LogCapture capture;
    Resume();
  }
  // The resume must clear this flag even after meeting a bad entry. If it stopped early, the next
  // pause would take its reminders as already scheduled.
  EXPECT_FALSE(m_reminders->NotificationsCreated());
  Pause();
  EXPECT_EQ(Ids().size(), 6u);
}

TEST_F(Reminders, AHandOverToAnotherAppSkipsOnePause) {
  m_reminders->Init();
  // The request is static and made before the app is left. It covers the next pause and is gone by
  // the one after.
  LocalNotificationWrapper::DisableNotifications();
  Pause();
  EXPECT_TRUE(Records().empty());
  Resume();
  Pause();
  EXPECT_EQ(Ids().size(), 6u) << "only the one pause";
  host->ClearCalls();
  // A second pause with no resume between must add nothing.
  Pause();
  EXPECT_TRUE(Records().empty()) << "scheduled once per pause";
}

TEST_F(Reminders, WhatAPauseScheduledCanBeReadBackFromTheScheduleFile) {
  native::DesktopOptions options = native::DesktopOptions::For(app());
  options.wallClock = [this] {
    // Ticks are steps of 100 ns, so ten make one microsecond. One second past the Unix epoch is
    // 10,000,000 ticks and becomes 1,000,000 microseconds.
    return std::chrono::system_clock::time_point(std::chrono::microseconds((m_now.ticks - DateTime::UnixEpochTicks) / 10));
  };
  auto desktop = std::make_shared<native::DesktopHost>(options);
  // The desktop host takes the place of the recording one, so the schedule is checked through the
  // stored file and not through Records.
  native::InstallHost(desktop);
  m_reminders->Init();
  Pause();
  // A module made afresh on the same data directory does the reading, so what it returns has been
  // written to disk and not just kept in memory.
  const auto all = native::NotificationsModule(dataDir()).Scheduled();
  std::vector<std::string> got;
  for (const auto& r : all) got.push_back(std::to_string(r.id) + " " + r.time + " " + r.title);
  // The file holds absolute UTC times, not delays: the pause at 14:00 plus three hours gives 17:00
  // for day 0. Day 3 ends in a blank because its title is empty.
  EXPECT_EQ(got, (std::vector<std::string>{
                     "7111 2024-05-10T17:00:00Z Today 1", "7101 2024-05-11T14:00:00Z Day one 1",
                     "7103 2024-05-13T14:00:00Z ", "7105 2024-05-15T14:00:00Z Five \xF0\x9F\x8E\x89",
                     "7108 2024-05-18T14:00:00Z Eight", "7112 2024-05-22T14:00:00Z Twelve"}));
  EXPECT_EQ(all[0].opens, "com.nuvelo.zelvo.ads.ConsentActivity");
  // The next pause replaces them by id.
  Resume();
  // One hour later the same six ids are scheduled again. The count stays at 6 instead of growing
  // to 12, and day 1 moves from 14:00 to 15:00.
  SetNow(15, 0);
  Pause();
  EXPECT_EQ(native::NotificationsModule(dataDir()).Scheduled().size(), 6u);
  EXPECT_EQ(native::NotificationsModule(dataDir()).Find(7101)->time, "2024-05-11T15:00:00Z");
}

}  // namespace
