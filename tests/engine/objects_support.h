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
#include "tests/support/app_fixture.h"

namespace objects_test {

using TempDir = zelvo_test::TempDir;

// A non-headless App, with the stderr log sink silenced.
class AppTest : public zelvo_test::AppTest {
 public:
  AppTest() : zelvo_test::AppTest("zelvo-test", /*quiet=*/true) {}

  // Written by probes; outlives the app.
  std::vector<std::string> events;

 protected:
  void ConfigureOptions(engine::AppOptions& options) override { options.headless = false; }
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
