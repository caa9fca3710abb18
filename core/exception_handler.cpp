/*
 * Collects engine log messages, merges repeats, and writes them to a log file that is rotated by
 * size and can be joined with its predecessor for a mail. HandleLog may run on any thread and
 * fills a queue under m_mutex; Update starts a coroutine on the main thread that hands batches to
 * the pool, where Writer appends them under its own mutex. Awake sets the paths and Initialize
 * must follow before anything is recorded. Rotation and mailing close the file for a while, during
 * which Writer holds the lines. The first part supplies default machine facts and hooks.
 */
#include "core/exception_handler.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>

#include "core/app_paths_config.h"
#include "core/app_data.h"
#include "core/crash_reporter.h"
#include "core/ddebug.h"
#include "core/game_config.h"
#include "engine/app.h"
#include "engine/application.h"
#include "engine/scheduler.h"
#include "engine/slots.h"

namespace core {

namespace {

// The first value of /proc/cpuinfo's `key`, or "".
std::string CpuInfo(const std::string& key) {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    // A prefix match, since the key is padded with tabs before the colon. The first processor's
    // entry answers for the whole machine.
    if (line.compare(0, key.size(), key) != 0) continue;
    const auto colon = line.find(':');
    if (colon != std::string::npos) return line.substr(line.find_first_not_of(" \t", colon + 1));
  }
  return {};
}

std::string FirstLine(const char* file, const std::string& fallback) {
  std::ifstream in(file);
  std::string line;
  // A missing or unreadable file and an empty first line both give the fallback.
  return std::getline(in, line) && !line.empty() ? line : fallback;
}

std::string OperatingSystem() {
  utsname u{};
  if (::uname(&u) != 0) return "Linux";
  return std::string(u.sysname) + " " + u.release;
}

std::string MachineFact(const std::string& fact) {
  if (fact == "batteryLevel") return "-1";
  if (fact == "graphicsDeviceName") return "Zelvo software rasteriser";
  if (fact == "graphicsDeviceVersion") return "Software 1.0";
  if (fact == "operatingSystem") return OperatingSystem();
  if (fact == "processorType") return CpuInfo("model name");
  if (fact == "batteryStatus") return "Unknown";
  if (fact == "deviceType") return "Desktop";
  if (fact == "deviceModel") return FirstLine("/sys/class/dmi/id/product_name", "PC");
  if (fact == "graphicsMemorySize") return "0";
  if (fact == "graphicsMultiThreaded") return "False";
  if (fact == "graphicsShaderLevel") return "0";
  if (fact == "maxTextureSize") return "16384";
  if (fact == "operatingSystemFamily") return "Linux";
  if (fact == "processorCount") return std::to_string(std::thread::hardware_concurrency());
  if (fact == "processorFrequency") {
    const std::string mhz = CpuInfo("cpu MHz");
    // Drops the fraction: "2400.000" becomes "2400".
    return mhz.empty() ? "0" : mhz.substr(0, mhz.find('.'));
  }
  if (fact == "supportedRenderTargetCount") return "1";
  if (fact == "supports2DArrayTextures" || fact == "supports3DRenderTextures" || fact == "supports3DTextures")
    return "False";
  if (fact == "systemMemorySize") {
    const long pages = ::sysconf(_SC_PHYS_PAGES), size = ::sysconf(_SC_PAGE_SIZE);
    // Widened before multiplying, so the byte count does not overflow where long has 32 bits.
    // 4194304 pages of 4096 bytes give 16384 MiB; a failed sysconf returns -1 and gives 0.
    return std::to_string(pages > 0 && size > 0 ? static_cast<long long>(pages) * size / (1024 * 1024) : 0);
  }
  return {};
}

}  // namespace

// Defaults that let the log header and the mail text be built before the application installs its
// own hooks. The default mail hook sends nothing and leaves a warning, which itself is written
// only when DDebug is enabled.
LogFileHooks::LogFileHooks()
    : deviceFact(MachineFact),
      userId([] { return std::string(); }),
      appVersion([] { return std::string("1.0 (desktop)"); }),
      currentLanguage([] { return std::string("English"); }),
      connectionType([] {
        switch (engine::Application::internetReachability()) {
          case engine::NetworkReachability::NotReachable: return std::string("None");
          case engine::NetworkReachability::ReachableViaCarrierDataNetwork: return std::string("Mobile");
          case engine::NetworkReachability::ReachableViaLocalAreaNetwork: return std::string("WiFi");
        }
        return std::string("Unknown");
      }),
      lastCrash([] { return std::optional<CrashReport>(); }),
      sendEmail([](const std::string& subject, const std::string&, const std::string& recipient,
                   const std::string&) {
        DDebug::LogWarning("No mail composer: \"" + subject + "\" to " + recipient + " is not sent");
      }) {}

}  // namespace core

namespace Tools {

using core::DDebug;
namespace fs = std::filesystem;

namespace {

// Indexed by the numeric value of engine::LogType in LogInfo::Text, so the order must follow that
// enum.
constexpr const char* kLevelNames[] = {"Log", "Warning", "Error", "Exception"};

bool IsErrorLevel(engine::LogType type) {
  return type == engine::LogType::Error || type == engine::LogType::Exception;
}

std::string Seconds(double seconds) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.2f", seconds);
  return buffer;
}

std::string Moment(const core::DateTime& time, double seconds) {
  return time.ToString("yyyy-MM-dd HH:mm:ss:ffff") + "(" + Seconds(seconds) + ")";
}

// A file that cannot be opened reads as empty, which lets Send join the logs when no previous one
// exists.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Slot {
  engine::Handle<ExceptionHandler> instance;
};

}  // namespace

// A message seen once shows one moment; a repeated one shows its count and both ends, as in
// "<Error> {3} first - last", followed by the condition and the stack trace.
std::string LogInfo::Text() const {
  std::string text = "<" + std::string(kLevelNames[static_cast<int>(LogType)]) + ">";
  if (Count > 1) text += " {" + std::to_string(Count) + "}";
  text += " " + Moment(StartTime, StartTotalSeconds);
  if (Count > 1) text += " - " + Moment(EndTime, EndTotalSeconds);
  text += "\n" + Condition + "\n" + Stacktrace;
  return text;
}

// The buffered text writer of the current log. Lines written while it is
// closed are held and go first when it opens again, so none is lost to a
// rotation or a send. Shared with the pool's writes.
struct ExceptionHandler::Writer {
  std::mutex mutex;
  std::ofstream out;
  std::vector<QueuedText> held;

  bool Open(const fs::path& path) {
    std::lock_guard lock(mutex);
    if (out.is_open()) return true;
    // Append mode keeps what an earlier run, or the time before a send, left in the file.
    out.open(path, std::ios::binary | std::ios::app);
    if (!out.is_open()) return false;
    // Held lines are written under the same lock that opened the file, so no newer batch can get
    // in ahead of them.
    auto lines = std::move(held);
    held.clear();
    WriteLocked(lines);
    return true;
  }
  void Write(std::vector<QueuedText> lines) {
    std::lock_guard lock(mutex);
    if (!out.is_open()) {
      for (auto& l : lines) held.push_back(std::move(l));
      return;
    }
    WriteLocked(lines);
  }
  void Close() {
    std::lock_guard lock(mutex);
    if (out.is_open()) out.close();
  }

 private:
  // A batch goes to the disk whole, so an error is never left in the
  // buffer and the rotation's size test sees every line.
  void WriteLocked(const std::vector<QueuedText>& lines) {
    // The caller must hold the mutex; locking again here would deadlock, as std::mutex is not
    // recursive.
    for (const QueuedText& l : lines) out << l.text << '\n';
    out.flush();
  }
};

ExceptionHandler* ExceptionHandler::Instance() {
  auto& slot = engine::World().Get<Slot>();
  if (auto* handler = slot.instance.get()) return handler;
  auto object = engine::GameObject::Create("Singleton: Tools.ExceptionHandler");
  return object->AddComponent<ExceptionHandler>();
}

void ExceptionHandler::Awake() {
  auto& slot = engine::World().Get<Slot>();
  // A second handler removes its own object and leaves the registered one in place. It never gets
  // its paths, and is not initialized.
  if (auto* other = slot.instance.get(); other && other != this) {
    engine::Destroy(gameObject());
    return;
  }
  slot.instance = engine::Ref(this);
  engine::DontDestroyOnLoad(gameObject());
  const fs::path data = engine::App::Current()->Application().persistentDataPath();
  m_logPath = data / "log.txt";
  m_prevLogPath = data / "log1.txt";
  m_sendingLogPath = data / "log_sending.txt";
}

void ExceptionHandler::Initialize() {
  // A finished handler cannot be started again.
  if (m_initialized || m_finished) return;
  // Set before subscribing, because HandleLog measures its seconds from this moment.
  m_startTime = core::DateTime::Now();
  m_streamWriter = std::make_shared<Writer>();
  // A failed open does not stop the start: Writer holds the lines until a later open succeeds.
  if (!OpenWriter()) DDebug::LogError("ExceptionHandler: cannot open " + m_logPath.string());
  // The header is queued before the subscription exists, so it comes ahead of the messages.
  CheckFirstInit();
  // The callback holds a handle rather than `this`, so a message arriving after the handler is
  // gone finds null and is ignored.
  auto handle = engine::Ref(this);
  m_logSubscription = engine::Log::OnMessage().Subscribe(
      [handle](engine::LogType type, const std::string& condition, const std::string& stackTrace) {
        if (auto* self = handle.get()) self->HandleLog(condition, stackTrace, type);
      });
  m_initialized = true;
}

bool ExceptionHandler::OpenWriter() {
  std::error_code ec;
  // The error code is ignored here; if the directory is missing, opening the file fails and
  // reports it.
  fs::create_directories(m_logPath.parent_path(), ec);
  return m_streamWriter && m_streamWriter->Open(m_logPath);
}

std::vector<std::string> ExceptionHandler::HeaderTexts() {
  std::vector<std::string> texts;
  texts.push_back("============= " + core::DateTime::Now().ToString() + " =============");
  texts.push_back("============= SessionId = " + std::to_string(core::AppData::SessionId()) + " =============");
  static constexpr const char* kFacts[] = {
      "batteryLevel",          "graphicsDeviceName",    "graphicsDeviceVersion",      "operatingSystem",
      "processorType",         "batteryStatus",         "deviceType",                 "deviceModel",
      "graphicsMemorySize",    "graphicsMultiThreaded", "graphicsShaderLevel",        "maxTextureSize",
      "operatingSystemFamily", "processorCount",        "processorFrequency",         "supportedRenderTargetCount",
      "supports2DArrayTextures", "supports3DRenderTextures", "supports3DTextures", "systemMemorySize"};
  try {
    for (const char* name : kFacts)
      texts.push_back("SystemInfo." + std::string(name) + " = " +
                      core::CallHook(&core::LogFileHooks::deviceFact, std::string(name)));
    texts.push_back("SystemInfo.PersistentDataPath = " + core::AppPathsConfig::SavesPath());
    texts.push_back(std::string(64, '=') + "\n\n\n");
  } catch (const std::exception& e) {
    // When a fact throws, the lines gathered so far are kept and this one tells why the list ends.
    texts.push_back(std::string("SystemInfo.Error = ") + e.what());
  }
  return texts;
}

void ExceptionHandler::CheckFirstInit() {
  for (std::string& text : HeaderTexts()) SaveLog(std::move(text));
}

// Merges a run of equal conditions into one entry. The newest entry waits in m_lastLogInfo and is
// queued when a different condition arrives or Finish runs: after A, A, B the queue holds A with
// count 2, and B is still waiting. Only the condition is compared, so the level and stack trace
// are those of the first occurrence.
void ExceptionHandler::HandleLog(const std::string& condition, const std::string& stackTrace, engine::LogType type) {
  if (!IsErrorLevel(type)) {
    const auto* config = core::GameConfig::Instance();
    if (!config || !config->SimpleDebug) return;
  }
  const core::DateTime now = core::DateTime::Now();
  const double seconds = (now - m_startTime).TotalSeconds();
  std::lock_guard lock(m_mutex);
  // Read under the lock in which Finish sets it, so a message from another thread is either taken
  // along by Finish or dropped.
  if (m_finished) return;
  if (m_lastLogInfo && m_lastLogInfo->Condition != condition) {
    m_logInfos.push_back({m_lastLogInfo->Text()});
    m_lastLogInfo.reset();
  }
  // The count starts at 0 and the next line raises it, so a first occurrence ends at 1 and keeps
  // its end time equal to its start.
  if (!m_lastLogInfo) m_lastLogInfo = LogInfo{condition, 0, type, stackTrace, now, now, seconds, seconds};
  if (++m_lastLogInfo->Count >= 2) {
    m_lastLogInfo->EndTime = now;
    m_lastLogInfo->EndTotalSeconds = seconds;
  }
}

void ExceptionHandler::SaveLog(std::string text) {
  std::lock_guard lock(m_mutex);
  m_logInfos.push_back({std::move(text)});
}

std::size_t ExceptionHandler::QueuedTexts() const {
  std::lock_guard lock(m_mutex);
  return m_logInfos.size();
}

// The writer loop starts in the frame after texts were queued, on the main
// thread, whatever thread logged them.
void ExceptionHandler::Update() {
  // m_isSaving lets one writer loop run at a time; texts queued in the meantime go into its next
  // batch or wait for a later Update.
  if (!m_initialized || m_finished || m_isSaving || QueuedTexts() == 0) return;
  StartTask(WriterLoop());
}

engine::Task<void> ExceptionHandler::WriterLoop() {
  m_isSaving = true;
  for (;;) {
    auto notReopening = [this] { return !m_isReopeningStream; };
    // Waits while Send has the file closed, so the queue is not drained during the join.
    co_await engine::Until(notReopening);
    std::vector<QueuedText> batch;
    {
      // The lock covers just the move out of the queue, so logging threads do not wait for the
      // disk.
      std::lock_guard lock(m_mutex);
      batch.assign(std::make_move_iterator(m_logInfos.begin()), std::make_move_iterator(m_logInfos.end()));
      m_logInfos.clear();
    }
    if (batch.empty() || !m_streamWriter) break;
    // The job owns the batch and shares the writer, so neither depends on the handler staying
    // alive while the pool works.
    auto write = [writer = m_streamWriter, batch = std::move(batch)]() mutable { writer->Write(std::move(batch)); };
    co_await engine::RunOnPool(std::move(write));
  }
  // m_isSaving is still set here, so no second loop starts while the log is measured and moved.
  co_await Rotate();
  m_isSaving = false;
}

engine::Task<void> ExceptionHandler::Rotate() {
  auto sizeOf = [path = m_logPath]() -> std::int64_t {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    // An unreadable size becomes -1, which stays under the limit, so no rotation is tried.
    return ec ? -1 : static_cast<std::int64_t>(size);
  };
  const std::int64_t size = co_await engine::RunOnPool(std::move(sizeOf));
  if (size <= MAX_LOG_FILESIZE) co_return;

  m_isReopeningStream = true;
  // Closed before the rename; otherwise the open stream would go on writing into the moved file.
  m_streamWriter->Close();
  auto move = [log = m_logPath, previous = m_prevLogPath]() -> std::string {
    std::error_code ec;
    if (fs::exists(previous, ec) && !fs::remove(previous, ec))
      return "cannot delete " + previous.string() + ": " + ec.message();
    fs::rename(log, previous, ec);
    if (ec) return "cannot move " + log.string() + ": " + ec.message();
    fs::remove(log, ec);
    return {};
  };
  const std::string error = co_await engine::RunOnPool(std::move(move));
  if (!error.empty()) core::CrashReporter::RecordException("ExceptionHandler: " + error);
  // Runs after a failed move too: the old log is then still in place and is simply continued.
  if (!OpenWriter()) DDebug::LogError("ExceptionHandler: cannot open " + m_logPath.string());
  CheckFirstInit();
  m_isReopeningStream = false;
}

void ExceptionHandler::SendLogToEmail() {
  if (m_isSendingLog) return;
  if (!m_initialized) {
    DDebug::LogError("ExceptionHandler: the log file was not started; nothing to send");
    return;
  }
  m_isSendingLog = true;
  StartTask(Send());
}

engine::Task<void> ExceptionHandler::Send() {
  std::string body;
  using Hooks = core::LogFileHooks;
  // The body is built before the file is closed, so a hook that throws leaves the log running. The
  // flag is cleared on that path so that a later send can start.
  try {
    body += "User ID = " + core::CallHook(&Hooks::userId) + "\n";
    body += "App version = " + core::CallHook(&Hooks::appVersion) +
            " OS version : " + core::CallHook(&Hooks::deviceFact, "operatingSystem") + "\n";
    body += "Device Model = " + core::CallHook(&Hooks::deviceFact, "deviceModel") + "\n";
    body += "Current Language = " + core::CallHook(&Hooks::currentLanguage) + "\n";
    body += "Type Connection = " + core::CallHook(&Hooks::connectionType);
    if (const auto crash = core::CallHook(&Hooks::lastCrash))
      body += "\n\n-=== CrashReport===-\n" + crash->time + crash->text;
  } catch (const std::exception& e) {
    DDebug::LogError(std::string("ExceptionHandler: the log mail cannot be written: ") + e.what());
    m_isSendingLog = false;
    co_return;
  }

  m_isReopeningStream = true;
  // A batch already on its way to the pool now lands in Writer's held lines and is written when
  // the file opens again.
  m_streamWriter->Close();
  auto join = [log = m_logPath, previous = m_prevLogPath, sending = m_sendingLogPath]() -> std::string {
    std::error_code ec;
    fs::remove(sending, ec);
    std::ofstream out(sending, std::ios::binary | std::ios::trunc);
    // The current log goes first and the older one after it.
    out << ReadAll(log) << ReadAll(previous);
    out.close();
    // Checked after close(), so a failure in the last flush counts as well.
    return out ? std::string() : "cannot write " + sending.string();
  };
  const std::string error = co_await engine::RunOnPool(std::move(join));
  if (!OpenWriter()) DDebug::LogError("ExceptionHandler: cannot open " + m_logPath.string());
  m_isReopeningStream = false;
  // Cleared before the error is looked at, so a failed join does not block the next attempt.
  m_isSendingLog = false;
  if (!error.empty()) {
    DDebug::LogError("ExceptionHandler: " + error + "; no mail");
    co_return;
  }
  core::CallHook(&Hooks::sendEmail, "Zelvo Log", body, Hooks::Get().supportAddress, m_sendingLogPath.string());
}

// Writes out what is still in memory, including the entry waiting for repeats. Both quitting and
// destruction call it; the second call returns at once because m_finished is set.
void ExceptionHandler::Finish() {
  if (m_finished || !m_initialized) return;
  // Unsubscribed first, so that new messages stop coming while the queue is emptied.
  m_logSubscription.Reset();
  std::vector<QueuedText> rest;
  {
    std::lock_guard lock(m_mutex);
    m_finished = true;
    for (auto& q : m_logInfos) rest.push_back(std::move(q));
    m_logInfos.clear();
    if (m_lastLogInfo) rest.push_back({m_lastLogInfo->Text()});
    m_lastLogInfo.reset();
  }
  if (!m_streamWriter) return;
  // A rotation or a send may have the file closed at this moment, and Write would then merely hold
  // the lines.
  OpenWriter();
  m_streamWriter->Write(std::move(rest));
  m_streamWriter->Close();
}

void ExceptionHandler::OnApplicationQuit() { Finish(); }

void ExceptionHandler::OnDestroy() {
  Finish();
  auto& slot = engine::World().Get<Slot>();
  // A duplicate destroyed by Awake also comes through here; the comparison keeps it from clearing
  // the registered handler.
  if (slot.instance == this) slot.instance.reset();
}

}  // namespace Tools
