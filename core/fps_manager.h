#pragma once
// The frame-rate governor: 60 frames per second while the player touches the
// screen and for a while after, 15 when idle, to save power.

#include <functional>

#include "engine/event.h"

namespace core {

class FpsManager {
 public:
  static constexpr int HIGH = 60;
  static constexpr int LOW = 15;
  static constexpr double TIMEOUT = 5;

  static inline bool m_isHigh = true;
  // Real time since start after which the rate may drop.
  static inline double m_nextTimeLow = 120;

  // Target rate HIGH; the per-frame check runs on `onUpdate` (the app
  // controller's every-frame event).
  static void Init(engine::Event<>& onUpdate);
  // The per-frame check.
  static void Update();
  // Keeps the rate from dropping before now + timeout seconds.
  static void SetHigh(int timeout);
  static void SetLow();

  // Whether the ads facade shows a video (filled in by the app at start-up).
  static void SetVideoCheck(std::function<bool()> isVideo);
  // Back to the start state (a new run, tests).
  static void Reset();

 private:
  static double Now();
};

}  // namespace core
