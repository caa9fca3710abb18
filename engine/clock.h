#pragma once
// Clocks: the source of time for a frame. The real clock is monotonic; the
// fake one moves only when told to, so tests step time without sleeping.

#include <atomic>

namespace engine {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds on this clock's own monotonic scale.
  virtual double Now() const = 0;
  // Waits this long; frame pacing uses it. A fake clock does not wait.
  virtual void Sleep(double seconds) = 0;
  virtual bool IsFake() const { return false; }
};

class RealClock final : public Clock {
 public:
  double Now() const override;
  void Sleep(double seconds) override;
};

// A headless run's clock: it moves a fixed step per frame (App::Run steps
// it), so frame N of every run starts at the same moment. Not a test clock:
// FrameDriver keeps asking for a FakeClock.
class FixedStepClock final : public Clock {
 public:
  double Now() const override { return m_now.load(std::memory_order_acquire); }
  void Sleep(double) override {}
  void Step(double seconds) { m_now.store(Now() + seconds, std::memory_order_release); }

 private:
  std::atomic<double> m_now{0.0};
};

namespace testing {

// Starts at 0 and moves only through Advance/Set. Readable from any thread.
class FakeClock final : public Clock {
 public:
  double Now() const override { return m_now.load(std::memory_order_acquire); }
  void Sleep(double) override {}
  bool IsFake() const override { return true; }

  void Advance(double seconds) { Set(Now() + seconds); }
  void Set(double now) { m_now.store(now, std::memory_order_release); }

 private:
  std::atomic<double> m_now{0.0};
};

}  // namespace testing
}  // namespace engine
