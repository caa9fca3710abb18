#pragma once
// Orthographic cameras.
//
// A camera looks along +z of its object (world +z for an unrotated camera)
// and shows orthographicSize world units above and below its position. It
// draws into its target texture, or the screen, inside its viewport rect.
// Screen points are pixels with (0, 0) at the bottom-left corner of the
// target; their z is the distance along the view. Depth only orders drawing:
// nothing is clipped in front of or behind the camera.

#include <memory>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/render/color.h"
#include "engine/render/rect.h"
#include "engine/render/detail/raster.h"

namespace engine {

class RenderTexture;

enum class CameraClearFlags {
  Skybox = 1,      // clears with the background colour (there is no sky)
  SolidColor = 2,  // clears with the background colour
  Depth = 3,       // keeps the colours
  Nothing = 4,     // keeps the colours
};

class Camera : public Component {
 public:
  Camera();
  ~Camera() override;

  float orthographicSize() const { return m_size; }
  void SetOrthographicSize(float size) { Changed(m_size, size); }
  bool orthographic() const { return true; }

  // Normalised viewport: (0, 0, 1, 1) is the whole target.
  const Rect& rect() const { return m_rect; }
  void SetRect(const Rect& rect) { Changed(m_rect, rect); }
  // The viewport in pixels of the target.
  Rect pixelRect() const;
  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;

  // Cameras draw in increasing depth (cameras with a target texture first).
  float depth() const { return m_depth; }
  void SetDepth(float depth) { Changed(m_depth, depth); }

  // Bit n set: objects on layer n are drawn.
  int cullingMask() const { return m_cullingMask; }
  void SetCullingMask(int mask) { Changed(m_cullingMask, mask); }

  CameraClearFlags clearFlags() const { return m_clearFlags; }
  void SetClearFlags(CameraClearFlags flags) { Changed(m_clearFlags, flags); }
  Color backgroundColor() const { return m_background; }
  void SetBackgroundColor(const Color& c) { Changed(m_background, c); }

  // Kept for templates; nothing is clipped by depth.
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;

  const std::shared_ptr<RenderTexture>& targetTexture() const { return m_target; }
  void SetTargetTexture(std::shared_ptr<RenderTexture> target) { Changed(m_target, std::move(target)); }

  // Conversions (z of a screen or viewport point: distance along the view).
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ScreenToViewportPoint(Vector3 screen) const;
  Vector3 ViewportToScreenPoint(Vector3 viewport) const;
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  Vector3 WorldToViewportPoint(Vector3 world) const;

  // World to camera space (x right, y up, z depth along the view).
  Matrix4x4 worldToCameraMatrix() const;
  Matrix4x4 cameraToWorldMatrix() const;
  // World to target pixels (x, y) and view depth (z).
  Matrix4x4 worldToPixelMatrix() const;

  // Renders once now into the target (or the screen), whether enabled or not.
  void Render();

  // Enabled cameras on active objects, in drawing order.
  static std::vector<Camera*> allCameras();
  static int allCamerasCount() { return static_cast<int>(allCameras().size()); }

 private:
  template <class T, class V>
  static void Changed(T& field, V&& value) {
    if (field == value) return;
    field = std::forward<V>(value);
    detail::NoteChange();
  }
  float m_size = 5.0f;
  Rect m_rect{0, 0, 1, 1};
  float m_depth = 0.0f;
  int m_cullingMask = -1;
  CameraClearFlags m_clearFlags = CameraClearFlags::SolidColor;
  Color m_background{0.192f, 0.302f, 0.475f, 0.0f};
  std::shared_ptr<RenderTexture> m_target;
};

// Draws one camera's view into a surface (the camera's clear, then its
// renderers back to front). Returns false when the camera cannot draw (a
// destroyed target, an empty viewport).
bool RenderCameraInto(const Camera& camera, raster::Surface& surface);

}  // namespace engine
