// The app controller's instance and its per-frame and per-touch events.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/game_config.h"
#include "engine/app.h"
#include "engine/clock.h"
#include "engine/input/input_injector.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/testing/frame_driver.h"
#include "shell/main_manager.h"

namespace shell {
namespace {

using engine::testing::InputInjector;

// Drives the app controller inside a real App, one frame at a time on a fake clock, so a test can
// tell exactly which frames raised OnUpdate or OnInteraction. SetUp makes a temporary folder, the
// App and the frame driver in that order, and TearDown takes them down in reverse. A test calls
// Create, subscribes listeners, injects touches and then runs frames; the listeners write into
// local variables that are compared with the expected sequence.
class MainManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetStderr(false);
    std::string pattern = (std::filesystem::temp_directory_path() / "zelvo-shell-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the buffer must be writable, and only
    // afterwards does pattern hold the real folder name.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    engine::AppOptions options;
    options.dataDir = dir_ / "data";
    options.assetsDir = dir_ / "assets";
    app_.emplace(options, std::make_shared<engine::testing::FakeClock>());
    frames_.emplace(*app_);
    config_.Init();
  }
  void TearDown() override {
    // The driver was built on the App, so it has to go before the App does.
    frames_.reset();
    app_.reset();
    // With an error_code a failed removal is reported in ec instead of thrown, so a leftover
    // folder does not fail the test.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    engine::Log::SetStderr(true);
  }

  // root_ keeps a share in the object so the test can pass it to Destroy later; the returned
  // component pointer owns nothing.
  MainManager* Create() {
    root_ = engine::GameObject::Create("MainManager");
    return root_->AddComponent<MainManager>();
  }

  std::filesystem::path dir_;
  std::optional<engine::App> app_;
  std::optional<engine::testing::FrameDriver> frames_;
  core::GameConfig config_;
  std::shared_ptr<engine::GameObject> root_;
};

TEST_F(MainManagerTest, InstanceFromCreationUntilDestruction) {
  EXPECT_EQ(MainManager::Instance(), nullptr);
  MainManager* manager = Create();
  EXPECT_EQ(MainManager::Instance(), manager);
  EXPECT_FALSE(manager->IsInited());
  EXPECT_FALSE(manager->IsShowingSplash());
  EXPECT_EQ(manager->AdsProvider(), nullptr);
  frames_->RunFrames(1);
  EXPECT_EQ(MainManager::Instance(), manager);

  engine::Destroy(root_.get());
  EXPECT_EQ(MainManager::Instance(), nullptr);  // at once, before the memory goes
  frames_->RunFrames(1);
  EXPECT_EQ(MainManager::Instance(), nullptr);
}

TEST_F(MainManagerTest, UpdateEveryFrameInteractionOnlyWithATouch) {
  MainManager* manager = Create();
  std::vector<std::string> seen;
  int frame = 0;
  manager->OnUpdate += [&] { seen.push_back("update" + std::to_string(frame)); };
  manager->OnInteraction += [&] { seen.push_back("touch" + std::to_string(frame)); };
  // The counter goes up before the frame runs and the listeners read it by reference, so entries
  // count from 1: the second step adds "update2" and then "touch2".
  const auto step = [&] {
    ++frame;
    frames_->RunFrames(1);
  };

  step();                                    // 1: no touch
  InputInjector::TouchDown(0, {100, 100});
  step();                                    // 2: touch begins
  InputInjector::TouchMove(0, {120, 100});
  step();                                    // 3: it moves
  step();                                    // 4: it rests
  InputInjector::TouchUp(0);
  step();                                    // 5: it ends (still on screen this frame)
  step();                                    // 6: gone

  EXPECT_EQ(seen, (std::vector<std::string>{"update1", "update2", "touch2", "update3", "touch3", "update4",
                                            "touch4", "update5", "touch5", "update6"}));
}

TEST_F(MainManagerTest, ThrowingUpdateListenerIsLoggedAndSkipsTheRestForThatFrame) {
  MainManager* manager = Create();
  engine::LogCapture log;
  std::vector<std::string> seen;
  // Captured by reference, so clearing it later lets the same listener pass in the second frame
  // without subscribing again.
  bool fail = true;
  manager->OnUpdate += [&] { seen.push_back("first"); };
  manager->OnUpdate += [&] {
    seen.push_back("thrower");
    if (fail) throw std::runtime_error("update listener failed");
  };
  manager->OnUpdate += [&] { seen.push_back("last"); };
  // The frame goes on: a touch frame still raises its interaction.
  manager->OnInteraction += [&] { seen.push_back("touch"); };
  InputInjector::TouchDown(0, {10, 10});

  frames_->RunFrames(1);
  // "last" is missing because the exception ends that round of OnUpdate, while "touch" shows that
  // it was caught before OnInteraction was raised.
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "thrower", "touch"}));
  EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "update listener failed"));

  seen.clear();
  fail = false;
  frames_->RunFrames(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "thrower", "last", "touch"}));
  // The count covers both frames, so staying at 1 means the second frame logged no error.
  EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
}

TEST_F(MainManagerTest, ThrowingInteractionListenerIsLoggedToo) {
  MainManager* manager = Create();
  engine::LogCapture log;
  int updates = 0;
  manager->OnUpdate += [&] { ++updates; };
  manager->OnInteraction += [] { throw std::logic_error("touch listener failed"); };
  InputInjector::TouchDown(0, {10, 10});
  // The finger is never lifted, so both frames raise OnInteraction and throw: two errors, one per
  // frame, and neither stops the next update.
  frames_->RunFrames(2);
  EXPECT_EQ(updates, 2);
  EXPECT_EQ(log.Count(engine::LogType::Error), 2u);
}

}  // namespace
}  // namespace shell
