#pragma once
// The desktop stand-ins for the device-side plugins, one per class (each in
// a file of its own). DesktopHost registers them all; tests build single
// ones over a folder of their own.

#include <chrono>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "native/module.h"

namespace native {

// Files of shares and mails: "<kind>-<UTC yyyyMMdd-HHmmss>-<n>.json" with
// the texts, the attachment copied beside it under the same name and its
// own extension.
class Outbox {
 public:
  struct Entry {
    std::string kind;                             // "share", "share-image", "mail"
    std::vector<std::pair<std::string, std::string>> texts;  // in order
    std::filesystem::path attachment;             // empty: none
  };
  explicit Outbox(std::filesystem::path folder) : m_folder(std::move(folder)) {}
  // The text file written; throws std::runtime_error (nothing is left
  // behind) when the attachment cannot be copied or a file written.
  std::filesystem::path Write(const Entry& entry);
  const std::filesystem::path& Folder() const { return m_folder; }

 private:
  std::mutex m_mutex;
  std::filesystem::path m_folder;
};

// Share: share (handline, subject, text); shareImage (title, subject, text,
// filePath), answered with ShareImageCallback "SaveIntoGalleryActivity;1"
// (";0" when the image could not be kept) to the plugins' object. The text
// shared also goes to the clipboard.
class ShareModule : public Module {
 public:
  using Clipboard = std::function<void(const std::string&)>;
  // Without a clipboard, the system's (SDL's, when video runs).
  ShareModule(std::shared_ptr<Outbox> outbox, std::string answerObject, Clipboard clipboard = nullptr);
  // Puts the text on SDL's clipboard; nothing without a video subsystem.
  static void SystemClipboard(const std::string& text);

 private:
  std::shared_ptr<Outbox> m_outbox;
  std::string m_answerObject;
  Clipboard m_clipboard;
};

// Email: Send (activity, title, email, message[, pathToFile]).
class EmailModule : public Module {
 public:
  explicit EmailModule(std::shared_ptr<Outbox> outbox);

 private:
  std::shared_ptr<Outbox> m_outbox;
};

// Vibro: available; every vibration is logged.
class VibroModule : public Module {
 public:
  VibroModule();
};

// PermissionManager: every permission is granted; a request answers OnPermit
// with the permission's name to the plugins' object.
class PermissionsModule : public Module {
 public:
  explicit PermissionsModule(std::string answerObject);
};

// Screen: the display's density through the engine; no auto-rotation.
class ScreenModule : public Module {
 public:
  ScreenModule();
};

// The machine's facts: ids made once and kept in "device.json" of the data
// folder, the install date (the data folder's creation) and the locale.
class DeviceFacts {
 public:
  explicit DeviceFacts(std::filesystem::path dataDir) : m_dataDir(std::move(dataDir)) {}
  std::string AdvertisingId() { return Load().adid; }
  std::string AndroidId() { return Load().androidId; }
  std::string AppInstanceId() { return Load().appInstanceId; }
  // UTC, "2024-05-01T10:15:00Z".
  std::string InstallDate();
  // "ja_JP" from LC_ALL, LC_MESSAGES or LANG ("ja_JP.UTF-8"); "en_US" for
  // none, "C" and "POSIX".
  static std::string Locale();

 private:
  struct Ids {
    std::string adid, androidId, appInstanceId, made;
  };
  const Ids& Load();

  std::mutex m_mutex;
  std::filesystem::path m_dataDir;
  std::optional<Ids> m_ids;
};

// System: ids, install date and locale from DeviceFacts; no launcher package;
// toasts and the settings page are logged.
class SystemModule : public Module {
 public:
  explicit SystemModule(std::shared_ptr<DeviceFacts> facts);

 private:
  std::shared_ptr<DeviceFacts> m_facts;
};

// Facebook and Instagram: nothing can be shared to them here.
class SocialModule : public Module {
 public:
  explicit SocialModule(std::string_view className);
};

// MyTools: no app is installed.
class MyToolsModule : public Module {
 public:
  MyToolsModule();
};

// The maker's wrapper: analytics events appended as JSON lines to
// "analytics.jsonl" of the data folder, A/B groups read from "abtests.json"
// there (an object of test name to group, or to {"group", "after": seconds}
// for an answer that comes that late in the run; a test without one gets "",
// as a silent SDK), groups set kept for the run; settings events, screens, the
// cross-promotion and the privacy screen logged; no library time-out; crash
// and hang tests logged; the id fields from DeviceFacts.
class MakerWrapperModule : public Module {
 public:
  MakerWrapperModule(std::shared_ptr<DeviceFacts> facts, std::filesystem::path dataDir);

  struct LoggedEvent {
    std::string event;
    std::optional<std::string> params;  // the JSON text; none for null
  };
  // The events of the file, in order; a line that is not an event is skipped.
  std::vector<LoggedEvent> Events() const;
  std::filesystem::path EventsFile() const { return m_dataDir / "analytics.jsonl"; }
  std::filesystem::path GroupsFile() const { return m_dataDir / "abtests.json"; }

 private:
  void AppendEvent(const std::string& event, const std::optional<std::string>& params);
  std::string Group(const std::string& test);

  std::shared_ptr<DeviceFacts> m_facts;
  std::filesystem::path m_dataDir;
  mutable std::mutex m_mutex;
  std::vector<std::pair<std::string, std::string>> m_setGroups;
};

// The main activity: no status bar to show (its calls are logged); the
// current activity minimises the window for moveTaskToBack and logs the
// signal and sleep tests.
class ActivityModule : public Module {
 public:
  ActivityModule();
};

// Browser: OpenURL (url) runs the opener program with the URL as its one
// argument, through posix_spawn, never a shell.
class BrowserModule : public Module {
 public:
  explicit BrowserModule(std::string program);
  // False (logged) for an empty URL, one that starts with '-' or holds a
  // control character, and when the program cannot be started.
  bool Open(const std::string& url) const;

 private:
  std::string m_program;
};

// CrashReporter: RecordException (message) appends one line, "<UTC time>
// <message>" with line breaks and backslashes escaped, to the crash log;
// HasLastCrash, GetLastCrashReport and GetLastCrashTime read its last line.
class CrashReporterModule : public Module {
 public:
  struct Entry {
    std::string time;  // "2024-05-01T10:15:00Z"
    std::string text;
  };
  explicit CrashReporterModule(std::filesystem::path file);
  void Record(std::string_view message);
  std::optional<Entry> Last() const;
  const std::filesystem::path& File() const { return m_file; }

 private:
  mutable std::mutex m_mutex;
  std::filesystem::path m_file;
};

// DialogPlugin: dialogs and action sheets as message boxes in a windowed
// run; headless runs take the scripted answers queued, and with none the
// last button (logged). A two-button dialog answers "1" for its first
// button and "0" for its second; a sheet answers the button's index.
class DialogModule : public Module {
 public:
  explicit DialogModule(bool headless);
  // The button the next dialog or sheet is answered with, by its index in
  // the order shown. Headless runs only.
  void QueueAnswer(int button);
  std::size_t QueuedAnswers() const;

 private:
  // The index of the button chosen.
  int Choose(const std::string& title, const std::string& message, const std::vector<std::string>& buttons);

  bool m_headless;
  mutable std::mutex m_mutex;
  std::deque<int> m_answers;
};

}  // namespace native

namespace native {

// The local-notification package: Schedule (id, title, message, delay in
// whole seconds, vibrate, sound, extra data JSON text, picture PNG bytes or
// none, the activity a tap opens) keeps one record per reminder in
// "notifications/schedule.json" of the data folder; a record replaces the
// earlier one of its id. The picture lies beside it as "reminder-<id>.png".
// Cancel (id) removes one. A schedule file that cannot be read is logged and
// started again. The time of a record is the clock's now plus the delay.
class NotificationsModule : public Module {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  struct Reminder {
    std::int32_t id = 0;
    std::string time;        // UTC, "2024-05-01T10:15:00Z"
    std::int64_t delay = 0;  // seconds from when it was scheduled
    std::string title, message;
    bool vibrate = false, sound = false;
    std::string extra;            // the extra data as given
    std::filesystem::path image;  // empty: none
    std::string opens;            // the activity's class
  };
  // Without a clock, the system's.
  explicit NotificationsModule(std::filesystem::path dataDir, Clock clock = nullptr);

  // The records, in the order first scheduled.
  std::vector<Reminder> Scheduled() const;
  std::optional<Reminder> Find(std::int32_t id) const;
  std::filesystem::path Folder() const { return m_dataDir / "notifications"; }
  std::filesystem::path ScheduleFile() const { return Folder() / "schedule.json"; }

 private:
  void Schedule(Reminder reminder, const Bytes& png);
  void Cancel(std::int32_t id);

  mutable std::mutex m_mutex;
  std::filesystem::path m_dataDir;
  Clock m_clock;
};

// android.os.Build$VERSION: the API level as the static field SDK_INT.
class BuildVersionModule : public Module {
 public:
  explicit BuildVersionModule(std::int32_t apiLevel);
};

// The support desk: ShowZendeskSupport and ShowZendeskTicket (id) are
// appended to "support/requests.jsonl" of the data folder
// ({"time":..., "call":"ShowZendeskTicket", "ticket":"1234"});
// RequestZendeskUpdate (object, method) answers that object's method with
// the unread count of "support/unread.json" ({"unread": 2}; a text there is
// answered as it stands, so a bad answer can be played; no file: "0").
class SupportDeskModule : public Module {
 public:
  explicit SupportDeskModule(std::filesystem::path dataDir);

  struct Request {
    std::string call;
    std::string ticket;  // ShowZendeskTicket only
  };
  std::vector<Request> Requests() const;
  std::filesystem::path Folder() const { return m_dataDir / "support"; }
  std::filesystem::path RequestsFile() const { return Folder() / "requests.jsonl"; }
  std::filesystem::path UnreadFile() const { return Folder() / "unread.json"; }

 private:
  void Append(const Request& request);
  std::string UnreadAnswer() const;

  mutable std::mutex m_mutex;
  std::filesystem::path m_dataDir;
};

// The cross-promotion badge of the maker's wrapper: onGameStart (x, y) shows
// it, onGameEnd hides it, both kept in "badge/state.json" of the data folder
// ({"shown":true,"x":831,"y":192}); onUserInteraction is a touch while it
// shows. A touch while it shows taps it when "badge/click.json" exists: the
// file's text is sent as NuveBadgeClick to the badge's object and the file
// removed, so a click is played once.
class BadgeModule : public Module {
 public:
  BadgeModule(std::filesystem::path dataDir, std::string answerObject);

  struct State {
    bool shown = false;
    std::int32_t x = 0, y = 0;
    int interactions = 0;  // touches while shown
  };
  State Current() const;
  std::filesystem::path Folder() const { return m_dataDir / "badge"; }
  std::filesystem::path ClickFile() const { return Folder() / "click.json"; }
  std::filesystem::path StateFile() const { return Folder() / "state.json"; }

 private:
  void WriteState();

  mutable std::mutex m_mutex;
  std::filesystem::path m_dataDir;
  std::string m_answerObject;
  State m_state;
};

}  // namespace native
