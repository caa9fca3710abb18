#pragma once
// LocalNotificationWrapper: the reminders of the local-notification package.
// Each pause schedules up to six: the same day three hours on (not in the
// quiet hours, 20:00-09:59) and days 1, 3, 5, 8 and 12, each with its
// localised title and text ("title±body"), rotating variants for days 0
// and 1, and a picture: the newest work screenshot for day 0, previews of
// pictures the player has not begun for days 1, 8 and 12. Start and resume
// report the reminders whose time has passed (local_push_received), each
// once.
//
// The scheduled time of each day is kept under "pushe_saved_<day>" (the
// date's preference text; "0" or none: nothing scheduled) and the variant
// used under "pushe_saved_text_<day>". A stored time that cannot be read
// counts as none and is written over.
//
// One component, on an object that lives for the run. Main thread only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/date_time.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/task.h"
#include "shell/localize_keys.h"

namespace platform {

class LocalNotificationWrapper : public engine::Component {
 public:
  using Bytes = std::vector<std::uint8_t>;
  static constexpr int PREVIEW_SIZE = 256;
  // The days scheduled after the same day's reminder, in order.
  static constexpr int kLaterDays[] = {1, 3, 5, 8, 12};
  // Every day of the plan, in report order.
  static constexpr int kAllDays[] = {0, 1, 3, 5, 8, 12};
  // The package's record: delay in whole seconds, vibration and sound on.
  static constexpr std::int32_t kLastEmojiApiLevel = 22;

  // The previews of up to three pictures the player has not begun, in
  // catalogue order: 256 × 256 PNG bytes and the picture id of each.
  struct Previews {
    std::vector<Bytes> bytes;
    std::vector<std::string> ids;
    // Entry i becomes (id, png); appended when the lists are shorter.
    void Put(std::size_t i, const std::string& id, Bytes png);
    // Day 1: preview 1; day 8: preview 2, else 1; day 12: preview 3, else 2,
    // else 1; any other day none.
    std::optional<Bytes> ForDay(int day) const;
  };

  LocalNotificationWrapper() = default;
  ~LocalNotificationWrapper() override;

  static LocalNotificationWrapper* Instance();

  // Reports passed reminders, prepares the previews and follows the app's
  // pauses and the saved works. Once; called before Awake (inside a scene's
  // build) it runs when Awake comes.
  void Init();
  // The next pause schedules nothing (the app hands the screen to another).
  static void DisableNotifications();
  // Refreshes the previews (fire and forget; single flight).
  void PrepareImages(bool isForce);
  // Schedules the reminders of this pause.
  void StartNotifications();
  // Reports the reminders whose time has passed, each once.
  void SendEventsAboutRecievedLocalNotifications();
  void CancelAll();

  // The day's texts; both empty (logged) unless the text holds exactly one "±".
  void GetTextsForPush(int index, std::string& title, std::string& description);
  // With range 1 the first key; else the rotating counter's key, advanced.
  static shell::LocalizeKeys NextKey(shell::LocalizeKeys first, int range);
  // The day's picture as PNG bytes, or none.
  std::optional<Bytes> GetImageByLocalDay(int day) const;
  // 7111 for day 0, 7100 + day otherwise.
  static int GetPushIdByIndex(int index);
  bool IsLocalNotifEnabled() const;
  bool IsNeedPrepareImages() const;
  static core::DateTime GetNativeDateTime();
  static void SavePrefsPushStart(int index, const core::DateTime& date);
  static void SavePrefsPushStart(int index, int textNum);
  // The day's stored time; none when nothing is stored, or when the text
  // cannot be read (logged, and written over with "0").
  static std::optional<core::DateTime> StoredPushTime(int index);
  // Hands one record to the package; a failing one is logged and recorded
  // with the crash reporter, and the scheduling goes on.
  void Create(int id, const core::DateTime& time, std::string title, std::string message, const std::string& extraData,
              const std::optional<Bytes>& image);
  // The text without emoji: pictographs, their modifiers and joiners, flags,
  // keycaps and presentation selectors.
  static std::string StripEmoji(std::string_view text);

  const Previews& LastPreviews() const { return m_lastPreviews; }
  bool NotificationsCreated() const { return m_notificationsCreated; }
  bool IsPreparingImages() const { return m_isPreparingImages; }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void OnAppPaused(bool paused);
  engine::Task<void> PrepareImagesAsync();

  Previews m_lastPreviews;
  bool m_notificationsCreated = false;
  bool m_disable_notification = false;
  bool m_isPreparingImages = false;
  bool m_inited = false;
  bool m_initOnAwake = false;
  bool m_isAwake = false;
  bool m_isDuplicate = false;
  float m_lastPrepare = -9999.0f;
  engine::Subscriptions m_subscriptions;
};

}  // namespace platform
