// Tiled preview images and the processor downscale.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "core/image_map.h"
#include "core/texture_scale.h"
#include "core/textures_pools_controller.h"
#include "engine/app.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/testing/frame_driver.h"
#include "engine/thread_pool.h"

namespace {

// Times splitting a texture into cells and rebuilding it, and shrinking a large texture, each
// inside its own app on a fake clock. Env builds the app and a frame driver; both benchmarks start
// tasks and pass them to Finish, which alternates between draining the thread pool and running one
// frame until the task completes. Each benchmark declares Env before its textures, so their local
// handles are gone before ~Env clears the pools and destroys the app.
struct Env {
  Env() {
    engine::Log::SetStderr(false);
    engine::AppOptions options;
    options.dataDir = std::filesystem::temp_directory_path() / "zelvo-bench-pools";
    options.assetsDir = options.dataDir / "assets";
    app = std::make_unique<engine::App>(options, std::make_shared<engine::testing::FakeClock>());
    frames = std::make_unique<engine::testing::FrameDriver>(*app);
  }
  ~Env() {
    core::TexturesPoolsController::ClearAllPools(false);
    // The driver was built on *app, so it has to go first.
    frames.reset();
    app.reset();
  }
  template <class T>
  void Finish(engine::Task<T>& task) {
    while (!task.IsCompleted()) {
      app->Pool().WaitIdle();
      frames->RunFrames(1);
    }
  }
  std::unique_ptr<engine::App> app;
  std::unique_ptr<engine::testing::FrameDriver> frames;
};

core::TexturePtr Picture(int side) {
  auto t = core::TexturesPoolsController::GetTexture2D(side, side, engine::TextureFormat::RGB24);
  std::vector<engine::Color32> px(static_cast<std::size_t>(side) * side);
  // The casts keep the low eight bits: at x = 37 red is 259, stored as 3.
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      px[static_cast<std::size_t>(y) * side + x] =
          engine::Color32(std::uint8_t(x * 7), std::uint8_t(y * 3), std::uint8_t((x + y) / 8), 255);
  t->SetPixels32(px);
  t->Apply();
  return t;
}

// Split a 768 × 768 screenshot into nine JPEG cells, then rebuild the cells
// from the bytes (no frame waits between cells).
void BM_SplitAndRebuild768(benchmark::State& state) {
  Env env;
  auto source = Picture(768);
  for (auto _ : state) {
    auto map = core::ImageMap::CreateNew(source, engine::TextureFormat::RGB24);
    // 768 / 256 gives three cells a side.
    auto split = map->InitializeTexture(256, 768, false);
    env.Finish(split);
    if (!split.Result()) state.SkipWithError("split failed");
    map->Unload();
    auto rebuild = map->LoadTextures(false);
    env.Finish(rebuild);
    if (!rebuild.Result()) state.SkipWithError("rebuild failed");
    map->Unload();
  }
}
BENCHMARK(BM_SplitAndRebuild768)->Unit(benchmark::kMillisecond);

void BM_Bilinear2048To384(benchmark::State& state) {
  Env env;
  auto source = Picture(2048);
  const auto pixels = source->GetRawTextureData();
  // Copied out once, so every pass can refill a full-size texture with the same pixels.
  const std::vector<std::uint8_t> original(pixels.begin(), pixels.end());
  for (auto _ : state) {
    state.PauseTiming();
    auto tex = core::TexturesPoolsController::GetTexture2D(2048, 2048, engine::TextureFormat::RGB24);
    tex->LoadRawTextureData(original);
    state.ResumeTiming();
    auto scale = core::TextureScale::Bilinear(tex, 384, 384);
    env.Finish(scale);
    state.PauseTiming();
    // Release and pool clearing run with the timer paused, so the figure covers only the scaling
    // and the frames it needs.
    core::TexturesPoolsController::ReleaseTexture(tex);
    core::TexturesPoolsController::ClearAllPools(false);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Bilinear2048To384)->Unit(benchmark::kMillisecond);

}  // namespace
