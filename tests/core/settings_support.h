#pragma once
// A fresh App per test on a fake clock, over a data folder of its own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/game_config.h"
#include "engine/app.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/testing/frame_driver.h"
#include "tests/support/app_fixture.h"

namespace settings_test {

// Pins the local time zone while alive (Central Europe: +1, summer +2).
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz = "CET-1CEST,M3.5.0,M10.5.0/3") {
    if (const char* old = std::getenv("TZ")) m_saved = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (m_saved) setenv("TZ", m_saved->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> m_saved;
};

class AppFixture : public ::testing::Test {
 protected:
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
    options.dataDir = dataDir();
    options.assetsDir = root_ / "assets";
    app_.emplace(options, std::make_shared<engine::testing::FakeClock>());
    frames_.emplace(*app_);
  }
  // Ends the run as quitting does (the store is saved).
  void StopApp() {
    frames_.reset();
    app_.reset();
  }

  std::filesystem::path dataDir() const { return root_ / "data"; }

  zelvo_test::TempDir tmp_{"zelvo-core"};
  std::filesystem::path root_ = tmp_.path();
  std::optional<engine::App> app_;
  std::optional<engine::testing::FrameDriver> frames_;
};

}  // namespace settings_test
