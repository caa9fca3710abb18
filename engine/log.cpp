#include "engine/log.h"

#include <atomic>
#include <cstdio>

namespace engine {
namespace {

std::recursive_mutex& LogMutex() {
  static std::recursive_mutex m;
  return m;
}

std::atomic<bool>& StderrFlag() {
  static std::atomic<bool> flag{true};
  return flag;
}

}  // namespace

const char* LogTypeName(LogType type) {
  switch (type) {
    case LogType::Log: return "Log";
    case LogType::Warning: return "Warning";
    case LogType::Error: return "Error";
    case LogType::Exception: return "Exception";
  }
  return "Log";
}

Event<LogType, const std::string&, const std::string&>& Log::OnMessage() {
  static Event<LogType, const std::string&, const std::string&> event;
  return event;
}

void Log::Write(LogType type, std::string_view message, std::string_view stackTrace) {
  const std::string text(message);
  const std::string trace(stackTrace);
  std::lock_guard lock(LogMutex());
  if (StderrFlag().load()) {
    std::fprintf(stderr, "[%s] %s\n", LogTypeName(type), text.c_str());
    if (!trace.empty()) std::fprintf(stderr, "%s\n", trace.c_str());
  }
  OnMessage().Invoke(type, text, trace);
}

void Log::SetStderr(bool enabled) { StderrFlag().store(enabled); }
bool Log::StderrEnabled() { return StderrFlag().load(); }

LogCapture::LogCapture() {
  std::lock_guard lock(LogMutex());
  m_id = Log::OnMessage().Add([this](LogType type, const std::string& message, const std::string&) {
    std::lock_guard l(m_mutex);
    m_entries.push_back({type, message});
  });
}

LogCapture::~LogCapture() {
  std::lock_guard lock(LogMutex());
  Log::OnMessage().Remove(m_id);
}

std::vector<LogCapture::Entry> LogCapture::Entries() const {
  std::lock_guard l(m_mutex);
  return m_entries;
}

bool LogCapture::Contains(LogType type, std::string_view text) const {
  std::lock_guard l(m_mutex);
  for (const auto& e : m_entries)
    if (e.type == type && e.message.find(text) != std::string::npos) return true;
  return false;
}

std::size_t LogCapture::Count(LogType type) const {
  std::lock_guard l(m_mutex);
  std::size_t n = 0;
  for (const auto& e : m_entries) n += e.type == type;
  return n;
}

void LogCapture::Clear() {
  std::lock_guard l(m_mutex);
  m_entries.clear();
}

}  // namespace engine
