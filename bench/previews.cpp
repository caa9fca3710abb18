// Preview loading: 100 local new-format previews requested at once, each
// delivered to its callback and decoded into a pooled 512 x 512 ETC1 texture.
// Reports the whole run and the largest main-thread time of one frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "catalogue/data_manager.h"
#include "core/app_paths_config.h"
#include "core/local_data_manager.h"
#include "core/textures_pools_controller.h"
#include "engine/app.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/scheduler.h"
#include "engine/testing/frame_driver.h"
#include "engine/thread_pool.h"

namespace {

// Measures how long a batch of preview requests takes from the first request to the last callback.
// Env writes the preview files to a temporary directory and creates the DataManager; the benchmark
// requests each key, then runs frames until the callbacks have counted every delivery. Each
// callback loads its bytes into a pooled texture and returns it. Frame times are gathered on the
// side, for the slowest frame and the average number of frames.
constexpr int kPreviews = 100;

struct Env {
  Env() {
    engine::Log::SetStderr(false);
    // Clears what an interrupted run may have left, since the destructor's cleanup would not have
    // run. root is already set here, because member initialisers run before the constructor body.
    std::filesystem::remove_all(root);
    engine::AppOptions options;
    options.dataDir = root / "data";
    options.assetsDir = root / "assets";
    std::filesystem::create_directories(options.assetsDir);
    app = std::make_unique<engine::App>(options, std::make_shared<engine::testing::FakeClock>());
    frames = std::make_unique<engine::testing::FrameDriver>(*app);
    // Raw ETC1 data of the real size; any bytes decode.
    std::mt19937 random(7);
    std::vector<char> bytes(catalogue::DataManager::kPreviewV2Bytes);
    for (auto& b : bytes) b = static_cast<char>(random());
    for (int i = 0; i < kPreviews; ++i) {
      // The name is built from the same Key(i) that the benchmark requests, so the two must change
      // together.
      std::ofstream out(core::LocalDataManager::DownloadedPath(Key(i) + ".asi2"), std::ios::binary);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    object = engine::GameObject::Create("DataManager");
    dm = object->AddComponent<catalogue::DataManager>();
  }
  ~Env() {
    // The reverse of construction: the object goes while the app still exists, and the directory
    // last. dm points to a component of this object and is not used after this.
    object.reset();
    core::TexturesPoolsController::ClearAllPools(false);
    frames.reset();
    app.reset();
    std::filesystem::remove_all(root);
  }
  static std::string Key(int i) { return "preview_" + std::to_string(i); }

  std::filesystem::path root = std::filesystem::temp_directory_path() / "zelvo-bench-previews";
  std::unique_ptr<engine::App> app;
  std::unique_ptr<engine::testing::FrameDriver> frames;
  std::shared_ptr<engine::GameObject> object;
  catalogue::DataManager* dm = nullptr;
};

void BM_Deliver100LocalPreviews(benchmark::State& state) {
  Env env;
  using clock = std::chrono::steady_clock;
  double worstFrameMs = 0;
  double frameCount = 0;
  for (auto _ : state) {
    // The callbacks hold this by reference; the loop below keeps it in scope until all of them
    // have run.
    int delivered = 0;
    for (int i = 0; i < kPreviews; ++i) {
      env.dm->GetPreviewBytes(Env::Key(i), "", "", "", false,
                              [&delivered](std::vector<std::uint8_t> bytes, catalogue::PreviewResultType) {
                                auto texture = core::TexturesPoolsController::GetTexture2D(
                                    512, 512, engine::TextureFormat::ETC_RGB4);
                                // A failed load skips Apply but still releases and counts, so the
                                // frame loop can end.
                                if (texture->LoadRawTextureData(bytes)) texture->Apply(false);
                                core::TexturesPoolsController::ReleaseTexture(texture);
                                ++delivered;
                              });
    }
    // Frames run back to back, as fast as the work allows; only the frame
    // itself is main-thread time.
    while (delivered < kPreviews) {
      const auto start = clock::now();
      env.frames->RunFrames(1);
      const double ms = std::chrono::duration<double, std::milli>(clock::now() - start).count();
      worstFrameMs = std::max(worstFrameMs, ms);
      ++frameCount;
    }
  }
  state.counters["worst_frame_ms"] = worstFrameMs;
  // Divided by the iteration count: 60 frames over 3 iterations reports 20.
  state.counters["frames"] = benchmark::Counter(frameCount, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Deliver100LocalPreviews)->Unit(benchmark::kMillisecond);

}  // namespace
