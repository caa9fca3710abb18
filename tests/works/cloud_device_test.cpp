// The cloud manager over the real saved-games wrapper and the desktop
// saved-games service, nothing in between: the first backup into an empty
// cloud folder, and a container whose read loses its bytes.

#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>

#include "core/app_data.h"
#include "core/date_time.h"
#include "core/serialization/serializer.h"
#include "tests/works/google_play_wrapper_support.h"
#include "shell/main_manager.h"
#include "works/cloud_manager.h"
#include "works/cloud_records.h"
#include "works/saved_works_list.h"

namespace {

namespace fs = std::filesystem;
using Fault = native::SavedGamesModule::Fault;
using Op = native::SavedGamesModule::Op;
using works::CloudManager;

class DeviceCloud : public works_test::WrapperTest {
 protected:
  void SetUp() override {
    WrapperTest::SetUp();
    core::AppData::Init();
    // The controller's own index, as the cloud manager finds it.
    auto* controller = shell::MainManager::Instance();
    index = controller ? controller->SavedWorksList() : std::make_shared<works::SavedWorksList>();
    Run(index->Init());
  }
  void TearDown() override {
    if (managerObject) engine::DestroyImmediate(managerObject.get());
    managerObject.reset();
    index.reset();
    WrapperTest::TearDown();
  }

  template <class T>
  T Run(engine::Task<T> task) {
    EXPECT_TRUE(zelvo_test::RunFramesSettled(frames(), app(), [&] { return task.IsCompleted(); }, 4000));
    if constexpr (!std::is_void_v<T>) return std::move(task).Result();
    else std::move(task).Result();
  }

  // A work of three fills, saved through the index.
  void Colour(const std::string& key) {
    works::WorkDataPtr work = Run(index->WorkOfImageId(key));
    work->TotalCount(10);
    for (int i = 0; i < 3; ++i) work->AddStep(i, {float(i), 2, 0});
    ASSERT_TRUE(Run(index->Save(work, true, false)));
  }

  // The manager with the real wrapper as its transport, as the app makes it.
  void StartManager() {
    CloudManager::WrapperFactory() = &works::GooglePlayWrapper::ForCloudManager;
    managerObject = engine::GameObject::Create("CloudManager");
    managerObject->AddComponent<CloudManager>();
  }

  std::shared_ptr<works::SavedWorksList> index;
  std::shared_ptr<engine::GameObject> managerObject;
};

TEST_F(DeviceCloud, AFirstBackupToAnEmptyCloudFolderSucceeds) {
  Colour("101");
  StartManager();
  Run(CloudManager::UpdateCloud(true, true));
  Pass(5);

  EXPECT_TRUE(core::AppData::GooglePlayGamesAvailable()) << "signed in by the sync";
  const fs::path container = games().SavedGamePath(CloudManager::cloudContainerName);
  ASSERT_TRUE(fs::is_regular_file(container));
  ASSERT_GT(fs::file_size(container), 0u) << "the container was uploaded";
  auto uploaded = works::ReadCloudContainer(container.string());
  ASSERT_NE(uploaded, nullptr);
  EXPECT_NE(uploaded->FindWork("101"), nullptr);
  auto work = works::ReadCloudWork(games().SavedGamePath("101.cloud").string());
  ASSERT_NE(work, nullptr) << "the work record was uploaded";
  EXPECT_EQ(work->History.Count(), 3u);
}

TEST_F(DeviceCloud, AContainerWhoseReadLosesItsBytesIsNeverWrittenOver) {
  // The cloud holds another device's container; every read of it answers
  // no bytes.
  auto other = std::make_shared<works::CloudInfoContainer>();
  other->GetSafeCloudWorkInfos().push_back(works::CloudWorkInfo::CreateNew("202", core::DateTime{}, true));
  const fs::path container = games().SavedGamePath(CloudManager::cloudContainerName);
  ASSERT_TRUE(Serialization::Serializer::SaveToFile(container.string(), other));
  const std::string before = Read(container);
  games().SetRule(Op::Read, {Fault::ZeroBytes});

  Colour("101");
  StartManager();
  Run(CloudManager::UpdateCloud(true, true));
  Pass(5);

  EXPECT_FALSE(CloudManager::Instance()->ContainerDownloaded());
  EXPECT_EQ(Read(container), before) << "the other device's works are kept";
  EXPECT_FALSE(fs::exists(games().SavedGamePath("101.cloud"))) << "nothing is merged without the container";
}

}  // namespace
