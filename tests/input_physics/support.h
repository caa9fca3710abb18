/*
 * Gives each test a headless engine::App and a FrameDriver built on it, both made in SetUp over a
 * uniquely named temporary folder. TearDown drops the driver before the app it was built on. The
 * folder goes last, with the fixture itself, so the app never outlives its data.
 */
#pragma once
// A fresh App per test on a fake clock, over a data folder of its own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/app.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/testing/frame_driver.h"

namespace input_physics_test {

class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable string and
    // holds the real path afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "zelvo-input-physics-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ec);
  }
  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::AppOptions options;
    options.dataDir = m_dir.path() / "data";
    options.assetsDir = m_dir.path() / "assets";
    options.headless = true;
    std::filesystem::create_directories(options.assetsDir);
    m_app.emplace(options, std::make_shared<engine::testing::FakeClock>());
    m_frames.emplace(*m_app);
  }
  void TearDown() override {
    m_frames.reset();
    m_app.reset();
  }

  engine::App& app() { return *m_app; }
  engine::testing::FrameDriver& frames() { return *m_frames; }

 private:
  TempDir m_dir;
  std::optional<engine::App> m_app;
  std::optional<engine::testing::FrameDriver> m_frames;
};

}  // namespace input_physics_test
