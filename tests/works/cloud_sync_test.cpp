// The cloud backup between two devices of one player: works both ways,
// deletions, bonus pictures, the five settings, and the faults a bad
// connection or another device's clock must not turn into a lost work.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colouring/game_manager.h"
#include "core/app_data.h"
#include "core/player_prefs_wrapper.h"
#include "engine/time.h"
#include "tests/works/cloud_support.h"

namespace works_test {
namespace {

using core::AppData;

TEST_F(CloudTest, AWorkColouredOnAIsRestoredOnBWithTheSameHistory) {
  Colour("101", 4);
  Colour("spring_fox-2", 10, true);  // an id that is not all digits
  const std::vector<int> history = Fills("101");
  Sync();
  EXPECT_TRUE(cloud_->Has("101.cloud"));
  EXPECT_TRUE(cloud_->Has("spring_fox-2.cloud"));
  ASSERT_TRUE(cloud_->Container());
  EXPECT_EQ(cloud_->Container()->GetSafeCloudWorkInfos().size(), 2u);

  UseDevice("B");
  Sync();
  EXPECT_EQ(Fills("101"), history);
  EXPECT_EQ(Fills("spring_fox-2").size(), 10u);
  EXPECT_TRUE(list_->IsCompleted("spring_fox-2"));
  EXPECT_FALSE(list_->IsCompleted("101"));
  // No work record is left behind, and a second sync moves nothing.
  for (const auto& file : fs::directory_iterator(Saves() + CloudManager::kDownloadFolder))
    EXPECT_NE(file.path().extension(), ".cloud") << file.path();
  const auto gets = cloud_->gets, uploads = cloud_->uploads;
  AdvanceHours(1);
  Sync();
  EXPECT_EQ(cloud_->gets["101.cloud"], gets.at("101.cloud"));
  EXPECT_EQ(cloud_->uploads["101.cloud"], uploads.at("101.cloud"));
}

TEST_F(CloudTest, AWorkDeletedOnAIsGoneFromBAndStaysGone) {
  Colour("7", 3);
  Colour("8", 3);
  Sync();
  UseDevice("B");
  Sync();
  ASSERT_TRUE(list_->IsHaveSaves("7", false));

  UseDevice("A");
  Sync();
  AdvanceHours(1);
  WorkDataPtr work = Run(list_->WorkOfImageId("7"));
  list_->DeleteSaves({"7"});
  Run(CloudManager::DeleteWork(work));
  Settle();
  EXPECT_FALSE(cloud_->Has("7.cloud"));

  UseDevice("B");
  AdvanceHours(1);
  Sync();
  // The clear of the work is written before the index forgets it, so no
  // empty work takes its place.
  EXPECT_FALSE(list_->IsHaveSaves("7", false));
  EXPECT_TRUE(list_->IsHaveSaves("8", false));
  Restart();
  Index();
  EXPECT_FALSE(list_->IsHaveSaves("7", false));

  for (const char* device : {"A", "B", "A"}) {
    UseDevice(device);
    AdvanceHours(1);
    Sync();
    EXPECT_FALSE(list_->IsHaveSaves("7", false)) << device;
  }
  auto container = cloud_->Container();
  ASSERT_TRUE(container);
  EXPECT_EQ(container->GetSafeCloudDeletedWorks().size(), 1u);
  EXPECT_FALSE(container->FindWork("7"));
}

TEST_F(CloudTest, AWorkChangedAfterItsDeletionElsewhereStaysAndGoesBack) {
  Colour("7", 3);
  Sync();
  UseDevice("B");
  Sync();
  // B colours on later than A's deletion, before syncing again.
  UseDevice("A");
  Sync();
  WorkDataPtr work = Run(list_->WorkOfImageId("7"));
  list_->DeleteSaves({"7"});
  Run(CloudManager::DeleteWork(work));
  UseDevice("B", false);
  AdvanceHours(2);
  Colour("7", 5);
  UseDevice("B");
  Sync();
  EXPECT_EQ(Fills("7").size(), 5u);
  auto container = cloud_->Container();
  EXPECT_TRUE(container->GetSafeCloudDeletedWorks().empty());
  EXPECT_TRUE(container->FindWork("7"));
}

TEST_F(CloudTest, BonusPicturesGoBothWays) {
  Data().BonusImages()->push_back(std::make_shared<catalogue::BonusImageInfo>(catalogue::BonusImageInfo{"b1", 1000}));
  Sync();
  UseDevice("B");
  Data().BonusImages()->push_back(std::make_shared<catalogue::BonusImageInfo>(catalogue::BonusImageInfo{"b2", 2000}));
  Sync();
  EXPECT_TRUE(Data().IsOpenBonusPicture("b1"));
  UseDevice("A");
  Sync();
  EXPECT_TRUE(Data().IsOpenBonusPicture("b2"));
  EXPECT_EQ(cloud_->Container()->GetSafeBonusWorksIds().Images.size(), 2u);
}

TEST_F(CloudTest, SettingsFollowTheLatestChange) {
  // A changes two settings and syncs; B, unchanged since, takes them.
  AppData::VibroColorEnabled(false);
  AppData::HideCompleted(true);
  AppData::IsHintContinueShown(true);
  AppData::LastUpdatedSettings(core::DateTime::UtcNow());
  AdvanceHours(1);
  Sync();
  UseDevice("B");
  AdvanceHours(1);
  int raised = 0;
  auto sub = CloudManager::OnUpdatedSettings().Subscribe([&] { ++raised; });
  Sync();
  EXPECT_FALSE(AppData::VibroColorEnabled());
  EXPECT_TRUE(AppData::HideCompleted());
  EXPECT_TRUE(AppData::IsHintContinueShown());
  EXPECT_EQ(raised, 1);

  // B changes a setting while offline of the cloud; A uploads the container
  // later; B's change is not lost and reaches A.
  UseDevice("B", false);
  AdvanceHours(1);
  AppData::HideCompleted(false);
  AppData::LastUpdatedSettings(core::DateTime::UtcNow());
  UseDevice("A");
  AdvanceHours(1);
  Colour("3", 2);
  Sync();
  UseDevice("B");
  AdvanceHours(1);
  Sync();
  EXPECT_FALSE(AppData::HideCompleted());
  UseDevice("A");
  AdvanceHours(1);
  Sync();
  EXPECT_FALSE(AppData::HideCompleted());
  // The hint flag is never cleared by the cloud.
  EXPECT_TRUE(AppData::IsHintContinueShown());
}

TEST_F(CloudTest, AContainerThatFailedToDownloadIsNeverWrittenOver) {
  Colour("1", 2);
  Sync();
  const auto before = ReadBytes(cloud_->folder() / CloudManager::cloudContainerName);
  const int uploaded = cloud_->uploads[CloudManager::cloudContainerName];
  const int got = cloud_->gets[CloudManager::cloudContainerName];
  UseDevice("B");
  Colour("2", 2);
  cloud_->failing.insert(CloudManager::cloudContainerName);
  Sync();
  EXPECT_EQ(cloud_->gets[CloudManager::cloudContainerName], got + 3);
  EXPECT_EQ(ReadBytes(cloud_->folder() / CloudManager::cloudContainerName), before);
  EXPECT_EQ(cloud_->uploads[CloudManager::cloudContainerName], uploaded);
  // Once it downloads again, both works are in it.
  cloud_->failing.clear();
  Sync();
  EXPECT_EQ(cloud_->Container()->GetSafeCloudWorkInfos().size(), 2u);
}

TEST_F(CloudTest, AnUnreadableContainerIsAFreshOne) {
  WriteBytes(cloud_->folder() / CloudManager::cloudContainerName, {0x00, 0x01, 0x02, 0xFF, 0x10});
  Colour("4", 2);
  Sync();
  auto container = cloud_->Container();
  ASSERT_TRUE(container);
  EXPECT_TRUE(container->FindWork("4"));
}

TEST_F(CloudTest, TimesInTheFutureBlockNoDevice) {
  Colour("5", 2);
  Sync();
  // A device whose clock ran a year ahead stamped the container and the work.
  auto container = cloud_->Container();
  container->Tics += 365 * core::TimeSpan::TicksPerDay;
  container->FindWork("5")->DateTime = core::DateTime{container->Tics, core::DateTimeKind::Utc};
  ASSERT_TRUE(cloud_->PutContainer(*container));
  UseDevice("B");
  AdvanceHours(1);
  Sync();
  EXPECT_EQ(Fills("5").size(), 2u);
  EXPECT_LT(cloud_->Container()->Tics, container->Tics);
  // A later change on A still wins over the stamp from the future.
  UseDevice("A");
  AdvanceHours(1);
  Colour("5", 4);
  Sync();
  UseDevice("B");
  AdvanceHours(1);
  Sync();
  EXPECT_EQ(Fills("5").size(), 4u);
}

TEST_F(CloudTest, AMergeRunEndsWhenATransferNeverAnswers) {
  Colour("1", 2);
  Colour("2", 2);
  cloud_->silent.insert("2.cloud");
  const double start = engine::Time::realtimeSinceStartupAsDouble();
  Run(CloudManager::UpdateCloud(true, true), 60 * 60 * 10);
  EXPECT_LE(engine::Time::realtimeSinceStartupAsDouble() - start, CloudManager::kMergeWaitSeconds + 30);
  EXPECT_FALSE(CloudManager::IsCloudUpdating());
  EXPECT_TRUE(cloud_->Container()->FindWork("1"));
}

TEST_F(CloudTest, TheContainerUploadAfterTenWorkUploadsDoesNotWaitOnItself) {
  for (int i = 0; i < 12; ++i) Colour(std::to_string(100 + i), 2);
  Sync();  // the container exists
  UseDevice("A");  // a new run, no container upload confirmed yet
  AdvanceHours(1);
  for (int i = 0; i < 12; ++i) Colour(std::to_string(100 + i), 3);
  // All twelve answers arrive together: the third finds ten uploads counted,
  // itself among them, and uploads the container, which the cloud refuses.
  cloud_->holdWorkUploads = true;
  cloud_->failingUploads.insert(CloudManager::cloudContainerName);
  const double start = engine::Time::realtimeSinceStartupAsDouble();
  auto sync = CloudManager::UpdateCloud(true, true);
  ASSERT_TRUE(Pump([&] { return cloud_->Held() == 12; }));
  cloud_->ReleaseHeld();
  Run(std::move(sync), 60 * 60 * 10);
  // Over well before the watchdog could write the waits off.
  EXPECT_LT(engine::Time::realtimeSinceStartupAsDouble() - start, 30.0);
  EXPECT_EQ(Manager().UploadingCount(), 0);
  cloud_->failingUploads.clear();
  Sync();
  auto container = cloud_->Container();
  ASSERT_TRUE(container);
  EXPECT_EQ(container->GetSafeCloudWorkInfos().size(), 12u);
  for (const auto& entry : container->GetSafeCloudWorkInfos())
    EXPECT_GT(entry->DateTime.ticks, kStartTicks) << entry->Id;
}

TEST_F(CloudTest, ADownloadNeverReplacesTheWorkOpenForColouring) {
  Colour("9", 6);
  Sync();
  UseDevice("B", false);
  AdvanceHours(-1);  // B's copy is older than A's
  Colour("9", 1);
  AdvanceHours(1);
  UseDevice("B");
  WorkDataPtr open = Run(list_->WorkOfImageId("9"));
  auto task = CloudManager::UpdateCloud(true, true);
  ASSERT_TRUE(Pump([&] { return cloud_->gets["9.cloud"] == 1; }));
  // The player opens the picture while its download is on the way.
  auto game = engine::GameObject::Create("Game");
  game->AddComponent<colouring::GameManager>()->SetCurrentWorkData(open);
  Run(std::move(task));
  Settle();
  EXPECT_EQ(open->ProgressCount(), 1);
  EXPECT_EQ(Run(list_->WorkOfImageId("9")), open);
  engine::DestroyImmediate(game.get());
}

TEST_F(CloudTest, ADownloadAndAnUploadOfOneIdUseTwoFiles) {
  Colour("3", 4);
  Sync();
  UseDevice("B");
  Sync();
  AdvanceHours(1);
  Colour("3", 6);
  // B's upload of "3" is written and on its way when a download of "3" lands.
  cloud_->silentUploads.insert("3.cloud");
  const int sent = cloud_->uploads["3.cloud"];
  auto update = CloudManager::UpdateWork(Run(list_->WorkOfImageId("3")));
  ASSERT_TRUE(Pump([&] { return cloud_->uploads["3.cloud"] == sent + 1; }));
  const std::string download = Saves() + CloudManager::kDownloadFolder + "3.cloud";
  fs::copy_file(cloud_->folder() / "3.cloud", download, fs::copy_options::overwrite_existing);
  Manager().CallMethod("GetWorkSuccess", download);
  EXPECT_TRUE(Pump([&] { return !fs::exists(download); }, 600));
  auto held = Serialization::Serializer::LoadFromFile<CloudWork>(Saves() + CloudManager::kUploadFolder + "3.cloud");
  ASSERT_TRUE(held);
  EXPECT_EQ(held->History.Count(), 6u);
  Run(std::move(update), 60 * 60 * 10);
}

TEST_F(CloudTest, SignedOutOrSwitchedOffNothingMoves) {
  Colour("1", 2);
  cloud_->signInAnswer = false;
  Sync();
  EXPECT_FALSE(cloud_->Has(CloudManager::cloudContainerName));
  EXPECT_EQ(cloud_->inits, 1);
  Run(CloudManager::UpdateWork(Run(list_->WorkOfImageId("1"))));
  EXPECT_TRUE(cloud_->uploads.empty());
  // The sync signs in only when asked to.
  cloud_->signInAnswer = true;
  Sync(false);
  EXPECT_EQ(cloud_->inits, 1);
  EXPECT_FALSE(cloud_->Has(CloudManager::cloudContainerName));
}

TEST_F(CloudTest, TwoSyncsInOneFrameMakeOneRun) {
  Colour("1", 2);
  auto first = CloudManager::UpdateCloud(true, true);
  auto second = CloudManager::UpdateCloud(true, true);
  Run(std::move(first));
  Run(std::move(second));
  Settle();
  EXPECT_EQ(cloud_->gets[CloudManager::cloudContainerName], 1);
}

TEST_F(CloudTest, AFailingDownloadIsTriedFourTimesAndCountedOnce) {
  Colour("1", 2);
  Sync();
  UseDevice("B");
  cloud_->failing.insert("1.cloud");
  Sync();
  EXPECT_EQ(cloud_->gets["1.cloud"], 4);
  EXPECT_EQ(Manager().LoadingCount(), 0);
  EXPECT_FALSE(list_->IsHaveSaves("1", false));
  EXPECT_FALSE(CloudManager::IsUpdatedId("1"));
}

}  // namespace
}  // namespace works_test
