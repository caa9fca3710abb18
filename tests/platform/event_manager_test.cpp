// The analytics hub: the consent gate, the sinks, the parameter JSON and
// the hub's own counters and settings events.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/image_info.h"
#include "colouring/game_manager.h"
#include "core/app_data.h"
#include "core/date_time.h"
#include "engine/log.h"
#include "platform/event_manager.h"
#include "platform/gdpr_manager.h"
#include "shell/main_manager.h"
#include "tests/platform/platform_support.h"

namespace {

using platform::EventArgs;
using platform::EventManager;
using platform::EventToken;
using platform::GdprManager;
using Strings = std::vector<std::string>;

// Events enter through the static SendEvent and leave as an id with a flat JSON text, which the
// tests read back with Sent(). Consent decides the path: with it and nothing waiting, an event
// leaves within the call; otherwise it joins a queue that is emptied in order 1 s after consent.
// Sending does not need the hub component. The hub adds what depends on the running app, namely
// play time, completed pictures and pauses. Counters live in core::AppData, so the tests set them
// directly to reach a threshold.
class EventManagerTest : public platform_test::PlatformTest {
 protected:
  // The fixture owns the hub's object, so the hub lasts until TearDown or an explicit Destroy.
  // Tests that skip this call exercise the static part alone.
  EventManager* AddHub() {
    m_hubObject = engine::GameObject::Create("EventManager");
    return m_hubObject->AddComponent<EventManager>();
  }
  void TearDown() override {
    // The hub's object is released before the base fixture tears down what it runs on.
    m_hubObject.reset();
    platform_test::PlatformTest::TearDown();
  }
  std::shared_ptr<engine::GameObject> m_hubObject;
};

TEST_F(EventManagerTest, WithConsentAnEventGoesOutWithinTheCall) {
  AddHub();
  GdprManager::Accepted = true;
  EventManager::SendEvent(EventToken::share_art, EventArgs{{"watermark", "1"}, {"progress", "100"}});
  EXPECT_EQ(Sent(), (std::vector<platform_test::SentEvent>{{"share_art", R"({"watermark":"1","progress":"100"})"}}));
  EventManager::SendEvent(EventToken::push_opened);
  EventManager::SendEvent(EventToken::news_shown, EventArgs{});
  // No parameters and an empty set both end up as the text null, so a receiver cannot tell them
  // apart.
  EXPECT_EQ(Sent().at(1), (platform_test::SentEvent{"push_opened", "null"}));
  EXPECT_EQ(Sent().at(2), (platform_test::SentEvent{"news_shown", "null"})) << "an empty set is sent as null";
}

// Consent holds every event, whether the hub exists yet, exists, or is gone;
// they go out in call order 1 s after consent.
TEST_F(EventManagerTest, EventsWaitForConsentWithOrWithoutTheHubAndGoOutInOrderOneSecondLater) {
  EventManager::SendEvent(EventToken::app_start, EventArgs{{"loadType", "new"}});  // no hub yet
  auto* hub = AddHub();
  frames().RunFrames(2);
  EventManager::SendEvent(EventToken::session_start_custom);
  // Destroy takes effect with the next frame, hence the frame before Instance() is checked.
  engine::Destroy(hub);
  frames().RunFrames(1);
  ASSERT_EQ(EventManager::Instance(), nullptr);
  EventManager::SendEvent(EventToken::tab_news_opened, EventArgs{{"badge", "0"}});  // hub gone
  // Five seconds is well past the 1 s delay, so time spent before consent does not count towards
  // it.
  frames().Advance(5);
  EXPECT_TRUE(Sent().empty()) << "nothing leaves before consent";

  GdprManager::Accepted = true;
  frames().RunFrames(1);
  // Consent is already given, but this event must still queue behind the three waiting ones or it
  // would overtake them.
  EventManager::SendEvent(EventToken::push_opened);  // while the others wait
  frames().SetFrameTime(0.25);
  // Three frames of 0.25 s make 0.75 s, short of the delay; two more make 1.25 s and release the
  // whole queue.
  frames().RunFrames(3);
  EXPECT_TRUE(Sent().empty()) << "0.75 s after consent";
  frames().RunFrames(2);
  EXPECT_EQ(SentIds(), (Strings{"app_start", "session_start_custom", "tab_news_opened", "push_opened"}));
  EXPECT_EQ(Sent().front().second, R"({"loadType":"new"})");
  EventManager::SendEvent(EventToken::news_opened);
  EXPECT_EQ(SentIds().back(), "news_opened") << "once the queue is empty, at once again";
}

TEST_F(EventManagerTest, LogLineOfEachEventAndASinkFailureIsLoggedAndDropped) {
  GdprManager::Accepted = true;
  // A sink that fails on each event. The exception must not reach the caller of SendEvent, and the
  // event is neither retried nor passed to the earlier sink: Sent() stays at the one event from
  // before.
  struct Throwing : platform::IAnalyticsSystem {
    void FireEvent(const std::string&, const EventArgs*) override { throw std::runtime_error("sdk down"); }
  };
  engine::LogCapture capture;
  EventManager::SendEvent(EventToken::moreTab_action, EventArgs{{"action", "about"}, {"x", "y"}});
  EXPECT_TRUE(capture.Contains(engine::LogType::Log, "SendEvent moreTab_action with args action=about;x=y"));
  EventManager::SetAnalytics(std::make_shared<Throwing>());
  EventManager::SendEvent(EventToken::push_opened);
  EXPECT_TRUE(capture.Contains(engine::LogType::Log, "SendEvent push_opened"));
  EXPECT_TRUE(capture.Contains(engine::LogType::Error, "sdk down"));
  EXPECT_EQ(Sent().size(), 1u);
}

// A null pointer and an empty set both give no JSON at all. Otherwise the pairs keep the order
// they were given, so z stays ahead of a, and characters outside ASCII are written unchanged
// rather than as escapes.
TEST_F(EventManagerTest, ParameterJsonIsFlatOrderedAndEscaped) {
  struct Case {
    const char* name;
    std::optional<EventArgs> args;
    std::optional<std::string> json;
  };
  const std::vector<Case> cases = {
      {"none", std::nullopt, std::nullopt},
      {"empty", EventArgs{}, std::nullopt},
      {"one", EventArgs{{"action", "about"}}, R"({"action":"about"})"},
      {"order kept", EventArgs{{"z", "1"}, {"a", "2"}}, R"({"z":"1","a":"2"})"},
      {"escaped", EventArgs{{"text", "say \"hi\"\n\\"}}, R"({"text":"say \"hi\"\n\\"})"},
      {"unicode as is", EventArgs{{"category", "Tiere, Blumen ü"}}, R"({"category":"Tiere, Blumen ü"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The function takes a pointer, so a missing optional is handed over as null.
    EXPECT_EQ(platform::NuveloAnalytics::DictionaryToJson(c.args ? &*c.args : nullptr), c.json);
  }
}

TEST_F(EventManagerTest, TestEventsLogInsteadOfReachingTheSdk) {
  // With this switch on, events go to the log as id and JSON even though consent is given.
  config.TestEvents = true;
  GdprManager::Accepted = true;
  engine::LogCapture capture;
  EventManager::SendEvent(EventToken::moreTab_action, EventArgs{{"action", "tutorial"}});
  EventManager::SendEvent(EventToken::news_shown, EventArgs{});
  EventManager::SendEvent(EventToken::push_opened);
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(capture.Contains(engine::LogType::Log, R"(moreTab_action: {"action":"tutorial"})"));
  // An empty set leaves nothing after the colon, not the word null.
  EXPECT_TRUE(capture.Contains(engine::LogType::Log, "news_shown: "));
}

// A minute counts once the time gathered goes past 60 s, and the timer then starts from zero. 119
// frames of 0.5 s and 0.4 s more make 59.9 s; the next 0.5 s makes 60.4 s and raises 29 to 30.
TEST_F(EventManagerTest, PlayTimeCountsWholeMinutesAndSendsTheHalfHourAndHourEvents) {
  GdprManager::Accepted = true;
  AddHub();
  core::AppData::MinutesInGame(29);
  frames().SetFrameTime(0.5);
  frames().RunFrames(119);
  frames().Advance(0.4);  // 59.9 s
  EXPECT_EQ(core::AppData::MinutesInGame(), 29);
  frames().Advance(0.5);  // 60.4 s: one minute, the rest dropped
  EXPECT_EQ(core::AppData::MinutesInGame(), 30);
  EXPECT_EQ(SentIds(), Strings{"Spent30mins"});
  core::AppData::MinutesInGame(59);
  // Had the 0.4 s left over been carried, these 120 frames would have passed the minute. They make
  // exactly 60.0 s, and one more frame is needed.
  frames().RunFrames(120);  // 60.0 s is not past the minute
  EXPECT_EQ(core::AppData::MinutesInGame(), 59);
  frames().RunFrames(1);
  EXPECT_EQ(core::AppData::MinutesInGame(), 60);
  // Minute 60 sends the half-hour event again and then the hour event.
  EXPECT_EQ(SentIds(), (Strings{"Spent30mins", "Spent30mins", "Spent60mins"}));
}

// Builds a finished work with fixed values that can be recognised in the event: 311 appears as
// pieces and 7 as sequence.
works::WorkDataPtr Work(std::vector<std::string> categories, int timeToWork) {
  auto work = std::make_shared<works::WorkData>();
  work->ImageID = "cat_42";
  work->m_totalCount = 311;
  work->MaxSymbolCount = 7;
  work->m_timeToWork = timeToWork;
  work->ImageInfo = std::make_shared<catalogue::ImageInfo>();
  work->ImageInfo->Key = "cat_42";
  // The list is set first because the loop adds to it; with no categories the picture then has an
  // empty list rather than none.
  work->ImageInfo->Categories = Serialization::List<std::string>{};
  for (auto& c : categories) work->ImageInfo->Categories->push_back(c);
  return work;
}

// The counter is raised before the thresholds are checked, so a row that starts at 4 is the fifth
// picture and sends both picture_completed_5th and Every5pic. The 15th matches only the step of
// five, the 20th the steps of five and ten.
TEST_F(EventManagerTest, CompletionMilestonesComeBeforeThePictureEvent) {
  GdprManager::Accepted = true;
  AddHub();
  struct Case {
    int before;
    Strings sent;
  };
  const std::vector<Case> cases = {
      {0, {"picture_completed_1st", "picture_completed"}},
      {1, {"picture_completed_2nd", "picture_completed"}},
      {3, {"picture_completed"}},
      {4, {"picture_completed_5th", "Every5pic", "picture_completed"}},
      {9, {"picture_completed_10th", "Every5pic", "Every10pic", "picture_completed"}},
      {14, {"Every5pic", "picture_completed"}},
      {19, {"Every5pic", "Every10pic", "picture_completed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before + 1);
    host->ClearCalls();
    core::AppData::PictureCompletedCount(c.before);
    // Raised through the game's own event, which shows that the hub is already subscribed once it
    // is added, with no frame run.
    colouring::GameManager::OnColoringComplete().Invoke(Work({}, 0));
    EXPECT_EQ(core::AppData::PictureCompletedCount(), c.before + 1);
    EXPECT_EQ(SentIds(), c.sent);
  }
}

TEST_F(EventManagerTest, PictureCompletedCarriesTheWorkAndItsPicture) {
  GdprManager::Accepted = true;
  auto* hub = AddHub();
  // The place the picture was opened from is shared static state, and the event reports it as
  // source.
  colouring::GameManager::OpenedFrom() = "library_new";
  struct Case {
    std::vector<std::string> categories;
    int seconds;
    std::string category, fifteens;
  };
  // time_15s is the time in units of 15 s, rounded to the nearest: 22 s is 1.47 units and gives 1,
  // 23 s is 1.53 and gives 2. Several categories are joined with a comma and a space, and an empty
  // list is sent as none.
  const std::vector<Case> cases = {
      {{}, 22, "none", "1"},
      {{"animals", "flowers"}, 23, "animals, flowers", "2"},
      {{"mandala"}, 0, "mandala", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    host->ClearCalls();
    auto work = Work(c.categories, c.seconds);
    // The expected date is taken from the picture itself, so the test pins the day.month.year
    // layout, not a particular day.
    const core::DateTime date = work->ImageInfo->GetRealDate();
    char expectedDate[16];
    std::snprintf(expectedDate, sizeof expectedDate, "%02d.%02d.%04d", date.Day(), date.Month(), date.Year());
    hub->OnColoringComplete(work);
    // The last event is read because milestones may come before it: the first row also completes
    // the first picture.
    EXPECT_EQ(Sent().back().second, R"({"picture_id":"cat_42","source":"library_new","type":"free","pieces":"311",)"
                                    R"("sequence":"7","time_1s":")" + std::to_string(c.seconds) +
                                        R"(","time_15s":")" + c.fifteens + R"(","category":")" + c.category +
                                        R"(","date":")" + expectedDate + R"("})");
  }
}

TEST_F(EventManagerTest, SettingsEventsAndTheNativeOnlyOnes) {
  GdprManager::Accepted = true;
  // Collects the names sent over the separate native settings call, which do not show up in
  // Sent().
  const auto settingsEvents = [&] {
    Strings names;
    for (const auto& call : host->CallsTo(platform::maker::kWrapper, platform::maker::method::kLogSettingsEvent))
      names.push_back(std::get<std::string>(call.args.at(0)));
    return names;
  };
  EventManager::SettingOpened();
  EXPECT_EQ(settingsEvents(), Strings{"app_settings_click"});
  EXPECT_TRUE(Sent().empty()) << "native-only";
  EventManager::SettingsAction("support");
  EventManager::SettingsAction("about");
  // support adds no native event, while about adds one; both are still sent as moreTab_action
  // further down.
  EXPECT_EQ(settingsEvents(), (Strings{"app_settings_click", "app_settings_about_click"}));
  EventManager::SettingsCompletedPicsChanged(true);
  EventManager::SettingsCompletedPicsChanged(false);
  EventManager::NotificationPermissionDisplay();
  EventManager::NotificationPermissionAction(true);
  EventManager::NotificationPermissionAction(false);
  EXPECT_EQ(Sent(), (std::vector<platform_test::SentEvent>{
                        {"moreTab_action", R"({"action":"support"})"},
                        {"moreTab_action", R"({"action":"about"})"},
                        {"moreTab_completedPics_on", "null"},
                        {"moreTab_completedPics_off", "null"},
                        {"push_permission_displayed", "null"},
                        {"push_permission_action", R"({"action":"accept"})"},
                        {"push_permission_action", R"({"action":"cancel"})"},
                    }));
}

TEST_F(EventManagerTest, PauseSendsTheBackgroundEventAndASecondHubIsDestroyed) {
  GdprManager::Accepted = true;
  auto controllerObject = engine::GameObject::Create("MainManager");
  auto* controller = controllerObject->AddComponent<shell::MainManager>();
  auto* hub = AddHub();
  auto second = engine::GameObject::Create("Second");
  second->AddComponent<EventManager>();
  frames().RunFrames(1);
  EXPECT_EQ(EventManager::Instance(), hub);
  // Only the surplus component is removed; the object that carried it is still there to be asked.
  EXPECT_EQ(second->GetComponent<EventManager>(), nullptr);
  // False means the app is coming back, which sends nothing.
  controller->OnAppPaused.Invoke(false);
  EXPECT_TRUE(Sent().empty());
  controller->OnAppPaused.Invoke(true);
  EXPECT_EQ(SentIds(), Strings{"app_inBackground"}) << "once, from the first hub only";
}

}  // namespace
