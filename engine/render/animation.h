#pragma once
// Easing, animation curves and colour gradients.

#include <vector>

#include "engine/render/color.h"

namespace engine {

enum class Ease {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InSine,
  OutSine,
  InOutSine,
  InBack,
  OutBack,
};
// Eased value of t (clamped to 0..1); 0 maps to 0 and 1 to 1.
float EaseValue(Ease ease, float t);

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
};

// A curve through keyframes (cubic Hermite between neighbours, the keys'
// values held before the first and after the last).
class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);

  static AnimationCurve Constant(float timeStart, float timeEnd, float value);
  static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
  static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);

  // Keeps keys sorted by time; returns the new key's index.
  int AddKey(float time, float value);
  int AddKey(const Keyframe& key);
  const std::vector<Keyframe>& keys() const { return m_keys; }
  int length() const { return static_cast<int>(m_keys.size()); }

  // 0 with no keys.
  float Evaluate(float time) const;

 private:
  std::vector<Keyframe> m_keys;
};

struct GradientColorKey {
  Color color;
  float time = 0;
};
struct GradientAlphaKey {
  float alpha = 1;
  float time = 0;
};
enum class GradientMode {
  Blend,  // interpolates between neighbouring keys
  Fixed,  // the first key at or after the time, without blending
};

class Gradient {
 public:
  Gradient();
  // At most 8 keys of each kind are kept (sorted by time).
  void SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);
  const std::vector<GradientColorKey>& colorKeys() const { return m_colors; }
  const std::vector<GradientAlphaKey>& alphaKeys() const { return m_alphas; }
  GradientMode mode = GradientMode::Blend;

  Color Evaluate(float time) const;

  static constexpr std::size_t kMaxKeys = 8;

 private:
  std::vector<GradientColorKey> m_colors;
  std::vector<GradientAlphaKey> m_alphas;
};

}  // namespace engine
