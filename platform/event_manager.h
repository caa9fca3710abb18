#pragma once
// EventManager: the analytics hub. Every event of the app goes out through
// SendEvent, which holds it until the player's consent is recorded
// (GdprManager::Accepted) and then hands it to the run's sink: the log when
// GameConfig::TestEvents is set, otherwise the maker's SDK. The hub itself
// counts play time, completed pictures and sends the settings and
// background events; ScreenStatistics tells the SDK the current screen.
//
//   platform::EventManager::SendEvent(platform::EventToken::share_art,
//                                     platform::EventArgs{{"watermark", "1"}});
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/ordered_map.h"
#include "engine/event.h"
#include "engine/object.h"
#include "platform/shell_platform.h"
#include "works/work_data.h"

namespace platform {

// The analytics event ids; the name is what is sent.
enum class EventToken : int {
  app_start,
  session_start_custom,
  start_session_1,
  start_session_2,
  start_session_3,
  start_session_5,
  start_session_10,
  session_2ndDay,
  session_nearest2Days,
  local_push_opened,
  app_inBackground,
  Spent30mins,
  Spent60mins,
  picture_completed_1st,
  picture_completed_2nd,
  picture_completed_3rd,
  picture_completed_5th,
  picture_completed_10th,
  Every5pic,
  Every10pic,
  picture_completed,
  moreTab_action,
  moreTab_completedPics_on,
  moreTab_completedPics_off,
  picture_opened,
  first_picture_opened,
  picture_first_click,
  picture_deleted,
  first_library_displayed,
  first_gamescreen_action,
  gamescreen_booster_hint_tapped,
  gamescreen_booster_hint_add,
  share_art,
  local_push_received,
  push_opened,
  tab_news_opened,
  news_shown,
  news_opened,
  push_permission_displayed,
  push_permission_action,
};
std::string_view EventTokenName(EventToken token);

// The screen's name as reported: "library_new", ..., "none".
std::string_view ScreenName(ScreenId screen);

// An event's parameters, in the order they were added.
using EventArgs = core::OrderedMap<std::string, std::string>;

// Where events go.
class IAnalyticsSystem {
 public:
  virtual ~IAnalyticsSystem() = default;
  // `args` is null for an event sent without parameters.
  virtual void FireEvent(const std::string& eventId, const EventArgs* args) = 0;
};

// The maker's SDK: the wrapper's LogEvent with the id and the parameters as
// a flat JSON object (null for none or an empty set).
class NuveloAnalytics : public IAnalyticsSystem {
 public:
  void FireEvent(const std::string& eventId, const EventArgs* args) override;
  // {"key":"value",...} in order, escaped as JSON; none for null or empty.
  static std::optional<std::string> DictionaryToJson(const EventArgs* args);
};

class EventManager : public engine::Component {
 public:
  // The log-only sink: "id: {json}", "id: " for an empty set, "id" for none.
  class EditorAnalytics : public IAnalyticsSystem {
   public:
    void FireEvent(const std::string& eventId, const EventArgs* args) override;
  };

  // Which screen the player is on, reported to the SDK on every change.
  class ScreenStatistics {
   public:
    using Screen = ScreenId;
    // Menu page: 0 library, 1 daily, 2 the player's works, 3 news.
    static void SetActivePage(int p);
    // Library tab: 0 new, 1 popular, 2 bonus.
    static void SetActiveLibraryPage(int p);
    // Works tab: 0 all, anything else in progress.
    static void SetActiveWorksPage(int p);
    // Reports the current scene's screen again (after the last window closed).
    static void OnUpdateActiveScene();
    // Reports `screen` unless it is the current one.
    static void SetActiveScreen(Screen screen);
    // The screen reported last; none at first.
    static Screen Current();

   private:
    static void Report();
  };

  EventManager() = default;
  ~EventManager() override;

  // The hub, or null before it is created and once it is destroyed.
  static EventManager* Instance();

  // Sends at once when consent is recorded and nothing waits before it;
  // otherwise the event waits (also without a hub) and goes out, after the
  // ones sent before it, 1 s after consent.
  static void SendEvent(EventToken token, std::optional<EventArgs> args = std::nullopt);

  static void SettingOpened();
  static void SettingsCompletedPicsChanged(bool isOn);
  static void SettingsAction(const std::string& action);
  static void NotificationPermissionDisplay();
  static void NotificationPermissionAction(bool isAccepted);

  // The run's sink, made on first use.
  static IAnalyticsSystem& Analytics();
  // Replaces the run's sink (null: made again on next use).
  static void SetAnalytics(std::shared_ptr<IAnalyticsSystem> sink);

  // The completion counters and events for a completed work.
  void OnColoringComplete(const works::WorkDataPtr& work);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  float m_secondsInGameBeforeMinute = 0;
  bool m_isDuplicate = false;
  engine::Subscriptions m_subscriptions;
};

}  // namespace platform
