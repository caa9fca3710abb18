#pragma once
// Shared test fixtures: a temporary folder, a fresh App per test on a fake
// clock over a folder of its own, and waits for the App's real work.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/app.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/scheduler.h"
#include "engine/testing/frame_driver.h"
#include "engine/thread_pool.h"
#include "engine/web/web_request.h"

namespace zelvo_test {

// A folder under the system's temporary folder, removed at the end.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "zelvo-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

// Holds every worker of a pool until Open (or its end), so work handed to
// the pool meanwhile waits behind it.
class PoolGate {
 public:
  explicit PoolGate(engine::ThreadPool& pool) : m_opened(m_gate.get_future().share()) {
    for (unsigned i = 0; i < pool.Size(); ++i) pool.Submit([opened = m_opened] { opened.wait(); });
  }
  ~PoolGate() { Open(); }
  PoolGate(const PoolGate&) = delete;
  PoolGate& operator=(const PoolGate&) = delete;
  void Open() {
    if (!m_open) m_gate.set_value();
    m_open = true;
  }

 private:
  std::promise<void> m_gate;
  std::shared_future<void> m_opened;
  bool m_open = false;
};

// True when nothing of the App's real work can still report back: no pool
// job queued or running (waited for), no web transfer open, no answer
// posted for the next frame.
inline bool RealWorkEnded(engine::App& app) {
  app.Pool().WaitIdle();
  return engine::web::ActiveTransfers() == 0 && !app.GetScheduler().WaitForPosted(0);
}

// Lets the App's real work end, and what waited on it resume, on frames of
// zero length (fake time stands still): done once a zero-length frame after
// the work ended starts none. False when `realSeconds` pass first.
inline bool SettleRealWork(engine::testing::FrameDriver& frames, engine::App& app, double realSeconds = 30.0) {
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + std::chrono::duration<double>(realSeconds);
  const auto ended = [&app] { return RealWorkEnded(app); };
  for (;;) {
    const double left = std::chrono::duration<double>(deadline - clock::now()).count();
    if (left <= 0 || !frames.WaitFor(ended, left)) return false;
    frames.Advance(0);
    if (ended()) return true;
  }
}

// Runs frames of the driver's frame time until `done` holds, at most
// `maxFrames`; each one starts only once real work has settled, so fake time
// moves as the test's code asks and never runs ahead of the pool or the web
// worker, however loaded the machine. For waits that need game time to pass.
inline bool RunFramesSettled(engine::testing::FrameDriver& frames, engine::App& app, const std::function<bool()>& done,
                             std::int64_t maxFrames) {
  for (std::int64_t i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    if (!SettleRealWork(frames, app)) return false;
    if (done()) return true;
    frames.RunFrames(1);
  }
  return done() || (SettleRealWork(frames, app) && done());
}

// An App started in SetUp and stopped in TearDown. By default it is headless,
// with "data" and "assets" (created) under dir(); ConfigureOptions adjusts that.
// A quiet fixture silences the stderr log sink while it runs.
class AppTest : public ::testing::Test {
 protected:
  explicit AppTest(std::string prefix = "zelvo-test", bool quiet = false) : m_dir(prefix), m_quiet(quiet) {}

  void SetUp() override {
    if (m_quiet) engine::Log::SetStderr(false);
    StartApp();
  }
  void TearDown() override {
    StopApp();
    if (m_quiet) engine::Log::SetStderr(true);
  }

  virtual void ConfigureOptions(engine::AppOptions& options) { (void)options; }

  void StartApp() {
    engine::AppOptions options;
    options.dataDir = dataDir();
    options.assetsDir = m_dir.path() / "assets";
    options.headless = true;
    ConfigureOptions(options);
    if (!options.assetsDir.empty()) std::filesystem::create_directories(options.assetsDir);
    m_app.emplace(options, std::make_shared<engine::testing::FakeClock>());
    m_frames.emplace(*m_app);
  }
  // Ends the run as quitting does.
  void StopApp() {
    m_frames.reset();
    m_app.reset();
  }

 public:
  engine::App& app() { return *m_app; }
  engine::testing::FrameDriver& frames() { return *m_frames; }
  const std::filesystem::path& dir() const { return m_dir.path(); }
  std::filesystem::path dataDir() const { return m_dir.path() / "data"; }

 protected:
  TempDir m_dir;
  std::optional<engine::App> m_app;
  std::optional<engine::testing::FrameDriver> m_frames;

 private:
  bool m_quiet;
};

}  // namespace zelvo_test
