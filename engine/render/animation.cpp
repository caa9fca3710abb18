/*
 * Computes values that change over time: easing functions, keyframed curves, colour gradients and
 * frame-by-frame tweens. Curves and gradients sort their keys when these are set, and evaluation
 * depends on that order to find the neighbours of a given time. Tween is a coroutine that measures
 * elapsed time, passes the eased fraction to a callback and waits for the next frame. TweenValue
 * builds on it by mapping the fraction onto a range.
 */
#include "engine/render/animation.h"
#include "engine/render/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/math.h"
#include "engine/scheduler.h"
#include "engine/time.h"

namespace engine {

// Input is clamped to 0..1, and each curve runs from 0 to 1. The Back curves leave that range on
// the way: InBack at 0.5 gives 0.25 * (1.35079 - 1.70158), about -0.088. Callers must cope with
// such values.
float EaseValue(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  constexpr float kBack = 1.70158f;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return t * (2.0f - t);
    case Ease::InOutQuad:
      // The two halves meet at t = 0.5, where both give 0.5.
      return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic: {
      const float u = 1.0f - t;
      return 1.0f - u * u * u;
    }
    case Ease::InOutCubic: {
      if (t < 0.5f) return 4.0f * t * t * t;
      const float u = 1.0f - t;
      return 1.0f - 4.0f * u * u * u;
    }
    case Ease::InSine:
      return 1.0f - std::cos(t * kPi * 0.5f);
    case Ease::OutSine:
      return std::sin(t * kPi * 0.5f);
    case Ease::InOutSine:
      return 0.5f * (1.0f - std::cos(t * kPi));
    case Ease::InBack:
      return t * t * ((kBack + 1.0f) * t - kBack);
    case Ease::OutBack: {
      const float u = t - 1.0f;
      return 1.0f + u * u * ((kBack + 1.0f) * u + kBack);
    }
  }
  return t;
}

// ---------------------------------------------------------------- AnimationCurve

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : m_keys(std::move(keys)) {
  // The sort is stable, so keys with equal times stay in the order given.
  std::stable_sort(m_keys.begin(), m_keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Constant(float timeStart, float timeEnd, float value) {
  return AnimationCurve({{timeStart, value, 0, 0}, {timeEnd, value, 0, 0}});
}

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
  // Equal times would divide by zero in the slope, so the curve becomes a single key holding
  // valueStart.
  if (timeStart == timeEnd) return AnimationCurve({{timeStart, valueStart, 0, 0}});
  const float slope = (valueEnd - valueStart) / (timeEnd - timeStart);
  return AnimationCurve({{timeStart, valueStart, slope, slope}, {timeEnd, valueEnd, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd) {
  if (timeStart == timeEnd) return AnimationCurve({{timeStart, valueStart, 0, 0}});
  // Flat tangents at both ends give a smooth start and stop: from 0 to 1, a quarter of the way in
  // yields 0.15625.
  return AnimationCurve({{timeStart, valueStart, 0, 0}, {timeEnd, valueEnd, 0, 0}});
}

int AnimationCurve::AddKey(float time, float value) { return AddKey(Keyframe{time, value, 0, 0}); }

// Inserts after any keys of the same time and returns the new index. Adding time 1 to keys at 0, 1
// and 2 returns 2. Indices of later keys shift up by one.
int AnimationCurve::AddKey(const Keyframe& key) {
  auto it = std::upper_bound(m_keys.begin(), m_keys.end(), key.time,
                             [](float t, const Keyframe& k) { return t < k.time; });
  return static_cast<int>(m_keys.insert(it, key) - m_keys.begin());
}

float AnimationCurve::Evaluate(float time) const {
  if (m_keys.empty()) return 0.0f;
  // Times outside the keys hold the end values. These two returns also ensure that a time between
  // the ends has a key on both sides for the search below.
  if (time <= m_keys.front().time) return m_keys.front().value;
  if (time >= m_keys.back().time) return m_keys.back().value;
  auto it = std::upper_bound(m_keys.begin(), m_keys.end(), time,
                             [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& b = *it;
  const Keyframe& a = *(it - 1);
  const float dt = b.time - a.time;
  if (dt <= 0.0f) return b.value;
  const float t = (time - a.time) / dt;
  const float t2 = t * t, t3 = t2 * t;
  // Cubic Hermite weights. Tangents are slopes per unit of time, hence the factor dt below. With
  // keys (0, 0) and (2, 4) and both tangents 2, time 1 gives 0.125*2*2 + 0.5*4 - 0.125*2*2 = 2.
  const float h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

// ---------------------------------------------------------------- Gradient

Gradient::Gradient() {
  m_colors = {{Color::white(), 0.0f}, {Color::white(), 1.0f}};
  m_alphas = {{1.0f, 0.0f}, {1.0f, 1.0f}};
}

void Gradient::SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys) {
  // Trimming happens before sorting, so the keys kept are the first ones passed in, not the
  // earliest in time.
  if (colorKeys.size() > kMaxKeys) colorKeys.resize(kMaxKeys);
  if (alphaKeys.size() > kMaxKeys) alphaKeys.resize(kMaxKeys);
  std::stable_sort(colorKeys.begin(), colorKeys.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
  std::stable_sort(alphaKeys.begin(), alphaKeys.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
  m_colors = std::move(colorKeys);
  m_alphas = std::move(alphaKeys);
}

namespace {

template <class Key, class Value, class Get, class Mix>
Value EvaluateKeys(const std::vector<Key>& keys, float t, GradientMode mode, Value fallback, Get get, Mix mix) {
  if (keys.empty()) return fallback;
  if (mode == GradientMode::Fixed) {
    // Fixed mode takes the first key at or after t, without blending: with keys at 0.5 and 1, t =
    // 0.3 uses the first and 0.6 the second. Past the last key, the last one holds.
    for (const Key& k : keys)
      if (k.time >= t) return get(k);
    return get(keys.back());
  }
  if (t <= keys.front().time) return get(keys.front());
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (t <= keys[i].time) {
      const float span = keys[i].time - keys[i - 1].time;
      const float f = span > 0 ? (t - keys[i - 1].time) / span : 1.0f;
      return mix(get(keys[i - 1]), get(keys[i]), f);
    }
  }
  return get(keys.back());
}

}  // namespace

Color Gradient::Evaluate(float time) const {
  time = std::clamp(time, 0.0f, 1.0f);
  Color c = EvaluateKeys(
      m_colors, time, mode, Color::white(), [](const GradientColorKey& k) { return k.color; },
      [](const Color& a, const Color& b, float f) { return Color::LerpUnclamped(a, b, f); });
  // Alpha has its own keys, so this overwrites whatever alpha the colour keys produced.
  c.a = EvaluateKeys(
      m_alphas, time, mode, 1.0f, [](const GradientAlphaKey& k) { return k.alpha; },
      [](float a, float b, float f) { return a + (b - a) * f; });
  return c;
}

// ---------------------------------------------------------------- tweens

Task<void> Tween(float seconds, std::function<void(float)> step, Ease ease, std::function<bool()> keepGoing,
                 bool realtime) {
  if (!step) co_return;
  const double start = realtime ? Time::realtimeSinceStartupAsDouble() : Time::timeAsDouble();
  while (true) {
    // Checked before every step, so once it returns false the callback is not called again, not
    // even with the final 1.
    if (keepGoing && !keepGoing()) co_return;
    const double now = realtime ? Time::realtimeSinceStartupAsDouble() : Time::timeAsDouble();
    // A duration of zero or less counts as finished at once, leaving only the final step.
    const float t = seconds > 0 ? static_cast<float>((now - start) / seconds) : 1.0f;
    if (t >= 1.0f) break;
    step(EaseValue(ease, t));
    co_await NextFrame();
  }
  // Bypasses the easing so that the tween ends on exactly 1, however the last frame fell.
  step(1.0f);
}

Task<void> TweenValue(float from, float to, float seconds, std::function<void(float)> apply, Ease ease,
                      std::function<bool()> keepGoing) {
  // Passing an empty step makes Tween finish immediately. Wrapping the empty apply in the lambda
  // below would hide it from that check and throw when called.
  if (!apply) return Tween(seconds, {}, ease, std::move(keepGoing));
  return Tween(
      seconds, [from, to, apply = std::move(apply)](float t) { apply(from + (to - from) * t); }, ease,
      std::move(keepGoing));
}

}  // namespace engine
