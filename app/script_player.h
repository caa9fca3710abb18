#pragma once
// Plays a scripted session (--script FILE, app/script.h) on the App: every
// frame is kScriptFrame long on a fake clock, so frame N is always the same
// moment whatever the machine. Input goes through the engine's input
// injection; screenshots and pixel checks read the frame drawn last.
//
// main makes one before the Game (so the log is recorded from the start)
// and lets it run the frames instead of App::Run when a script was given:
//
//   engine::App app(*options, app::ScriptPlayer::ClockFor(*options));
//   app::ScriptPlayer script(app);
//   if (!script.Loaded()) return 2;
//   ...
//   const int code = script.Active() ? script.Run(game) : app.Run();
//
// A failed checkpoint, or the app quitting with steps left, ends the run
// with exit code 1 and a logged error naming the line and the reason.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/script.h"
#include "engine/event.h"

namespace engine {
class App;
class Clock;
struct AppOptions;
namespace testing {
class FakeClock;
}
}  // namespace engine

namespace app {

class Game;

class ScriptPlayer {
 public:
  using Screenshot = std::function<bool(const std::filesystem::path&)>;

  // The clock a run with these options needs: a fake one for a scripted run,
  // otherwise null (the App's default).
  static std::shared_ptr<engine::Clock> ClockFor(const engine::AppOptions& options);

  // Reads the App's --script, if any; a script that cannot be read or parsed
  // is logged with its line and leaves Loaded() false.
  explicit ScriptPlayer(engine::App& app);
  // Plays these steps (tests).
  ScriptPlayer(engine::App& app, script::Script script, Screenshot screenshot);
  ~ScriptPlayer();
  ScriptPlayer(const ScriptPlayer&) = delete;
  ScriptPlayer& operator=(const ScriptPlayer&) = delete;

  bool Loaded() const { return m_loaded; }
  // A script is to be played.
  bool Active() const { return m_loaded && m_hasScript; }

  // Plays every step; 0 when the script ended, 1 when a checkpoint failed
  // or the app quit first. Runs the frames itself.
  int Play();
  // The whole scripted run of main: plays with the Game's screenshots, then
  // shuts the App down.
  int Run(const Game& game);

  // Why the last Play failed ("line 7: ..."), or "".
  const std::string& Failure() const { return m_failure; }

 private:
  void Start(script::Script script);
  // Runs one frame of kFrameSeconds.
  void Frame();
  // Runs frames until `done` holds, at most `limit` of them.
  bool RunUntil(const std::function<bool()>& done, std::int64_t limit);
  bool PlayStep(const script::Step& step);
  bool Fail(const script::Step& step, const std::string& why);
  bool LogHas(const std::string& text);

  engine::App& m_app;
  engine::testing::FakeClock* m_clock = nullptr;  // null: the App's clock moves itself
  std::filesystem::path m_file;
  script::Script m_script;
  Screenshot m_screenshot;
  bool m_loaded = true;
  bool m_hasScript = false;
  std::string m_failure;

  // Every line logged since the player began; wait-log consumes them in order.
  std::mutex m_logMutex;
  std::vector<std::string> m_log;
  std::size_t m_logRead = 0;
  engine::Subscription m_logSubscription;
};

}  // namespace app
