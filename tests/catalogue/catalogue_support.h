#pragma once
// A fresh App per test on a fake clock, with a data folder and a shipped
// folder of its own, and a configuration with two built-in pictures.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <functional>

#include "catalogue/data_manager.h"
#include "core/app_paths_config.h"
#include "core/game_config.h"
#include "core/local_data_manager.h"
#include "core/serialization/serializer.h"
#include "engine/app.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/testing/frame_driver.h"
#include "tests/support/app_fixture.h"
#include "engine/thread_pool.h"

namespace catalogue_test {

inline std::string FixturePath(const std::string& name) {
  return std::string(ZELVO_SOURCE_DIR) + "/tests/catalogue/fixtures/" + name;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A catalogue record as the server sends it.
inline catalogue::Json Record(const std::string& key, std::int64_t date, std::int64_t le = 1) {
  return catalogue::Json{{"key", key},           {"date", date},
                         {"le", le},             {"ios", "i/" + key},
                         {"android", "a/" + key}, {"preview", "p/" + key},
                         {"numbersfile", "n/" + key}};
}

class ConfigFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetStderr(false);
    config_ = core::DefaultGameConfig(false);
    config_.SimpleDebug = true;
    config_.EmbedIds = {{"embedded_1", false, 7}, {"embedded_2", true, 3}};
    config_.Init();
  }
  void TearDown() override { engine::Log::SetStderr(true); }
  core::GameConfig config_;
};

class AppFixture : public ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    std::filesystem::create_directories(assetsDir());
    StartApp();
  }
  void TearDown() override {
    StopApp();
    ConfigFixture::TearDown();
  }
  void StartApp() {
    engine::AppOptions options;
    options.dataDir = root_ / "data";
    options.assetsDir = assetsDir();
    app_.emplace(options, std::make_shared<engine::testing::FakeClock>());
    frames_.emplace(*app_);
    config_.Init();  // the configuration of this run
  }
  void StopApp() {
    frames_.reset();
    app_.reset();
  }
  std::filesystem::path assetsDir() const { return root_ / "assets"; }
  std::filesystem::path downloads() const { return core::AppPathsConfig::DownloadsPath(); }

  // Runs frames until `done` holds; each one starts once the pool and the
  // web worker (shipped reads) have nothing in flight, so game time moves
  // (the data manager's 3 s and 30 s waits) but never runs ahead of them.
  bool Pump(const std::function<bool()>& done, std::int64_t maxFrames = 200000) {
    return zelvo_test::RunFramesSettled(*frames_, *app_, done, maxFrames);
  }
  // Runs the task to its end on the frame loop.
  template <class T>
  T Run(engine::Task<T> task, std::int64_t maxFrames = 200000) {
    EXPECT_TRUE(Pump([&] { return task.IsCompleted(); }, maxFrames));
    if constexpr (!std::is_void_v<T>) return std::move(task).Result();
    else std::move(task).Result();
  }

  template <class T>
  void SaveRecord(const std::filesystem::path& path, const T& record) {
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(Serialization::Serializer::SaveToFile(path.string(), record));
  }

  zelvo_test::TempDir tmp_{"zelvo-catalogue"};
  std::filesystem::path root_ = tmp_.path();
  std::optional<engine::App> app_;
  std::optional<engine::testing::FrameDriver> frames_;
};

}  // namespace catalogue_test
