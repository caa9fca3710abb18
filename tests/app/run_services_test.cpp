// The run's reminders, support desk, badge and launch report, as zelvo's own
// start wires them over the desktop's device side.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "app/composition.h"
#include "engine/object.h"
#include "platform/local_notification_wrapper.h"
#include "platform/nuvelo_badge.h"
#include "platform/nuvelo_zendesk.h"
#include "shell/main_manager.h"
#include "tests/support/app_fixture.h"

namespace {

// Starts the whole game on a prepared data folder and watches what its own start-up brings to
// life: first the scene objects, then the unread count, and at last the line in the analytics
// file. The support file must be on disk before the game is created.
class RunServices : public zelvo_test::AppTest {
 protected:
  RunServices() : AppTest("zelvo-run-services", true) {}
  void TearDown() override {
    game_.reset();
    AppTest::TearDown();
  }
  // A file that can't be opened gives an empty string, so a search in it finds nothing and the
  // caller's check fails.
  std::string Read(const std::string& name) const {
    std::ifstream in(dataDir() / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::optional<app::Game> game_;  // goes before the App
};

TEST_F(RunServices, TheControllerBringsTheDeskTheBadgeTheRemindersAndTheLaunchReport) {
  // Written before the game exists, so the count of 4 can only come from the data folder.
  std::filesystem::create_directories(dataDir() / "support");
  std::ofstream(dataDir() / "support" / "unread.json") << R"({"unread":4})";
  game_.emplace(app());
  ASSERT_TRUE(game_->Started());
  // The controller's start-up starts the desk once the texts are loaded.
  ASSERT_TRUE(zelvo_test::RunFramesSettled(
      frames(), app(),
      [] { return shell::MainManager::Instance() != nullptr && engine::GameObject::Find("NuveloZendesk") != nullptr; },
      600));
  EXPECT_NE(engine::GameObject::Find("NuveloZendesk"), nullptr);
  EXPECT_NE(engine::GameObject::Find("NuveloBadge"), nullptr);
  EXPECT_NE(platform::LocalNotificationWrapper::Instance(), nullptr);

  frames().RunFrames(2);
  EXPECT_EQ(NV::NuveloModule::NuveloZendesk::UnreadedCount(), 4) << "the desk's count from the data folder";
  // Six steps of one second give the launch report time to reach the file.
  for (int i = 0; i < 6; ++i) frames().Advance(1.0);
  EXPECT_NE(Read("analytics.jsonl").find(R"("event":"app_start","params":{"loadType":"new","by":"icon"})"),
            std::string::npos)
      << "the opening is reported once consent is given";
}

}  // namespace
