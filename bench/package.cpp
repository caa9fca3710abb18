// Loading the largest sample picture package (the sunset mosaic, over 3,000
// pieces) and building its template. Target: at most 100 ms for both.
//
// The package is read from the built content folder: $ZELVO_CONTENT_DIR, else
// build/content found from the working folder or the executable's folder
// upwards (`make content` builds it). Without it the benchmark says so and
// stops.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/app.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/package/asset_package.h"
#include "engine/testing/frame_driver.h"

namespace {

constexpr const char* kFile = "db/images.images.zv_sunsetmosaic.android.file";

// Tries the environment variable's folder first; when the file is not there, the search goes on as
// if the variable were unset. Returns nullopt when no place has the file.
std::optional<std::filesystem::path> FindPackage() {
  if (const char* env = std::getenv("ZELVO_CONTENT_DIR")) {
    const auto p = std::filesystem::path(env) / kFile;
    if (std::filesystem::exists(p)) return p;
  }
  std::vector<std::filesystem::path> starts{std::filesystem::current_path()};
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // A failed link read only drops this starting point, since the error code overload does not
  // throw.
  if (!ec) starts.push_back(exe.parent_path());
  for (auto dir : starts) {
    // Tests the start folder and up to five parents. From /r/build/bench the first round finds
    // nothing, then /r/build matches through its own "content" subfolder.
    for (int up = 0; up < 6 && !dir.empty(); ++up, dir = dir.parent_path()) {
      for (const auto& candidate : {dir / "build" / "content" / kFile, dir / "content" / kFile})
        if (std::filesystem::exists(candidate)) return candidate;
      // The root is its own parent, so without this stop the same two paths would be tested again.
      if (dir == dir.parent_path()) break;
    }
  }
  return std::nullopt;
}

// Reads the file on the first call and keeps the bytes for later benchmarks. A missing file leaves
// the vector empty, and that result is kept too.
const std::vector<std::uint8_t>& PackageBytes() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> out;
    if (auto path = FindPackage()) {
      std::ifstream in(*path, std::ios::binary);
      out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return out;
  }();
  return bytes;
}

// An app over a temporary folder, with a driver that runs its frames. Both are optionals because
// the options need the folders made in the constructor body.
struct World {
  World() {
    engine::Log::SetStderr(false);
    dir = std::filesystem::temp_directory_path() / "zelvo-bench-package";
    std::filesystem::create_directories(dir / "assets");
    engine::AppOptions options;
    options.dataDir = dir / "data";
    options.assetsDir = dir / "assets";
    options.headless = true;
    app.emplace(options, std::make_shared<engine::testing::FakeClock>());
    frames.emplace(*app);
  }
  ~World() {
    // The driver was built on the app, so it goes first; the folder is deleted last, once the app
    // is gone.
    frames.reset();
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::filesystem::path dir;
  std::optional<engine::App> app;
  std::optional<engine::testing::FrameDriver> frames;
};

// On false the caller must return before its loop, as the error is already reported.
bool Ready(benchmark::State& state) {
  if (!PackageBytes().empty()) return true;
  state.SkipWithError("no sample content: run `make content` (or set ZELVO_CONTENT_DIR)");
  return false;
}

void BM_ParsePackage(benchmark::State& state) {
  if (!Ready(state)) return;
  const auto& bytes = PackageBytes();
  std::size_t pieces = 0;
  for (auto _ : state) {
    auto data = engine::package::ParsePackage(bytes);
    // A package that fails to parse counts as 0 pieces.
    pieces = data ? data->pieces.size() : 0;
    benchmark::DoNotOptimize(data);
  }
  state.counters["pieces"] = double(pieces);
  // Millions of bytes: 2,500,000 bytes show as 2.5.
  state.counters["MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(BM_ParsePackage)->Unit(benchmark::kMillisecond);

// Parse, prepare the meshes and art, build the template's objects.
void BM_LoadAndInstantiateTemplate(benchmark::State& state) {
  if (!Ready(state)) return;
  World world;
  const auto& bytes = PackageBytes();
  std::size_t objects = 0;
  for (auto _ : state) {
    auto package = engine::AssetPackage::LoadFromMemory(bytes, "sunset");
    auto root = package->LoadAsset(package->GetAllAssetNames()[0]);
    objects = package->templateObjects().nodes.size();
    benchmark::DoNotOptimize(root);
    // Teardown is left out of the time, and the root is released before its package unloads.
    state.PauseTiming();
    root.reset();
    package->Unload(true);
    world.frames->RunFrames(1);
    state.ResumeTiming();
  }
  state.counters["objects"] = double(objects);
}
BENCHMARK(BM_LoadAndInstantiateTemplate)->Unit(benchmark::kMillisecond);

// A placed copy from an already loaded package (what the colouring scene adds).
void BM_InstantiateCopy(benchmark::State& state) {
  if (!Ready(state)) return;
  World world;
  // Loaded once before the loop, so the rounds time only the copying.
  auto package = engine::AssetPackage::LoadFromMemory(PackageBytes(), "sunset");
  for (auto _ : state) {
    auto copy = package->Instantiate();
    benchmark::DoNotOptimize(copy);
    state.PauseTiming();
    // Takes the raw pointer while the handle still holds the object, hence before the reset.
    engine::DestroyImmediate(copy.get());
    copy.reset();
    world.frames->RunFrames(1);
    state.ResumeTiming();
  }
  package->Unload(true);
}
BENCHMARK(BM_InstantiateCopy)->Unit(benchmark::kMillisecond);

}  // namespace
