/*
 * Maps between world, screen and viewport coordinates for orthographic cameras and draws a
 * camera's view into a surface. Cameras register themselves in a per-world list on construction,
 * which allCameras filters and sorts into drawing order. Drawing clears the viewport, indexes the
 * renderers that may draw, walks the object hierarchy to order them, then sorts by view depth and
 * renders back to front. The conversions take their pixel size from the camera's target, while
 * drawing takes it from the surface passed in.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/render/graphics.h"
#include "engine/render/renderer.h"
#include "engine/render/render_context.h"
#include "engine/render/texture.h"
#include "engine/slots.h"

namespace engine {
namespace {

// Target size in pixels: the target texture, else the screen.
void TargetSize(const Camera& camera, int& w, int& h) {
  // A destroyed target falls through to the screen size here, although Render refuses to draw with
  // one.
  if (const auto& t = camera.targetTexture(); t && !t->IsDestroyed()) {
    w = t->width();
    h = t->height();
    return;
  }
  if (Graphics* g = Graphics::Current()) {
    w = g->screenWidth();
    h = g->screenHeight();
    return;
  }
  // Without a screen the default options give a size, so the conversions still have pixels to work
  // with.
  const GraphicsOptions defaults;
  w = defaults.screenWidth;
  h = defaults.screenHeight;
}

// Clamps the two corners rather than the size, so a viewport hanging over the edge is cut: x =
// -0.5 with width 1 on a 200 pixel target covers pixels 0 to 100.
Rect PixelRectFor(const Rect& normalized, int w, int h) {
  const float x0 = std::clamp(normalized.x, 0.0f, 1.0f), y0 = std::clamp(normalized.y, 0.0f, 1.0f);
  const float x1 = std::clamp(normalized.x + normalized.width, 0.0f, 1.0f);
  const float y1 = std::clamp(normalized.y + normalized.height, 0.0f, 1.0f);
  return Rect::MinMaxRect(x0 * static_cast<float>(w), y0 * static_cast<float>(h), x1 * static_cast<float>(w),
                          y1 * static_cast<float>(h));
}

// Scales view units to pixels and moves the origin to the viewport's centre. The scale comes from
// the height alone and serves both axes, so units stay square: 1920 pixels with size 9.6 gives 100
// pixels per unit. A size of 0 gives scale 0 instead of a division by zero.
Matrix4x4 PixelMatrix(const Rect& pr, float size) {
  const float k = size != 0.0f ? pr.height / (2.0f * size) : 0.0f;
  Matrix4x4 m;
  m.m[0][0] = k;
  m.m[1][1] = k;
  m.m[3][0] = pr.x + pr.width * 0.5f;
  m.m[3][1] = pr.y + pr.height * 0.5f;
  return m;
}

struct DrawItem {
  Renderer* renderer;
  float depth;
};

// Renderers that may draw, by object, for the hierarchy walk.
struct RendererIndex {
  std::vector<std::pair<const GameObject*, Renderer*>> byObject;  // sorted by object

  // Sorting by address is just for the binary search in Collect and says nothing about drawing
  // order. It also leaves renderers of one object in no fixed order, which is why Collect goes
  // back to the component list.
  void Build(int mask) {
    byObject.clear();
    for (Renderer* r : detail::AllRenderers()) {
      const GameObject* o = r->gameObject();
      if (!o || !r->enabled() || r->IsDestroyed()) continue;
      if ((mask & (1 << (o->layer() & 31))) == 0) continue;
      byObject.emplace_back(o, r);
    }
    std::sort(byObject.begin(), byObject.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }
};

// Hierarchy order: depth first, parents before children, siblings in order;
// several renderers on one object in component order.
void Collect(const GameObject* object, const RendererIndex& index, std::vector<Renderer*>& out) {
  // An inactive or destroyed object ends the walk here, so its whole subtree is left out.
  if (!object->activeSelf() || object->IsDestroyed()) return;
  auto it = std::lower_bound(index.byObject.begin(), index.byObject.end(), object,
                             [](const auto& e, const GameObject* o) { return e.first < o; });
  if (it != index.byObject.end() && it->first == object) {
    auto end = it;
    while (end != index.byObject.end() && end->first == object) ++end;
    if (end - it == 1) {
      out.push_back(it->second);
    } else {
      for (const auto& c : object->components())
        for (auto e = it; e != end; ++e)
          if (c.get() == e->second) out.push_back(e->second);
    }
  }
  for (const auto& child : object->children()) Collect(child.get(), index, out);
}

// The cameras of the App's world.
struct CameraList {
  std::vector<Camera*> cameras;
};

}  // namespace

Camera::Camera() { World().Get<CameraList>().cameras.push_back(this); }
Camera::~Camera() {
  if (auto* list = World().Find<CameraList>()) std::erase(list->cameras, this);
}

Rect Camera::pixelRect() const {
  int w, h;
  TargetSize(*this, w, h);
  return PixelRectFor(m_rect, w, h);
}

int Camera::pixelWidth() const { return static_cast<int>(std::lround(pixelRect().width)); }
int Camera::pixelHeight() const { return static_cast<int>(std::lround(pixelRect().height)); }

float Camera::aspect() const {
  const Rect pr = pixelRect();
  return pr.height > 0 ? pr.width / pr.height : 1.0f;
}

// Built with unit scale, so scaling the camera's object does not zoom the view.
Matrix4x4 Camera::cameraToWorldMatrix() const {
  return Matrix4x4::TRS(transform()->position(), transform()->rotation(), Vector3::one());
}

Matrix4x4 Camera::worldToCameraMatrix() const { return cameraToWorldMatrix().inverse(); }

Matrix4x4 Camera::worldToPixelMatrix() const { return PixelMatrix(pixelRect(), m_size) * worldToCameraMatrix(); }

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return worldToPixelMatrix().MultiplyPoint3x4(world); }

// Undoes the pixel mapping by hand, then goes from camera to world. With 1080 rows and size 5 the
// scale is 108, so a point 108 pixels right of the viewport centre lies 1 unit to the right. With
// scale 0 there is no inverse and the camera's position is returned.
Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  const Rect pr = pixelRect();
  const float k = m_size != 0.0f ? pr.height / (2.0f * m_size) : 0.0f;
  if (k == 0.0f) return transform()->position();
  const Vector3 view{(screen.x - (pr.x + pr.width * 0.5f)) / k, (screen.y - (pr.y + pr.height * 0.5f)) / k, screen.z};
  return cameraToWorldMatrix().MultiplyPoint3x4(view);
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
  const Rect pr = pixelRect();
  return {pr.width != 0 ? (screen.x - pr.x) / pr.width : 0.0f, pr.height != 0 ? (screen.y - pr.y) / pr.height : 0.0f,
          screen.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
  const Rect pr = pixelRect();
  return {pr.x + viewport.x * pr.width, pr.y + viewport.y * pr.height, viewport.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
  return ScreenToWorldPoint(ViewportToScreenPoint(viewport));
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
  return ScreenToViewportPoint(WorldToScreenPoint(world));
}

void Camera::Render() {
  if (m_target) {
    if (m_target->IsDestroyed()) {
      Log::Error("Camera.Render: the target texture of camera '" + name() + "' has been destroyed");
      return;
    }
    RenderCameraInto(*this, m_target->surface());
    return;
  }
  Graphics* g = Graphics::Current();
  if (!g) {
    Log::Error("Camera.Render: camera '" + name() + "' has no target texture and there is no screen");
    return;
  }
  RenderCameraInto(*this, g->screen());
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> cams;
  for (Camera* c : World().Get<CameraList>().cameras)
    if (c->gameObject() && !c->IsDestroyed() && c->isActiveAndEnabled()) cams.push_back(c);
  // Cameras with a texture target come first, so a screen camera drawn later can show their
  // result. The stable sort keeps cameras of equal depth in the order they were registered.
  std::stable_sort(cams.begin(), cams.end(), [](const Camera* a, const Camera* b) {
    const bool ta = a->targetTexture() != nullptr, tb = b->targetTexture() != nullptr;
    if (ta != tb) return ta;
    return a->depth() < b->depth();
  });
  return cams;
}

bool RenderCameraInto(const Camera& camera, raster::Surface& surface) {
  raster::FlushPendingDraws();  // a camera drawn from inside another's pass
  if (surface.width() == 0 || surface.height() == 0) return false;
  const Rect pr = PixelRectFor(camera.rect(), surface.width(), surface.height());
  // Rounds the edges, not the size, so neighbouring viewports meet without a gap: halves of a 101
  // pixel width share the edge 50.5, which rounds to 51 for both.
  const raster::IntRect clip =
      raster::IntRect{static_cast<int>(std::lround(pr.xMin())), static_cast<int>(std::lround(pr.yMin())),
                      static_cast<int>(std::lround(pr.xMax())), static_cast<int>(std::lround(pr.yMax()))}
          .Intersect(surface.Bounds());
  if (clip.Empty()) return false;

  if (camera.clearFlags() == CameraClearFlags::SolidColor || camera.clearFlags() == CameraClearFlags::Skybox)
    surface.Fill(clip, Color32(camera.backgroundColor()));

  RendererIndex index;
  index.Build(camera.cullingMask());
  std::vector<Renderer*> renderers;
  if (!index.byObject.empty())
    for (GameObject* root : AllRootObjects()) Collect(root, index, renderers);
  // Still a success with nothing to draw, since the clear above has been done.
  if (renderers.empty()) return true;

  const Matrix4x4 worldToCamera = camera.worldToCameraMatrix();
  std::vector<DrawItem> items;
  items.reserve(renderers.size());
  for (Renderer* r : renderers) items.push_back({r, worldToCamera.MultiplyPoint3x4(r->SortPosition()).z});
  // Farthest first, so nearer renderers cover them. Stability matters: equal depths keep the
  // hierarchy order from Collect.
  std::stable_sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });

  // Uses the rectangle of this surface, not worldToPixelMatrix, which would measure the camera's
  // own target.
  const Matrix4x4 worldToPixel = PixelMatrix(pr, camera.orthographicSize()) * worldToCamera;
  RenderContext context(surface, clip, worldToPixel, &camera);
  if (App* app = App::Current()) context.Defer(&app->Pool());
  for (const DrawItem& item : items) {
    // Reset before each renderer, so a clip changed by one does not carry over to the next.
    context.SetClip(clip);
    item.renderer->Render(context);
  }
  return true;
}

}  // namespace engine
