#pragma once
// The cloud backup over the fake clock: a folder plays the player's saved
// games, answered on the next frame by a fake transport, and devices are
// Apps over data folders of their own (one at a time) sharing that folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "catalogue/data_manager.h"
#include "core/app_data.h"
#include "core/core_hooks.h"
#include "core/serialization/serializer.h"
#include "engine/application.h"
#include "engine/scheduler.h"
#include "works/testing/folder_cloud.h"
#include "tests/works/works_support.h"
#include "works/cloud_manager.h"
#include "works/cloud_records.h"

namespace works_test {

using works::CloudInfoContainer;
using works::CloudManager;
using works::CloudWork;
using works::CloudWorkInfo;
using works::testing::FakeCloud;

// Devices of one player: each a data folder; one App runs at a time.
class CloudTest : public WorksTest {
 protected:
  void SetUp() override {
    WorksTest::SetUp();
    cloud_ = std::make_shared<FakeCloud>(root_ / "cloud");
    UseDevice("A");
  }
  void TearDown() override {
    EndDevice();
    WorksTest::TearDown();
  }

  // Ends the running device (as a quit) and starts `name` over its own folder.
  void UseDevice(const std::string& name, bool withCloud = true) {
    EndDevice();
    StopApp();
    engine::AppOptions options;
    options.dataDir = root_ / ("device-" + name);
    options.assetsDir = assetsDir();
    app_.emplace(options, std::make_shared<engine::testing::FakeClock>());
    frames_.emplace(*app_);
    config_.Init();
    core::AppData::Init();
    InstallClock();
    core::AppData::GooglePlayGamesAvailable(true);
    core::AppData::SessionId(5);
    Index();
    Make();
    Run(object_->GetComponent<catalogue::DataManager>()->Init());
    if (!withCloud) return;
    CloudManager::WrapperFactory() = [cloud = cloud_] { return cloud; };
    manager_ = engine::GameObject::Create("CloudManager");
    manager_->AddComponent<CloudManager>();
  }
  void EndDevice() {
    if (manager_) engine::DestroyImmediate(manager_.get());
    manager_.reset();
    list_.reset();
    object_.reset();
  }

  CloudManager& Manager() { return *CloudManager::Instance(); }
  catalogue::DataManager& Data() { return *object_->GetComponent<catalogue::DataManager>(); }

  // A full sync to its end, with every transfer answered.
  void Sync(bool login = true) {
    Run(CloudManager::UpdateCloud(true, login));
    Settle();
  }

  // A work of `fills` filled pieces of 10, saved through the index.
  WorkDataPtr Colour(const std::string& key, int fills, bool completed = false) {
    WorkDataPtr work = Run(list_->WorkOfImageId(key));
    work->TotalCount(10);
    for (int i = work->ProgressCount(); i < fills; ++i) work->AddStep(i, {float(i), float(key.size()), 0});
    work->Completed = completed;
    EXPECT_TRUE(Run(list_->Save(work, true, false)));
    return work;
  }
  std::vector<int> Fills(const std::string& key) {
    std::vector<int> keys;
    WorkDataPtr work = Run(list_->WorkOfImageId(key));
    if (work->History)
      for (const auto& [k, v] : *work->History) keys.push_back(k);
    return keys;
  }

  std::shared_ptr<FakeCloud> cloud_;
  std::shared_ptr<engine::GameObject> manager_;
};

}  // namespace works_test
