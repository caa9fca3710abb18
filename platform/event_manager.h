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

#include "engine/event.h"
#include "engine/object.h"
#include "platform/event_token.h"
#include "platform/i_analytics_system.h"
#include "platform/nuvelo_analytics.h"
#include "platform/shell_platform.h"
#include "works/work_data.h"

namespace platform {

// The screen's name as reported: "library_new", ..., "none".
std::string_view ScreenName(ScreenId screen);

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

  // How the app was opened.
  enum class OpenType { Icon = 0, Push = 1, LocalPush = 2 };
  // Seconds an opening waits before it is reported; openings that come
  // while one waits are part of it.
  static constexpr float kLaunchReportDelay = 3.0f;

  EventManager() = default;
  ~EventManager() override;

  // The hub, or null before it is created and once it is destroyed.
  static EventManager* Instance();

  // Sends at once when consent is recorded and nothing waits before it;
  // otherwise the event waits (also without a hub) and goes out, after the
  // ones sent before it, 1 s after consent.
  static void SendEvent(EventToken token, std::optional<EventArgs> args = std::nullopt);

  // Reports an opening of the app: the launch and session events, the
  // once-only session milestones and day rules, the opened reminder, and a
  // support push's ticket. extraParams is the push's or reminder's extra
  // data (JSON text), or none. The first opening of a run is "new", every
  // later one "altTab".
  static void StartAplication(OpenType openFrom, std::optional<std::string> extraParams = std::nullopt);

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
