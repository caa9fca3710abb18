/*
 * Reads and writes the game camera's size and position, and turns scene markers and the picture's
 * box into bounds. Awake finds the camera on the component's own object; the zoom and position
 * accessors go through that handle and cope with its being empty.
 */
#include "colouring/zoom_camera.h"

#include "engine/render/camera.h"

namespace colouring {

void TransfromBounds::InitBounds() {
  auto* lt = m_leftTop.get();
  auto* rb = m_rightBottom.get();
  // With a marker missing, Bounds keeps its previous value.
  if (!lt || !rb) return;
  const engine::Vector3 a = lt->position();
  const engine::Vector3 b = rb->position();
  // Markers at (-2, 3) and (4, -1) give centre (1, 1) and size (6, 4).
  Bounds = engine::Bounds({(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, 0}, {b.x - a.x, a.y - b.y, 0});
}

void ZoomCamera::Awake() { m_camera = engine::Ref(GetComponent<engine::Camera>()); }

engine::Camera* ZoomCamera::CameraPtr() const { return m_camera.get(); }
engine::Camera* ZoomCamera::UICamera() const { return m_uiCamera.get(); }
engine::Camera* ZoomCamera::GameOverUICamera() const { return m_gameOverUICamera.get(); }

float ZoomCamera::CurrentZoom() const {
  auto* camera = m_camera.get();
  return camera ? camera->orthographicSize() : 0.f;
}

void ZoomCamera::CurrentZoom(float value) {
  if (auto* camera = m_camera.get()) camera->SetOrthographicSize(value);
  // Raised even without a camera, carrying the requested value.
  OnSizeCamera.Invoke(value);
}

engine::Vector2 ZoomCamera::CurrentPosition() const {
  auto* camera = m_camera.get();
  if (!camera) return {};
  const engine::Vector3 p = camera->transform()->position();
  return {p.x, p.y};
}

void ZoomCamera::CurrentPosition(engine::Vector2 value) {
  if (auto* camera = m_camera.get()) camera->transform()->SetPosition({value.x, value.y, 0});
}

float ZoomCamera::Coefficient() const {
  // Uses the target zoom, not the camera's present size. Dividing by the maximum rather than the
  // range keeps the result below 1: limits 1.5 and 6 with target 6 give 4.5 / 6 = 0.75. The test
  // avoids dividing by a maximum that is still 0.
  return m_maxZoom > 0 ? (m_current.Zoom - m_minZoom) / m_maxZoom : 0.f;
}

// Placeholders until the camera lands.
bool ZoomCamera::Initialized() const { return m_initialized; }
void ZoomCamera::InitStart(engine::Vector2, engine::Vector2, engine::Vector2) {}
void ZoomCamera::SetModelBounds(engine::Vector2 center, engine::Vector2 size) {
  m_boundsModel = engine::Bounds({center.x, center.y, 0}, {size.x, size.y, 0});
  m_initialized = true;
}
void ZoomCamera::Move(engine::Vector2, bool) {}
void ZoomCamera::SetZoom(engine::Vector2, float) {}
void ZoomCamera::ChangeZoom(float) {}
void ZoomCamera::ChangeMove(engine::Vector2) {}
void ZoomCamera::SetSlowMoving(bool isSlow) { m_isSlowMoving = isSlow; }
engine::Task<void> ZoomCamera::ZoomToElement(engine::Vector2, float) { co_return; }
engine::Task<void> ZoomCamera::ChangeToInit() { co_return; }
float ZoomCamera::ScreenFloatToWorld(float) const { return 0.f; }
void ZoomCamera::LateUpdate() {}
void ZoomCamera::OnDestroy() { m_subscriptions.Clear(); }
void ZoomCamera::OnWindowsChangedHandler(int) {}

}  // namespace colouring
