// The waits: frames, game and real seconds on the fake clock, conditions,
// the end of the frame, pool work and work posted from other threads.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/app.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/scheduler.h"
#include "engine/task.h"
#include "engine/testing/frame_driver.h"
#include "engine/thread_pool.h"
#include "runtime_support.h"
#include "engine/time.h"

namespace {

using engine::Task;

// Each test gets its own App on a FakeClock, and time moves only when the test runs frames through
// the FrameDriver, so a resume can be pinned to an exact frame. Calling a coroutine runs it at
// once up to its first real wait; after that it goes on only inside a frame. The tests therefore
// start a Task, run a known number of frames, then check what was recorded.
class RuntimeWaits : public ::testing::Test {
 protected:
  // Members are built before this body runs and destroyed after the destructor's body, so stderr
  // logging is on again by the time app is torn down.
  RuntimeWaits() { engine::Log::SetStderr(false); }
  ~RuntimeWaits() override { engine::Log::SetStderr(true); }

  // The order of these three matters: app is built from clock and frames from app, and they are
  // destroyed in reverse.
  std::shared_ptr<engine::testing::FakeClock> clock = std::make_shared<engine::testing::FakeClock>();
  engine::App app{runtime_test::TestOptions(), clock};
  engine::testing::FrameDriver frames{app};
};

// The frame count at which the coroutine resumed.
Task<std::int64_t> ResumeFrameAfter(double seconds, bool realtime) {
  if (realtime) co_await engine::SecondsRealtime(seconds);
  else co_await engine::Seconds(seconds);
  co_return engine::Time::frameCount();
}

TEST_F(RuntimeWaits, SecondsFollowTheFakeClock) {
  struct Case {
    double frameTime;
    double seconds;
    std::int64_t frame;  // first frame whose time reaches the wait
  };
  // With frames of 0.1 s the clock reads 0.1, 0.2, 0.3, so a wait of 0.25 s ends on frame 3. A
  // negative wait behaves like zero and ends on frame 1.
  const Case cases[] = {
      {1.0 / 60, 0.25, 15},  // 15 frames of 1/60 s make 0.25 s despite rounding
      {1.0 / 60, 1.0, 60},
      {0.1, 0.25, 3},
      {0.5, 0.0, 1},         // a zero wait still waits for the next frame
      {0.5, -1.0, 1},
  };
  for (bool realtime : {false, true}) {
    for (const Case& c : cases) {
      // A new App and clock for each case start the frame count afresh, so c.frame can be compared
      // as an absolute count.
      engine::App local(runtime_test::TestOptions(), std::make_shared<engine::testing::FakeClock>());
      engine::testing::FrameDriver driver(local);
      driver.SetFrameTime(c.frameTime);
      Task<std::int64_t> t = ResumeFrameAfter(c.seconds, realtime);
      // The limit of 1000 frames keeps a wait that never ends from hanging the test, and ASSERT
      // stops before Result() is read from an unfinished task.
      ASSERT_TRUE(driver.RunUntil([&] { return t.IsCompleted(); }, 1000));
      EXPECT_EQ(t.Result(), c.frame) << "realtime " << realtime << ", wait " << c.seconds << " s on frames of "
                                     << c.frameTime << " s";
    }
  }
}

TEST_F(RuntimeWaits, SecondsCountFromTheFrameTheWaitStarted) {
  frames.RunFrames(30);  // game time 0.5 s
  Task<std::int64_t> t = ResumeFrameAfter(2.0, false);
  // Each Advance is a single frame. The wait began at 0.5 s and is due at 2.5 s: frame 31 reaches
  // 2.4 s, frame 32 reaches 2.5 s. Counted from time zero it would have ended on frame 31.
  frames.Advance(1.9);
  EXPECT_FALSE(t.IsCompleted());
  frames.Advance(0.1);
  ASSERT_TRUE(t.IsCompleted());
  EXPECT_EQ(t.Result(), 32);
  EXPECT_NEAR(engine::Time::timeAsDouble(), 2.5, 1e-9);
}

TEST_F(RuntimeWaits, TimersResumeInOrderOfDueTimeThenOfWaiting) {
  std::vector<int> order;
  // A lambda coroutine reaches its captures through the closure object, so wait must be a named
  // local that outlives the tasks. Called on a temporary, it would resume with a dangling
  // reference to order.
  auto wait = [&order](int id, double s) -> Task<void> {
    co_await engine::Seconds(s);
    order.push_back(id);
  };
  Task<void> a = wait(1, 0.3);
  Task<void> b = wait(2, 0.1);
  Task<void> c = wait(3, 0.3);
  Task<void> d = wait(4, 0.2);
  frames.Advance(1.0);  // all due in one frame
  // Ids 1 and 3 share the due time 0.3 s, so the one that began waiting first comes first.
  EXPECT_EQ(order, (std::vector<int>{2, 4, 1, 3}));
}

TEST_F(RuntimeWaits, FramesCountsFrames) {
  std::vector<std::int64_t> resumedAt;
  auto wait = [&resumedAt](std::int64_t n) -> Task<void> {
    co_await engine::Frames(n);
    resumedAt.push_back(engine::Time::frameCount());
  };
  frames.RunFrames(2);
  Task<void> zero = wait(0);
  Task<void> one = wait(1);
  Task<void> three = wait(3);
  EXPECT_EQ(resumedAt, (std::vector<std::int64_t>{2}));  // Frames(0) does not wait
  // The waits began on frame 2, so Frames(1) resumes on frame 3 and Frames(3) on frame 5.
  frames.RunFrames(3);
  EXPECT_EQ(resumedAt, (std::vector<std::int64_t>{2, 3, 5}));
}

TEST_F(RuntimeWaits, UntilIsTestedOncePerFrameInTheCoroutinesPhase) {
  int tests = 0;
  bool ready = false;
  std::vector<std::string> phases;
  app.AddHook(engine::FramePhase::Update, [&] { phases.push_back("update"); });
  // A hook on the Coroutines phase runs after the coroutines resumed in that phase, which makes it
  // the closing mark in the order checked below.
  app.AddHook(engine::FramePhase::Coroutines, [&] { phases.push_back("after coroutines"); });
  auto wait = [&]() -> Task<void> {
    auto pred = [&] {
      ++tests;
      phases.push_back("test");
      return ready;
    };
    co_await engine::Until(pred);
    phases.push_back("resumed");
  };
  Task<void> t = wait();
  EXPECT_EQ(tests, 1);  // tested once when the wait starts
  frames.RunFrames(4);
  // One test at the start plus one in each of the four frames.
  EXPECT_EQ(tests, 5);
  ready = true;
  EXPECT_FALSE(t.IsCompleted());  // not before the next frame's test
  phases.clear();
  frames.RunFrames(1);
  EXPECT_TRUE(t.IsCompleted());
  EXPECT_EQ(phases, (std::vector<std::string>{"update", "test", "resumed", "after coroutines"}));
  frames.RunFrames(3);
  // The sixth test was the one that succeeded; once resumed, the predicate is not called again.
  EXPECT_EQ(tests, 6);
}

TEST_F(RuntimeWaits, UntilThatAlreadyHoldsDoesNotWait) {
  auto wait = []() -> Task<int> {
    co_await engine::Until([] { return true; });
    co_return 1;
  };
  Task<int> t = wait();
  EXPECT_TRUE(t.IsCompleted());
}

TEST_F(RuntimeWaits, AnExceptionFromAnUntilPredicateReachesTheCoroutine) {
  int calls = 0;
  std::string caught;
  auto wait = [&]() -> Task<void> {
    auto pred = [&calls]() -> bool {
      // Call 1 happens when the wait starts and calls 2 and 3 in the two frames below, so the
      // throw comes in frame 2. It surfaces from the co_await, where the coroutine can catch it
      // and finish normally.
      if (++calls == 3) throw std::runtime_error("predicate failed");
      return false;
    };
    try {
      co_await engine::Until(pred);
    } catch (const std::exception& e) {
      caught = e.what();
    }
  };
  Task<void> t = wait();
  frames.RunFrames(2);
  EXPECT_TRUE(t.IsCompleted());
  EXPECT_EQ(caught, "predicate failed");
}

TEST_F(RuntimeWaits, EndOfFrameResumesAfterRendering) {
  std::vector<std::string> log;
  app.AddHook(engine::FramePhase::Render, [&] { log.push_back("render"); });
  app.AddHook(engine::FramePhase::EndOfFrame, [&] { log.push_back("end hook"); });
  auto wait = [&]() -> Task<void> {
    co_await engine::EndOfFrame();
    log.push_back("end of frame");
    co_await engine::EndOfFrame();  // the next frame's end, not this one's
    log.push_back("second end of frame");
  };
  Task<void> t = wait();
  frames.RunFrames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"render", "end of frame", "end hook"}));
  frames.RunFrames(1);
  EXPECT_EQ(log.back(), "end hook");
  EXPECT_EQ(log[log.size() - 2], "second end of frame");
}

TEST_F(RuntimeWaits, RunOnPoolRunsOnAnotherThreadAndResumesOnTheMainThread) {
  const auto mainThread = std::this_thread::get_id();
  std::thread::id workThread;
  std::thread::id resumedOn;
  auto work = [&]() -> Task<int> {
    auto job = [&workThread] {
      workThread = std::this_thread::get_id();
      return 42;
    };
    const int v = co_await engine::RunOnPool(job);
    resumedOn = std::this_thread::get_id();
    EXPECT_TRUE(engine::IsMainThread());
    co_return v;
  };
  Task<int> t = work();
  // Once the pool is idle the job has certainly finished, so an incomplete task below shows that
  // the resume itself is held for a frame.
  app.Pool().WaitIdle();
  EXPECT_FALSE(t.IsCompleted());  // resumes only in a frame
  frames.RunFrames(1);
  ASSERT_TRUE(t.IsCompleted());
  EXPECT_EQ(t.Result(), 42);
  EXPECT_NE(workThread, mainThread);
  EXPECT_EQ(resumedOn, mainThread);
}

TEST_F(RuntimeWaits, RunOnPoolCarriesVoidAndExceptions) {
  std::atomic<bool> ran{false};
  std::string caught;
  auto work = [&]() -> Task<void> {
    auto job = [&ran] { ran = true; };
    co_await engine::RunOnPool(job);
    auto failing = []() -> int { throw std::runtime_error("pool failure"); };
    try {
      const int v = co_await engine::RunOnPool(failing);
      (void)v;
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
  };
  Task<void> t = work();
  // Each RunOnPool needs an idle pool and then a frame. The first round resumes the coroutine,
  // which queues the failing job; the second delivers its exception.
  for (int i = 0; i < 2; ++i) {
    app.Pool().WaitIdle();
    frames.RunFrames(1);
  }
  EXPECT_TRUE(t.IsCompleted());
  EXPECT_TRUE(ran);
  EXPECT_EQ(caught, "pool failure");
}

TEST_F(RuntimeWaits, PoolWorkOfADestroyedWaiterStillRuns) {
  std::atomic<int> saved{0};
  bool resumed = false;
  auto work = [&]() -> Task<void> {
    auto save = [&saved] { saved = 1; };
    co_await engine::RunOnPool(save);
    resumed = true;
  };
  Task<void> t = work();
  // Dropping the Task destroys the coroutine while its job may still be queued or running. The job
  // touches only saved, which belongs to the test.
  t = Task<void>();
  app.Pool().WaitIdle();
  frames.RunFrames(1);
  EXPECT_EQ(saved.load(), 1);
  EXPECT_FALSE(resumed);
}

TEST_F(RuntimeWaits, PostRunsOnTheMainThreadInTheNextCoroutinesPhase) {
  std::vector<std::string> log;
  std::thread::id ranOn;
  app.AddHook(engine::FramePhase::Update, [&] { log.push_back("update"); });
  app.AddHook(engine::FramePhase::Coroutines, [&] { log.push_back("after coroutines"); });
  std::thread other([&] {
    EXPECT_FALSE(engine::IsMainThread());
    app.GetScheduler().Post([&] {
      ranOn = std::this_thread::get_id();
      log.push_back("posted");
    });
    app.GetScheduler().Post([] { throw std::runtime_error("posted failure"); });
  });
  // Joining first ensures both callbacks are queued before the frame starts.
  other.join();
  engine::LogCapture capture;
  frames.RunFrames(1);
  // The second callback throws, yet the frame carries on to its later hooks; the exception ends up
  // in the log.
  EXPECT_EQ(log, (std::vector<std::string>{"update", "posted", "after coroutines"}));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(capture.Contains(engine::LogType::Exception, "posted failure"));
}

TEST_F(RuntimeWaits, AWaitOffTheMainThreadFails) {
  engine::App* current = engine::App::Current();
  // This rules out a missing App as the reason for the failure below.
  ASSERT_EQ(current, &app);
  std::thread other([] {
    auto wait = []() -> Task<void> { co_await engine::NextFrame(); };
    // The exception is stored in the Task instead of leaving the call, so the fault can be seen
    // without running a frame.
    Task<void> t = wait();  // off the main thread
    EXPECT_TRUE(t.IsFaulted());
  });
  other.join();
}

}  // namespace
