/*
 * Turns a sprite into one quad made of two triangles. LocalRect sizes the quad in local units
 * around the pivot; Render carries its corners to pixels and submits them, while bounds carries
 * the same corners to world space, so both describe one shape. Without a sprite or texture, Render
 * draws nothing and bounds falls back to the base class.
 */
#include "engine/render/sprite_renderer.h"

#include "engine/render/texture.h"
#include "engine/ui/image.h"

namespace engine {

bool SpriteRenderer::LocalRect(Rect& out) const {
  if (!m_sprite || !m_sprite->texture()) return false;
  Rect px = m_sprite->rect();
  if (px.width <= 0 || px.height <= 0)
    px = Rect(0, 0, static_cast<float>(m_sprite->texture()->width()), static_cast<float>(m_sprite->texture()->height()));
  // A 200 pixel wide sprite at 100 pixels per unit is 2 units wide; with pivot.x at 0.5 it spans
  // -1 to 1.
  const float ppu = m_sprite->pixelsPerUnit() > 0 ? m_sprite->pixelsPerUnit() : 100.0f;
  const float w = px.width / ppu, h = px.height / ppu;
  const Vector2 pivot = m_sprite->pivot();
  out = Rect(-pivot.x * w, -pivot.y * h, w, h);
  return true;
}

void SpriteRenderer::Render(RenderContext& context) {
  Rect r;
  if (!LocalRect(r)) return;
  Rect uv = m_sprite->uvRect();
  float u0 = uv.xMin(), u1 = uv.xMax(), v0 = uv.yMin(), v1 = uv.yMax();
  // Swapping texture coordinates mirrors the picture inside an unchanged quad, so the bounds stay
  // the same.
  if (flipX) std::swap(u0, u1);
  if (flipY) std::swap(v0, v1);
  ResolvedShading shading = Shading();
  if (!sharedMaterial()) shading.shader = ShaderKind::Textured;
  if (shading.shader == ShaderKind::Textured && !shading.texture) shading.texture = m_sprite->texture();
  const Matrix4x4 m = context.worldToPixel() * transform()->localToWorldMatrix();
  const Vector3 c[4] = {m.MultiplyPoint3x4({r.xMin(), r.yMin(), 0}), m.MultiplyPoint3x4({r.xMax(), r.yMin(), 0}),
                        m.MultiplyPoint3x4({r.xMax(), r.yMax(), 0}), m.MultiplyPoint3x4({r.xMin(), r.yMax(), 0})};
  const raster::Vertex v[4] = {{c[0].x, c[0].y, u0, v0, m_color},
                               {c[1].x, c[1].y, u1, v0, m_color},
                               {c[2].x, c[2].y, u1, v1, m_color},
                               {c[3].x, c[3].y, u0, v1, m_color}};
  const std::uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
  context.DrawPixels(v, idx, shading);
}

Bounds SpriteRenderer::bounds() const {
  Rect r;
  if (!LocalRect(r)) return Renderer::bounds();
  const Matrix4x4 m = transform()->localToWorldMatrix();
  // Starting from a corner with zero size keeps the world origin out of the box.
  Bounds b(m.MultiplyPoint3x4({r.xMin(), r.yMin(), 0}), Vector3::zero());
  b.Encapsulate(m.MultiplyPoint3x4({r.xMax(), r.yMin(), 0}));
  b.Encapsulate(m.MultiplyPoint3x4({r.xMax(), r.yMax(), 0}));
  b.Encapsulate(m.MultiplyPoint3x4({r.xMin(), r.yMax(), 0}));
  return b;
}

}  // namespace engine
