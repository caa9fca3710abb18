#pragma once
// Shared test fixtures: a temporary folder, and a fresh App per test on a
// fake clock over a folder of its own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/app.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/testing/frame_driver.h"
#include "engine/thread_pool.h"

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
