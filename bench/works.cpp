// The saved-works index at start-up: Init over a saves folder holding the
// index and 1,000 work records, every record listed by an entry (the rebuild
// lists the folder and reads no record).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/app_paths_config.h"
#include "core/serialization/serializer.h"
#include "engine/app.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/testing/frame_driver.h"
#include "engine/thread_pool.h"
#include "works/saved_works_list.h"
#include "works/work_data.h"

namespace {

constexpr int kWorks = 1000;

struct Env {
  Env() {
    engine::Log::SetStderr(false);
    std::filesystem::remove_all(root);
    engine::AppOptions options;
    options.dataDir = root / "data";
    options.assetsDir = root / "assets";
    std::filesystem::create_directories(options.assetsDir);
    app = std::make_unique<engine::App>(options, std::make_shared<engine::testing::FakeClock>());
    frames = std::make_unique<engine::testing::FrameDriver>(*app);
    works::SavedWorksList::SavesMap index;
    for (int i = 0; i < kWorks; ++i) {
      auto work = works::WorkData::CreateNew("picture_" + std::to_string(i), i % 3 == 0, "", nullptr, nullptr);
      for (int p = 0; p < 150; ++p) work->AddStep(p, {p * 0.5f, p * -0.25f, 0});
      work->TotalCount(400);
      Serialization::Serializer::SaveToFile(works::SavedWorksList::GetPathToSave(work->ProgressPath), *work);
      index.Add(work->ImageID, works::SavedWorkInfo::CreateNew(work->ProgressPath, core::DateTime::Now(),
                                                               work->Completed, work->TotalCount()));
    }
    Serialization::Serializer::SaveToFile(core::AppPathsConfig::SavesPath() + works::SavedWorksList::s_filePath,
                                          index);
  }
  ~Env() {
    frames.reset();
    app.reset();
    std::filesystem::remove_all(root);
  }

  std::filesystem::path root = std::filesystem::temp_directory_path() / "zelvo-bench-works";
  std::unique_ptr<engine::App> app;
  std::unique_ptr<engine::testing::FrameDriver> frames;
};

void BM_InitIndexOf1000Works(benchmark::State& state) {
  Env env;
  for (auto _ : state) {
    auto list = std::make_shared<works::SavedWorksList>();
    auto init = list->Init();
    // Frames of zero length back to back, as fast as the pool allows.
    while (!init.IsCompleted()) env.frames->Advance(0);
    if (!list->Saves || list->Saves->Count() != kWorks) state.SkipWithError("the index did not read");
    state.PauseTiming();
    // Let the index write that every start makes finish outside the timing.
    env.frames->WaitFor([&] { return !list->IsNeedSave() && list->WrittenChangeCount() == list->ChangeCount(); });
    list.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InitIndexOf1000Works)->Unit(benchmark::kMillisecond);

}  // namespace
