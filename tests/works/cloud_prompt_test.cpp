// What the player sees of the backup: the connect-backup prompt on menu
// loads, and the first-start indicator of a well-filled backup.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_data.h"
#include "native/testing/fake_host.h"
#include "shell/scene_tools.h"
#include "tests/works/cloud_support.h"
#include "works/cloud_indicator.h"

namespace works_test {
namespace {

using core::AppData;
using shell::BuildScene;
using shell::SceneTools;

// Checks when the connect-backup prompt appears, what a yes or no does, and how the first-start
// event drives the indicator. Prompt tests save works through the index, report a scene load, and
// count the dialog calls recorded by the fake host, whose posted reply stands in for the player's
// answer. The last two tests use the plain cloud fixture and raise or observe the cloud manager's
// events directly. Time moves only on the fake clock, so each wait is an explicit advance or a run
// of frames.
class CloudPromptTest : public CloudTest {
 protected:
  void SetUp() override {
    CloudTest::SetUp();
    // The base fixture switches the backup on for each device; it has to be off here, because with
    // it on menu loads do not prompt.
    AppData::GooglePlayGamesAvailable(false);
    host_ = native::testing::FakeHost::Install();
  }
  // Loads of the menu (or another scene) as the scene tools report them.
  void Load(BuildScene scene) {
    SceneTools::ActiveScene = scene;
    SceneTools::SceneLoaded().Invoke(scene);
    Pump([] { return false; }, 5);
  }
  // The count is cumulative since the host was installed, so a second prompt reads as 2.
  std::size_t Prompts() const { return host_->CallsTo(native::classes::kDialogs, "ShowDialog").size(); }
  void Answer(bool yes) {
    host_->Post({"DialogPluginListener", "GooglePlayGamesCallbackHandler", yes ? "1" : "0"});
    Pump([] { return false; }, 2);
  }
  // Works with more than half (6 of 10), and with half or less (5 of 10), of their pieces filled.
  void Works(int wellFilled, int begun, int first = 0) {
    for (int i = 0; i < wellFilled; ++i) Colour(std::to_string(first + i), 6);
    for (int i = 0; i < begun; ++i) Colour(std::to_string(first + 500 + i), 5);
  }

  std::shared_ptr<native::testing::FakeHost> host_;
};

TEST_F(CloudPromptTest, ThePromptNeedsFiveAndThenTwentyWellFilledWorks) {
  // Ten works exist, but six are at exactly 5 of 10, so only four count and the threshold of five
  // is missed.
  Works(4, 6);
  Load(BuildScene::Menu);
  EXPECT_EQ(Prompts(), 0u);

  Works(1, 0, 100);
  Load(BuildScene::Game);
  EXPECT_EQ(Prompts(), 0u);
  Load(BuildScene::Menu);
  EXPECT_EQ(Prompts(), 1u);
  EXPECT_TRUE(AppData::GooglePlayAlert5ImagesShown());
  EXPECT_FALSE(AppData::GooglePlayGamesAlertShown());
  Answer(false);
  EXPECT_FALSE(AppData::GooglePlayGamesAvailable());

  Load(BuildScene::Menu);  // 5 are not enough any more
  EXPECT_EQ(Prompts(), 1u);
  Works(15, 0, 200);
  Load(BuildScene::Menu);
  EXPECT_EQ(Prompts(), 2u);
  EXPECT_TRUE(AppData::GooglePlayGamesAlertShown());
  Load(BuildScene::Menu);  // done for good
  EXPECT_EQ(Prompts(), 2u);
}

TEST_F(CloudPromptTest, AWorkOfNoPiecesNeverCounts) {
  for (int i = 0; i < 5; ++i) {
    WorkDataPtr work = Colour(std::to_string(i), 6);
    // The six fills stay while the total drops to 0; if such works counted, these five would reach
    // the first threshold.
    work->TotalCount(0);
  }
  Load(BuildScene::Menu);
  EXPECT_EQ(Prompts(), 0u);
}

TEST_F(CloudPromptTest, OfflineThePromptWaitsWhileTheMenuStays) {
  Works(5, 0);
  app_->Application().SetInternetReachability(engine::NetworkReachability::NotReachable);
  Load(BuildScene::Menu);
  frames_->Advance(3);
  Pump([] { return false; }, 3);
  EXPECT_EQ(Prompts(), 0u);
  app_->Application().SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
  frames_->Advance(1.1);
  Pump([] { return false; }, 3);
  EXPECT_EQ(Prompts(), 1u);

  // Leaving the menu while offline cancels it.
  Works(15, 0, 100);
  app_->Application().SetInternetReachability(engine::NetworkReachability::NotReachable);
  Load(BuildScene::Menu);
  // Only the active scene changes, with no load event, so the waiting prompt has to notice this
  // itself.
  SceneTools::ActiveScene = BuildScene::Game;
  app_->Application().SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
  frames_->Advance(1.1);
  Pump([] { return false; }, 3);
  EXPECT_EQ(Prompts(), 1u);
}

TEST_F(CloudPromptTest, YesSwitchesTheBackupOnAndSyncsWithSignIn) {
  Works(5, 0);
  Load(BuildScene::Menu);
  ASSERT_EQ(Prompts(), 1u);
  Answer(true);
  EXPECT_TRUE(AppData::GooglePlayGamesAvailable());
  Settle();
  EXPECT_EQ(cloud_->inits, 1);
  EXPECT_TRUE(cloud_->Has("0.cloud"));
  // With the backup on, menu loads prompt no more.
  Works(15, 0, 100);
  Load(BuildScene::Menu);
  EXPECT_EQ(Prompts(), 1u);
}

TEST_F(CloudTest, TheFirstSessionRaisesFirstStartForMoreThanTenBackedUpWorks) {
  for (const int works : {10, 11}) {
    SCOPED_TRACE(works);
    UseDevice(std::to_string(works));
    // Replaces the session number 5 that the fixture sets for every device.
    AppData::SessionId(1);
    CloudInfoContainer c;
    for (int i = 0; i < works; ++i) c.GetSafeCloudWorkInfos().push_back(CloudWorkInfo::CreateNew(std::to_string(i), {}, true));
    ASSERT_TRUE(cloud_->PutContainer(c));
    int raised = 0;
    auto sub = CloudManager::OnFirstStart().Subscribe([&] { ++raised; });
    Sync();
    // The second sync shows that the event is not raised again within the session.
    AdvanceHours(1);
    Sync();
    EXPECT_EQ(raised, works > 10 ? 1 : 0);
  }
}

TEST_F(CloudTest, TheIndicatorShowsForSevenSecondsAndGoesAtTheFirstUpdate) {
  auto object = engine::GameObject::Create("CloudIndicator");
  object->AddComponent<works::CloudIndicator>();
  frames_->RunFrames(1);
  object->SetActive(false);
  CloudManager::OnFirstStart().Invoke();
  EXPECT_TRUE(object->activeSelf());
  frames_->Advance(6);
  EXPECT_TRUE(object->activeSelf());
  frames_->Advance(1.5);
  frames_->RunFrames(1);
  EXPECT_FALSE(object->activeSelf());
  // The handle tells whether the engine object still lives, which the shared pointer held here
  // cannot show.
  auto handle = engine::Ref(object.get());
  CloudManager::OnUpdated().Invoke();
  frames_->RunFrames(1);
  EXPECT_FALSE(engine::Alive(handle));
}

}  // namespace
}  // namespace works_test
