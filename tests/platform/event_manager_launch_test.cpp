// The report of each opening of the app: launch and session events, the
// once-only milestones and day rules, an opened reminder and a support
// push's ticket.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/app_data.h"
#include "core/core_hooks.h"
#include "core/date_time.h"
#include "core/player_prefs_wrapper.h"
#include "engine/log.h"
#include "platform/event_manager.h"
#include "platform/gdpr_manager.h"
#include "tests/platform/platform_support.h"

namespace {

using platform::EventManager;
using OpenType = platform::EventManager::OpenType;
using Strings = std::vector<std::string>;
using core::DateTime;

// Each test fixes the clock, the first-launch date and the session count, reports an opening
// through StartAplication, lets the wait pass and reads back the events sent. The starting state
// is chosen so that a plain opening sends just app_start and session_start_custom, and whatever
// else appears comes from the rule under test. Marks for events already sent live in the stored
// preferences, so the openings within a test build on each other unless the test wipes them.
// Support tickets are checked through calls to the host instead of through events.
class LaunchEvents : public platform_test::PlatformTest {
 protected:
  void SetUp() override {
    platform_test::PlatformTest::SetUp();
    // Without consent the events would be held back and Sent() would stay empty.
    platform::GdprManager::Accepted = true;
    SetToday(DateTime::Create(2024, 5, 10, 12, 0, 0, 0, core::DateTimeKind::Utc));
    // First launch and today are the same date, so neither day rule applies.
    core::AppData::FirstLaunch(m_today);
    core::AppData::AllSessionsId(4);  // no milestone
  }
  // The hook reads m_today each time it is asked, so a later SetToday moves the clock for code
  // that is already running.
  void SetToday(DateTime utc) {
    m_today = utc;
    core::CoreHooks::Get().utcNowTicks = [this] { return m_today.ticks; };
  }
  // Reports an opening and lets its wait pass.
  // A null extra is none.
  void Open(OpenType type, const char* extra = nullptr) {
    // An empty text is still passed on as an extra; only a null pointer becomes nullopt.
    EventManager::StartAplication(type, extra ? std::optional<std::string>(extra) : std::nullopt);
    frames().Advance(EventManager::kLaunchReportDelay + 0.1);
  }
  // The parameters of each event with that id, in order.
  std::vector<nlohmann::json> Params(const std::string& id) const {
    std::vector<nlohmann::json> out;
    // An event without parameters is sent as the text null, which parses to a JSON null rather
    // than an empty object.
    for (const auto& [event, json] : Sent())
      if (event == id) out.push_back(nlohmann::json::parse(json));
    return out;
  }
  DateTime m_today;
};

TEST_F(LaunchEvents, FirstOpeningIsNewLaterOnesAltTabTellingHowTheAppWasOpened) {
  EventManager::StartAplication(OpenType::Icon);
  // 2.9 s is just short of the wait and the 0.2 s after it brings the total to 3.1 s, so the
  // report falls between the two checks.
  frames().Advance(2.9);
  EXPECT_TRUE(Sent().empty()) << "an opening waits 3 s";
  frames().Advance(0.2);
  Open(OpenType::Push, R"({"msg_type":"news"})");
  Open(OpenType::LocalPush);

  const auto starts = Params("app_start");
  ASSERT_EQ(starts.size(), 3u);
  // Parsed objects are compared, so the order of the keys does not matter here.
  EXPECT_EQ(starts[0], nlohmann::json({{"loadType", "new"}, {"by", "icon"}}));
  EXPECT_EQ(starts[1], nlohmann::json({{"loadType", "altTab"}, {"by", "push"}}));
  EXPECT_EQ(starts[2], nlohmann::json({{"loadType", "altTab"}, {"by", "local"}}));
  const auto sessions = Params("session_start_custom");
  ASSERT_EQ(sessions.size(), 3u);
  EXPECT_EQ(sessions[0]["loadType"], "new");
  // The count is the session number set in SetUp, sent as text; reporting an opening does not
  // raise it.
  EXPECT_EQ(sessions[0]["count"], "4");
  EXPECT_TRUE(sessions[0]["size"].is_string() && !sessions[0]["size"].get<std::string>().empty());
  EXPECT_EQ(SentIds(), (Strings{"app_start", "session_start_custom", "app_start", "session_start_custom", "app_start",
                                "session_start_custom"}));
}

// The icon opens at 0 s, the push at 1 s and the icon again at 2 s, and the check comes at 3.5 s.
// A report by then means the wait runs from the first opening; restarted by the push it would end
// at 4 s. The last icon opening does not displace the push as the source.
TEST_F(LaunchEvents, OpeningsWithinTheWaitAreOneLaunchToldByThePush) {
  EventManager::StartAplication(OpenType::Icon);
  frames().Advance(1.0);
  EventManager::StartAplication(OpenType::Push, R"({"msg_type":"zendesk","ticket":"4711"})");
  frames().Advance(1.0);
  EventManager::StartAplication(OpenType::Icon);
  frames().Advance(1.5);
  EXPECT_EQ(Params("app_start"), (std::vector<nlohmann::json>{{{"loadType", "new"}, {"by", "push"}}}));
  EXPECT_EQ(host->CallsTo(platform::maker::kZendesk, platform::maker::method::kShowZendeskTicket).size(), 1u);
  Open(OpenType::Icon);
  EXPECT_EQ(Params("app_start").back()["loadType"], "altTab") << "a later opening is a return";
}

// The rows run in order on one store. The last row returns to session 2 after its milestone went
// out in the second row, so nothing extra may be sent.
TEST_F(LaunchEvents, SessionMilestonesGoOutOnceEver) {
  const struct {
    int count;
    const char* milestone;  // nullptr: none
  } cases[] = {{1, "start_session_1"}, {2, "start_session_2"}, {3, "start_session_3"}, {4, nullptr},
               {5, "start_session_5"}, {6, nullptr},           {9, nullptr},           {10, "start_session_10"},
               {11, nullptr},          {2, nullptr} /* marked already */};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    host->ClearCalls();
    core::AppData::AllSessionsId(c.count);
    Open(OpenType::Icon);
    // The two launch events come first and the milestone, if there is one, follows them.
    Strings expected{"app_start", "session_start_custom"};
    if (c.milestone) expected.emplace_back(c.milestone);
    EXPECT_EQ(SentIds(), expected);
  }
}

// The rules count calendar days, not hours: one day apart gives both events, two days only
// session_nearest2Days, and none or three neither. From 31 May 23:00 to 1 June 00:30 is an hour
// and a half, yet it counts as the next day.
TEST_F(LaunchEvents, DayRulesCompareWholeDates) {
  const struct {
    DateTime first, today;
    bool secondDay, nearest;
  } cases[] = {
      {DateTime::Create(2024, 5, 30), DateTime::Create(2024, 5, 31, 9), true, true},
      {DateTime::Create(2024, 5, 30), DateTime::Create(2024, 6, 1, 9), false, true},
      {DateTime::Create(2024, 5, 31, 23), DateTime::Create(2024, 6, 1, 0, 30), true, true},  // across a month
      {DateTime::Create(2024, 5, 30), DateTime::Create(2024, 6, 2), false, false},
      {DateTime::Create(2024, 4, 30), DateTime::Create(2024, 5, 31), false, false},  // the next day number, a month on
      {DateTime::Create(2024, 5, 30), DateTime::Create(2024, 5, 30, 23), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first.ToString() + " -> " + c.today.ToString());
    // This wipes the marks of events sent in the row before, and the session count and first
    // launch with them, so both are set again.
    core::PlayerPrefsWrapper::DeleteAll();
    core::AppData::AllSessionsId(4);
    // The table gives no time zone kind, so both dates are marked as UTC before they are compared.
    core::AppData::FirstLaunch(c.first.SpecifyKind(core::DateTimeKind::Utc));
    SetToday(c.today.SpecifyKind(core::DateTimeKind::Utc));
    host->ClearCalls();
    Open(OpenType::Icon);
    const Strings ids = SentIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "session_2ndDay"), c.secondDay ? 1 : 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "session_nearest2Days"), c.nearest ? 1 : 0);
    // Calls are not cleared here, so a second opening on the same day may add just its two launch
    // events to the list.
    Open(OpenType::Icon);
    EXPECT_EQ(SentIds().size(), ids.size() + 2) << "each is sent once";
  }
}

// The event takes its day from subId and its text from the variant stored for that id. Id 1 has
// variant 3 stored; 8 and 12 have none and fall back to 1. A numeric 12 is accepted and sent as
// the text "12".
TEST_F(LaunchEvents, AnOpenedReminderIsReportedWithItsDayAndVariant) {
  core::PlayerPrefsWrapper::SetInt("pushe_saved_text_1", 3);
  const struct {
    const char* extra;
    std::optional<nlohmann::json> opened;  // none: no local_push_opened
  } cases[] = {
      {R"({"subId":"1"})", nlohmann::json({{"day", "1"}, {"text", "3"}})},
      {R"({"subId":"8"})", nlohmann::json({{"day", "8"}, {"text", "1"}})},  // no variant stored
      {R"({"subId":12})", nlohmann::json({{"day", "12"}, {"text", "1"}})},
      {"", std::nullopt},
      {"not json", std::nullopt},
      {"[1]", std::nullopt},
      {R"({"other":"1"})", std::nullopt},
      {R"({"subId":"../x"})", std::nullopt},   // not a plain identifier
      {R"({"subId":"1 OR 1"})", std::nullopt},
      {R"({"subId":""})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra);
    host->ClearCalls();
    engine::LogCapture capture;
    Open(OpenType::LocalPush, c.extra);
    const auto opened = Params("local_push_opened");
    if (c.opened) {
      EXPECT_EQ(opened, std::vector<nlohmann::json>{*c.opened});
    } else {
      EXPECT_TRUE(opened.empty());
    }
  }
  host->ClearCalls();
  // The same extra that was reported in the first row, now with an icon opening, shows that the
  // type decides as well as the content.
  Open(OpenType::Icon, R"({"subId":"1"})");
  EXPECT_TRUE(Params("local_push_opened").empty()) << "only an opening from a reminder";
}

// Three things must hold together: the opening is a push, msg_type is zendesk and the ticket is a
// plain id. The last row fails on the type alone, the news row on msg_type alone.
TEST_F(LaunchEvents, ASupportPushOpensItsTicketWhenTheIdIsPlain) {
  const struct {
    OpenType type;
    const char* extra;
    const char* ticket;  // nullptr: none opened
  } cases[] = {
      {OpenType::Push, R"({"msg_type":"zendesk","ticket":"4711"})", "4711"},
      {OpenType::Push, R"({"msg_type":"zendesk","ticket":4712})", "4712"},
      {OpenType::Push, R"({"msg_type":"zendesk","ticket":"1;rm -rf"})", nullptr},
      {OpenType::Push, R"({"msg_type":"zendesk","ticket":"../../etc"})", nullptr},
      {OpenType::Push, R"({"msg_type":"zendesk"})", nullptr},
      {OpenType::Push, R"({"msg_type":"news","ticket":"4711"})", nullptr},
      {OpenType::Push, "{broken", nullptr},
      {OpenType::LocalPush, R"({"msg_type":"zendesk","ticket":"4711"})", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra);
    host->ClearCalls();
    engine::LogCapture capture;
    Open(c.type, c.extra);
    const auto calls = host->CallsTo(platform::maker::kZendesk, platform::maker::method::kShowZendeskTicket);
    if (c.ticket) {
      ASSERT_EQ(calls.size(), 1u);
      // The ticket reaches the host as text even when the JSON held a number, as with 4712.
      EXPECT_EQ(calls[0].args, std::vector<native::Value>{std::string(c.ticket)});
    } else {
      EXPECT_TRUE(calls.empty());
    }
  }
}

}  // namespace
