#include "engine/log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

#include "engine/slots.h"

namespace engine {
namespace {

std::recursive_mutex& LogMutex() {
  static std::recursive_mutex m;
  return m;
}

using MessageEvent = Event<LogType, const std::string&, const std::string&>;

// The message event of the App's world. Writers look it up under the log's
// lock and it is destroyed under that lock, so a thread logging while the
// App goes never reaches a dead event.
// Removes a SubscribeMessages handler under the log's lock.
struct LockedRemoval final : detail::EventCore {
  MessageEvent* event = nullptr;
  void Remove(std::uint64_t id) override {
    std::lock_guard lock(LogMutex());
    if (event) event->Remove(id);
  }
};

struct MessageSlot {
  std::unique_ptr<MessageEvent> event = std::make_unique<MessageEvent>();
  std::shared_ptr<LockedRemoval> removal = [this] {
    auto r = std::make_shared<LockedRemoval>();
    r->event = event.get();
    return r;
  }();
  MessageSlot() = default;
  MessageSlot(const MessageSlot&) = delete;
  MessageSlot& operator=(const MessageSlot&) = delete;
  ~MessageSlot() {
    std::lock_guard lock(LogMutex());
    removal->event = nullptr;
    event.reset();
  }
};

// Live captures: they belong to no App (a capture sees what an App logs
// while it is torn down, and what is logged with no App). Under the log's lock.
std::vector<LogCapture*>& Captures() {
  static std::vector<LogCapture*> captures;
  return captures;
}

std::atomic<bool>& StderrFlag() {
  static std::atomic<bool> flag{true};
  return flag;
}

std::atomic<bool>& VerboseFlag() {
  static std::atomic<bool> flag{false};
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
  return *World().Get<MessageSlot>().event;
}

Subscription Log::SubscribeMessages(MessageHandler handler) {
  std::lock_guard lock(LogMutex());
  MessageSlot& slot = World().Get<MessageSlot>();
  const auto id = slot.event->Add(std::move(handler));
  return Subscription(std::weak_ptr<detail::EventCore>(slot.removal), id);
}

void Log::Write(LogType type, std::string_view message, std::string_view stackTrace) {
  const std::string text(message);
  const std::string trace(stackTrace);
  std::lock_guard lock(LogMutex());
  if (StderrFlag().load() && (type != LogType::Log || VerboseFlag().load())) {
    std::fprintf(stderr, "[%s] %s\n", LogTypeName(type), text.c_str());
    if (!trace.empty()) std::fprintf(stderr, "%s\n", trace.c_str());
  }
  if (MessageSlot* slot = World().Find<MessageSlot>(); slot && slot->event) slot->event->Invoke(type, text, trace);
  for (LogCapture* capture : Captures()) capture->Add(type, text);
}

void Log::SetStderr(bool enabled) { StderrFlag().store(enabled); }
bool Log::StderrEnabled() { return StderrFlag().load(); }
void Log::SetVerbose(bool verbose) { VerboseFlag().store(verbose); }

LogCapture::LogCapture() {
  std::lock_guard lock(LogMutex());
  Captures().push_back(this);
}

LogCapture::~LogCapture() {
  std::lock_guard lock(LogMutex());
  std::erase(Captures(), this);
}

void LogCapture::Add(LogType type, const std::string& message) {
  std::lock_guard l(m_mutex);
  m_entries.push_back({type, message});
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
