#pragma once
// The frame-rate governor: 60 frames per second while the player touches the
// screen and for a while after, 15 when idle, to save power.

#include "core/world_value.h"
#include "engine/event.h"

namespace core {

class FpsManager {
 public:
  static constexpr int HIGH = 60;
  static constexpr int LOW = 15;
  static constexpr double TIMEOUT = 5;

  static inline WorldValue<struct FpsIsHighTag, bool> m_isHigh{true};
  // Real time since start after which the rate may drop.
  static inline WorldValue<struct FpsNextTimeLowTag, double> m_nextTimeLow{120};

  // Target rate HIGH; the per-frame check runs on `onUpdate` (the app
  // controller's every-frame event).
  static void Init(engine::Event<>& onUpdate);
  // The per-frame check; nothing changes while the ads facade shows a video
  // (CoreHooks::isVideoShowing).
  static void Update();
  // Keeps the rate from dropping before now + timeout seconds.
  static void SetHigh(int timeout);
  static void SetLow();

 private:
  static double Now();
};

}  // namespace core
