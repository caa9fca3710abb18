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
class Transform;

// What a renderer keeps between frames to draw its mesh again without
// transforming or sorting a triangle: the mesh's runs of triangles with their
// local bounds, and the triangles in pixels for the last placement, camera,
// clip and colour. Anything in that key that changes makes it again.
struct MeshDrawCache {
  struct LocalRun {
    Vector3 center, extent;             // local bounds of the run's vertices
    std::uint32_t firstVertex, vertexCount;  // the vertices its triangles use
    bool bounded;                       // false: a vertex is not finite
  };
  // The mesh's runs (by version).
  const Mesh* mesh = nullptr;
  std::uint64_t meshVersion = 0;
  std::vector<LocalRun> localRuns;
  // The placement (by transform version).
  std::uint64_t transformVersion = 0;
  bool placed = false;
  Matrix4x4 localToWorld;
  // The triangles in pixels.
  bool prepared = false;
  Matrix4x4 worldToPixel;
  raster::IntRect clip;
  Color color;
  bool useColors = false, useUV = false;
  std::shared_ptr<raster::PreparedTriangles> triangles;
};

namespace detail {
// What cached mesh draws did on this thread (tests and benchmarks read it).
struct MeshDrawCounters {
  std::uint64_t verticesTransformed = 0;  // vertices moved into pixels
  std::uint64_t reused = 0;               // draws that reused their triangles
};
MeshDrawCounters& MeshDrawCounts();
}  // namespace detail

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
  // The same for a renderer that keeps `cache` between frames: what did not
  // change since it was last drawn is neither transformed nor sorted again,
  // and runs of triangles outside the clip cost nothing.
  void DrawMesh(const Mesh& mesh, const Transform& placement, const ResolvedShading& shading, const Color& tint,
                MeshDrawCache& cache);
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
  bool PrepareDraw(const Mesh& mesh, const ResolvedShading& shading, const Color& tint, raster::DrawParams& params,
                   raster::Sampler& sampler, Color& color, bool& useColors, bool& useUV) const;
};

}  // namespace engine
