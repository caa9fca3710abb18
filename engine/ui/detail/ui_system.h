#pragma once
// The user interface's frame work, shared by its components: the Layout
// phase hook (canvas rectangles, cross-fades, dirty layouts) and the
// overlay drawing registered with the current Graphics. Internal.

#include <functional>
#include <vector>

#include "engine/math.h"
#include "engine/render/rect.h"
#include "engine/render/detail/raster.h"

namespace engine {
class RenderContext;
class Camera;
class GameObject;
}  // namespace engine

namespace engine::ui {
class Canvas;
class Graphic;
}  // namespace engine::ui

namespace engine::ui::detail {

// Installs the frame hook on the current App and the overlay on the current
// Graphics when they are not installed yet (both are dropped with them). The
// state lives in the App's world, so each new App gets its own hook.
void EnsureHooks();

// The enabled canvases of the App's world.
void RegisterCanvas(Canvas* canvas);
void UnregisterCanvas(Canvas* canvas);
std::vector<Canvas*>& CanvasList();

// Root canvases (and nested ones that override sorting) in drawing order:
// camera canvases by camera order then sorting order, then overlays by
// sorting order. Canvases that draw nothing this frame are left out.
std::vector<Canvas*> CanvasesInDrawOrder();

// Refreshes every root canvas's driven rectangle.
void UpdateCanvases();

// Draws one canvas (its subtree, minus nested canvases drawn as roots).
// `worldToPixel` maps world positions to the target's pixels.
void DrawCanvas(Canvas& canvas, RenderContext& context, const Matrix4x4& worldToPixel);
// Draws the overlay canvases in order.
void DrawOverlays(RenderContext& context);

struct GraphicHit {
  Graphic* graphic = nullptr;
  int depth = 0;
  Vector3 worldPosition;
};
// Graphics of the canvas under a screen point, front first.
void RaycastCanvas(Canvas& canvas, Vector2 screenPoint, std::vector<GraphicHit>& out);

// Graphics drawn and culled in the last frame (benchmarks, tests).
struct DrawStats {
  int drawn = 0;
  int culled = 0;
};
// Counts of the drawing since this frame's Layout phase.
DrawStats LastDrawStats();
void ResetDrawStats();

}  // namespace engine::ui::detail
