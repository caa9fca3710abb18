// The library grid over a catalogue of 1,000 pictures, flung from the top to
// the bottom at 1080 x 1920 with the app's own menu rows and cells, every
// preview a local new-format file: milliseconds per frame, drawing
// included, and the most preview texture memory held at any one time
// (counters "peak_texture_MB" and "worst_frame_ms").

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/templates/app_templates.h"
#include "catalogue/data_manager.h"
#include "core/local_data_manager.h"
#include "core/textures_pools_controller.h"
#include "tests/menu/menu_support.h"

namespace {

constexpr int kPictures = 1000;
// The fling: from the top to the bottom in this many frames (10 s).
constexpr int kFlingFrames = 600;

class GridBench : public menu_test::MenuTest {
 public:
  void TestBody() override {}
  void Start() {
    SetUp();
    // Every preview is one local file of the real size.
    std::mt19937 random(7);
    std::vector<char> bytes(catalogue::DataManager::kPreviewV2Bytes);
    for (auto& b : bytes) b = static_cast<char>(random());
    const std::string first = core::LocalDataManager::DownloadedPath(menu_test::PictureKeys(1)[0] + ".asi2");
    std::filesystem::create_directories(std::filesystem::path(first).parent_path());
    {
      std::ofstream out(first, std::ios::binary);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const auto keys = menu_test::PictureKeys(kPictures);
    for (std::size_t i = 1; i < keys.size(); ++i)
      std::filesystem::create_hard_link(first, core::LocalDataManager::DownloadedPath(keys[i] + ".asi2"));
    // The app's own rows and cells.
    app::RegisterTemplates();
    StartCatalogue(kPictures);
    grid = MakeGrid("Grid", menu::ModelsScroll::Types::New);
    UntilInited(grid, 5000);
  }
  void Stop() { TearDown(); }
  void Frame() { frames_->RunFrames(1); }

  menu_test::FilteredGrid* grid = nullptr;
};

// Bytes of every pooled preview texture, handed out or free.
double PreviewTextureBytes() {
  double bytes = 0;
  for (auto format : {engine::TextureFormat::ETC_RGB4, engine::TextureFormat::RGB24, engine::TextureFormat::RGBA32}) {
    auto* pool = core::TexturesPoolsController::FindPool(core::TexturesPoolsController::Key(512, 512, format));
    if (pool) bytes += static_cast<double>(pool->ActiveCount() + pool->FreeCount()) * 512 * 512 * 4;
  }
  return bytes;
}

void BM_LibraryGridFling1000(benchmark::State& state) {
  GridBench bench;
  bench.Start();
  using clock = std::chrono::steady_clock;
  double worstMs = 0;
  double peakBytes = 0;
  int frame = 0;
  for (auto _ : state) {
    const float position = 1.0f - static_cast<float>(frame % (kFlingFrames + 1)) / kFlingFrames;
    bench.grid->PivotScroll()->SetVerticalNormalizedPosition(position);
    const auto start = clock::now();
    bench.Frame();
    worstMs = std::max(worstMs, std::chrono::duration<double, std::milli>(clock::now() - start).count());
    peakBytes = std::max(peakBytes, PreviewTextureBytes());
    ++frame;
  }
  state.counters["worst_frame_ms"] = worstMs;
  state.counters["peak_texture_MB"] = peakBytes / (1024.0 * 1024.0);
  bench.Stop();
}
BENCHMARK(BM_LibraryGridFling1000)->Iterations(kFlingFrames)->Unit(benchmark::kMillisecond);

}  // namespace
