/*
 * Base behaviour of drawable elements: a cached mesh with its bounds, the material and canvas used
 * for drawing, and colour fades. Setters only mark things dirty; mesh() rebuilds when it is next
 * asked. While enabled, a graphic is listed in its RectTransform's parts. Fades sit in one list
 * per world, which TickCrossFades advances, and they change the renderer colour without touching
 * the vertices.
 */
#include "engine/ui/graphic.h"

#include <algorithm>
#include <limits>

#include "engine/slots.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/detail/ui_system.h"

namespace engine::ui {

namespace {

struct CrossFade {
  // A handle, so that a fade whose graphic has gone can be noticed and dropped.
  Handle<Graphic> graphic;
  // Each tick blends from this fixed colour and not from the last result, so rounding does not
  // build up.
  Color start;
  Color target;
  float duration = 0;
  float elapsed = 0;
  bool useAlpha = true;
  bool useRGB = true;
};

// Running cross-fades of the App's world.
struct CrossFades {
  std::vector<CrossFade> list;
};

std::vector<CrossFade>& Fades() { return World().Get<CrossFades>().list; }

// Channels switched off keep their value from `from`: white to transparent black at t 0.5 with
// alpha only gives (1, 1, 1, 0.5).
Color Blend(const Color& from, const Color& to, float t, bool useAlpha, bool useRGB) {
  const Color c = Color::Lerp(from, to, t);
  return {useRGB ? c.r : from.r, useRGB ? c.g : from.g, useRGB ? c.b : from.b, useAlpha ? c.a : from.a};
}

}  // namespace

void VertexHelper::AddRect(const Rect& r, const Rect& uv, const Color& c) {
  const UIVertex quad[4] = {
      {{r.xMin(), r.yMin(), 0}, c, {uv.xMin(), uv.yMin()}},
      {{r.xMin(), r.yMax(), 0}, c, {uv.xMin(), uv.yMax()}},
      {{r.xMax(), r.yMax(), 0}, c, {uv.xMax(), uv.yMax()}},
      {{r.xMax(), r.yMin(), 0}, c, {uv.xMax(), uv.yMin()}},
  };
  AddQuad(quad);
}

Graphic::Graphic() = default;
Graphic::~Graphic() = default;

void Graphic::SetColor(const Color& c) {
  if (c == m_color) return;
  m_color = c;
  SetVerticesDirty();
}

void Graphic::SetMaterial(std::shared_ptr<Material> m) {
  m_material = std::move(m);
  engine::detail::NoteChange();
}

// Each active modifier on the object receives the result of the one before, so component order
// matters.
std::shared_ptr<Material> Graphic::materialForRendering() {
  std::shared_ptr<Material> m = m_material;
  if (GameObject* go = gameObject())
    for (const auto& c : go->components())
      if (auto* mod = dynamic_cast<IMaterialModifier*>(c.get()); mod && c->isActiveAndEnabled())
        m = mod->GetModifiedMaterial(m);
  return m;
}

// Finds the nearest enabled canvas, starting at its own object. The result is cached until the
// hierarchy version changes; a canvas that is gone or disabled, or an earlier empty result, forces
// a new search.
Canvas* Graphic::canvas() const {
  const std::uint64_t v = RectTransform::HierarchyVersion();
  if (m_canvasVersion == v)
    if (Canvas* c = m_canvas.get(); c && c->enabled()) return c;
  Canvas* found = nullptr;
  for (GameObject* o = gameObject(); o && !found; o = o->parent())
    if (auto* c = o->GetComponent<Canvas>(); c && c->enabled()) found = c;
  m_canvas = found;
  m_canvasVersion = v;
  return found;
}

void Graphic::SetAllDirty() {
  SetVerticesDirty();
  SetLayoutDirty();
}

void Graphic::SetVerticesDirty() {
  engine::detail::NoteChange();
  m_verticesDirty = true;
  if (RectTransform* rt = rectTransform()) rt->MarkBoundsDirty();
}

void Graphic::SetLayoutDirty() {
  if (!IsActive()) return;
  LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

Rect Graphic::GetPixelAdjustedRect() const {
  RectTransform* rt = rectTransform();
  return rt ? rt->rect() : Rect{};
}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
  vh.Clear();
  vh.AddRect(GetPixelAdjustedRect(), Rect{0, 0, 1, 1}, m_color);
}

const VertexHelper& Graphic::mesh() {
  if (m_verticesDirty || MeshOutdated()) {
    // Cleared before populating, so that a change marked during OnPopulateMesh leads to another
    // rebuild.
    m_verticesDirty = false;
    OnPopulateMesh(m_mesh);
    const Rect before = m_meshBounds;
    if (m_mesh.vertices.empty()) {
      m_meshBounds = {};
    } else {
      // Starts with inverted extremes so that the first vertex replaces all four.
      float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
      for (const auto& v : m_mesh.vertices) {
        x0 = std::min(x0, v.position.x);
        y0 = std::min(y0, v.position.y);
        x1 = std::max(x1, v.position.x);
        y1 = std::max(y1, v.position.y);
      }
      m_meshBounds = Rect::MinMaxRect(x0, y0, x1, y1);
    }
    // Marks the transform's bounds only on a real change, which spares work when a rebuild keeps
    // the same extent.
    if (!(before == m_meshBounds))
      if (RectTransform* rt = rectTransform()) rt->MarkBoundsDirty();
  }
  return m_mesh;
}

// Calls mesh() first because the bounds are only updated by a rebuild.
const Rect& Graphic::meshBounds() {
  mesh();
  return m_meshBounds;
}

bool Graphic::Raycast(Vector2) const { return true; }

void Graphic::OnEnable() {
  if (RectTransform* rt = rectTransform()) {
    auto& list = rt->uiParts().graphics;
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
    rt->MarkBoundsDirty();
  }
  SetAllDirty();
}

// Calls the rebuilder directly, since SetLayoutDirty does nothing for an inactive graphic.
void Graphic::OnDisable() {
  if (RectTransform* rt = rectTransform()) {
    std::erase(rt->uiParts().graphics, this);
    rt->MarkBoundsDirty();
  }
  // The layout this graphic belonged to changes without it.
  LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void Graphic::OnDestroy() {
  if (auto* fades = World().Find<CrossFades>())
    std::erase_if(fades->list, [this](const CrossFade& f) { return f.graphic == this; });
}

void Graphic::CrossFadeColor(const Color& target, float duration, bool /*ignoreTimeScale*/, bool useAlpha,
                             bool useRGB) {
  auto& fades = Fades();
  // A graphic has at most one fade, so a new request replaces the running one, even if it then
  // returns early.
  std::erase_if(fades, [this](const CrossFade& f) { return f.graphic == this; });
  if (!useAlpha && !useRGB) return;
  // With no duration, or while inactive, the colour jumps to the target. This also keeps zero
  // durations out of the division in TickCrossFades.
  if (duration <= 0 || !IsActive()) {
    m_rendererColor = Blend(m_rendererColor, target, 1.0f, useAlpha, useRGB);
    engine::detail::NoteChange();
    return;
  }
  if (m_rendererColor == Blend(m_rendererColor, target, 1.0f, useAlpha, useRGB)) return;
  fades.push_back({Ref(this), m_rendererColor, target, duration, 0, useAlpha, useRGB});
  detail::EnsureHooks();
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
  CrossFadeColor(Color(m_rendererColor.r, m_rendererColor.g, m_rendererColor.b, alpha), duration, ignoreTimeScale,
                 true, false);
}

// Advances every fade by dt. After 0.2 of a 0.5 duration t is 0.4; at 1 the target is reached and
// the fade is removed. The index stays put after an erase, because the next fade moves into that
// slot.
void Graphic::TickCrossFades(float dt) {
  auto& fades = Fades();
  for (std::size_t i = 0; i < fades.size();) {
    CrossFade& f = fades[i];
    Graphic* g = f.graphic.get();
    if (!g) {
      fades.erase(fades.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    f.elapsed += dt;
    const float t = std::clamp(f.elapsed / f.duration, 0.0f, 1.0f);
    g->m_rendererColor = Blend(f.start, f.target, t, f.useAlpha, f.useRGB);
    engine::detail::NoteChange();
    if (t >= 1.0f) {
      fades.erase(fades.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    ++i;
  }
}

}  // namespace engine::ui
