#pragma once
// The application: owns the clock, time, scheduler, thread pool, scenes,
// preferences and application facts, and runs frames.
//
// One App is "current" at a time (the last one constructed and not yet
// destroyed); the engine's static facades (Time, PlayerPrefs, Application,
// SceneManager, ...) forward to it. Tests make a fresh App per test.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Clock;
class TimeState;
class Scheduler;
class ThreadPool;
class SceneManager;
class PlayerPrefsStore;
class ApplicationState;
class SlotStore;

// What the command line (or a test) sets.
struct AppOptions {
  std::filesystem::path dataDir;     // persistent data folder; empty: $XDG_DATA_HOME/zelvo
  std::filesystem::path assetsDir;   // streaming folder; empty: the installed assets/
  bool headless = false;             // no window
  std::optional<std::int64_t> frames;  // run this many frames, then quit
  std::filesystem::path screenshot;  // write the last frame here (.png, .jpg or .jpeg)
  std::filesystem::path script;      // headless: scripted session
  bool verbose = false;              // log every line to stderr, not only warnings and errors
  std::vector<std::string> extra;    // options later modules read (name=value or flags)

  // An extra option by name without the dashes: its value ("" for a flag),
  // or nothing when it was not given. The last one given wins.
  std::optional<std::string> Extra(std::string_view name) const;
};

// Parses argv. Returns the options, or std::nullopt after printing usage
// (to stdout for --help or -h, with the error to stderr otherwise);
// `exitCode` is then 0 for help and 2 for an unknown option, a bad value
// or options that exclude each other. Values follow their option as the
// next argument or after '='.
std::optional<AppOptions> ParseCommandLine(int argc, char** argv, int& exitCode);
std::string Usage();

// Phases of a frame, in order. Modules hook work into the phases that are
// not the engine's own (input, layout, render).
enum class FramePhase {
  Input,        // poll the platform, update Input
  Update,       // engine: Start of new components, then Update
  Coroutines,   // engine: NextFrame/Frames/Seconds/Until, pool completions, queued main-thread work
  LateUpdate,   // engine
  Layout,       // UI layout
  Render,       // draw cameras, present
  EndOfFrame,   // engine: EndOfFrame waits
  Cleanup,      // engine: objects destroyed this frame are freed
};

class App {
 public:
  // `clock` null means the real monotonic clock, or for a headless run a
  // FixedStepClock that Run() moves 1/60 s per frame.
  explicit App(AppOptions options = {}, std::shared_ptr<Clock> clock = nullptr);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  static App* Current();

  const AppOptions& Options() const;
  Clock& GetClock();
  TimeState& Time();
  Scheduler& GetScheduler();
  ThreadPool& Pool();
  SceneManager& Scenes();
  PlayerPrefsStore& Prefs();
  ApplicationState& Application();
  // The run's world: state that lives as long as this App (engine/slots.h).
  SlotStore& Slots();

  // Runs one frame through every phase. In the engine's own phases, hooks
  // run after the engine's work.
  void Frame();
  // One frame as Run() runs it: on a FixedStepClock, first waits for the
  // work earlier frames handed to other threads and steps the clock by
  // kHeadlessFrameTime (see Run); otherwise just Frame().
  void Step();
  // Runs frames until a quit is requested, the frame limit is reached or
  // SIGINT/SIGTERM arrives (exit code 0, after the current frame), then
  // Shutdown(). Returns the process exit code. A windowed run on the real
  // clock sleeps out each frame to honour Time's target frame rate (60
  // when none is set).
  //
  // On a FixedStepClock every frame is the same length, kHeadlessFrameTime,
  // and a frame starts only once the work earlier frames handed to other
  // threads has landed: the pool is idle (its completions are posted and
  // resume in the coming frame's Coroutines phase) and no web transfer is
  // running (waiting at most kWebSettleSeconds of real time per frame, so a
  // stalled server cannot hold the run). Waiting never moves game time, so
  // frame N is the moment N * kHeadlessFrameTime and sees the same
  // finished work on every run, whatever the machine's load.
  int Run();
  static constexpr double kHeadlessFrameTime = 1.0 / 60.0;
  static constexpr double kWebSettleSeconds = 5.0;
  static constexpr int kDefaultFrameRate = 60;

  void RequestQuit(int exitCode = 0);
  bool QuitRequested() const;

  // Pause and focus notifications to every component (the platform layer calls these).
  void SetPaused(bool paused);
  void SetFocused(bool focused);

  // Sends the pause and quit notifications, saves preferences, destroys every
  // object. Safe to call twice; the destructor calls it.
  void Shutdown();

  // Hooks run in the order they were added; one added during its phase
  // first runs in the next frame, one removed does not run again. An
  // exception from a hook is logged.
  using HookId = std::uint64_t;
  HookId AddHook(FramePhase phase, std::function<void()> hook);
  void RemoveHook(HookId id);

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace engine
