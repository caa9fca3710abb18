#pragma once
// Shared by the localisation tests: an App over a scratch folder that can be
// restarted, the fixture table, and a data source that plays the data
// manager and the content server.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/app_paths_config.h"
#include "core/game_config.h"
#include "core/serialization/serializer.h"
#include "engine/app.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/scheduler.h"
#include "engine/testing/frame_driver.h"
#include "tests/support/app_fixture.h"
#include "shell/localization_manager.h"
#include "core/lockit_info.h"

namespace l10n_test {

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string FixtureJson() {
  return ReadText(std::filesystem::path(ZELVO_SOURCE_DIR) / "tests/shell/fixtures/localization.json");
}

inline std::shared_ptr<core::LockitInfo> FixtureTable() { return core::LockitInfo::Parse(FixtureJson()); }

// The data manager and the content server as the localisation sees them.
class FakeSource : public shell::LocalizationDataSource {
 public:
  bool needWhole = false;
  bool needLocale = false;
  int version = 0;
  // The server's whole-table file; an empty optional fails the request.
  std::vector<std::optional<std::string>> wholeReplies;
  // The server's per-locale files, by locale; missing: the request fails.
  std::map<std::string, std::string> localeReplies;
  int framesPerRequest = 1;

  int wholeRequests = 0;
  int wholeAnswered = 0;
  std::vector<std::string> localeRequests;

  engine::Task<bool> IsNeedUpdateLocalizationAsync() override { co_return needWhole; }
  engine::Task<bool> IsNeedUpdateLocalizationAsync(std::string) override { co_return needLocale; }

  engine::Task<std::shared_ptr<core::LockitInfo>> GetLockit(bool isServer) override {
    if (!isServer) {
      const std::vector<std::string> paths = LocalPaths();
      for (const std::string& path : paths) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        auto table = co_await Serialization::Serializer::LoadFromFileAsync<core::LockitInfo>(path);
        if (table) co_return table;
      }
      co_return nullptr;
    }
    const std::size_t index = static_cast<std::size_t>(wholeRequests++);
    co_await engine::Frames(framesPerRequest);
    std::shared_ptr<core::LockitInfo> table;
    if (index < wholeReplies.size() && wholeReplies[index]) {
      try {
        table = co_await core::LockitInfo::CreateNew(*wholeReplies[index]);
      } catch (const std::exception&) {
        table = nullptr;
      }
    }
    ++wholeAnswered;
    co_return table;
  }

  engine::Task<bool> UpdateLockitByLocal(std::string local, std::shared_ptr<core::LockitInfo> table) override {
    localeRequests.push_back(local);
    co_await engine::Frames(framesPerRequest);
    auto it = localeReplies.find(local);
    if (it == localeReplies.end() || !table) co_return false;
    const auto root = nlohmann::json::parse(it->second, nullptr, false);
    co_return root.is_object() && table->UpdateLocal(local, root);
  }

  int VersionLocalization() override { return version; }

  static std::vector<std::string> LocalPaths() {
    return {core::AppPathsConfig::DownloadsPath() + "lockit.bin",
            core::AppPathsConfig::StreamingAssetsPath() + "lockit.bin"};
  }
};

class LocalizationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetStderr(false);
    Start();
  }
  void TearDown() override {
    Stop();
    engine::Log::SetStderr(true);
  }

  void Start() {
    engine::AppOptions options;
    options.dataDir = dir_ / "data";
    options.assetsDir = dir_ / "assets";
    std::filesystem::create_directories(options.assetsDir);
    app_.emplace(options, std::make_shared<engine::testing::FakeClock>());
    frames_.emplace(*app_);
    // Game time moves only where a test advances it: the frames a test runs
    // to let frame waits pass never reach the one-minute retries.
    frames_->SetFrameTime(0);
    config_.emplace();
    config_->Init();
  }
  void Stop() {
    frames_.reset();
    app_.reset();
    config_.reset();
  }
  // A new run of the app over the same folders.
  void Restart() {
    Stop();
    Start();
  }

  shell::LocalizationManager& Manager() { return *shell::LocalizationManager::Instance(); }

  // Ships the fixture table as the app's "lockit.bin".
  void ShipFixture() {
    ASSERT_TRUE(Serialization::Serializer::SaveToFile(core::AppPathsConfig::StreamingAssetsPath() + "lockit.bin",
                                                      *FixtureTable()));
  }
  // Inits the manager with a device locale and waits for the local table.
  void InitWith(const std::string& deviceLocale, shell::LocalizationDataSource* source = nullptr) {
    Manager().SetDeviceLocale([deviceLocale] { return deviceLocale; });
    Manager().SetDataSource(source);
    Manager().Init();
    ASSERT_TRUE(frames_->WaitFor([&] { return Manager().Initialized(); }));
  }

  zelvo_test::TempDir tmp_{"zelvo-l10n"};
  std::filesystem::path dir_ = tmp_.path();
  std::optional<engine::App> app_;
  std::optional<engine::testing::FrameDriver> frames_;
  std::optional<core::GameConfig> config_;
};

}  // namespace l10n_test
