#pragma once
// ZoomCamera: drives the game camera through which the player sees the
// picture: fits the picture into the view box when it opens, zooms about the
// point under the pointer within [1.5, fitted size], pans within bounds that
// depend on the zoom, smooths every change over the following frames, glides
// onto an element (hint) and back to the ending view, freezes while a window
// is open and switches the game camera off under the completion window.
// Zoom is the camera's orthographic size: smaller shows the picture larger.

#include <memory>

#include "engine/event.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/render/bounds.h"
#include "engine/task.h"

namespace engine {
class Camera;
}

namespace colouring {

// A box marked in the scene by two marker objects.
class TransfromBounds {
 public:
  engine::Handle<engine::Transform> m_leftTop;
  engine::Handle<engine::Transform> m_rightBottom;
  // Centre: the markers' midpoint (depth 0); size: (rb.x - lt.x, lt.y - rb.y, 0).
  engine::Bounds Bounds;
  void InitBounds();
};

// The targets and the reference boxes, made by InitStart.
class CameraVariables2D {
 public:
  engine::Vector2 Position;  // target camera position
  float Zoom = 0;            // target orthographic size
  float m_maxZoom = 0;
  float m_uiZoom = 0;        // the UI camera's size at start
  engine::Bounds m_bounds;      // the view box at start
  engine::Bounds m_moveBounds;  // the move box at start
  engine::Vector2 m_offset;      // view-box centre - camera position at start
  engine::Vector2 m_moveOffset;  // move-box centre - camera position at start
};

class ZoomCamera : public engine::Component {
 public:
  static constexpr float SPEED = 90.0f;
  static constexpr float SLOW_SPEED = 12.0f;

  // The new orthographic size, every time the camera's size is set.
  engine::Event<float> OnSizeCamera;

  // Scene-set references and values.
  TransfromBounds m_boundsView;
  TransfromBounds m_moveBoundsBox;
  TransfromBounds m_maxBoundsBox;
  TransfromBounds m_gameOverBoundsBox;
  engine::Handle<engine::Camera> m_uiCamera;
  engine::Handle<engine::Camera> m_gameOverUICamera;
  float m_zoomingScale = 1.0f;

  // (target zoom - min zoom) / max zoom: 0 fully zoomed in.
  float Coefficient() const;
  // The game camera's orthographic size; setting raises OnSizeCamera.
  float CurrentZoom() const;
  void CurrentZoom(float value);
  engine::Vector2 CurrentPosition() const;
  void CurrentPosition(engine::Vector2 value);
  // Set up, the window manager exists and no window is open.
  bool Initialized() const;
  engine::Camera* CameraPtr() const;
  engine::Camera* UICamera() const;
  engine::Camera* GameOverUICamera() const;
  float MinZoom() const { return m_minZoom; }
  float MaxZoom() const { return m_maxZoom; }
  const CameraVariables2D& Current() const { return m_current; }
  bool IsCameraChanged() const { return m_isCameraChanged; }

  // Fits the camera to the picture's world corners; only the vertical part
  // of deltaModelCenter is used.
  void InitStart(engine::Vector2 modelTopLeft, engine::Vector2 modelBottomRight, engine::Vector2 deltaModelCenter);
  // The picture's box; places the camera at once (clamped).
  void SetModelBounds(engine::Vector2 center, engine::Vector2 size);
  // Shifts the target position by delta world units, clamped.
  void Move(engine::Vector2 delta, bool slow);
  // Zooms to newZoom keeping the world point fixed on screen; ignored when
  // the point is outside the view box.
  void SetZoom(engine::Vector2 mousePoint, float newZoom);
  // Zoom step from a screen distance in pixels (positive zooms out).
  void ChangeZoom(float delta);
  // Pan by a screen displacement in pixels.
  void ChangeMove(engine::Vector2 delta);
  void SetSlowMoving(bool isSlow);
  // Centres on a world point and zooms so an element of that size fills the
  // view; completes once the smoothing has settled.
  engine::Task<void> ZoomToElement(engine::Vector2 position, float size);
  // Starts the glide to the ending view; completes after at most one frame.
  engine::Task<void> ChangeToInit();
  // World length of `value` horizontal screen pixels.
  float ScreenFloatToWorld(float value) const;

 protected:
  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  void OnWindowsChangedHandler(int count);

  engine::Handle<engine::Camera> m_camera;
  engine::Bounds m_boundsModel;
  bool m_initialized = false;
  bool m_isCameraChanged = false;
  bool m_isNeedLerpZoom = false;
  bool m_isNeedLerpPos = false;
  CameraVariables2D m_current;
  float m_minZoom = 1.5f;
  float m_maxZoom = 0;
  engine::Vector3 m_initPos;
  float m_gameOverZoom = 0;
  bool m_isSlowMoving = false;
  engine::Subscriptions m_subscriptions;
};

}  // namespace colouring
