#pragma once
// Steps an App's frames on its fake clock, so tests never sleep.
//
//   engine::App app(options, std::make_shared<engine::testing::FakeClock>());
//   engine::testing::FrameDriver frames(app);
//   frames.RunFrames(3);
//   frames.Advance(2.5);  // one frame, 2.5 s long
//   EXPECT_TRUE(frames.RunUntil([&] { return done; }, 600));

#include <cstdint>
#include <functional>

#include "engine/clock.h"

namespace engine {

class App;

namespace testing {

class FrameDriver {
 public:
  // The App must run on a FakeClock (std::logic_error otherwise).
  explicit FrameDriver(App& app);

  // Runs `n` frames, each one frame time long.
  void RunFrames(std::int64_t n);
  // Runs frames until `pred` holds, at most `maxFrames` of them; true when it
  // holds (at once, without a frame, if it already does).
  bool RunUntil(const std::function<bool()>& pred, std::int64_t maxFrames);
  // Runs one frame `seconds` long.
  void Advance(double seconds);

  // Waits for real work (the thread pool, the web worker, a test server)
  // without moving fake time: runs frames of zero length until `pred`
  // holds, blocking between them until pool work reports back (or for a
  // millisecond at most). False when `realSeconds` of real time pass first,
  // so a broken test fails instead of hanging. Use it wherever a test waits
  // on another thread, so a loaded machine cannot change what it sees.
  bool WaitFor(const std::function<bool()>& pred, double realSeconds = 30.0);

  // The length of a frame; 1/60 s unless set.
  void SetFrameTime(double seconds) { m_frameTime = seconds; }
  double FrameTime() const { return m_frameTime; }

  FakeClock& Clock() { return m_clock; }

 private:
  App& m_app;
  FakeClock& m_clock;
  double m_frameTime = 1.0 / 60.0;
};

}  // namespace testing
}  // namespace engine
