/*
 * Owns the engine's subsystems, drives them frame by frame and turns the command line into
 * options. Construction hands each part the ones it depends on, and teardown releases them in a
 * matching order. Run repeats Step until a frame limit, a quit request or a stop signal ends it,
 * then shuts down. Within a frame, scene updates, coroutines and hooks follow a fixed sequence
 * that other code can attach to by phase.
 */
#include "engine/app.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <exception>
#include <iostream>
#include <sstream>
#include <thread>

#include "engine/application.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/player_prefs.h"
#include "engine/render/image_codec.h"
#include "engine/scene_manager.h"
#include "engine/scheduler.h"
#include "engine/slots.h"
#include "engine/thread_pool.h"
#include "engine/time.h"
#include "engine/web/web_request.h"

namespace engine {

namespace {

// Stored with release and loaded with acquire, so a thread that gets the pointer also sees the app
// as constructed.
std::atomic<App*> g_current{nullptr};

// Cleanup has to stay the last phase: its value sizes the hook table, and a phase behind it would
// index past the end.
constexpr std::size_t kPhaseCount = static_cast<std::size_t>(FramePhase::Cleanup) + 1;

// Call it only from inside a catch block: it rethrows the current exception to find its type, and
// without one `throw` ends the program.
void LogCurrentException(const char* where) {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Exception(std::string(where) + ": " + e.what());
  } catch (...) {
    Log::Exception(std::string(where) + ": unknown exception");
  }
}

// The type a signal handler may portably write to; all other work is left to the run loop.
volatile std::sig_atomic_t g_stopSignal = 0;

void OnStopSignal(int) { g_stopSignal = 1; }

// SIGINT and SIGTERM only raise a flag while a run is on; the handlers that
// were there before come back after it.
class StopSignals {
 public:
  StopSignals() {
    // Cleared first, so a signal left over from an earlier run does not stop this one.
    g_stopSignal = 0;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    action.sa_flags = SA_RESTART;  // reads and writes in flight carry on
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &m_int);
    sigaction(SIGTERM, &action, &m_term);
  }
  ~StopSignals() {
    sigaction(SIGINT, &m_int, nullptr);
    sigaction(SIGTERM, &m_term, nullptr);
  }
  // A copy would put the saved handlers back a second time, possibly while a run is still on.
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  static bool Raised() { return g_stopSignal != 0; }

 private:
  struct sigaction m_int {};
  struct sigaction m_term {};
};

}  // namespace

// The last match wins, so a repeated option overrides earlier ones. An entry "phone" gives an
// empty string, "cloud-dir=saves" gives "saves" for "cloud-dir", and no match gives nullopt. The
// "=" must follow the name directly, so a longer name with the same beginning does not match.
std::optional<std::string> AppOptions::Extra(std::string_view name) const {
  std::optional<std::string> found;
  for (const std::string& e : extra) {
    if (e == name) found = std::string();
    else if (e.size() > name.size() && e.compare(0, name.size(), name) == 0 && e[name.size()] == '=')
      found = e.substr(name.size() + 1);
  }
  return found;
}

struct App::Impl {
  struct Hook {
    HookId id;
    std::function<void()> fn;
    // Removal only sets this mark, because the list may be in the middle of a pass.
    bool removed = false;
  };

  // Declared in construction order; ~Impl undoes it in reverse after
  // joining the pool, so pool work never outlives what it reports to.
  AppOptions options;
  std::unique_ptr<SlotStore> slots = std::make_unique<SlotStore>();
  std::shared_ptr<Clock> clock;
  // Does not own the clock; it points into `clock` and is cleared just before that is released.
  FixedStepClock* fixedStep = nullptr;  // the clock, when the run steps it itself
  std::unique_ptr<TimeState> time;
  std::unique_ptr<ThreadPool> pool;
  std::unique_ptr<Scheduler> scheduler;
  std::unique_ptr<ApplicationState> application;
  std::unique_ptr<PlayerPrefsStore> prefs;
  std::unique_ptr<SceneManager> scenes;

  std::vector<std::shared_ptr<Hook>> hooks[kPhaseCount];
  HookId lastHook = 0;
  // Atomic, so a quit can be requested from another thread while Run polls it.
  std::atomic<bool> quit{false};
  std::atomic<int> exitCode{0};
  bool shutDown = false;
  bool inFrame = false;

  ~Impl() { Teardown(); }

  // Runs from ~App and again from ~Impl, so everything here has to stand being repeated. The null
  // checks also cover a constructor that threw halfway and left later parts unset.
  void Teardown() {
    if (pool) pool->Stop();
    if (scheduler) scheduler->Teardown();
    scenes.reset();
    // The world goes once no object or coroutine can reach it.
    if (slots) slots->Clear();
    prefs.reset();
    application.reset();
    // The scheduler was built on the clock, time and pool, so it goes before all three.
    scheduler.reset();
    pool.reset();
    time.reset();
    fixedStep = nullptr;
    clock.reset();
  }

  void RunHooks(FramePhase phase) {
    auto& list = hooks[static_cast<std::size_t>(phase)];
    if (list.empty()) return;
    const std::size_t count = list.size();  // hooks added now wait for the next frame
    // Set when a pass meets a marked hook. A hook that removes itself while running is therefore
    // skipped and erased on the next pass.
    bool anyRemoved = false;
    for (std::size_t i = 0; i < count && i < list.size(); ++i) {
      std::shared_ptr<Hook> hook = list[i];  // keeps it alive if the list changes
      if (hook->removed) {
        anyRemoved = true;
        continue;
      }
      // A hook that throws is logged, and the ones after it still run.
      try {
        hook->fn();
      } catch (...) {
        LogCurrentException("frame hook");
      }
    }
    // Erasing waits until the loop is over, so no index shifts under it.
    if (anyRemoved) std::erase_if(list, [](const auto& h) { return h->removed; });
  }

  // Before a fixed-step frame: the pool's work and the web transfers that
  // earlier frames started have landed (see App::Run).
  void Settle() {
    pool->WaitIdle();
    using clock = std::chrono::steady_clock;
    // A transfer still active at the deadline stops holding up this loop, and the frame goes ahead
    // without it.
    const auto deadline = clock::now() + std::chrono::duration<double>(kWebSettleSeconds);
    while (web::ActiveTransfers() > 0 && clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    pool->WaitIdle();  // work a finished transfer handed on
  }
};

App::App(AppOptions options, std::shared_ptr<Clock> clock) : m_impl(std::make_unique<Impl>()) {
  Impl& m = *m_impl;
  m.options = std::move(options);
  // A clock passed in wins over the headless option, which only picks the default.
  if (clock) m.clock = std::move(clock);
  else if (m.options.headless) m.clock = std::make_shared<FixedStepClock>();
  else m.clock = std::make_shared<RealClock>();
  // Found by type and not by option, so a fixed-step clock supplied by the caller also switches on
  // the fixed-step behaviour.
  m.fixedStep = dynamic_cast<FixedStepClock*>(m.clock.get());
  m.time = std::make_unique<TimeState>(*m.clock);
  m.pool = std::make_unique<ThreadPool>();
  m.scheduler = std::make_unique<Scheduler>(*m.clock, *m.time, *m.pool);
  // Uses the stored options, as the parameter has been moved from.
  m.application = std::make_unique<ApplicationState>(m.options);
  m.prefs = std::make_unique<PlayerPrefsStore>(PlayerPrefsStore::FileIn(m.application->persistentDataPath()));
  m.scenes = std::make_unique<SceneManager>(*this);
  // Published last, so Current() does not hand out this app while its parts are still being built.
  g_current.store(this, std::memory_order_release);
}

App::~App() {
  // An exception leaving a destructor would end the program, so it is logged and the teardown
  // still happens.
  try {
    Shutdown();
  } catch (...) {
    LogCurrentException("shutdown");
  }
  m_impl->Teardown();
  App* self = this;
  // Clears the pointer only if it still names this app; a newer app that replaced it stays
  // current.
  g_current.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

App* App::Current() { return g_current.load(std::memory_order_acquire); }

const AppOptions& App::Options() const { return m_impl->options; }
Clock& App::GetClock() { return *m_impl->clock; }
TimeState& App::Time() { return *m_impl->time; }
Scheduler& App::GetScheduler() { return *m_impl->scheduler; }
ThreadPool& App::Pool() { return *m_impl->pool; }
SceneManager& App::Scenes() { return *m_impl->scenes; }
PlayerPrefsStore& App::Prefs() { return *m_impl->prefs; }
ApplicationState& App::Application() { return *m_impl->application; }
SlotStore& App::Slots() { return *m_impl->slots; }

void App::Frame() {
  Impl& m = *m_impl;
  if (m.inFrame) {
    Log::Error("App::Frame called from inside a frame");
    return;
  }
  m.inFrame = true;
  // Resets the flag on every way out, including an exception; otherwise all later frames would be
  // refused.
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{m.inFrame};

  // A fixed-step frame sees what earlier frames' work posted, never what
  // arrives during it, so frame N is the same on every run.
  if (m.fixedStep) m.scheduler->Fence();
  m.time->BeginFrame();
  m.RunHooks(FramePhase::Input);
  m.scenes->RunUpdate();
  m.RunHooks(FramePhase::Update);
  // Between the two scene passes: coroutines see this frame's Update results, and LateUpdate sees
  // what the coroutines did.
  m.scheduler->RunCoroutines();
  m.RunHooks(FramePhase::Coroutines);
  m.scenes->RunLateUpdate();
  m.RunHooks(FramePhase::LateUpdate);
  m.RunHooks(FramePhase::Layout);
  m.RunHooks(FramePhase::Render);
  m.scheduler->RunEndOfFrame();
  m.RunHooks(FramePhase::EndOfFrame);
  // Follows the end-of-frame work, so the Cleanup hooks are the only ones that run after the flush
  // in the same frame.
  m.scenes->FlushDestroyed();
  m.RunHooks(FramePhase::Cleanup);
}

void App::Step() {
  if (m_impl->fixedStep) {
    // Settling comes before the time moves, so results of earlier frames are in before the new
    // frame begins.
    m_impl->Settle();
    m_impl->fixedStep->Step(kHeadlessFrameTime);
  }
  Frame();
}

int App::Run() {
  Impl& m = *m_impl;
  StopSignals signals;
  // Sleeping makes sense only when real time passes by itself; headless, fake and fixed-step runs
  // go as fast as they can.
  const bool pace = !m.options.headless && !m.clock->IsFake() && !m.fixedStep;
  Log::Info(m.fixedStep ? "App: running on a fixed step of 1/60 s per frame" : "App: running");
  std::int64_t frames = 0;
  while (!m.quit.load()) {
    // Checked ahead of the step too, so a limit of 0 runs no frame at all.
    if (m.options.frames && frames >= *m.options.frames) break;
    Step();
    ++frames;
    // Looked at between frames, so the current frame is completed. A quit already requested keeps
    // its own exit code.
    if (StopSignals::Raised() && !m.quit.load()) {
      Log::Info("App: stopping on a signal after frame " + std::to_string(frames));
      RequestQuit(0);
    }
    // Leaves before the pacing below, so the last frame is not followed by a needless sleep.
    if (m.options.frames && frames >= *m.options.frames) break;
    const int target = m.time->TargetFrameRate();
    const int fps = target > 0 ? target : kDefaultFrameRate;
    if (pace && !m.quit.load()) {
      // Measured from the start of the frame, so its own work counts: at 60 frames per second, a
      // frame that took 10 ms sleeps about 6.7 ms.
      const double end = m.time->FrameStartClock() + 1.0 / fps;
      const double now = m.clock->Now();
      if (end > now) m.clock->Sleep(end - now);
    }
  }
  Shutdown();
  return m.exitCode.load();
}

void App::RequestQuit(int exitCode) {
  // Stored before the flag, so a loop that sees the quit also reads the code belonging to it.
  m_impl->exitCode.store(exitCode);
  m_impl->quit.store(true);
}

bool App::QuitRequested() const { return m_impl->quit.load(); }

void App::SetPaused(bool paused) { m_impl->scenes->BroadcastPause(paused); }
void App::SetFocused(bool focused) { m_impl->scenes->BroadcastFocus(focused); }

void App::Shutdown() {
  Impl& m = *m_impl;
  // Run calls this and the destructor calls it again. The flag is set before the work, so a call
  // made from a quit handler returns at once.
  if (m.shutDown) return;
  m.shutDown = true;
  m.scenes->BroadcastPause(true);
  m.scenes->BroadcastQuit();
  // Saved after the broadcasts, so preferences that pause and quit handlers change are included,
  // and before the objects are destroyed.
  m.prefs->Save();
  m.scenes->DestroyAll();
}

App::HookId App::AddHook(FramePhase phase, std::function<void()> hook) {
  Impl& m = *m_impl;
  // Ids start at 1 and are not reused, so 0 can stand for no hook.
  const HookId id = ++m.lastHook;
  m.hooks[static_cast<std::size_t>(phase)].push_back(std::make_shared<Impl::Hook>(Impl::Hook{id, std::move(hook)}));
  return id;
}

void App::RemoveHook(HookId id) {
  for (auto& list : m_impl->hooks) {
    for (auto& h : list) {
      if (h->id == id) h->removed = true;  // erased after the phase's next pass
    }
  }
}

// ---- command line ----

namespace {

struct CommandLineOption {
  const char* name;
  const char* value;  // placeholder of the value; nullptr for a flag
  const char* help;
  // Stores the value; false when it is not acceptable.
  bool (*apply)(AppOptions& options, std::string_view name, const std::string& value);
};

// The field is a template argument, so one function body serves every path option and still fits
// the plain function pointer in the table.
template <std::filesystem::path AppOptions::*Field>
bool SetPath(AppOptions& o, std::string_view, const std::string& v) {
  if (v.empty()) return false;
  o.*Field = v;
  return true;
}

bool SetHeadless(AppOptions& o, std::string_view, const std::string&) {
  o.headless = true;
  return true;
}

bool SetFrames(AppOptions& o, std::string_view, const std::string& v) {
  std::int64_t n = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  // The whole text must be a number: "12x" stops early and is refused, as is -1, while 0 is
  // accepted.
  if (ec != std::errc() || end != v.data() + v.size() || v.empty() || n < 0) return false;
  o.frames = n;
  return true;
}

// For options that later modules read through AppOptions::Extra, e.g.
//   {"--content-url", "URL", "content server", AddExtra},
[[maybe_unused]] bool AddExtra(AppOptions& o, std::string_view name, const std::string& v) {
  // Drops the leading "--", so "--cloud-dir" with "saves" is stored as "cloud-dir=saves". An empty
  // value is stored like a flag, as the bare name.
  std::string entry(name.substr(2));
  o.extra.push_back(v.empty() ? entry : entry + "=" + v);
  return true;
}

bool SetVerbose(AppOptions& o, std::string_view, const std::string&) {
  o.verbose = true;
  return true;
}

// The screenshot's format follows its extension.
bool SetScreenshot(AppOptions& o, std::string_view, const std::string& v) {
  if (image::FileFormatOf(v) == image::FileFormat::Unknown) return false;
  o.screenshot = v;
  return true;
}

// Serves as a marker: the parser compares against its address and prints the help before it would
// be applied.
bool ShowHelp(AppOptions&, std::string_view, const std::string&) { return true; }

// One line per option.
const CommandLineOption kOptions[] = {
    {"--data-dir", "DIR", "persistent data folder (default: $XDG_DATA_HOME/zelvo)", SetPath<&AppOptions::dataDir>},
    {"--assets-dir", "DIR", "shipped content folder (default: the installed assets)", SetPath<&AppOptions::assetsDir>},
    {"--headless", nullptr, "run without a window", SetHeadless},
    {"--frames", "N", "run N frames, then quit", SetFrames},
    {"--screenshot", "FILE", "write the last frame to FILE (.png, .jpg or .jpeg)", SetScreenshot},
    {"--script", "FILE", "play the scripted session in FILE", SetPath<&AppOptions::script>},
    {"--content-url", "URL", "the content server to use", AddExtra},
    {"--cloud-dir", "DIR", "the saved-games cloud account folder (default: cloud/ of the data folder)", AddExtra},
    {"--tablet", nullptr, "play a tablet: a tablet-sized window or headless frame", AddExtra},
    {"--phone", nullptr, "play a phone: a phone-sized window or headless frame", AddExtra},
    {"--content-bug-reports", nullptr, "test builds: the colouring scene's content bug report (needs the tracker settings)",
     AddExtra},
    {"--test-scene", "NAME", "test builds: load the developer test scene NAME once the app is up", AddExtra},
    {"--verbose", nullptr, "log every line to stderr (default: warnings and errors)", SetVerbose},
    {"--help", nullptr, "print this help and exit (also -h)", ShowHelp},
};

const CommandLineOption* FindOption(std::string_view name) {
  if (name == "-h") name = "--help";
  for (const auto& o : kOptions) {
    if (name == o.name) return &o;
  }
  return nullptr;
}

}  // namespace

std::string Usage() {
  std::size_t width = 0;
  for (const auto& o : kOptions) {
    // The widest left column, where a value adds its length and one space: "--data-dir DIR" counts
    // 14.
    width = std::max(width, std::string_view(o.name).size() + (o.value ? std::string_view(o.value).size() + 1 : 0));
  }
  std::ostringstream out;
  out << "Usage: zelvo [options]\n\nOptions:\n";
  for (const auto& o : kOptions) {
    std::string left = o.name;
    if (o.value) left += std::string(" ") + o.value;
    // `width` is the maximum over the same strings, so the subtraction cannot go below zero and at
    // least two spaces remain.
    out << "  " << left << std::string(width - left.size() + 2, ' ') << o.help << "\n";
  }
  return out.str();
}

// Returns options with code 0, or nothing with code 0 after printing help and code 2 after an
// error. Callers have to exit with that code when nothing is returned.
std::optional<AppOptions> ParseCommandLine(int argc, char** argv, int& exitCode) {
  AppOptions options;
  auto fail = [&](const std::string& message) -> std::optional<AppOptions> {
    std::cerr << "zelvo: " << message << "\n\n" << Usage();
    exitCode = 2;
    return std::nullopt;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i] ? argv[i] : "";
    std::string name = arg;
    std::optional<std::string> value;
    // Splits at the first "=" only, so "--cloud-dir=a=b" has the value "a=b".
    if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    const CommandLineOption* option = FindOption(name);
    if (!option) return fail("unknown option '" + arg + "'");
    if (option->value) {
      if (!value) {
        if (i + 1 >= argc || !argv[i + 1]) return fail(name + " needs a value (" + option->value + ")");
        // Takes the next argument whatever it looks like: in "--frames --headless" the second word
        // becomes the value, which SetFrames then refuses.
        value = argv[++i];
      }
    } else if (value) {
      return fail(name + " takes no value");
    }
    // Ends parsing at once, so arguments after the help option are not checked.
    if (option->apply == ShowHelp) {
      std::cout << Usage();
      exitCode = 0;
      return std::nullopt;
    }
    if (!option->apply(options, name, value.value_or(std::string()))) {
      // `value` is set here, because this option takes one and a missing one has already failed
      // above.
      if (option->apply == SetScreenshot) return fail("--screenshot needs a .png, .jpg or .jpeg file, not '" + *value + "'");
      return fail("bad value '" + value.value_or(std::string()) + "' for " + name);
    }
  }
  // Checked after the loop, so the order of the two options does not matter.
  if (options.Extra("tablet") && options.Extra("phone")) return fail("--tablet and --phone exclude each other");
  exitCode = 0;
  return options;
}

}  // namespace engine
