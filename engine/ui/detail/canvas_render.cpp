// Walking a canvas in drawing order: drawing, culling and hit tests.

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/render_context.h"
#include "engine/render/texture.h"
#include "engine/slots.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/detail/ui_system.h"

namespace engine::ui {

namespace {

// Local → pixel transform of a node, as a 2D affine map (UI nodes are flat;
// z only orders cameras' renderers, which the canvas does not).
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;  // x' = a x + c y + tx; y' = b x + d y + ty

  // The matrix is indexed column first: the translation sits in m[3]. The z parts are dropped.
  static Affine From(const Matrix4x4& m) { return {m.m[0][0], m.m[0][1], m.m[1][0], m.m[1][1], m.m[3][0], m.m[3][1]}; }
  Vector2 Apply(float x, float y) const { return {a * x + c * y + tx, b * x + d * y + ty}; }
  // The result applies the local map first and then this one, which is how a child's map is joined
  // to its parent's.
  Affine Then(const Affine& local) const {  // this ∘ local
    return {a * local.a + c * local.b, b * local.a + d * local.b, a * local.c + c * local.d,
            b * local.c + d * local.d, a * local.tx + c * local.ty + tx, b * local.tx + d * local.ty + ty};
  }
  // Fails when the map is flattened, for example by a zero scale, and then leaves out untouched.
  // With scale 2 and offset 10, pixel 14 comes back as local 2.
  bool Invert(Vector2 p, Vector2& out) const {
    const float det = a * d - b * c;
    if (std::fabs(det) < 1e-12f) return false;
    const float x = p.x - tx, y = p.y - ty;
    out = {(d * x - c * y) / det, (-b * x + a * y) / det};
    return true;
  }
};

Affine LocalAffine(const Transform* t) {
  const Vector3 p = t->localPosition();
  const Vector3 s = t->localScale();
  const Quaternion q = t->localRotation();
  // Most of the matrix work can be skipped without rotation: scale and position are the whole map.
  if (q.x == 0 && q.y == 0 && q.z == 0) return {s.x, 0, 0, s.y, p.x, p.y};
  const Matrix4x4 m = Matrix4x4::TRS(p, q, s);
  return Affine::From(m);
}

// Rectangles that only touch do not overlap, yet a point on the edge is contained. Intersecting
// two separate rectangles gives one with its ends swapped, which contains no point.
struct PixelRect {
  float x0, y0, x1, y1;
  bool Overlaps(const PixelRect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  bool Contains(Vector2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
  PixelRect Intersect(const PixelRect& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
};

// All four corners are needed, since rotation or a negative scale can make any of them the extreme
// one.
PixelRect Bound(const Affine& m, const Rect& r) {
  const Vector2 p[4] = {m.Apply(r.xMin(), r.yMin()), m.Apply(r.xMin(), r.yMax()), m.Apply(r.xMax(), r.yMax()),
                        m.Apply(r.xMax(), r.yMin())};
  PixelRect b{p[0].x, p[0].y, p[0].x, p[0].y};
  for (int i = 1; i < 4; ++i) {
    b.x0 = std::min(b.x0, p[i].x);
    b.y0 = std::min(b.y0, p[i].y);
    b.x1 = std::max(b.x1, p[i].x);
    b.y1 = std::max(b.y1, p[i].y);
  }
  return b;
}

// Rounds halves upwards for negative values too (2.5 to 3, -0.5 to 0), so two rectangles sharing
// an edge get the same whole pixel edge, with no gap or overlap.
raster::IntRect ToInt(const PixelRect& r) {
  return {static_cast<int>(std::floor(r.x0 + 0.5f)), static_cast<int>(std::floor(r.y0 + 0.5f)),
          static_cast<int>(std::floor(r.x1 + 0.5f)), static_cast<int>(std::floor(r.y1 + 0.5f))};
}

// One walk serves both drawing and hit testing, so both follow the same order, masks and nested
// canvas rules.
struct Walker {
  // Drawing when context is set; hit testing otherwise.
  RenderContext* context = nullptr;
  raster::IntRect baseClip;
  std::vector<raster::Vertex> verts;
  std::vector<std::uint32_t> indices;
  // Hit testing.
  Vector2 point;
  std::vector<detail::GraphicHit>* hits = nullptr;
  // Counts graphics in walking order; a higher number lies on top. Skipped subtrees do not advance
  // it, so compare values only within one walk.
  int depth = 0;
  Canvas* canvas = nullptr;
  // Shared by all levels of the recursion. This works because a node finishes with it before
  // visiting its children.
  std::vector<Graphic*> graphics;
  detail::DrawStats* stats = nullptr;  // drawing only

  void Node(GameObject* go, const Affine& m, float alpha, bool blocks, bool hasClip, PixelRect clip, bool isRoot);
  void Draw(Graphic* g, const Affine& m, float alpha, bool hasClip, const PixelRect& clip, Mask* mask);
};

void Walker::Draw(Graphic* g, const Affine& m, float alpha, bool hasClip, const PixelRect& clip, Mask* mask) {
  const VertexHelper& vh = g->mesh();
  if (vh.vertices.empty() || vh.indices.empty()) return;
  const PixelRect bounds = Bound(m, g->meshBounds());
  raster::IntRect clipI = baseClip;
  if (hasClip) clipI = clipI.Intersect(ToInt(clip));
  const PixelRect area{static_cast<float>(clipI.x0), static_cast<float>(clipI.y0), static_cast<float>(clipI.x1),
                       static_cast<float>(clipI.y1)};
  // Checked before the vertices are transformed, so a graphic outside the clip costs only its
  // bounds.
  if (clipI.Empty() || !bounds.Overlaps(area)) {
    ++stats->culled;
    return;
  }
  const Color tint = g->rendererColor();
  const float a = tint.a * alpha;
  if (a <= 0 && g->color().a <= 0) return;
  // Glyphs drawn at their own size land on whole pixels, unfiltered.
  const bool glyphs = g->drawsGlyphs();
  // Needs upright, unmirrored axes: rounding the corners of a rotated glyph would distort it.
  const bool snap = glyphs && std::fabs(m.b) < 1e-4f && std::fabs(m.c) < 1e-4f && m.a > 0 && m.d > 0;
  verts.resize(vh.vertices.size());
  for (std::size_t i = 0; i < vh.vertices.size(); ++i) {
    const UIVertex& v = vh.vertices[i];
    Vector2 p = m.Apply(v.position.x, v.position.y);
    if (snap) p = {std::round(p.x), std::round(p.y)};
    raster::Vertex& o = verts[i];
    o.x = p.x;
    o.y = p.y;
    o.u = v.uv.x;
    o.v = v.uv.y;
    // The group alpha enters through a, so it fades the graphic without changing its colours.
    o.color = {v.color.r * tint.r, v.color.g * tint.g, v.color.b * tint.b, v.color.a * a};
  }
  std::shared_ptr<Material> material = g->material();
  // Only the mask's own graphic gets the changed material; the graphics below are limited by the
  // clip rectangle.
  if (mask && mask->graphic() == g) material = mask->GetModifiedMaterial(material);
  ResolvedShading shading = material ? ResolveShading(material.get(), nullptr) : ResolvedShading{};
  // A live texture turns plain vertex colour into textured shading, while any other shader from
  // the material is kept. Glyphs use the text shader whatever the material says.
  if (auto tex = g->mainTexture(); tex && !tex->IsDestroyed()) {
    shading.texture = std::move(tex);
    if (g->drawsGlyphs())
      shading.shader = ShaderKind::Text;
    else if (shading.shader == ShaderKind::VertexColor)
      shading.shader = ShaderKind::Textured;
  } else if (!material) {
    shading.shader = ShaderKind::VertexColor;
  }
  // The context is shared with whatever draws next, so its clip is put back at the end.
  const raster::IntRect saved = context->clip();
  context->SetClip(clipI);
  if (vh.submeshes.empty()) {
    context->DrawPixels(verts, vh.indices, shading);
  } else {
    // Each submesh brings its own texture or none, so the shader is chosen again for each from
    // this base value.
    const ShaderKind textured = shading.shader == ShaderKind::VertexColor ? ShaderKind::Textured : shading.shader;
    for (const auto& sm : vh.submeshes) {
      // A range that runs past the index list is skipped, because subspan must not be given one.
      if (sm.indexCount == 0 || sm.firstIndex + sm.indexCount > vh.indices.size()) continue;
      if (sm.texture && sm.texture->IsDestroyed()) continue;
      shading.texture = sm.texture;
      shading.shader = !sm.texture ? ShaderKind::VertexColor : glyphs ? ShaderKind::Text : textured;
      // The filter belongs to the texture, which other text may use at another angle, so it is set
      // before each draw.
      if (glyphs && sm.texture) sm.texture->SetFilterMode(snap ? FilterMode::Point : FilterMode::Bilinear);
      context->DrawPixels(verts, std::span<const std::uint32_t>(vh.indices).subspan(sm.firstIndex, sm.indexCount),
                          shading);
    }
  }
  context->SetClip(saved);
  ++stats->drawn;
}

// Alpha, blocking and clip are passed by value: what a node changes reaches its children but not
// its siblings.
void Walker::Node(GameObject* go, const Affine& parent, float alpha, bool blocks, bool hasClip, PixelRect clip,
                  bool isRoot) {
  // Checking the object's own flag is enough, since the callers check the ancestors of the canvas
  // and the walk does not enter inactive objects.
  if (!go->activeSelf()) return;
  Transform* t = go->transform();
  // The map given for the root already includes the canvas's own transform; applying it again
  // would double it.
  const Affine m = isRoot ? parent : parent.Then(LocalAffine(t));
  RectTransform* rt = RectTransform::Of(t);
  Mask* mask = nullptr;
  if (rt) {
    // Whole subtrees away from the drawing area (or the point) are skipped.
    bool unbounded = false;
    const Rect& sb = rt->subtreeBounds(unbounded);
    if (!unbounded) {
      const PixelRect b = Bound(m, sb);
      if (context) {
        PixelRect area{static_cast<float>(baseClip.x0), static_cast<float>(baseClip.y0),
                       static_cast<float>(baseClip.x1), static_cast<float>(baseClip.y1)};
        if (hasClip) area = area.Intersect(clip);
        if (!b.Overlaps(area)) {
          // Counts one for the whole subtree, not one per graphic in it.
          ++stats->culled;
          return;
        }
      } else if (!b.Contains(point)) {
        return;
      }
    }
    RectTransform::UIParts& parts = rt->uiParts();
    // A nested canvas that sorts itself is drawn as a root of its own.
    if (!isRoot)
      if (Canvas* c = parts.canvas.get(); c && c->overrideSorting()) return;
    if (CanvasGroup* g = parts.group.get()) {
      // With 0.5 inherited and a group of 0.8 the result is 0.4, or 0.8 when the group ignores its
      // parents. This mirrors the upward walk in CanvasGroup.
      if (g->ignoreParentGroups()) {
        alpha = g->alpha();
        blocks = g->blocksRaycasts();
      } else {
        alpha *= g->alpha();
        blocks = blocks && g->blocksRaycasts();
      }
    }
    mask = parts.mask.get();
    RectMask2D* rectMask = parts.rectMask.get();
    if (rectMask || mask) {
      const Rect local = rectMask ? rectMask->clipRect() : rt->rect();
      // Clips are boxes aligned to the pixel axes, so a rotated mask clips to the box around it.
      PixelRect r = Bound(m, local);
      if (rectMask && mask) r = r.Intersect(Bound(m, rt->rect()));
      // Nested masks can only narrow the clip.
      clip = hasClip ? clip.Intersect(r) : r;
      hasClip = true;
      // Nothing under a mask can be hit outside it.
      if (!context && !clip.Contains(point)) return;
    }
    if (!parts.graphics.empty()) {
      // Graphics may be switched off by the code they call: take a copy.
      graphics.clear();
      for (const auto& h : parts.graphics)
        if (Graphic* g = h.get()) graphics.push_back(g);
      for (Graphic* g : graphics) {
        if (context && mask && mask->graphic() == g && !mask->showMaskGraphic()) {
          ++depth;  // the hidden mask graphic still takes hits
          continue;
        }
        if (context) {
          g->SetDrawDepth(depth);
          Draw(g, m, alpha, hasClip, clip, mask);
        } else if (g->raycastTarget() && blocks) {
          Vector2 lp;
          // The point is tested in local space, so a rotated graphic is hit by its real rectangle
          // and not its pixel box. A flattened one cannot be hit.
          if (m.Invert(point, lp)) {
            const Rect r = rt->rect();
            if (lp.x >= r.xMin() && lp.x <= r.xMax() && lp.y >= r.yMin() && lp.y <= r.yMax() && g->Raycast(lp))
              hits->push_back({g, depth, rt->TransformPoint({lp.x, lp.y, 0})});
          }
        }
        // Advances even when the graphic was culled in Draw or missed by the point, so the numbers
        // keep their order.
        ++depth;
      }
    }
  }
  // Children come after the node's own graphics, and later siblings after earlier ones, so they
  // are drawn on top.
  for (const auto& child : go->children()) Node(child.get(), m, alpha, blocks, hasClip, clip, false);
}

Affine RootAffine(Canvas& canvas, const Matrix4x4& worldToPixel) {
  return Affine::From(worldToPixel * canvas.transform()->localToWorldMatrix());
}

}  // namespace

namespace detail {

void DrawCanvas(Canvas& canvas, RenderContext& context, const Matrix4x4& worldToPixel) {
  GameObject* go = canvas.gameObject();
  if (!go || !go->activeInHierarchy()) return;
  Walker w;
  w.context = &context;
  w.baseClip = context.clip().Intersect(context.bounds());
  w.canvas = &canvas;
  w.stats = &World().Get<DrawStats>();
  // Starts at the parent because Node applies the canvas's own group. Starting at the canvas would
  // count it twice: 0.5 would become 0.25.
  const float alpha = CanvasGroup::EffectiveAlpha(go->parent());
  w.Node(go, RootAffine(canvas, worldToPixel), alpha, true, false, {}, true);
}

// Appends the hits of one canvas to out, front first. A canvas that is not an overlay needs a
// camera to turn the point into its space; without one it adds nothing.
void RaycastCanvas(Canvas& canvas, Vector2 screenPoint, std::vector<GraphicHit>& out) {
  GameObject* go = canvas.gameObject();
  if (!go || !go->activeInHierarchy()) return;
  Matrix4x4 worldToPixel = Matrix4x4::identity();
  if (!canvas.isOverlay()) {
    Camera* cam = canvas.eventCamera();
    if (!cam) cam = canvas.worldCamera();
    if (!cam) return;
    worldToPixel = cam->worldToPixelMatrix();
  }
  Walker w;
  w.point = screenPoint;
  w.hits = &out;
  w.canvas = &canvas;
  // The list may already hold hits from other canvases. Only the part added here is sorted, so
  // their order stays.
  const std::size_t first = out.size();
  w.Node(go, RootAffine(canvas, worldToPixel), 1.0f, CanvasGroup::AllowsRaycasts(go->parent()), false, {}, true);
  // Front first: the graphic drawn last is on top.
  std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                   [](const GraphicHit& a, const GraphicHit& b) { return a.depth > b.depth; });
}

// Reading creates no state: a world that has drawn nothing yet gives default counts.
DrawStats LastDrawStats() {
  const DrawStats* s = World().Find<DrawStats>();
  return s ? *s : DrawStats{};
}

// Called at the start of the Layout phase; the counts then add up over every canvas drawn until
// the next reset.
void ResetDrawStats() { World().Get<DrawStats>() = {}; }

}  // namespace detail

}  // namespace engine::ui
