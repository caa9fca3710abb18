#pragma once
// Shared by the saved-games wrapper tests: a fresh App on the fake clock
// with the desktop device side over its own data folder and cloud folder,
// an app controller, and a recorder of the cloud manager's handler calls.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/app_data.h"
#include "core/game_config.h"
#include "engine/application.h"
#include "engine/object.h"
#include "native/desktop_host.h"
#include "native/desktop_modules.h"
#include "native/saved_games.h"
#include "shell/main_manager.h"
#include "tests/support/app_fixture.h"
#include "works/cloud_handlers.h"
#include "works/google_play_wrapper.h"

namespace works_test {

// "handler(message)" for every call, in order.
class HandlerCalls : public works::CloudHandlers {
 public:
  std::vector<std::string> calls;
  void CallMethod(std::string_view methodName, const std::string& message) override {
    calls.push_back(std::string(methodName) + "(" + message + ")");
  }
  std::vector<std::string> Take() { return std::exchange(calls, {}); }
};

class WrapperTest : public zelvo_test::AppTest {
 public:
  WrapperTest() : zelvo_test::AppTest("zelvo-wrapper", /*quiet=*/true) {}

  using Module = native::SavedGamesModule;
  static constexpr double kFrame = 0.25;

 protected:
  void SetUp() override {
    zelvo_test::AppTest::SetUp();
    config = core::DefaultGameConfig(false);
    config.SimpleDebug = true;  // the wrapper's DDebug lines are checked
    config.Init();
    frames().SetFrameTime(kFrame);
    native::DesktopOptions options;
    options.dataDir = dataDir();
    options.headless = true;
    options.cloudDir = dir() / "cloud";
    host = std::make_shared<native::DesktopHost>(options);
    native::InstallHost(host);
    main = engine::GameObject::Create("MainManager");
    main->AddComponent<shell::MainManager>();
    std::filesystem::create_directories(up());
    std::filesystem::create_directories(down());
  }
  void TearDown() override {
    wrapper.reset();
    main.reset();
    host.reset();
    zelvo_test::AppTest::TearDown();
  }

 public:
  Module& games() { return host->SavedGames(); }
  std::string up() const { return (dir() / "up").string() + "/"; }
  std::string down() const { return (dir() / "down").string() + "/"; }

  // A new wrapper, signed in through its flow.
  void SignedIn() {
    wrapper = works::GooglePlayWrapper::Create([this] { return &handlers; });
    auto init = wrapper->Init();
    ASSERT_TRUE(zelvo_test::RunFramesSettled(frames(), app(), [&] { return init.IsCompleted(); }, 100));
    ASSERT_TRUE(wrapper->Inited());
  }
  // Lets `seconds` of game time pass, the pool's work settled each frame.
  void Pass(double seconds) {
    const auto n = static_cast<std::int64_t>(std::ceil(seconds / kFrame - 1e-9));
    zelvo_test::RunFramesSettled(frames(), app(), [] { return false; }, n);
  }
  void Settle() { zelvo_test::SettleRealWork(frames(), app()); }

  static std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void Write(const std::filesystem::path& file, const std::string& content) {
    std::ofstream(file, std::ios::binary) << content;
  }

  core::GameConfig config;
  std::shared_ptr<native::DesktopHost> host;
  std::shared_ptr<engine::GameObject> main;
  HandlerCalls handlers;
  std::shared_ptr<works::GooglePlayWrapper> wrapper;
};

}  // namespace works_test
