#pragma once
// Canvas: the root of what the user interface draws.
//
// A root Canvas drives its own RectTransform: a ScreenSpaceOverlay canvas
// covers the screen (world units are screen pixels there, origin at the
// bottom-left) and draws after every camera, by sortingOrder; a
// ScreenSpaceCamera canvas with a camera sits planeDistance in front of it,
// fills its view and is drawn by that camera among its renderers (without a
// camera it behaves as an overlay). In both, one canvas unit is scaleFactor
// pixels. A WorldSpace canvas keeps the rectangle it is given and is drawn
// by every camera that sees its layer.
//
// A nested canvas is part of its root's drawing unless it overrides the
// sorting: then it is drawn as a root of its own with its own sortingOrder.

#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"

namespace engine {
class Camera;
}

namespace engine::ui {

class RectTransform;

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Renderer {
 public:
  Canvas();
  ~Canvas() override;

  RenderMode renderMode() const { return m_renderMode; }
  void SetRenderMode(RenderMode mode) {
    if (m_renderMode == (mode)) return;
    m_renderMode = mode;
    engine::detail::NoteChange();
  }
  Camera* worldCamera() const { return m_camera.get(); }
  void SetWorldCamera(Camera* camera) {
    if (m_camera == (camera)) return;
    m_camera = camera;
    engine::detail::NoteChange();
  }
  float planeDistance() const { return m_planeDistance; }
  void SetPlaneDistance(float d) {
    if (m_planeDistance == (d)) return;
    m_planeDistance = d;
    engine::detail::NoteChange();
  }
  int sortingOrder() const { return m_sortingOrder; }
  void SetSortingOrder(int order) {
    if (m_sortingOrder == (order)) return;
    m_sortingOrder = order;
    engine::detail::NoteChange();
  }
  bool overrideSorting() const { return m_overrideSorting; }
  void SetOverrideSorting(bool v) {
    if (m_overrideSorting == (v)) return;
    m_overrideSorting = v;
    engine::detail::NoteChange();
  }

  // Pixels per canvas unit (set by a CanvasScaler when there is one).
  float scaleFactor() const;
  void SetScaleFactor(float f) {
    if (m_scaleFactor == (f > 0 ? f : 1.0f)) return;
    m_scaleFactor = f > 0 ? f : 1.0f;
    engine::detail::NoteChange();
  }
  float referencePixelsPerUnit() const { return m_referencePixelsPerUnit; }
  void SetReferencePixelsPerUnit(float v) { m_referencePixelsPerUnit = v; }

  // The nearest enclosing canvas that draws this one (itself for a root).
  Canvas* rootCanvas() const;
  bool isRootCanvas() const;
  // Drawn as a root: a root canvas, or a nested one overriding the sorting.
  bool drawsAsRoot() const;
  // Screen-space canvases with a camera: that camera; otherwise null
  // (events and drawing in screen pixels).
  Camera* eventCamera() const;
  // Covers the screen (overlay, or camera mode without a camera).
  bool isOverlay() const;

  // The canvas's area on screen in pixels.
  Rect pixelRect() const;

  // Rebuilds every dirty layout now.
  static void ForceUpdateCanvases();

  // Refreshes the driven rectangle (size, scale, position) from the screen
  // or camera. Runs each frame before events, layout and drawing.
  void UpdateDrivenRect();

  // Camera pass: a ScreenSpaceCamera canvas draws when its camera renders; a
  // WorldSpace canvas in every camera that sees it.
  void Render(RenderContext& context) override;
  bool TracksChanges() const override { return true; }
  Vector3 SortPosition() const override;
  Bounds bounds() const override;

  // Enabled canvases on active objects, in the order they were enabled.
  static const std::vector<Canvas*>& allCanvases();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  RenderMode m_renderMode = RenderMode::ScreenSpaceOverlay;
  Handle<Camera> m_camera;
  float m_planeDistance = 100.0f;
  int m_sortingOrder = 0;
  bool m_overrideSorting = false;
  float m_scaleFactor = 1.0f;
  float m_referencePixelsPerUnit = 100.0f;
};

// Screen size in pixels (the current Graphics, else 1080 × 1920).
Vector2 ScreenSize();

}  // namespace engine::ui
