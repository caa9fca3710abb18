#pragma once
// Tools::ExceptionHandler: the diagnostics log file in the data folder.
//
// Once started (Initialize), every engine log message of level Error or
// Exception, and of every level when GameConfig::SimpleDebug is set, is
// written to "log.txt" below a header that describes the device. A run of
// one message is collapsed into one entry with its count and the times of
// its first and last coming; an entry is written when another message
// comes, and the last one when the app ends. What the writer takes is on
// the disk at once (flushed per batch), errors included. Past MAX_LOG_FILESIZE bytes, "log.txt"
// becomes "log1.txt" and a new log with a fresh header starts.
// SendLogToEmail joins both into "log_sending.txt" and mails it to support.
//
// Messages may come from any thread; writing, rotating and sending run in
// the component's coroutines on the main thread, file work on the pool.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/core_hooks.h"
#include "core/date_time.h"
#include "engine/event.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/task.h"

namespace core {

// What the log file needs from the device and the later subsystems.
struct LogFileHooks : WorldHooks<LogFileHooks> {
  // A fact of the header by its label without "SystemInfo." (e.g.
  // "batteryLevel", "deviceModel"); may throw, which ends the header.
  // Default: the machine's.
  std::function<std::string(const std::string& fact)> deviceFact;
  // The mail's facts. Defaults: "", the desktop build's version, the
  // machine's system, "English", the engine's reachability.
  std::function<std::string()> userId;
  std::function<std::string()> appVersion;
  std::function<std::string()> currentLanguage;
  std::function<std::string()> connectionType;
  // The last crash's time and report; default: none.
  struct CrashReport {
    std::string time;
    std::string text;
  };
  std::function<std::optional<CrashReport>()> lastCrash;
  // Hands a mail to the device's composer. Default: a warning, no mail.
  std::function<void(const std::string& subject, const std::string& body, const std::string& recipient,
                     const std::string& attachment)>
      sendEmail;
  // Who receives the logs.
  std::string supportAddress = "support@halvern.io";

  LogFileHooks();
};

}  // namespace core

namespace Tools {

struct LogInfo {
  std::string Condition;
  int Count = 0;
  engine::LogType LogType = engine::LogType::Log;
  std::string Stacktrace;
  core::DateTime StartTime;
  core::DateTime EndTime;
  double StartTotalSeconds = 0;
  double EndTotalSeconds = 0;

  // "<Error> {3} 2024-05-01 10:15:00:1234(1.50) - ...(2.75)\ncondition\nstack"
  std::string Text() const;
};

class ExceptionHandler : public engine::Component {
 public:
  static constexpr std::int64_t MAX_LOG_FILESIZE = 1'048'576;

  // The instance; made on first use as the scene object "Singleton:
  // Tools.ExceptionHandler", kept across scene loads.
  static ExceptionHandler* Instance();

  // Starts the log; later calls do nothing.
  void Initialize();
  // The engine's log callback.
  void HandleLog(const std::string& condition, const std::string& stackTrace, engine::LogType type);
  // Queues one text for the file.
  void SaveLog(std::string text);
  // Mails both logs to support; nothing while a send runs.
  void SendLogToEmail();

  const std::filesystem::path& LogPath() const { return m_logPath; }
  const std::filesystem::path& PreviousLogPath() const { return m_prevLogPath; }
  const std::filesystem::path& SendingLogPath() const { return m_sendingLogPath; }
  bool IsInitialized() const { return m_initialized; }
  bool IsSaving() const { return m_isSaving; }
  bool IsSendingLog() const { return m_isSendingLog; }
  // Texts queued and not written yet.
  std::size_t QueuedTexts() const;

  // The header's texts, as written at the top of each new log.
  static std::vector<std::string> HeaderTexts();

 protected:
  void Awake() override;
  void Update() override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

 private:
  struct Writer;

  void CheckFirstInit();
  engine::Task<void> WriterLoop();
  engine::Task<void> Rotate();
  engine::Task<void> Send();
  // Writes the pending entry and the queue at once and closes the writer.
  void Finish();
  bool OpenWriter();

  std::filesystem::path m_logPath, m_prevLogPath, m_sendingLogPath;
  std::shared_ptr<Writer> m_streamWriter;
  bool m_initialized = false;
  core::DateTime m_startTime;

  mutable std::mutex m_mutex;  // the pending entry and the queue
  std::optional<LogInfo> m_lastLogInfo;
  struct QueuedText {
    std::string text;
  };
  std::deque<QueuedText> m_logInfos;

  bool m_isSaving = false;
  bool m_isReopeningStream = false;
  bool m_isSendingLog = false;
  bool m_finished = false;
  engine::Subscription m_logSubscription;
};

}  // namespace Tools
