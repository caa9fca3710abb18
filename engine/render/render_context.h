#pragma once
// RenderContext: where and how a renderer draws during one camera's pass.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/math.h"
#include "engine/render/color.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/detail/raster.h"

namespace engine {

class Camera;
class Texture;
class ThreadPool;

// Where and how a renderer draws during one camera's pass.
class RenderContext {
 public:
  RenderContext(raster::Surface& surface, const raster::IntRect& clip, const Matrix4x4& worldToPixel,
                const Camera* camera);

  ~RenderContext();
  RenderContext(const RenderContext&) = delete;
  RenderContext& operator=(const RenderContext&) = delete;

  // Records the draws from now on and rasterises them together, in bands on
  // `pool`, at Flush(), at FlushPendingDraws() or when the context ends.
  void Defer(ThreadPool* pool);
  void Flush();

  // The target, with everything recorded so far drawn into it.
  raster::Surface& surface() {
    Flush();
    return m_surface;
  }
  raster::IntRect bounds() const { return m_surface.Bounds(); }
  const raster::IntRect& clip() const { return m_clip; }
  void SetClip(const raster::IntRect& clip) { m_clip = clip; }
  // World position to pixels (x, y) and view depth (z).
  const Matrix4x4& worldToPixel() const { return m_worldToPixel; }
  const Camera* camera() const { return m_camera; }

  // Draws a mesh placed by `localToWorld` with the given shading; `tint`
  // multiplies the shading's tint.
  void DrawMesh(const Mesh& mesh, const Matrix4x4& localToWorld, const ResolvedShading& shading,
                const Color& tint = Color::white());
  // Draws triangles whose vertices are already in pixels; their colours are
  // multiplied by the shading's tint (Tinted ignores them).
  void DrawPixels(std::span<const raster::Vertex> vertices, std::span<const std::uint32_t> indices,
                  const ResolvedShading& shading);

  // Reusable vertex buffer for renderers that build geometry per frame.
  std::vector<raster::Vertex>& scratch() { return m_scratch; }

 private:
  raster::Surface& m_surface;
  raster::IntRect m_clip;
  Matrix4x4 m_worldToPixel;
  const Camera* m_camera;
  std::vector<raster::Vertex> m_scratch;
  std::vector<raster::Vertex> m_transformed;
  std::unique_ptr<raster::DrawList> m_deferred;

  void Submit(std::span<const std::uint32_t> indices, const raster::DrawParams& params,
              const std::shared_ptr<Texture>& texture);
};

}  // namespace engine
