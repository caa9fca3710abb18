#pragma once
// Renderer components: what cameras draw.
//
// A camera draws the enabled renderers of active objects whose layer is in
// its culling mask, back to front by their depth in the camera's view (the z
// of the object's position for an unrotated camera: larger z is farther),
// and renderers at the same depth in hierarchy order.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/render/color.h"
#include "engine/render/geometry.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/raster.h"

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

// Settings the original renderers carry that change nothing here (no
// lighting, shadows or occlusion); kept so templates can set them.
enum class ShadowCastingMode { Off = 0, On = 1, TwoSided = 2, ShadowsOnly = 3 };
enum class LightProbeUsage { Off = 0, BlendProbes = 1 };
enum class ReflectionProbeUsage { Off = 0, BlendProbes = 1 };
enum class MotionVectorGenerationMode { Camera = 0, Object = 1, ForceNoMotion = 2 };

class Renderer : public Component {
 public:
  Renderer();
  ~Renderer() override;

  // The material all renderers using it share.
  const std::shared_ptr<Material>& sharedMaterial() const { return m_material; }
  void SetSharedMaterial(std::shared_ptr<Material> material) { m_material = std::move(material); }
  // This renderer's own material: a copy of the shared one, made on first use.
  std::shared_ptr<Material> material();
  void SetMaterial(std::shared_ptr<Material> material);

  // Copies the block's values into the renderer (and out again).
  void SetPropertyBlock(const MaterialPropertyBlock& block);
  void GetPropertyBlock(MaterialPropertyBlock& block) const;
  bool HasPropertyBlock() const { return !m_block.Empty(); }

  // World-space bounds of what it draws.
  virtual Bounds bounds() const;

  // Draws into the context (called by the camera's pass).
  virtual void Render(RenderContext& context) = 0;
  // The world point whose view depth sorts this renderer (its position).
  virtual Vector3 SortPosition() const;

  ShadowCastingMode shadowCastingMode = ShadowCastingMode::Off;
  bool receiveShadows = false;
  LightProbeUsage lightProbeUsage = LightProbeUsage::Off;
  ReflectionProbeUsage reflectionProbeUsage = ReflectionProbeUsage::Off;
  MotionVectorGenerationMode motionVectorGenerationMode = MotionVectorGenerationMode::Object;
  bool allowOcclusionWhenDynamic = true;

 protected:
  ResolvedShading Shading() const { return ResolveShading(m_material.get(), m_block.Empty() ? nullptr : &m_block); }

 private:
  std::shared_ptr<Material> m_material;
  bool m_ownMaterial = false;
  PropertySet m_block;
  std::size_t m_registrySlot = 0;
};

// Holds the mesh a MeshRenderer on the same object draws.
class MeshFilter : public Component {
 public:
  const std::shared_ptr<Mesh>& sharedMesh() const { return m_mesh; }
  void SetSharedMesh(std::shared_ptr<Mesh> mesh) { m_mesh = std::move(mesh); }
  // The same mesh (no implicit copies).
  const std::shared_ptr<Mesh>& mesh() const { return m_mesh; }
  void SetMesh(std::shared_ptr<Mesh> mesh) { m_mesh = std::move(mesh); }

 private:
  std::shared_ptr<Mesh> m_mesh;
};

// Draws the MeshFilter's mesh with its material.
class MeshRenderer : public Renderer {
 public:
  void Render(RenderContext& context) override;
  Bounds bounds() const override;

 private:
  MeshFilter* Filter() const;
  mutable Handle<MeshFilter> m_filter;
};

// A picture's vector art: layers of shapes, each a set of triangles filled
// with one colour; the renderer multiplies everything by its tint.
struct VectorShape {
  Color32 fillColor{255, 255, 255, 255};
  std::vector<Vector2> vertices;
  std::vector<int> triangles;  // indices into vertices, three per triangle
};
struct VectorLayer {
  std::vector<VectorShape> shapes;
};
struct VectorGraphic {
  std::vector<VectorLayer> layers;
};

class VectorArtRenderer : public Renderer {
 public:
  VectorArtRenderer();

  const VectorGraphic& graphic() const { return m_graphic; }
  // Editable shapes; call RebuildMesh() after changing them.
  VectorGraphic& editGraphic() { return m_graphic; }
  // Replaces the art and rebuilds the mesh.
  void SetGraphic(VectorGraphic graphic);

  Color tint() const { return m_tint; }
  void SetTint(const Color& tint) { m_tint = tint; }

  // Recolours one shape: rewrites only its vertex colours. Out-of-range
  // indices are ignored (false).
  bool SetFillColor(std::size_t layer, std::size_t shape, Color32 color);
  // Recolours every shape.
  void SetAllFillColors(Color32 color);

  // Builds the mesh from the shapes (all layers, in order: later shapes draw
  // over earlier ones). Shapes with out-of-range indices are skipped.
  void RebuildMesh();
  const std::shared_ptr<Mesh>& mesh() const { return m_mesh; }

  void Render(RenderContext& context) override;
  Bounds bounds() const override;

 private:
  VectorGraphic m_graphic;
  Color m_tint = Color::white();
  std::shared_ptr<Mesh> m_mesh;
  // First vertex of each shape in the mesh, by layer then shape; -1: skipped.
  std::vector<std::vector<int>> m_shapeStart;
};

// Static batching: the original combines the static meshes under a root.
// Drawing here is per renderer already (each keeps its own property block),
// so combining changes nothing; the call is kept for the code that makes it.
class StaticBatchingUtility {
 public:
  static void Combine(GameObject* /*root*/) {}
};

// The material renderers get when none is set: vertex colours × tint.
const std::shared_ptr<Material>& DefaultVertexColorMaterial();

namespace detail {
// Every live renderer (in no particular order).
const std::vector<Renderer*>& AllRenderers();
}  // namespace detail

}  // namespace engine
