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
#include "tests/works/works_support.h"
#include "works/cloud_manager.h"
#include "works/cloud_records.h"

namespace works_test {

using works::CloudInfoContainer;
using works::CloudManager;
using works::CloudWork;
using works::CloudWorkInfo;

// The saved games of one player: files in a folder.
class FakeCloud : public works::ISyncWrapper {
 public:
  explicit FakeCloud(fs::path folder) : m_folder(std::move(folder)) { fs::create_directories(m_folder); }

  bool signInAnswer = true;             // what the sign-in flow ends with
  std::set<std::string> failing;        // names whose every request fails
  std::map<std::string, int> failTimes; // names whose next N requests fail
  std::set<std::string> silent;         // names never answered
  std::set<std::string> silentUploads;  // names whose uploads are never answered
  std::set<std::string> failingUploads; // names whose every upload fails
  bool holdWorkUploads = false;         // work uploads wait for ReleaseHeld
  std::map<std::string, int> gets, uploads, deletes;
  int inits = 0;

  engine::Task<void> Init() override {
    ++inits;
    m_inited = signInAnswer;
    co_return;
  }
  void GetRecord(std::string folder, std::string name, std::string good, std::string bad) override {
    ++gets[name];
    if (!m_inited) return;
    Answer(name, [this, folder, name, good, bad] {
      if (Fails(name)) return Call(bad, name);
      std::error_code ec;
      fs::create_directories(folder, ec);
      // A saved game that does not exist yet opens as a new, empty one.
      if (fs::exists(m_folder / name)) fs::copy_file(m_folder / name, folder + name, fs::copy_options::overwrite_existing, ec);
      else WriteBytes(folder + name, {});
      Call(good, folder + name);
    });
  }
  void UploadRecord(std::string folder, std::string name, std::string good, std::string bad) override {
    ++uploads[name];
    if (!m_inited || silentUploads.count(name)) return;
    auto answer = [this, folder, name, good, bad] {
      if (Fails(name) || failingUploads.count(name) || !fs::exists(folder + name)) return Call(bad, name);
      std::error_code ec;
      const fs::path temporary = m_folder / (name + ".part");
      fs::copy_file(folder + name, temporary, fs::copy_options::overwrite_existing, ec);
      fs::rename(temporary, m_folder / name, ec);
      Call(good, folder + name);
    };
    if (holdWorkUploads && name != CloudManager::cloudContainerName) m_held.push_back(std::move(answer));
    else Answer(name, std::move(answer));
  }
  // Answers every held upload, in order, within this call.
  void ReleaseHeld() {
    auto held = std::move(m_held);
    m_held.clear();
    holdWorkUploads = false;
    for (auto& answer : held) answer();
  }
  std::size_t Held() const { return m_held.size(); }
  void DeleteRecord(std::string name) override {
    ++deletes[name];
    if (!m_inited) return;
    std::error_code ec;
    fs::remove(m_folder / name, ec);
  }
  void DeleteAllRecords() override {}
  void SignOut() override { m_inited = false; }
  bool Inited() const override { return m_inited; }

  bool Has(const std::string& name) const { return fs::exists(m_folder / name); }
  std::shared_ptr<CloudInfoContainer> Container() const {
    return Serialization::Serializer::LoadFromFile<CloudInfoContainer>((m_folder / CloudManager::cloudContainerName).string());
  }
  void PutContainer(const CloudInfoContainer& c) const {
    ASSERT_TRUE(Serialization::Serializer::SaveToFile((m_folder / CloudManager::cloudContainerName).string(), c));
  }
  const fs::path& folder() const { return m_folder; }

 private:
  bool Fails(const std::string& name) {
    if (failing.count(name)) return true;
    auto it = failTimes.find(name);
    if (it == failTimes.end() || it->second <= 0) return false;
    --it->second;
    return true;
  }
  static void Call(const std::string& handler, const std::string& message) {
    if (auto* manager = CloudManager::Instance()) manager->CallMethod(handler, message);
  }
  void Answer(const std::string& name, std::function<void()> answer) {
    if (silent.count(name)) return;
    engine::Forget(NextFrameThen(std::move(answer)));
  }
  static engine::Task<void> NextFrameThen(std::function<void()> answer) {
    co_await engine::NextFrame();
    answer();
  }

  fs::path m_folder;
  bool m_inited = false;
  std::vector<std::function<void()>> m_held;
};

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
