/*
 * Turns sprites and textures into local-space meshes for two kinds of graphic. A setter stores its
 * value and marks the graphic dirty only on a real change; the mesh is then filled by
 * OnPopulateMesh, which picks a simple, sliced or filled generator. Sprite supplies the uv
 * rectangle, the border and a cached test for a centre of one colour, which lets the sliced
 * generator draw the middle without a texture. Border and native sizes go from sprite pixels to
 * canvas units by dividing by pixelsPerUnit().
 */
#include "engine/ui/image.h"
#include "engine/ui/sprite.h"
#include "engine/ui/raw_image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace engine::ui {

// ---- Sprite ----

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot, float pixelsPerUnit,
                                       SpriteBorder border) {
  auto s = std::make_shared<Sprite>();
  // An empty or negative rectangle selects the whole texture, or an empty rectangle when there is
  // no texture. This must run before the texture pointer is moved away below.
  if (rect.width <= 0 || rect.height <= 0) {
    rect = texture ? Rect{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())} : Rect{};
  }
  s->m_texture = std::move(texture);
  s->m_rect = rect;
  s->m_pivot = pivot;
  s->m_pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f;
  s->m_border = border;
  if (s->m_texture) s->m_name = s->m_texture->name();
  return s;
}

// Divides the pixel rectangle by the texture size: x = 32 and width = 64 in a texture 128 wide
// give u = 0.25 and a uv width of 0.5. Without a usable texture the full 0..1 range is returned,
// which also avoids dividing by zero.
Rect Sprite::uvRect() const {
  if (!m_texture || m_texture->width() <= 0 || m_texture->height() <= 0) return {0, 0, 1, 1};
  const float w = static_cast<float>(m_texture->width()), h = static_cast<float>(m_texture->height());
  return {m_rect.x / w, m_rect.y / h, m_rect.width / w, m_rect.height / h};
}

// Writes color only when it returns true. The result is cached in m_uniform: negative means not
// tested yet, 0 no, 1 yes. Reading the pixels is costly, so later calls reuse the answer and do
// not notice pixels changed since.
bool Sprite::UniformCenter(Color& color) const {
  if (m_uniform < 0) {
    // Recorded as no up front, so an unreadable texture or an area out of range is not tested
    // again.
    m_uniform = 0;
    auto* tex = dynamic_cast<Texture2D*>(m_texture.get());
    // Rounds inwards so that no border texel is sampled: a 32-pixel-wide sprite at x = 0 with
    // borders of 10.5 tests columns 11 to 20, since x1 = 21 is exclusive.
    const int x0 = static_cast<int>(std::ceil(m_rect.x + m_border.left));
    const int y0 = static_cast<int>(std::ceil(m_rect.y + m_border.bottom));
    const int x1 = static_cast<int>(std::floor(m_rect.xMax() - m_border.right));
    const int y1 = static_cast<int>(std::floor(m_rect.yMax() - m_border.top));
    if (tex && tex->isReadable() && !tex->IsDestroyed() && x1 > x0 && y1 > y0 && x0 >= 0 && y0 >= 0 &&
        x1 <= tex->width() && y1 <= tex->height()) {
      const std::vector<Color> px = tex->GetPixels(x0, y0, x1 - x0, y1 - y0);
      bool same = !px.empty();
      // Compares at 8 bits per channel, so float differences that vanish in that rounding don't
      // count.
      for (const Color& c : px)
        if (!(Color32(c) == Color32(px.front()))) {
          same = false;
          break;
        }
      if (same) {
        m_uniform = 1;
        m_uniformColor = Color(Color32(px.front()));
      }
    }
  }
  if (m_uniform == 1) color = m_uniformColor;
  return m_uniform == 1;
}

// ---- Image ----

void Image::SetSprite(std::shared_ptr<Sprite> sprite) {
  if (sprite == m_sprite) return;
  m_sprite = std::move(sprite);
  // Everything is dirtied, not just the vertices, because the preferred size depends on the
  // sprite.
  SetAllDirty();
}

void Image::SetType(Type t) {
  if (m_type == t) return;
  m_type = t;
  SetAllDirty();
}

void Image::SetPreserveAspect(bool v) {
  if (m_preserveAspect == v) return;
  m_preserveAspect = v;
  SetVerticesDirty();
}

void Image::SetFillCenter(bool v) {
  if (m_fillCenter == v) return;
  m_fillCenter = v;
  SetVerticesDirty();
}

void Image::SetFillMethod(FillMethod m) {
  if (m_fillMethod == m) return;
  m_fillMethod = m;
  // An origin number means a different side for each method, so it goes back to 0. Callers must
  // set the method first and the origin after it.
  m_fillOrigin = 0;
  SetVerticesDirty();
}

void Image::SetFillAmount(float v) {
  // Clamped before the comparison, so passing 1.5 to an already full image causes no rebuild.
  v = std::clamp(v, 0.0f, 1.0f);
  if (m_fillAmount == v) return;
  m_fillAmount = v;
  SetVerticesDirty();
}

void Image::SetFillClockwise(bool v) {
  if (m_fillClockwise == v) return;
  m_fillClockwise = v;
  SetVerticesDirty();
}

void Image::SetFillOrigin(int v) {
  if (m_fillOrigin == v) return;
  m_fillOrigin = v;
  SetVerticesDirty();
}

void Image::SetPixelsPerUnitMultiplier(float v) {
  // The lower limit keeps the divisions by this multiplier away from zero.
  v = std::max(0.01f, v);
  if (m_ppuMultiplier == v) return;
  m_ppuMultiplier = v;
  SetAllDirty();
}

std::shared_ptr<Texture> Image::mainTexture() const { return m_sprite ? m_sprite->texture() : nullptr; }

// A sprite of 200 pixels per unit on a canvas with reference 100 gives 2, so 64 sprite pixels
// measure 32 canvas units. A missing sprite or canvas counts as 100, and a reference of 0 or less
// gives 1.
float Image::pixelsPerUnit() const {
  const float spritePpu = m_sprite ? m_sprite->pixelsPerUnit() : 100.0f;
  const Canvas* c = canvas();
  const float reference = c ? c->referencePixelsPerUnit() : 100.0f;
  return reference > 0 ? spritePpu / reference : 1.0f;
}

bool Image::hasBorder() const {
  if (!m_sprite) return false;
  const SpriteBorder& b = m_sprite->border();
  return b.left > 0 || b.right > 0 || b.top > 0 || b.bottom > 0;
}

float Image::preferredWidth() const {
  if (!m_sprite) return 0;
  const float ppu = pixelsPerUnit() * m_ppuMultiplier;
  // Only the borders need room here, since the middle stretches. Borders of 10 and 10 with a ratio
  // of 1 and a multiplier of 2 prefer 10 units. The multiplier does not affect the other types.
  if (m_type == Type::Sliced || m_type == Type::Tiled)
    return (m_sprite->border().left + m_sprite->border().right) / ppu;
  return m_sprite->rect().width / pixelsPerUnit();
}

float Image::preferredHeight() const {
  if (!m_sprite) return 0;
  const float ppu = pixelsPerUnit() * m_ppuMultiplier;
  if (m_type == Type::Sliced || m_type == Type::Tiled)
    return (m_sprite->border().bottom + m_sprite->border().top) / ppu;
  return m_sprite->rect().height / pixelsPerUnit();
}

void Image::SetNativeSize() {
  RectTransform* rt = rectTransform();
  if (!m_sprite || !rt) return;
  const float ppu = pixelsPerUnit();
  // Bringing the anchors together first makes the size delta the whole size, rather than an
  // addition to a stretched span.
  rt->SetAnchorMax(rt->anchorMin());
  rt->SetSizeDelta({m_sprite->rect().width / ppu, m_sprite->rect().height / ppu});
  SetAllDirty();
}

// Fits the sprite's aspect ratio inside the rectangle and shares out the spare room by the pivot.
// A square sprite in a 200 by 100 rectangle becomes 100 wide, and a pivot of 0.5 moves it 50 to
// the right. Flat rectangles and sprites are returned as they are, before any division by their
// height.
Rect Image::DrawingRect() const {
  Rect r = GetPixelAdjustedRect();
  if (!m_preserveAspect || !m_sprite || m_sprite->rect().height <= 0 || r.height <= 0) return r;
  const float spriteRatio = m_sprite->rect().width / m_sprite->rect().height;
  const float rectRatio = r.width / r.height;
  const Vector2 pivot = rectTransform() ? rectTransform()->pivot() : Vector2{0.5f, 0.5f};
  if (spriteRatio > rectRatio) {
    const float h = r.width / spriteRatio;
    r.y += (r.height - h) * pivot.y;
    r.height = h;
  } else {
    const float w = r.height * spriteRatio;
    r.x += (r.width - w) * pivot.x;
    r.width = w;
  }
  return r;
}

void Image::OnPopulateMesh(VertexHelper& vh) {
  vh.Clear();
  const Rect uv = m_sprite ? m_sprite->uvRect() : Rect{0, 0, 1, 1};
  switch (m_type) {
    case Type::Sliced:
    case Type::Tiled:
      // This check also guarantees a sprite for GenerateSliced, which dereferences it without a
      // test. With no border the image is one quad over the full rectangle, and preserveAspect has
      // no effect.
      if (hasBorder()) {
        GenerateSliced(vh, GetPixelAdjustedRect());
        return;
      }
      GenerateSimple(vh, GetPixelAdjustedRect(), uv);
      return;
    case Type::Filled:
      GenerateFilled(vh, DrawingRect(), uv);
      return;
    case Type::Simple:
    default:
      GenerateSimple(vh, DrawingRect(), uv);
      return;
  }
}

void Image::GenerateSimple(VertexHelper& vh, const Rect& r, const Rect& uv) { vh.AddRect(r, uv, m_color); }

// Cuts the rectangle into a 3 by 3 grid whose corners keep their size while the edges and the
// middle stretch. It relies on a mesh already cleared by OnPopulateMesh, because the submesh
// ranges start at index 0.
void Image::GenerateSliced(VertexHelper& vh, const Rect& r) {
  const SpriteBorder& b = m_sprite->border();
  const float ppu = pixelsPerUnit() * m_ppuMultiplier;
  float bl = b.left / ppu, br = b.right / ppu, bb = b.bottom / ppu, bt = b.top / ppu;
  // Borders wider than the rectangle shrink together.
  if (bl + br > r.width && bl + br > 0) {
    // Borders of 20 and 20 in a width of 30 scale by 0.75 to 15 each, which leaves a middle of
    // zero width. The uv lines below keep the full border, so the border art is squeezed and not
    // cropped.
    const float s = r.width / (bl + br);
    bl *= s;
    br *= s;
  }
  if (bb + bt > r.height && bb + bt > 0) {
    const float s = r.height / (bb + bt);
    bb *= s;
    bt *= s;
  }
  const Rect uv = m_sprite->uvRect();
  const auto& tex = m_sprite->texture();
  const float tw = tex ? static_cast<float>(tex->width()) : 1.0f;
  const float th = tex ? static_cast<float>(tex->height()) : 1.0f;
  const float xs[4] = {r.xMin(), r.xMin() + bl, r.xMax() - br, r.xMax()};
  const float ys[4] = {r.yMin(), r.yMin() + bb, r.yMax() - bt, r.yMax()};
  // Texture coordinates use the unscaled border in pixels over the texture size, unlike xs, which
  // is in canvas units.
  const float us[4] = {uv.xMin(), uv.xMin() + b.left / tw, uv.xMax() - b.right / tw, uv.xMax()};
  const float vs[4] = {uv.yMin(), uv.yMin() + b.bottom / th, uv.yMax() - b.top / th, uv.yMax()};
  // A centre of one colour (rounded panels) draws as a plain quad: much
  // cheaper than sampling the stretched texture over the whole panel.
  Color centre;
  // The order matters: with the centre switched off, the pixels are never read.
  const bool plainCentre = m_fillCenter && m_sprite->UniformCenter(centre);
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 3; ++y) {
      if (x == 1 && y == 1 && (!m_fillCenter || plainCentre)) continue;
      // Skips cells without area, such as those beside a border of 0.
      if (xs[x + 1] - xs[x] <= 0 || ys[y + 1] - ys[y] <= 0) continue;
      vh.AddRect(Rect::MinMaxRect(xs[x], ys[y], xs[x + 1], ys[y + 1]),
                 Rect::MinMaxRect(us[x], vs[y], us[x + 1], vs[y + 1]), m_color);
    }
  if (plainCentre && xs[2] > xs[1] && ys[2] > ys[1]) {
    // The edge range is taken before the centre quad is added, so it ends exactly where the
    // middle's 6 indices (two triangles) begin.
    VertexHelper::SubMesh edges{m_sprite->texture(), 0, static_cast<std::uint32_t>(vh.indices.size())};
    // The null texture makes this part draw with vertex colours only, so the sprite's centre
    // colour has to be multiplied into them.
    VertexHelper::SubMesh middle{nullptr, static_cast<std::uint32_t>(vh.indices.size()), 6};
    vh.AddRect(Rect::MinMaxRect(xs[1], ys[1], xs[2], ys[2]), Rect::MinMaxRect(us[1], vs[1], us[2], vs[2]),
               m_color * centre);
    vh.submeshes.push_back(std::move(edges));
    vh.submeshes.push_back(std::move(middle));
  }
}

namespace {

// Where a ray from c at angle a (degrees) leaves the rectangle.
Vector2 RayExit(const Rect& r, Vector2 c, float degrees) {
  const float rad = degrees * kDeg2Rad;
  const float dx = std::cos(rad), dy = std::sin(rad);
  float t = std::numeric_limits<float>::max();
  // Keeps the nearest side the ray is heading for. The thresholds drop sides it runs parallel to,
  // because cos(90 degrees) in floats is tiny but not zero. From the middle of a unit square at 45
  // degrees, t is about 0.707 and the exit is the corner (1, 1).
  if (dx > 1e-6f) t = std::min(t, (r.xMax() - c.x) / dx);
  if (dx < -1e-6f) t = std::min(t, (r.xMin() - c.x) / dx);
  if (dy > 1e-6f) t = std::min(t, (r.yMax() - c.y) / dy);
  if (dy < -1e-6f) t = std::min(t, (r.yMin() - c.y) / dy);
  if (t == std::numeric_limits<float>::max()) t = 0;
  return {c.x + dx * t, c.y + dy * t};
}

}  // namespace

// Draws the filled share of the rectangle: a cropped quad for the linear methods, a triangle fan
// for the radial ones. A share of 0.001 or less leaves the mesh empty.
void Image::GenerateFilled(VertexHelper& vh, const Rect& r, const Rect& uv) {
  if (m_fillAmount <= 0.001f) return;
  // Maps a local point to the uv at the same relative place, so a partial fill crops the picture
  // instead of squeezing it.
  auto uvAt = [&](Vector2 p) {
    const float fx = r.width > 0 ? (p.x - r.x) / r.width : 0;
    const float fy = r.height > 0 ? (p.y - r.y) / r.height : 0;
    return Vector2{uv.x + fx * uv.width, uv.y + fy * uv.height};
  };
  if (m_fillMethod == FillMethod::Horizontal || m_fillMethod == FillMethod::Vertical) {
    Rect part = r;
    if (m_fillMethod == FillMethod::Horizontal) {
      part.width = r.width * m_fillAmount;
      // Origin 1 keeps the far side fixed: width 100 filled to 0.3 starts 70 further right.
      if (m_fillOrigin == 1) part.x = r.xMax() - part.width;
    } else {
      part.height = r.height * m_fillAmount;
      if (m_fillOrigin == 1) part.y = r.yMax() - part.height;
    }
    const Vector2 a = uvAt(part.min()), b = uvAt(part.max());
    vh.AddRect(part, Rect::MinMaxRect(a.x, a.y, b.x, b.y), m_color);
    return;
  }
  // A full fill is a plain quad, which avoids a fan whose first and last rays coincide in a full
  // turn.
  if (m_fillAmount >= 0.999f) {
    vh.AddRect(r, uv, m_color);
    return;
  }
  // Radial: a fan around the centre of the fill, from the start direction
  // through the corners it passes to the end direction.
  Vector2 centre = r.center();
  float total = 360, start = 0;
  // The mask keeps the table lookups below in range for whatever origin was set.
  const int origin = m_fillOrigin & 3;
  if (m_fillMethod == FillMethod::Radial360) {
    static const float starts[4] = {-90, 0, 90, 180};
    start = starts[origin];
  } else if (m_fillMethod == FillMethod::Radial180) {
    total = 180;
    const Vector2 centres[4] = {{r.center().x, r.yMin()}, {r.xMin(), r.center().y}, {r.center().x, r.yMax()},
                                {r.xMax(), r.center().y}};
    centre = centres[origin];
    // The centre sits on the origin edge and the sweep begins along that edge. For Bottom it
    // starts at 180 (left) and runs clockwise through 90 (up) to 0 (right).
    start = 180.0f - 90.0f * origin;
  } else {
    total = 90;
    const Vector2 centres[4] = {{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
    centre = centres[origin];
    start = 90.0f - 90.0f * origin;
  }
  float sweep = total * m_fillAmount;
  float dir = -1;  // clockwise: decreasing angle
  if (!m_fillClockwise) {
    dir = 1;
    // The half and quarter fills start from the opposite end of their range when the direction
    // flips: a Bottom half goes from 0 up to 180. A full turn keeps its start.
    if (m_fillMethod != FillMethod::Radial360) start -= total;
  }
  std::vector<std::pair<float, Vector2>> points;  // (angular distance from start, point)
  points.push_back({0.0f, RayExit(r, centre, start)});
  const Vector2 corners[4] = {{r.xMin(), r.yMin()}, {r.xMin(), r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.yMin()}};
  for (const Vector2& k : corners) {
    const Vector2 d = k - centre;
    // In a quarter fill the centre is itself a corner and has no direction, so it is left out.
    if (d.sqrMagnitude() < 1e-8f) continue;
    const float angle = std::atan2(d.y, d.x) * kRad2Deg;
    // Measures how far the sweep travels to reach the corner, wrapped to 0..360. From Bottom (-90)
    // clockwise in a square, the bottom-left corner at -135 gives 45 and the top-left at 135 gives
    // -225, so 135. A sweep of 90 therefore passes only the first. The margins exclude corners
    // lying on the start or end ray, which would add triangles without area.
    float dist = (angle - start) * dir;
    dist = std::fmod(dist, 360.0f);
    if (dist < 0) dist += 360.0f;
    if (dist > 1e-4f && dist < sweep - 1e-4f) points.push_back({dist, k});
  }
  // The start point stays first, and the end point is added after sorting so that it stays last.
  std::sort(points.begin() + 1, points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  points.push_back({sweep, RayExit(r, centre, start + dir * sweep)});
  const int c = vh.currentVertCount();
  vh.AddVert({centre.x, centre.y, 0}, m_color, uvAt(centre));
  for (const auto& [dist, p] : points) vh.AddVert({p.x, p.y, 0}, m_color, uvAt(p));
  // Joins the centre at c to each neighbouring pair of points, one triangle fewer than there are
  // points. The points were added right after the centre, so point i - 1 is vertex c + i.
  for (std::size_t i = 1; i + 1 < points.size() + 1; ++i)
    vh.AddTriangle(c, c + static_cast<int>(i), c + static_cast<int>(i) + 1);
}

// ---- RawImage ----

void RawImage::SetTexture(std::shared_ptr<Texture> t) {
  if (t == m_texture) return;
  m_texture = std::move(t);
  SetVerticesDirty();
}

void RawImage::SetUVRect(const Rect& r) {
  if (r == m_uvRect) return;
  m_uvRect = r;
  SetVerticesDirty();
}

void RawImage::SetNativeSize() {
  RectTransform* rt = rectTransform();
  if (!m_texture || !rt) return;
  rt->SetAnchorMax(rt->anchorMin());
  // Sized to the part of the texture shown: a width of 256 with a uv width of 0.5 gives 128. No
  // pixels-per-unit ratio is applied, unlike Image.
  rt->SetSizeDelta({m_texture->width() * m_uvRect.width, m_texture->height() * m_uvRect.height});
}

void RawImage::OnPopulateMesh(VertexHelper& vh) {
  vh.Clear();
  vh.AddRect(GetPixelAdjustedRect(), m_uvRect, m_color);
}

}  // namespace engine::ui
