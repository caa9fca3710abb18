#pragma once
// The engine's log: levels, a message event, and stderr by default:
// warnings and errors as they happen, every line when verbose.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/event.h"

namespace engine {

enum class LogType { Log, Warning, Error, Exception };

const char* LogTypeName(LogType type);

class Log {
 public:
  // Raised for every message, on the thread that logged it. Each App's
  // world has its own (a fresh App starts with no handlers); with no App
  // the process has one. Handlers run under the log's lock: they must not
  // log themselves. Logging works from any thread, with or without an App.
  static Event<LogType, const std::string&, const std::string&>& OnMessage();
  // Subscribes to OnMessage under the log's lock, and unsubscribes under it
  // when the subscription ends: for handlers that must not be called once
  // their subscription has ended while other threads log.
  using MessageHandler = std::function<void(LogType, const std::string&, const std::string&)>;
  static Subscription SubscribeMessages(MessageHandler handler);

  static void Write(LogType type, std::string_view message, std::string_view stackTrace = {});
  static void Info(std::string_view message) { Write(LogType::Log, message); }
  static void Warning(std::string_view message) { Write(LogType::Warning, message); }
  static void Error(std::string_view message) { Write(LogType::Error, message); }
  static void Exception(std::string_view message) { Write(LogType::Exception, message); }

  // Turns the default stderr sink on or off (tests turn it off to keep output clean).
  static void SetStderr(bool enabled);
  static bool StderrEnabled();
  // Info lines reach stderr too (--verbose).
  static void SetVerbose(bool verbose);
};

// Captures every message logged while alive, whatever App is current (or
// none); for tests and tools.
class LogCapture {
 public:
  struct Entry {
    LogType type;
    std::string message;
  };
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<Entry> Entries() const;
  // True when some message of the given type contains the text.
  bool Contains(LogType type, std::string_view text) const;
  std::size_t Count(LogType type) const;
  void Clear();

 private:
  friend class Log;
  void Add(LogType type, const std::string& message);

  mutable std::mutex m_mutex;
  std::vector<Entry> m_entries;
};

}  // namespace engine
