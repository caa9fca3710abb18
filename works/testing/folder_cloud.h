#pragma once
// A folder that plays the player's saved games, behind the saved-games
// transport interface: every answer comes on the next frame (or never, or
// when released, as a test asks). Shared by the cloud tests and the benchmark.

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/serialization/serializer.h"
#include "engine/scheduler.h"
#include "works/cloud_manager.h"
#include "works/cloud_records.h"

namespace works::testing {

namespace fs = std::filesystem;
using works::CloudInfoContainer;
using works::CloudManager;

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
      else std::ofstream(folder + name, std::ios::binary | std::ios::trunc);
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
  bool PutContainer(const CloudInfoContainer& c) const {
    return Serialization::Serializer::SaveToFile((m_folder / CloudManager::cloudContainerName).string(), c);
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

}  // namespace works::testing
