// The headless run loop: a fixed 1/60 s per frame, and pool work landing
// at the same frame whatever it costs in real time.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/app.h"
#include "engine/clock.h"
#include "engine/scheduler.h"
#include "engine/task.h"
#include "engine/time.h"
#include "tests/support/app_fixture.h"

namespace {

// Real work of a length that depends on the machine (no sleep, no clock).
std::uint64_t Churn(std::uint64_t rounds) {
  std::uint64_t x = 88172645463325252ull;
  for (std::uint64_t i = 0; i < rounds; ++i) x ^= x << 13, x ^= x >> 7, x ^= x << 17;
  return x;
}

engine::Task<void> LoadOnPool(std::uint64_t rounds, std::int64_t& landedAt) {
  auto work = [rounds] { return Churn(rounds); };
  const std::uint64_t result = co_await engine::RunOnPool(work);
  if (result != 0) landedAt = engine::Time::frameCount();
}

TEST(HeadlessClock, EveryFrameIsASixtiethAndPoolWorkLandsInTheNextFrame) {
  zelvo_test::TempDir dir("zelvo-headless");
  for (std::uint64_t rounds : {std::uint64_t{1}, std::uint64_t{30'000'000}}) {
    engine::AppOptions o;
    o.headless = true;
    o.frames = 4;
    o.dataDir = dir.path() / "data";
    o.assetsDir = dir.path();
    engine::App app(o);  // no clock given: the fixed step
    ASSERT_NE(dynamic_cast<engine::FixedStepClock*>(&app.GetClock()), nullptr);
    std::vector<double> times;
    std::int64_t landedAt = 0;
    app.AddHook(engine::FramePhase::Update, [&] {
      times.push_back(engine::Time::timeAsDouble());
      if (engine::Time::frameCount() == 1) engine::Forget(LoadOnPool(rounds, landedAt));
    });
    EXPECT_EQ(app.Run(), 0);
    ASSERT_EQ(times.size(), 4u);
    for (std::size_t i = 0; i < times.size(); ++i)
      EXPECT_NEAR(times[i], (i + 1) / 60.0, 1e-9) << "frame " << i + 1;
    EXPECT_EQ(landedAt, 2) << "work started in frame 1 resumes in frame 2 (" << rounds << " rounds)";
  }
}

}  // namespace
