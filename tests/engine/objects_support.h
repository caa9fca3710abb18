#pragma once
// Shared by the object, scene and preference tests: a fresh App per test on
// a fake clock, over a data folder of its own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/testing/frame_driver.h"

namespace objects_test {

// A folder under the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zelvo-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

class AppTest : public ::testing::Test {
 public:
  void SetUp() override {
    engine::Log::SetStderr(false);
    StartApp();
  }
  void TearDown() override {
    StopApp();
    engine::Log::SetStderr(true);
  }

  void StartApp() {
    engine::AppOptions options;
    options.dataDir = m_data.path() / "data";
    options.assetsDir = m_data.path() / "assets";
    m_app.emplace(options, std::make_shared<engine::testing::FakeClock>());
    m_frames.emplace(*m_app);
  }
  void StopApp() {
    m_frames.reset();
    m_app.reset();
  }

  engine::App& app() { return *m_app; }
  engine::testing::FrameDriver& frames() { return *m_frames; }
  std::filesystem::path dataDir() const { return m_data.path() / "data"; }

  // Written by probes; outlives the app.
  std::vector<std::string> events;
  TempDir m_data;
  std::optional<engine::App> m_app;
  std::optional<engine::testing::FrameDriver> m_frames;
};

// Records every callback it gets as "<tag>:<callback>".
class Probe : public engine::Component {
 public:
  Probe(std::vector<std::string>* log, std::string tag) : m_log(log), m_tag(std::move(tag)) {}

  std::function<void()> onAwake, onStart, onUpdate;

 protected:
  void Awake() override {
    Record("Awake");
    if (onAwake) onAwake();
  }
  void OnEnable() override { Record("OnEnable"); }
  void Start() override {
    Record("Start");
    if (onStart) onStart();
  }
  void Update() override {
    Record("Update");
    if (onUpdate) onUpdate();
  }
  void LateUpdate() override { Record("LateUpdate"); }
  void OnDisable() override { Record("OnDisable"); }
  void OnDestroy() override { Record("OnDestroy"); }
  void OnApplicationPause(bool paused) override { Record(paused ? "Pause(true)" : "Pause(false)"); }
  void OnApplicationFocus(bool focused) override { Record(focused ? "Focus(true)" : "Focus(false)"); }
  void OnApplicationQuit() override { Record("Quit"); }

 private:
  void Record(const char* what) { m_log->push_back(m_tag + ":" + what); }
  std::vector<std::string>* m_log;
  std::string m_tag;
};

}  // namespace objects_test
