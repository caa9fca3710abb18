// A cold headless start of zelvo over a fresh data folder with the shipped
// content: from the App's creation (as main makes it) to the first frame of
// the revealed menu. The fake clock moves a quarter second per frame, so
// the start-up's own timed waits (the fades, the splash's minimum time, the
// reveal's delay) cost a few frames instead of their length, and what is
// measured is the work.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/composition.h"
#include "engine/app.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/scheduler.h"
#include "engine/thread_pool.h"
#include "engine/web/web_request.h"
#include "engine/time.h"
#include "engine/testing/frame_driver.h"
#include "shell/main_manager.h"

namespace {

namespace fs = std::filesystem;

constexpr double kFrameSeconds = 0.25;
constexpr int kMaxFrames = 2000;

fs::path FreshFolder() {
  std::string pattern = (fs::temp_directory_path() / "zelvo-bench-start-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return {};
  return pattern;
}

bool RealWorkEnded(engine::App& app) {
  app.Pool().WaitIdle();
  return engine::web::ActiveTransfers() == 0 && !app.GetScheduler().WaitForPosted(0);
}

// The shipped content: ZELVO_ASSETS_DIR (as scripts/build-content writes
// it), else the source tree's assets/.
fs::path AssetsDir() {
  if (const char* dir = std::getenv("ZELVO_ASSETS_DIR"); dir && *dir) return dir;
  return ZELVO_SOURCE_DIR "/assets";
}

void BM_ColdStartToRevealedMenu(benchmark::State& state) {
  // ZELVO_BENCH_LOG=1 keeps the log on standard error.
  const bool log = std::getenv("ZELVO_BENCH_LOG") != nullptr;
  engine::Log::SetStderr(log);
  engine::Log::SetVerbose(log);
  std::int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path dir = FreshFolder();
    if (dir.empty()) {
      state.SkipWithError("no temporary folder");
      break;
    }
    engine::AppOptions options;
    options.headless = true;
    options.dataDir = dir / "data";
    options.assetsDir = AssetsDir();
    bool inited = false;
    state.ResumeTiming();
    {
      engine::App app(options, std::make_shared<engine::testing::FakeClock>());
      engine::testing::FrameDriver driver(app);
      driver.SetFrameTime(kFrameSeconds);
      std::optional<app::Game> game;
      game.emplace(app);
      if (game->Started()) {
        for (int i = 0; i < kMaxFrames && !inited; ++i) {
          // The work the frames wait for (disk and pool jobs, the content
          // server's answers) ends before the clock moves on.
          driver.WaitFor([&app] { return RealWorkEnded(app); }, 30.0);
          driver.RunFrames(1);
          inited = shell::MainManager::Instance() && shell::MainManager::Instance()->IsInited();
        }
        driver.RunFrames(1);  // the first frame of the revealed menu
        frames += engine::Time::frameCount();
      }
      state.PauseTiming();
      game.reset();
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    state.ResumeTiming();
    if (!inited) {
      state.SkipWithError("the start-up did not reach the menu");
      break;
    }
  }
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
  engine::Log::SetStderr(true);
}
BENCHMARK(BM_ColdStartToRevealedMenu)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
