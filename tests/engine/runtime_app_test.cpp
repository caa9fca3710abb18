// The frame loop: phase order, hooks, time, Run's frame limit, quitting and
// frame pacing.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/scheduler.h"
#include "engine/task.h"
#include "engine/testing/frame_driver.h"
#include "engine/time.h"
#include "runtime_support.h"

namespace {

using engine::FramePhase;
using engine::Task;

// Log output to stderr is a static switch shared by the whole process, so the fixture turns it off
// for a test and turns it back on in the destructor, which runs even when an assertion has failed.
class RuntimeApp : public ::testing::Test {
 protected:
  RuntimeApp() { engine::Log::SetStderr(false); }
  ~RuntimeApp() override { engine::Log::SetStderr(true); }
};

engine::AppOptions Headless() { return runtime_test::TestOptions(); }

TEST_F(RuntimeApp, AFrameRunsItsPhasesInOrder) {
  engine::App app(Headless(), std::make_shared<engine::testing::FakeClock>());
  engine::testing::FrameDriver frames(app);
  std::vector<std::string> log;
  // Listed in a different order from the frame's, so the expected log cannot come from the order
  // of registration.
  const std::pair<FramePhase, const char*> phases[] = {
      {FramePhase::Cleanup, "cleanup"},       {FramePhase::Render, "render"},
      {FramePhase::Input, "input"},           {FramePhase::Layout, "layout"},
      {FramePhase::Update, "update"},         {FramePhase::EndOfFrame, "end of frame"},
      {FramePhase::Coroutines, "coroutines"}, {FramePhase::LateUpdate, "late update"},
  };
  for (const auto& [phase, name] : phases) {
    app.AddHook(phase, [&log, name = std::string(name)] {
      log.push_back(name + " " + std::to_string(engine::Time::frameCount()));
    });
  }
  // The captures live in the closure, not in the coroutine frame, so the lambda has to stay a
  // named local for as long as its task may resume.
  auto next = [&log]() -> Task<void> {
    co_await engine::NextFrame();
    log.push_back("next frame wait");
  };
  auto end = [&log]() -> Task<void> {
    co_await engine::EndOfFrame();
    log.push_back("end of frame wait");
  };
  // Tasks start eagerly, so both are already waiting when the frame begins. They must be held in
  // variables: dropping a Task destroys its coroutine and its wait.
  Task<void> a = next();
  Task<void> b = end();
  frames.RunFrames(1);
  // Next-frame waiters resume between the Update and Coroutines hooks, and end-of-frame waiters
  // resume before the EndOfFrame hooks. The count already reads 1 in Input, so it goes up before
  // the first phase.
  EXPECT_EQ(log, (std::vector<std::string>{"input 1", "update 1", "next frame wait", "coroutines 1", "late update 1",
                                           "layout 1", "render 1", "end of frame wait", "end of frame 1",
                                           "cleanup 1"}));
}

TEST_F(RuntimeApp, HooksAddedOrRemovedDuringAFrameTakeEffectAsDocumented) {
  engine::LogCapture capture;
  engine::App app(Headless(), std::make_shared<engine::testing::FakeClock>());
  engine::testing::FrameDriver frames(app);
  std::vector<std::string> log;
  // Captured by reference and filled in after the first hook is registered; the hook reads it
  // while the frame runs, when it holds the real id.
  engine::App::HookId second = 0;
  app.AddHook(FramePhase::Update, [&] {
    log.push_back("first");
    // Both changes happen while the Update hooks are being run. The removal counts at once, so
    // "second" is skipped in this very frame, while the added hook first runs in frame 2.
    if (engine::Time::frameCount() == 1) {
      app.AddHook(FramePhase::Update, [&] { log.push_back("added"); });
      app.RemoveHook(second);
    }
  });
  second = app.AddHook(FramePhase::Update, [&] { log.push_back("second"); });
  // The exception is logged and the phase goes on to "last". The hook stays registered, so two
  // frames log it twice.
  app.AddHook(FramePhase::Update, [] { throw std::runtime_error("hook failure"); });
  app.AddHook(FramePhase::Update, [&] { log.push_back("last"); });
  frames.RunFrames(2);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "last", "first", "last", "added"}));
  EXPECT_EQ(capture.Count(engine::LogType::Exception), 2u);
  EXPECT_TRUE(capture.Contains(engine::LogType::Exception, "hook failure"));
}

TEST_F(RuntimeApp, TimeAdvancesOncePerFrameFromTheClock) {
  auto clock = std::make_shared<engine::testing::FakeClock>();
  clock->Set(100.0);  // the clock's own origin does not show
  engine::App app(Headless(), clock);
  engine::testing::FrameDriver frames(app);
  EXPECT_EQ(engine::Time::frameCount(), 0);
  EXPECT_EQ(engine::Time::time(), 0.0f);

  double realtimeInFrame = 0;
  app.AddHook(FramePhase::Update, [&] {
    // Frame 1 starts at 0.1 and this moves the clock to 0.104. Frame 2 starts at 0.204, a delta of
    // 0.104, and its hook then reads 0.208.
    clock->Advance(0.004);  // time spent inside the frame
    realtimeInFrame = engine::Time::realtimeSinceStartupAsDouble();
  });
  frames.SetFrameTime(0.1);
  frames.RunFrames(2);
  EXPECT_EQ(engine::Time::frameCount(), 2);
  EXPECT_NEAR(engine::Time::deltaTime(), 0.104, 1e-6);  // from the last frame's start
  EXPECT_NEAR(engine::Time::timeAsDouble(), 0.204, 1e-6);
  EXPECT_NEAR(engine::Time::unscaledTime(), 0.204, 1e-6);
  EXPECT_NEAR(realtimeInFrame, 0.208, 1e-6);  // read now, not at the frame's start

  frames.Advance(3.0);
  // The last hook left the clock at 0.208, so the step to 3.208 is a delta of 3.004; a long frame
  // is not cut short here.
  EXPECT_NEAR(engine::Time::deltaTime(), 3.004, 1e-6);
  EXPECT_EQ(engine::Time::frameCount(), 3);
}

TEST_F(RuntimeApp, FrameDriverRunUntilStopsAtTheConditionOrTheLimit) {
  engine::App app(Headless(), std::make_shared<engine::testing::FakeClock>());
  engine::testing::FrameDriver frames(app);
  EXPECT_TRUE(frames.RunUntil([] { return engine::Time::frameCount() == 5; }, 10));
  EXPECT_EQ(engine::Time::frameCount(), 5);
  EXPECT_TRUE(frames.RunUntil([] { return true; }, 10));  // holds already: no frame
  EXPECT_EQ(engine::Time::frameCount(), 5);
  // The limit counts the frames of this call, not the total: 5 frames so far plus 7 give 12.
  EXPECT_FALSE(frames.RunUntil([] { return false; }, 7));
  EXPECT_EQ(engine::Time::frameCount(), 12);
}

TEST_F(RuntimeApp, FrameDriverNeedsAFakeClock) {
  engine::App app(Headless());
  // Braces are needed: with parentheses the statement would declare a new variable named app
  // instead of building a driver from the existing one.
  EXPECT_THROW(engine::testing::FrameDriver{app}, std::logic_error);
}

TEST_F(RuntimeApp, RunStopsAtTheFrameLimitOrOnQuit) {
  {
    engine::AppOptions o = Headless();
    o.frames = 4;
    engine::App app(o, std::make_shared<engine::testing::FakeClock>());
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(engine::Time::frameCount(), 4);
  }
  {
    engine::AppOptions o = Headless();
    o.frames = 100;
    engine::App app(o, std::make_shared<engine::testing::FakeClock>());
    app.AddHook(FramePhase::LateUpdate, [&] {
      // The quit comes in the middle of frame 3, far below the limit of 100. No fourth frame
      // starts, and Run returns the code passed here.
      if (engine::Time::frameCount() == 3) app.RequestQuit(5);
    });
    EXPECT_EQ(app.Run(), 5);
    EXPECT_TRUE(app.QuitRequested());
    EXPECT_EQ(engine::Time::frameCount(), 3);
  }
}

TEST_F(RuntimeApp, CurrentIsTheLiveApp) {
  EXPECT_EQ(engine::App::Current(), nullptr);
  EXPECT_TRUE(engine::IsMainThread());
  {
    engine::App app(Headless(), std::make_shared<engine::testing::FakeClock>());
    EXPECT_EQ(engine::App::Current(), &app);
  }
  EXPECT_EQ(engine::App::Current(), nullptr);
  // With no App left, the frame count reads 0 again.
  EXPECT_EQ(engine::Time::frameCount(), 0);
}

// A real-time clock stand-in: not fake, so the App paces against it; it
// moves only when told to or when the App sleeps on it.
class SteppedClock final : public engine::Clock {
 public:
  double Now() const override { return now; }
  // Moves the time on at once instead of blocking, so the test spends no real time and can check
  // the exact lengths asked for.
  void Sleep(double seconds) override {
    sleeps.push_back(seconds);
    now += seconds;
  }
  double now = 0;
  std::vector<double> sleeps;
};

TEST_F(RuntimeApp, AWindowedRunSleepsOutTheRestOfEachFrame) {
  for (bool headless : {false, true}) {
    auto clock = std::make_shared<SteppedClock>();
    engine::AppOptions o = runtime_test::TestOptions(headless);
    o.frames = 3;
    engine::App app(o, clock);
    // 50 frames a second leave 0.02 s for each frame. The Render hook uses 0.005 of it, so the App
    // has 0.015 to sleep. The headless pass sets the same rate and must not sleep at all.
    engine::Time::SetTargetFrameRate(50);
    app.AddHook(FramePhase::Render, [&] { clock->now += 0.005; });  // each frame's work
    app.Run();
    if (headless) {
      EXPECT_TRUE(clock->sleeps.empty());
    } else {
      ASSERT_EQ(clock->sleeps.size(), 2u);  // none after the last frame
      for (double s : clock->sleeps) EXPECT_NEAR(s, 0.015, 1e-9);
      // 0.005 of work plus 0.015 of sleep: the pause is part of the next frame's delta.
      EXPECT_NEAR(engine::Time::deltaTime(), 0.02, 1e-6);
    }
  }
}

}  // namespace
