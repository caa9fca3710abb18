// Tasks: eager start, order of resumption, results and exceptions, Forget,
// and what happens to waiting coroutines when their owner or the App goes.

#include <gtest/gtest.h>

#include <atomic>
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

namespace {

using engine::Task;

// Gives every test a headless App on a fake clock, so frames pass only when the driver runs them.
// The stderr switch is process-wide, hence the reset in the destructor.
class RuntimeTask : public ::testing::Test {
 protected:
  RuntimeTask() { engine::Log::SetStderr(false); }
  ~RuntimeTask() override { engine::Log::SetStderr(true); }

  // Must stay declared before frames: members are initialised in this order, and the driver is
  // built from *app. Tests that reset the App run no frames afterwards.
  std::unique_ptr<engine::App> app =
      std::make_unique<engine::App>(runtime_test::TestOptions(), std::make_shared<engine::testing::FakeClock>());
  engine::testing::FrameDriver frames{*app};
};

// Counts live instances; a coroutine frame holding one shows whether the frame was destroyed.
struct Tracker {
  explicit Tracker(int& live) : live(&live) { ++live; }
  // A copied Tracker would count down at its end without having counted up.
  Tracker(const Tracker&) = delete;
  ~Tracker() { --*live; }
  int* live;
};

// The name is taken by value so that it lives in the coroutine frame; a reference to the caller's
// temporary would dangle after the first wait. The log is a reference and has to outlive the task.
Task<void> Record(std::vector<std::string>& log, std::string name, int waits) {
  log.push_back(name + " start");
  for (int i = 0; i < waits; ++i) {
    co_await engine::NextFrame();
    log.push_back(name + " " + std::to_string(i + 1));
  }
}

TEST_F(RuntimeTask, StartsEagerlyAndResumesInOrderOfWaiting) {
  std::vector<std::string> log;
  Task<void> a = Record(log, "a", 2);
  Task<void> b = Record(log, "b", 1);
  Task<void> c = Record(log, "c", 2);
  EXPECT_EQ(log, (std::vector<std::string>{"a start", "b start", "c start"}));
  EXPECT_FALSE(a.IsCompleted());

  frames.RunFrames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a start", "b start", "c start", "a 1", "b 1", "c 1"}));
  EXPECT_TRUE(b.IsCompleted());
  EXPECT_FALSE(a.IsCompleted());

  // A wait begun while waiters are being resumed belongs to the next frame, so "a" and "c" move
  // one step per frame. The six entries so far become eight, as "b" has ended.
  frames.RunFrames(1);
  EXPECT_EQ(log.size(), 8u);
  EXPECT_EQ(log[6], "a 2");
  EXPECT_EQ(log[7], "c 2");
  EXPECT_TRUE(a.IsCompleted() && c.IsCompleted());
}

TEST_F(RuntimeTask, WithoutAWaitCompletesBeforeReturning) {
  auto now = []() -> Task<int> { co_return 7; };
  Task<int> t = now();
  ASSERT_TRUE(t.IsCompleted());
  EXPECT_EQ(t.Result(), 7);
}

Task<int> Twice(int v) {
  co_await engine::NextFrame();
  co_return v * 2;
}

Task<int> Sum() {
  const int a = co_await Twice(3);
  // Starts only after the first task has ended, so the two waits follow one another and Sum needs
  // two frames: 6 from the first, then 20 from the second, 26 in all.
  Task<int> second = Twice(10);
  const int b = co_await second;
  co_return a + b;
}

TEST_F(RuntimeTask, AwaitsAnotherTaskAndGetsItsResult) {
  Task<int> t = Sum();
  frames.RunFrames(1);
  EXPECT_FALSE(t.IsCompleted());
  frames.RunFrames(1);
  ASSERT_TRUE(t.IsCompleted());
  EXPECT_EQ(t.Result(), 26);
}

Task<std::unique_ptr<int>> MoveOnly() {
  co_await engine::NextFrame();
  co_return std::make_unique<int>(5);
}

TEST_F(RuntimeTask, MovesAMoveOnlyResultOut) {
  auto outer = []() -> Task<int> {
    std::unique_ptr<int> p = co_await MoveOnly();
    co_return *p;
  };
  Task<int> t = outer();
  // One frame is enough for both coroutines: the awaiter resumes in the same frame in which the
  // awaited task ends.
  frames.RunFrames(1);
  ASSERT_TRUE(t.IsCompleted());
  EXPECT_EQ(t.Result(), 5);
}

Task<int> Fails(bool beforeWaiting) {
  // Thrown during the eager start, yet it does not escape from the call: the task keeps it until
  // it is awaited or its result is read.
  if (beforeWaiting) throw std::runtime_error("failed at once");
  co_await engine::NextFrame();
  throw std::runtime_error("failed later");
}

TEST_F(RuntimeTask, AnExceptionReachesTheAwaiterAndTheResult) {
  for (bool beforeWaiting : {true, false}) {
    std::string caught;
    auto awaiter = [&caught, beforeWaiting]() -> Task<void> {
      try {
        co_await Fails(beforeWaiting);
      } catch (const std::runtime_error& e) {
        caught = e.what();
      }
    };
    Task<void> t = awaiter();
    frames.RunFrames(1);
    EXPECT_TRUE(t.IsCompleted());
    EXPECT_EQ(caught, beforeWaiting ? "failed at once" : "failed later");

    Task<int> direct = Fails(beforeWaiting);
    frames.RunFrames(1);
    EXPECT_TRUE(direct.IsFaulted());
    EXPECT_THROW(direct.Result(), std::runtime_error);
  }
}

TEST_F(RuntimeTask, ResultOfAnUnfinishedTaskThrows) {
  Task<int> t = Twice(1);
  // A different type from the runtime_error a failed task passes on, so asking too early cannot be
  // taken for the task's own failure.
  EXPECT_THROW(t.Result(), std::logic_error);
}

TEST_F(RuntimeTask, AForgottenTaskRunsToItsEndAndItsExceptionIsLogged) {
  engine::LogCapture capture;
  int live = 0;
  bool finished = false;
  // The forgotten task still uses these captures through the closure, so the closure has to live
  // until the task has ended.
  auto work = [&live, &finished]() -> Task<void> {
    Tracker t(live);
    co_await engine::Frames(2);
    finished = true;
  };
  engine::Forget(work());
  EXPECT_EQ(live, 1);  // kept alive without an owner
  frames.RunFrames(2);
  EXPECT_TRUE(finished);
  EXPECT_EQ(live, 0);  // and freed at its end

  engine::Forget(Fails(false));
  // This one is logged within the call, as the check before the next frame shows. The one above is
  // still waiting and is logged when it fails in that frame.
  engine::Forget(Fails(true));  // fails before Forget sees it
  EXPECT_TRUE(capture.Contains(engine::LogType::Exception, "failed at once"));
  frames.RunFrames(1);
  EXPECT_TRUE(capture.Contains(engine::LogType::Exception, "failed later"));
  EXPECT_EQ(capture.Count(engine::LogType::Exception), 2u);
}

TEST_F(RuntimeTask, DestroyingAWaitingTaskCancelsItsWait) {
  int live = 0;
  int steps = 0;
  auto work = [&live, &steps]() -> Task<void> {
    Tracker t(live);
    for (;;) {
      co_await engine::NextFrame();
      ++steps;
    }
  };
  auto timed = [&live, &steps]() -> Task<void> {
    Tracker t(live);
    co_await engine::Seconds(0.1);
    ++steps;
  };
  auto until = [&live, &steps]() -> Task<void> {
    Tracker t(live);
    co_await engine::Until([] { return false; });
    ++steps;
  };
  Task<void> a = work();
  Task<void> b = timed();
  Task<void> c = until();
  frames.RunFrames(1);
  // Only the endless loop has moved: one frame is shorter than the 0.1 s wait, and the Until
  // condition stays false.
  EXPECT_EQ(steps, 1);
  // Assigning an empty Task destroys the coroutine frame held before, and with it the Tracker
  // inside.
  a = Task<void>();
  b = Task<void>();
  c = Task<void>();
  EXPECT_EQ(live, 0);
  // Well past the 0.1 s wait, so a wait still linked in the scheduler would resume here and raise
  // steps.
  frames.Advance(1.0);
  EXPECT_EQ(steps, 1);
}

TEST_F(RuntimeTask, ATaskDestroyedByAnotherInTheSameFrameDoesNotResume) {
  std::vector<std::string> log;
  // Declared before the killer, which captures it by reference and is created while this is still
  // empty.
  Task<void> victim;
  auto killer = [&]() -> Task<void> {
    co_await engine::NextFrame();
    log.push_back("killer");
    victim = Task<void>();
  };
  Task<void> k = killer();
  // Both waits are due in the same frame, and the killer's comes first. The victim's must be
  // dropped although that frame's resumptions have already begun.
  victim = Record(log, "victim", 1);  // waits after the killer
  frames.RunFrames(2);
  EXPECT_EQ(log, (std::vector<std::string>{"victim start", "killer"}));
}

TEST_F(RuntimeTask, AnAwaiterOfADestroyedTaskStaysSuspendedSafely) {
  int live = 0;
  Task<int> inner = Twice(1);
  bool resumed = false;
  auto outer = [&]() -> Task<void> {
    Tracker t(live);
    co_await inner;
    resumed = true;
  };
  Task<void> o = outer();
  // Destroys the task that outer is waiting for. Nothing resumes outer afterwards, so its frame,
  // Tracker included, stays until its own Task is dropped below.
  inner = Task<int>();
  frames.RunFrames(2);
  EXPECT_FALSE(resumed);
  o = Task<void>();
  EXPECT_EQ(live, 0);
}

TEST_F(RuntimeTask, DestroyingTheAppDestroysForgottenFramesAndDetachesOwnedOnes) {
  int live = 0;
  auto waitForever = [&live](int kind) -> Task<void> {
    Tracker t(live);
    switch (kind) {
      case 0: co_await engine::NextFrame(); break;
      case 1: co_await engine::Seconds(100); break;
      case 2: co_await engine::Until([] { return false; }); break;
      case 3: co_await engine::EndOfFrame(); break;
      case 4: co_await engine::Frames(100); break;
      default: {
        const int v = co_await Twice(1);  // a child task's frame goes too
        (void)v;
        break;
      }
    }
    // Keeps a coroutine from ending, should its first wait ever return, so live counts frames
    // destroyed from outside.
    co_await engine::Seconds(100);
  };
  // Kinds 0 to 5 make six forgotten tasks, one for each sort of wait; the owned one below brings
  // live to 7.
  for (int kind = 0; kind < 6; ++kind) engine::Forget(waitForever(kind));
  Task<void> owned = waitForever(1);
  EXPECT_EQ(live, 7);

  app.reset();
  EXPECT_EQ(live, 1);      // the forgotten ones went with the App
  owned = Task<void>();    // the owned one's wait is no longer linked anywhere
  EXPECT_EQ(live, 0);
}

TEST_F(RuntimeTask, DestroyingTheAppWhileAPoolJobRunsWaitsForTheJob) {
  std::atomic<bool> release{false};
  std::atomic<bool> jobDone{false};
  bool resumed = false;
  int live = 0;
  auto work = [&]() -> Task<void> {
    Tracker t(live);
    // Holds its pool thread until the test sets release, so neither job can have finished before
    // then.
    auto job = [&release, &jobDone] {
      while (!release.load()) std::this_thread::yield();
      jobDone = true;
    };
    co_await engine::RunOnPool(job);
    resumed = true;
  };
  engine::Forget(work());
  Task<void> owned = work();
  // Has to come before the reset: destroying the App waits for the jobs, which would otherwise
  // spin forever.
  release = true;
  app.reset();
  EXPECT_TRUE(jobDone);
  // The jobs ran to their end, but the coroutines waiting for them were not resumed. The forgotten
  // frame went with the App, and the owned one goes when its Task is replaced.
  EXPECT_FALSE(resumed);
  owned = Task<void>();
  EXPECT_EQ(live, 0);
}

}  // namespace
