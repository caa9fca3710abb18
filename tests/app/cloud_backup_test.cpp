// The cloud backup as zelvo's own start wires it: two runs over two data
// folders and one cloud folder (--cloud-dir) are two devices of one player,
// and a work coloured on the first is backed up and restored on the second.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "app/composition.h"
#include "engine/object.h"
#include "shell/main_manager.h"
#include "tests/support/app_fixture.h"
#include "works/cloud_manager.h"
#include "works/cloud_records.h"
#include "works/google_play_wrapper.h"
#include "works/saved_works_list.h"

namespace {

namespace fs = std::filesystem;
using works::CloudManager;

class ComposedCloud : public zelvo_test::AppTest {
 protected:
  ComposedCloud() : AppTest("zelvo-composed-cloud", true) {}
  void ConfigureOptions(engine::AppOptions& options) override {
    options.dataDir = dir() / ("device-" + device_);
    options.extra.push_back("cloud-dir=" + cloud().string());
  }
  void TearDown() override {
    EndDevice();
    AppTest::TearDown();
  }
  fs::path cloud() const { return dir() / "account"; }

  // Ends the running device and starts zelvo over the data folder of `name`,
  // up to its app controller with the cloud manager.
  void Boot(const std::string& name) {
    EndDevice();
    StopApp();
    device_ = name;
    StartApp();
    frames().SetFrameTime(0.1);
    game_.emplace(app());
    ASSERT_TRUE(game_->Started());
    ASSERT_TRUE(frames().RunUntil([] { return CloudManager::Instance() != nullptr; }, 600));
    // The app controller's index, or one of this run when start-up makes none.
    index_ = works::SavedWorksList::Instance();
    if (!index_) {
      index_ = std::make_shared<works::SavedWorksList>();
      Run(index_->Init());
    }
    if (!index_->Saves) Run(index_->Init());
  }
  void EndDevice() {
    index_.reset();
    game_.reset();
  }

  template <class T>
  T Run(engine::Task<T> task) {
    EXPECT_TRUE(zelvo_test::RunFramesSettled(frames(), app(), [&] { return task.IsCompleted(); }, 3000));
    if constexpr (!std::is_void_v<T>) return std::move(task).Result();
    else std::move(task).Result();
  }
  std::vector<int> Fills(const std::string& key) {
    std::vector<int> keys;
    works::WorkDataPtr work = Run(index_->WorkOfImageId(key));
    if (work && work->History)
      for (const auto& [k, v] : *work->History) keys.push_back(k);
    return keys;
  }

  std::string device_ = "A";
  std::optional<app::Game> game_;  // goes before the App
  std::shared_ptr<works::SavedWorksList> index_;
};

TEST_F(ComposedCloud, AWorkBackedUpOnOneDeviceIsRestoredOnAnother) {
  Boot("A");
  ASSERT_NE(dynamic_cast<works::GooglePlayWrapper*>(CloudManager::Instance()->Wrapper()), nullptr)
      << "the saved-games wrapper is the transport";
  works::WorkDataPtr work = Run(index_->WorkOfImageId("4101"));
  work->TotalCount(10);
  for (int i : {2, 5, 7}) work->AddStep(i, {float(i), 1, 0});
  ASSERT_TRUE(Run(index_->Save(work, true, false)));

  // The backup switch turned on: sign in and sync.
  Run(CloudManager::UpdateCloud(true, true));
  ASSERT_TRUE(fs::is_regular_file(cloud() / "4101.cloud")) << "the work went into the cloud folder";
  auto container = works::ReadCloudContainer((cloud() / CloudManager::cloudContainerName).string());
  ASSERT_NE(container, nullptr);
  EXPECT_NE(container->FindWork("4101"), nullptr);

  Boot("B");
  EXPECT_TRUE(Fills("4101").empty()) << "a device of its own";
  Run(CloudManager::UpdateCloud(true, true));
  EXPECT_TRUE(index_->IsHaveSaves("4101", true)) << "restored into B's index";
  EXPECT_EQ(Fills("4101"), (std::vector<int>{2, 5, 7})) << "with the same history";
}

}  // namespace
