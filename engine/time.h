#pragma once
// Frame time. TimeState is owned by the App and advanced once per frame;
// `engine::Time` reads the current App's state (zeros when there is none).

#include <cstdint>

namespace engine {

class Clock;

class TimeState {
 public:
  explicit TimeState(Clock& clock);

  // Start of a frame: frame count +1, delta from the clock, game time += delta.
  void BeginFrame();

  // Game time at the start of this frame, seconds since the App started.
  double GameTime() const { return m_time; }
  double DeltaTime() const { return m_delta; }
  // Real time at the start of this frame, seconds since the App started.
  // The app never scales time, so this equals GameTime; it is kept apart
  // so waits in real time read the real clock.
  double UnscaledTime() const { return m_unscaledTime; }
  // Real time now (not the frame's start), seconds since the App started.
  double RealtimeSinceStartup() const;
  // Frames begun so far: 0 before the first frame, 1 during it.
  std::int64_t FrameCount() const { return m_frameCount; }
  // The clock reading at the start of this frame (frame pacing).
  double FrameStartClock() const { return m_frameStart; }

  // Frames per second that a windowed run paces itself to; <= 0: no limit.
  int TargetFrameRate() const { return m_targetFrameRate; }
  void SetTargetFrameRate(int fps) { m_targetFrameRate = fps; }

 private:
  Clock& m_clock;
  double m_start;
  double m_frameStart;
  double m_time = 0;
  double m_delta = 0;
  double m_unscaledTime = 0;
  std::int64_t m_frameCount = 0;
  int m_targetFrameRate = -1;
};

class Time {
 public:
  static float time();
  static double timeAsDouble();
  static float deltaTime();
  static float unscaledTime();
  static float realtimeSinceStartup();
  static double realtimeSinceStartupAsDouble();
  static std::int64_t frameCount();
  static int targetFrameRate();
  static void SetTargetFrameRate(int fps);
};

}  // namespace engine
