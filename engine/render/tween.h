#pragma once
// Tweens: coroutines that step an eased value once per frame.

#include <functional>

#include "engine/render/animation.h"
#include "engine/task.h"

namespace engine {

// Runs `step` once per frame with the eased progress 0..1 over `seconds` of
// game time (or real time), ending with exactly 1. Stops early, without the
// last step, when `keepGoing` is set and returns false (an owner that died).
Task<void> Tween(float seconds, std::function<void(float)> step, Ease ease = Ease::Linear,
                 std::function<bool()> keepGoing = {}, bool realtime = false);

// The same for a value from `from` to `to`.
Task<void> TweenValue(float from, float to, float seconds, std::function<void(float)> apply,
                      Ease ease = Ease::Linear, std::function<bool()> keepGoing = {});

}  // namespace engine
