#pragma once
// Screen points and UI rectangles. A null camera means a screen-space
// overlay canvas (world units are screen pixels).

#include "engine/math.h"

namespace engine {
class Camera;
}

namespace engine::ui {

class RectTransform;

struct RectTransformUtility {
  // The point of the rectangle's plane under a screen point, in world space.
  static bool ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 screenPoint, const Camera* camera,
                                                 Vector3& worldPoint);
  // The same in the rectangle's local space.
  static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint, const Camera* camera,
                                                 Vector2& localPoint);
  static bool RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint, const Camera* camera);
  static Vector2 WorldToScreenPoint(const Camera* camera, Vector3 worldPoint);
};

}  // namespace engine::ui
