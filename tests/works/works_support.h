#pragma once
// A saved-works index over the data folder of a fresh App on a fake clock,
// with a fake wall clock for the works' dates, and restarts of the App over
// the same folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/app_paths_config.h"
#include "core/core_hooks.h"
#include "core/date_time.h"
#include "core/serialization/serializer.h"
#include "tests/catalogue/datamanager_support.h"
#include "works/saved_works_list.h"
#include "works/work_data.h"

namespace works_test {

using works::SavedWorkInfo;
using works::SavedWorksList;
using works::WorkData;
using works::WorkDataPtr;
namespace fs = std::filesystem;

inline std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// 2026-03-01 12:00 UTC.
inline constexpr std::int64_t kStartTicks = 639'079'632'000'000'000;

class WorksTest : public catalogue_test::DataManagerTest {
 protected:
  void SetUp() override {
    DataManagerTest::SetUp();
    InstallClock();
  }
  void TearDown() override {
    list_.reset();
    DataManagerTest::TearDown();
  }
  void InstallClock() {
    core::CoreHooks::Get().utcNowTicks = [this] { return nowTicks_; };
  }
  void AdvanceHours(double hours) { nowTicks_ += static_cast<std::int64_t>(hours * core::TimeSpan::TicksPerHour); }

  // A new index, initialised; `before` sees it before Init.
  SavedWorksList& Index(const std::function<void(SavedWorksList&)>& before = {}) {
    list_ = std::make_shared<SavedWorksList>();
    if (before) before(*list_);
    Run(list_->Init());
    return *list_;
  }
  // The App ends as a kill or quit would, and a new one starts over the same data folder.
  void Restart() {
    list_.reset();
    object_.reset();
    StopApp();
    StartApp();
    core::AppData::Init();
    InstallClock();
  }
  // Frames until the writer has written every change.
  void Settle() {
    EXPECT_TRUE(Pump([&] { return !list_->IsNeedSave() && list_->WrittenChangeCount() == list_->ChangeCount(); }));
    Pump([] { return false; }, 3);
  }

  static std::string Saves() { return core::AppPathsConfig::SavesPath(); }
  static fs::path RecordPath(const std::string& stem) { return SavedWorksList::GetPathToSave(stem); }
  std::shared_ptr<SavedWorksList::SavesMap> StoredIndex() {
    return Serialization::Serializer::LoadFromFile<SavedWorksList::SavesMap>(Saves() + SavedWorksList::s_filePath);
  }

  // A begun work, written straight to its record file.
  WorkDataPtr PutRecord(const std::string& key, bool completed, int fills = 2) {
    auto work = WorkData::CreateNew(key, completed, "", nullptr, nullptr);
    for (int i = 0; i < fills; ++i) work->AddStep(i, {float(i), 1, 0});
    work->TotalCount(40);
    EXPECT_TRUE(Serialization::Serializer::SaveToFile(RecordPath(work->ProgressPath), *work));
    return work;
  }

  std::int64_t nowTicks_ = kStartTicks;
  std::shared_ptr<SavedWorksList> list_;
};

}  // namespace works_test
