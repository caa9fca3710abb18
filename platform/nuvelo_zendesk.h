#pragma once
// NuveloZendesk: the bridge to the maker's support desk. Every operation
// first makes the scene object "NuveloZendesk" (kept across scene loads),
// which asks the desk for the unread count every 20 s of game time and takes
// its answers (OnRequestUnreadMessagesCount). Main thread only.

#include <string>

#include "engine/event.h"
#include "engine/object.h"

namespace NV::NuveloModule {

class NuveloZendesk : public engine::Component {
 public:
  enum class NuveloZendeskTheme { teal = 0, green = 1, dark = 2 };
  static constexpr float kPollSeconds = 20.0f;

  // Raised with every new unread count.
  static engine::Event<int>& UnreadedMessagesUpdated();
  // The last unread count received; 0 at start.
  static int UnreadedCount();

  // Makes the object and starts the poll; once per run.
  static void Init();
  static NuveloZendesk* Instance();
  // The desk's conversation screen (the theme is the desk's own).
  static void ShowConversation(NuveloZendeskTheme themeId);
  // Opens a ticket; an id that is empty or no plain identifier is refused (logged).
  static void ShowArticle(const std::string& articleId);
  static void ShowFAQs();
  static void RequestUnreadMessagesCount();
  static void SetMessagesAsReaded();
  // "Not Reachable", "Mobile" or "WiFi".
  static std::string HelperConnection();

  // The desk's answer: a 32-bit integer is the new count; anything else is logged.
  void OnRequestUnreadMessagesCount(const std::string& count);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  engine::Task<void> Poll();
};

}  // namespace NV::NuveloModule
