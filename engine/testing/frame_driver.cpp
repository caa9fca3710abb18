/*
 * Drives an App by hand: each step first moves the fake clock, then runs one frame, so the frame
 * sees exactly the time it was given. The run and wait methods all go through Advance.
 */
#include "engine/testing/frame_driver.h"

#include <chrono>
#include <stdexcept>

#include "engine/app.h"
#include "engine/scheduler.h"

namespace engine::testing {

namespace {
// Called from the constructor's initialiser list, so a wrong clock throws before any driver
// exists.
FakeClock& FakeClockOf(App& app) {
  auto* fake = dynamic_cast<FakeClock*>(&app.GetClock());
  if (!fake) throw std::logic_error("FrameDriver needs an App running on a FakeClock");
  return *fake;
}
}  // namespace

FrameDriver::FrameDriver(App& app) : m_app(app), m_clock(FakeClockOf(app)) {}

void FrameDriver::RunFrames(std::int64_t n) {
  for (std::int64_t i = 0; i < n; ++i) Advance(m_frameTime);
}

bool FrameDriver::RunUntil(const std::function<bool()>& pred, std::int64_t maxFrames) {
  if (pred()) return true;
  for (std::int64_t i = 0; i < maxFrames; ++i) {
    Advance(m_frameTime);
    if (pred()) return true;
  }
  return false;
}

void FrameDriver::Advance(double seconds) {
  m_clock.Advance(seconds);
  m_app.Frame();
}

bool FrameDriver::WaitFor(const std::function<bool()>& pred, double realSeconds) {
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + std::chrono::duration<double>(realSeconds);
  while (!pred()) {
    // Checked only after `pred` has failed, so a condition that holds late still counts as
    // success.
    if (clock::now() > deadline) return false;
    m_app.GetScheduler().WaitForPosted(0.001);
    Advance(0.0);
  }
  return true;
}

}  // namespace engine::testing
