// The scheduler's costs: resuming many coroutines in one frame, and a
// round trip through the thread pool.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "engine/app.h"
#include "engine/clock.h"
#include "engine/scheduler.h"
#include "engine/task.h"
#include "engine/testing/frame_driver.h"
#include "engine/thread_pool.h"

namespace {

engine::Task<void> EveryFrame(const bool& stop, std::int64_t& resumptions) {
  while (!stop) {
    co_await engine::NextFrame();
    ++resumptions;
  }
}

// One iteration is one frame in which every coroutine resumes once.
void BM_ResumeNextFrame(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  engine::AppOptions options;
  options.headless = true;
  engine::App app(options, std::make_shared<engine::testing::FakeClock>());
  engine::testing::FrameDriver frames(app);
  bool stop = false;
  std::int64_t resumptions = 0;
  std::vector<engine::Task<void>> tasks;
  tasks.reserve(count);
  for (int i = 0; i < count; ++i) tasks.push_back(EveryFrame(stop, resumptions));
  frames.RunFrames(2);  // warm up
  resumptions = 0;

  for (auto _ : state) frames.RunFrames(1);

  if (resumptions != static_cast<std::int64_t>(state.iterations()) * count) state.SkipWithError("missed resumptions");
  state.SetItemsProcessed(resumptions);
  // Seconds per resumption (shown with an SI prefix, e.g. "11n" for 11 ns).
  state.counters["per_resumption"] =
      benchmark::Counter(static_cast<double>(resumptions), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  stop = true;
  frames.RunFrames(1);
}
BENCHMARK(BM_ResumeNextFrame)->Arg(100000)->Unit(benchmark::kMicrosecond);

engine::Task<void> PoolTrip(std::chrono::steady_clock::duration& took) {
  const auto start = std::chrono::steady_clock::now();
  const int v = co_await engine::RunOnPool([] { return 1; });
  benchmark::DoNotOptimize(v);
  took = std::chrono::steady_clock::now() - start;
}

// From the wait to the resumption on the main thread, which runs frames
// back to back meanwhile (the fake clock does not pace them).
void BM_RunOnPoolRoundTrip(benchmark::State& state) {
  engine::AppOptions options;
  options.headless = true;
  engine::App app(options, std::make_shared<engine::testing::FakeClock>());
  engine::testing::FrameDriver frames(app);
  std::vector<double> samples;
  samples.reserve(1 << 16);

  for (auto _ : state) {
    std::chrono::steady_clock::duration took{};
    engine::Task<void> trip = PoolTrip(took);
    while (!trip.IsCompleted()) frames.RunFrames(1);
    samples.push_back(std::chrono::duration<double, std::micro>(took).count());
  }

  std::sort(samples.begin(), samples.end());
  if (!samples.empty()) {
    state.counters["median_us"] = samples[samples.size() / 2];
    state.counters["p90_us"] = samples[samples.size() * 9 / 10];
  }
}
BENCHMARK(BM_RunOnPoolRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
