// The thread pool: parallel work, draining on stop, late work, failures.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "engine/log.h"
#include "engine/thread_pool.h"

namespace {

TEST(RuntimePool, ABurstOfJobsRunsOnAllWorkersAtOnce) {
  engine::ThreadPool pool;
  ASSERT_GE(pool.Size(), 2u);
  const unsigned n = pool.Size();
  std::atomic<unsigned> arrived{0};
  std::atomic<unsigned> met{0};
  // Each job waits for all the others: this only ends if they run together.
  // The deadline keeps a broken pool from hanging the test.
  for (int round = 0; round < 3; ++round) {
    arrived = 0;
    for (unsigned i = 0; i < n; ++i) {
      pool.Submit([&] {
        arrived.fetch_add(1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (arrived.load() < n && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        if (arrived.load() >= n) met.fetch_add(1);
      });
    }
    pool.WaitIdle();
  }
  EXPECT_EQ(met.load(), 3 * n);
}

TEST(RuntimePool, StopRunsWhatIsQueuedAndLateWorkRunsInline) {
  std::atomic<int> ran{0};
  engine::ThreadPool pool(2);
  for (int i = 0; i < 100; ++i) pool.Submit([&ran] { ran.fetch_add(1); });
  pool.Stop();
  EXPECT_EQ(ran.load(), 100);

  std::thread::id lateOn;
  pool.Submit([&lateOn] { lateOn = std::this_thread::get_id(); });
  EXPECT_EQ(lateOn, std::this_thread::get_id());
  pool.Stop();  // again: nothing happens
}

TEST(RuntimePool, AFailingJobIsLoggedAndTheWorkerGoesOn) {
  engine::Log::SetStderr(false);
  engine::LogCapture capture;
  std::atomic<bool> after{false};
  {
    engine::ThreadPool pool(2);
    pool.Submit([] { throw std::runtime_error("job failure"); });
    pool.WaitIdle();
    pool.Submit([&after] { after = true; });
    pool.WaitIdle();
  }
  EXPECT_TRUE(after);
  EXPECT_TRUE(capture.Contains(engine::LogType::Exception, "job failure"));
  engine::Log::SetStderr(true);
}

}  // namespace
