// The cloud sync between two devices of one player: device B holds 500
// works, 100 of which device A changed since B last synced. Measured: B's
// full sync (container download, 100 work downloads applied, container
// upload), reporting the largest main-thread time of any frame it took.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "core/app_data.h"
#include "core/core_hooks.h"
#include "engine/app.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/testing/frame_driver.h"
#include "engine/thread_pool.h"
#include "works/testing/folder_cloud.h"
#include "works/cloud_manager.h"
#include "works/saved_works_list.h"

namespace {

namespace fs = std::filesystem;
constexpr int kWorks = 500;
constexpr int kChanged = 100;
constexpr std::int64_t kStart = 639'079'632'000'000'000;  // 2026-03-01 12:00 UTC

// One device: an App over its data folder with the index and the manager.
struct Device {
  Device(const fs::path& data, const fs::path& root, std::shared_ptr<works::testing::FakeCloud> cloud, std::int64_t& now) {
    engine::AppOptions options;
    options.dataDir = data;
    options.assetsDir = root / "assets";
    fs::create_directories(options.assetsDir);
    app = std::make_unique<engine::App>(options, std::make_shared<engine::testing::FakeClock>());
    frames = std::make_unique<engine::testing::FrameDriver>(*app);
    core::AppData::Init();
    core::CoreHooks::Get().utcNowTicks = [&now] { return now; };
    core::AppData::GooglePlayGamesAvailable(true);
    core::AppData::SessionId(5);
    index = std::make_shared<works::SavedWorksList>();
    Run(index->Init());
    works::CloudManager::WrapperFactory() = [cloud] { return cloud; };
    object = engine::GameObject::Create("CloudManager");
    object->AddComponent<works::CloudManager>();
  }
  ~Device() {
    engine::DestroyImmediate(object.get());
    object.reset();
    index.reset();
    frames.reset();
    app.reset();
  }
  template <class T>
  void Run(engine::Task<T> task) {
    while (!task.IsCompleted()) Frame();
  }
  // One frame after the pool's work of the last one has ended; returns its time.
  double Frame() {
    app->Pool().WaitIdle();
    const auto start = std::chrono::steady_clock::now();
    frames->RunFrames(1);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  // Gives works from..to-1 `fills` filled pieces of 400, saved with a new date.
  void Fill(int from, int to, int fills) {
    for (int i = from; i < to; ++i) {
      auto get = index->WorkOfImageId(std::to_string(1000 + i));
      while (!get.IsCompleted()) Frame();
      works::WorkDataPtr work = std::move(get).Result();
      work->TotalCount(400);
      for (int p = work->ProgressCount(); p < fills; ++p) work->AddStep(p, {p * 0.5f, p * -0.25f, 0});
      Run(index->Save(work, true, false));
    }
    for (int i = 0; i < 30; ++i) Frame();
  }
  // A sync to its end with every write of the index done; the largest frame time.
  double Sync() {
    auto task = works::CloudManager::UpdateCloud(true, true);
    double longest = 0;
    while (!task.IsCompleted()) longest = std::max(longest, Frame());
    for (int i = 0; i < 30; ++i) longest = std::max(longest, Frame());
    return longest;
  }

  std::unique_ptr<engine::App> app;
  std::unique_ptr<engine::testing::FrameDriver> frames;
  std::shared_ptr<works::SavedWorksList> index;
  std::shared_ptr<engine::GameObject> object;
};

struct Setup {
  Setup() {
    engine::Log::SetStderr(false);
    fs::remove_all(root);
    cloud = std::make_shared<works::testing::FakeCloud>(root / "cloud");
    {
      Device a(root / "A", root, cloud, now);
      a.Fill(0, kWorks, 150);
      a.Sync();
    }
    now += core::TimeSpan::TicksPerHour;
    {
      Device b(root / "B", root, cloud, now);
      b.Sync();
    }
    fs::copy(root / "B", root / "B-start", fs::copy_options::recursive);
    now += core::TimeSpan::TicksPerHour;
    {
      Device a(root / "A", root, cloud, now);
      a.Fill(0, kChanged, 200);
      a.Sync();
    }
    fs::copy(root / "cloud", root / "cloud-start", fs::copy_options::recursive);
    now += core::TimeSpan::TicksPerHour;
  }
  ~Setup() { fs::remove_all(root); }
  // B and the cloud as they were before B's measured sync.
  void Reset() {
    for (const char* name : {"B", "cloud"}) {
      fs::remove_all(root / name);
      fs::copy(root / (std::string(name) + "-start"), root / name, fs::copy_options::recursive);
    }
  }

  fs::path root = fs::temp_directory_path() / "zelvo-bench-cloud";
  std::int64_t now = kStart;
  std::shared_ptr<works::testing::FakeCloud> cloud;
};

int WorkGets(const works::testing::FakeCloud& cloud) {
  int n = 0;
  for (const auto& [name, count] : cloud.gets)
    if (name != works::CloudManager::cloudContainerName) n += count;
  return n;
}

void BM_SyncOf500WorksWith100Changed(benchmark::State& state) {
  Setup setup;
  double longest = 0;
  const int before = WorkGets(*setup.cloud);
  for (auto _ : state) {
    state.PauseTiming();
    setup.Reset();
    auto device = std::make_unique<Device>(setup.root / "B", setup.root, setup.cloud, setup.now);
    state.ResumeTiming();
    longest = std::max(longest, device->Sync());
    state.PauseTiming();
    device.reset();
    state.ResumeTiming();
  }
  state.counters["max_frame_ms"] = longest;
  // Work records downloaded per sync: the 100 that differ.
  state.counters["downloads"] = double(WorkGets(*setup.cloud) - before) / double(state.iterations());
}
BENCHMARK(BM_SyncOf500WorksWith100Changed)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
