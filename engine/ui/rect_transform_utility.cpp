/*
 * Converts between screen points and UI rectangles by casting a ray onto the rectangle's plane.
 * The three rectangle queries build on each other: the hit is found in world space, taken into the
 * rectangle's local space, and compared there with rect().
 */
#include "engine/ui/rect_transform_utility.h"

#include <cmath>

#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                              const Camera* camera, Vector3& worldPoint) {
  if (!rect) return false;
  Vector3 origin{screenPoint.x, screenPoint.y, 0};
  Vector3 direction{0, 0, 1};
  // Without a camera the ray starts at the screen point and runs along +z. For an unrotated
  // rectangle at z 5, point (100, 50) gives t = 5 and the hit (100, 50, 5).
  if (camera) {
    origin = camera->ScreenToWorldPoint({screenPoint.x, screenPoint.y, 0});
    direction = camera->transform()->rotation() * Vector3{0, 0, 1};
  }
  const Vector3 normal = rect->rotation() * Vector3{0, 0, 1};
  const float denom = Vector3::Dot(direction, normal);
  // A plane seen edge-on has no single hit, and dividing by a value near zero would blow up. The
  // output is left untouched on failure.
  if (std::fabs(denom) < 1e-6f) return false;
  const float t = Vector3::Dot(rect->position() - origin, normal) / denom;
  worldPoint = origin + direction * t;
  return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                              const Camera* camera, Vector2& localPoint) {
  Vector3 world;
  if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, camera, world)) return false;
  const Vector3 local = rect->InverseTransformPoint(world);
  localPoint = {local.x, local.y};
  return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform* rect, Vector2 screenPoint,
                                                        const Camera* camera) {
  Vector2 local;
  if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) return false;
  const Rect r = rect->rect();
  // All four edges count as inside, so two rectangles that share an edge both contain a point on
  // it.
  return local.x >= r.xMin() && local.x <= r.xMax() && local.y >= r.yMin() && local.y <= r.yMax();
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, Vector3 worldPoint) {
  if (!camera) return {worldPoint.x, worldPoint.y};
  const Vector3 s = camera->WorldToScreenPoint(worldPoint);
  return {s.x, s.y};
}

}  // namespace engine::ui
