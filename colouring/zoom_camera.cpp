#include "colouring/zoom_camera.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <exception>
#include <string>

#include "core/ddebug.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/scheduler.h"
#include "engine/time.h"
#include "shell/base_window.h"
#include "shell/windows_manager.h"

namespace colouring {
namespace {

using engine::Bounds;
using engine::Vector2;
using engine::Vector3;

bool Approximately(float a, float b) {
  return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), FLT_EPSILON * 8);
}

// A window of half-width extentValue kept inside [center − extent, center +
// extent]; one wider than the range is centred on it.
float MyClampRange(float value, float extentValue, float center, float extent) {
  const float lo = center - extent, hi = center + extent;
  if (value - extentValue < lo) return lo + 2 * extentValue > hi ? center : lo + extentValue;
  if (value + extentValue > hi) return hi - 2 * extentValue < lo ? center : hi - extentValue;
  return value;
}

Vector2 XY(Vector3 v) { return {v.x, v.y}; }

Bounds Box2D(Vector2 center, Vector2 size) { return Bounds(Vector3(center), Vector3(size)); }

// Screen height over width (the other way round with `inverse`); 1 for an empty screen.
float ScreenAspect(bool inverse) {
  const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
  if (w <= 0 || h <= 0) return 1.0f;
  return inverse ? w / h : h / w;
}

}  // namespace

// ---- TransfromBounds ----

Vector2 TransfromBounds::LeftTop() const { return m_leftTop ? XY(m_leftTop->position()) : Vector2{}; }
Vector2 TransfromBounds::RightBottom() const { return m_rightBottom ? XY(m_rightBottom->position()) : Vector2{}; }

void TransfromBounds::InitBounds() {
  if (!m_leftTop || !m_rightBottom) core::DDebug::LogError("ZoomCamera: a marked box lacks a corner marker");
  const Vector2 lt = LeftTop(), rb = RightBottom();
  Bounds = Box2D((lt + rb) * 0.5f, {rb.x - lt.x, lt.y - rb.y});
}

// ---- ZoomCamera ----

void ZoomCamera::Awake() {
  m_camera = engine::Ref(GetComponent<engine::Camera>());
  if (!m_camera) core::DDebug::LogError("ZoomCamera: no camera on '" + name() + "'");
  m_subscriptions += shell::WindowsManager::OnPopupChanged().Subscribe([this](int n) { OnWindowsChangedHandler(n); });
}

void ZoomCamera::OnDestroy() { m_subscriptions.Clear(); }

float ZoomCamera::Coefficient() const {
  return m_maxZoom != 0 ? (m_current.Zoom - m_minZoom) / m_maxZoom : 0.0f;
}

engine::Camera* ZoomCamera::CameraPtr() const { return m_camera.get(); }
engine::Camera* ZoomCamera::UICamera() const { return m_uiCamera.get(); }
engine::Camera* ZoomCamera::GameOverUICamera() const { return m_gameOverUICamera.get(); }

void ZoomCamera::SetSlowMoving(bool isSlow) { m_isSlowMoving = isSlow; }

float ZoomCamera::CurrentZoom() const { return m_camera ? m_camera->orthographicSize() : 0.0f; }

void ZoomCamera::CurrentZoom(float zoom) {
  if (m_camera) m_camera->SetOrthographicSize(zoom);
  OnSizeCamera.Invoke(zoom);
}

Vector2 ZoomCamera::CurrentPosition() const { return m_camera ? XY(m_camera->transform()->position()) : Vector2{}; }

void ZoomCamera::CurrentPosition(Vector2 position) {
  if (m_camera) m_camera->transform()->SetPosition({position.x, position.y, 0});
}

bool ZoomCamera::Initialized() const {
  const auto* windows = shell::WindowsManager::Instance();
  return m_initialized && windows && !windows->IsHasOpened();
}

float ZoomCamera::GetDeltaOrto(Vector2 tl, Vector2 br, Vector2 delta, const TransfromBounds& box) const {
  // The picture's spare room on each side of the outer box, less the box's
  // margin there. Signed: a picture that reaches beyond the outer box has
  // negative room, and the camera zooms out for it.
  const Vector2 mlt = m_maxBoundsBox.LeftTop(), mrb = m_maxBoundsBox.RightBottom();
  const Vector2 blt = box.LeftTop(), brb = box.RightBottom();
  float h = std::min((tl.x - mlt.x) - (blt.x - mlt.x), (mrb.x - br.x) - (mrb.x - brb.x));
  h *= ScreenAspect(false);
  float v = std::min((mlt.y - tl.y) - (mlt.y - blt.y), (br.y - mrb.y) - (brb.y - mrb.y));
  v += delta.y * (1 - ScreenAspect(true)) * 0.8f;
  return std::min(v, h);
}

void ZoomCamera::InitStart(Vector2 modelTopLeft, Vector2 modelBottomRight, Vector2 deltaModelCenter) {
  if (!m_camera) {
    core::DDebug::LogError("ZoomCamera.InitStart: no camera");
    return;
  }
  const float startSize = m_camera->orthographicSize();
  const float fitted = startSize - GetDeltaOrto(modelTopLeft, modelBottomRight, deltaModelCenter, m_boundsView);
  CurrentZoom(fitted);
  m_boundsView.InitBounds();
  m_moveBoundsBox.InitBounds();
  m_maxBoundsBox.InitBounds();

  const Vector2 position = CurrentPosition();
  m_current = CameraVariables2D{};
  m_current.Position = position;
  m_current.Zoom = fitted;
  m_current.m_maxZoom = fitted;
  m_current.m_uiZoom = m_uiCamera ? m_uiCamera->orthographicSize() : startSize;
  if (m_current.m_uiZoom == 0) m_current.m_uiZoom = 1;
  m_current.m_bounds = m_boundsView.Bounds;
  m_current.m_moveBounds = m_moveBoundsBox.Bounds;
  m_current.m_offset = XY(m_boundsView.Bounds.center) - position;
  m_current.m_moveOffset = XY(m_moveBoundsBox.Bounds.center) - position;

  m_maxZoom = fitted;
  m_minZoom = MIN_ZOOM;
  m_gameOverZoom = startSize - GetDeltaOrto(modelTopLeft, modelBottomRight, deltaModelCenter, m_gameOverBoundsBox);
  m_initPos = Vector3(m_current.Position);
}

void ZoomCamera::SetModelBounds(Vector2 center, Vector2 size) {
  m_boundsModel = Box2D(center, size);
  m_initialized = true;
  Move({0, 0}, false);
}

Bounds ZoomCamera::GetBounds() const {
  const float k = m_current.m_uiZoom != 0 ? m_current.Zoom / m_current.m_uiZoom : 1.0f;
  return Box2D(m_current.Position + m_current.m_offset * k, XY(m_current.m_bounds.size()) * k);
}

Bounds ZoomCamera::GetMoveBox() const {
  const float k = m_current.m_uiZoom != 0 ? m_current.Zoom / m_current.m_uiZoom : 1.0f;
  return Box2D(m_current.Position + m_current.m_moveOffset * k, XY(m_current.m_moveBounds.size()) * k);
}

Bounds ZoomCamera::GetMoveBounds(float currentZoom) const {
  const float t = m_maxZoom != 0 ? std::clamp(currentZoom / m_maxZoom, 0.0f, 1.0f) : 1.0f;
  const Bounds view = GetBounds(), move = GetMoveBox();
  const Vector2 center = XY(move.center) + (XY(view.center) - XY(move.center)) * t;
  const Vector2 size = XY(move.size()) + (XY(view.size()) - XY(move.size())) * t;
  return Box2D(center, size);
}

void ZoomCamera::Move(Vector2 delta, bool slow) {
  const Bounds pan = GetMoveBounds(CurrentZoom());
  const Vector2 o = XY(pan.center) - m_current.Position;
  Vector2 q = m_current.Position + delta + o;
  q.x = MyClampRange(q.x, pan.extents.x, m_boundsModel.center.x, m_boundsModel.extents.x);
  q.y = MyClampRange(q.y, pan.extents.y, m_boundsModel.center.y, m_boundsModel.extents.y);
  m_current.Position = q - o;
  m_isNeedLerpPos = slow;
  if (!slow) CurrentPosition(m_current.Position);
}

void ZoomCamera::SetZoom(Vector2 mousePoint, float newZoom) {
  const Bounds view = GetBounds();
  if (mousePoint.x < view.min().x || mousePoint.x > view.max().x || mousePoint.y < view.min().y ||
      mousePoint.y > view.max().y)
    return;
  if (m_current.Zoom == 0) return;
  const float z = std::clamp(newZoom, m_minZoom, std::max(m_minZoom, m_maxZoom));
  const Vector2 d = (mousePoint - m_current.Position) * (1 - z / m_current.Zoom);
  m_current.Zoom = z;
  m_isNeedLerpZoom = true;
  Move(d, true);
}

float ZoomCamera::ScreenFloatToWorld(float value) const {
  if (!m_camera) return 0;
  return m_camera->ScreenToWorldPoint({value, 0, 0}).x - m_camera->ScreenToWorldPoint({0, 0, 0}).x;
}

void ZoomCamera::ChangeZoom(float delta) {
  if (!m_camera) return;
  const Vector2 p = XY(m_camera->ScreenToWorldPoint(Vector3(engine::Input::mousePosition())));
  SetZoom(p, m_current.Zoom + ScreenFloatToWorld(delta) * m_zoomingScale);
}

void ZoomCamera::ChangeMove(Vector2 delta) {
  if (!m_camera) return;
  const float viewportHeight = m_camera->rect().height;
  const float screenHeight = static_cast<float>(engine::Screen::height());
  if (viewportHeight <= 0 || screenHeight <= 0) return;
  Move(delta * CurrentZoom() / viewportHeight / screenHeight * 2.0f, true);
}

void ZoomCamera::LateUpdate() {
  if (!Initialized()) return;
  if (!m_isNeedLerpZoom && !m_isNeedLerpPos) return;
  const float r = m_isSlowMoving ? SLOW_SPEED : SPEED;
  const float f = std::clamp(static_cast<float>(engine::Time::deltaTime()) * r, 0.0f, 1.0f);
  m_isCameraChanged = false;
  if (m_isNeedLerpZoom) {
    const float size = CurrentZoom();
    if (Approximately(size, m_current.Zoom)) {
      m_isNeedLerpZoom = false;
    } else {
      CurrentZoom(size + (m_current.Zoom - size) * f);
      m_isCameraChanged = true;
    }
  }
  if (m_isNeedLerpPos) {
    const Vector2 position = CurrentPosition();
    if (Vector2::Distance(position, m_current.Position) > 0.01f) {
      CurrentPosition(Vector2::Lerp(position, m_current.Position, f));
      m_isCameraChanged = true;
    } else {
      m_isNeedLerpPos = false;
    }
  }
}

engine::Task<void> ZoomCamera::ZoomToElement(Vector2 position, float size) {
  Move(position - m_current.Position, true);
  SetZoom(position, size * 1.25f);
  // Changing until a smoothing step leaves the camera as it is, whenever in
  // the frame this was called.
  m_isCameraChanged = true;
  auto self = engine::Ref(this);
  co_await engine::NextFrame();
  // A window opening meanwhile freezes the camera: the wait ends then too,
  // so a caller holding the input locked is never left waiting under it.
  auto settled = [self] { return !Alive(self) || !self->m_isCameraChanged || !self->Initialized(); };
  co_await engine::Until(settled);
}

engine::Task<void> ZoomCamera::ChangeToInit() {
  try {
    m_current.Zoom = m_gameOverZoom;
    m_current.Position = XY(m_initPos);
    m_isNeedLerpZoom = true;
    m_isNeedLerpPos = true;
    const bool there = Approximately(CurrentZoom(), m_current.Zoom) &&
                       Vector2::Distance(CurrentPosition(), m_current.Position) <= 0.01f;
    if (!there) co_await engine::NextFrame();
  } catch (const std::exception& e) {
    core::DDebug::Log(std::string("ChangeToInit exception ") + e.what());
  }
}

void ZoomCamera::OnWindowsChangedHandler(int /*count*/) {
  auto* windows = shell::WindowsManager::Instance();
  if (windows && windows->IsHasOpened() && windows->IsOpenedWindow(shell::BaseWindow::WindowType::GameOver)) {
    shell::BaseWindow* window = windows->GetOpenedWindow(shell::BaseWindow::WindowType::GameOver);
    if (!window) {
      if (m_camera) m_camera->SetEnabled(true);
      return;
    }
    if (window->WindowInited()) {
      if (m_camera) m_camera->SetEnabled(false);
      return;
    }
    StartTask(DisableUnderWindow(engine::Ref(window)));
    return;
  }
  if (m_camera) m_camera->SetEnabled(true);
}

engine::Task<void> ZoomCamera::DisableUnderWindow(engine::Handle<shell::BaseWindow> window) {
  auto inited = [window] {
    auto* w = window.get();
    return !w || w->WindowInited();
  };
  co_await engine::Until(inited);
  // Only while that window is still up: one closed before its set-up ended
  // leaves the camera on.
  auto* w = window.get();
  auto* windows = shell::WindowsManager::Instance();
  if (w && windows && windows->GetOpenedWindow(shell::BaseWindow::WindowType::GameOver) == w && m_camera)
    m_camera->SetEnabled(false);
}

}  // namespace colouring
