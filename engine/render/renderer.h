#pragma once
// Renderer: the base of the components cameras draw.
//
// A camera draws the enabled renderers of active objects whose layer is in
// its culling mask, back to front by their depth in the camera's view (the z
// of the object's position for an unrotated camera: larger z is farther),
// and renderers at the same depth in hierarchy order.

#include <memory>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/render/bounds.h"
#include "engine/render/material.h"
#include "engine/render/render_context.h"

namespace engine {

// Renderer settings that change nothing here (no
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
  void SetSharedMaterial(std::shared_ptr<Material> material) {
    m_material = std::move(material);
    detail::NoteChange();
  }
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
  // True when everything Render() reads changes through calls that count
  // as a change (detail::NoteChange): a frame with no change may then show
  // the previous image. A renderer that draws from state of its own keeps
  // the default, and every frame is drawn while it lives.
  virtual bool TracksChanges() const { return false; }
  // The world point whose view depth sorts this renderer (its position).
  virtual Vector3 SortPosition() const;

  ShadowCastingMode shadowCastingMode = ShadowCastingMode::Off;
  bool receiveShadows = false;
  LightProbeUsage lightProbeUsage = LightProbeUsage::Off;
  ReflectionProbeUsage reflectionProbeUsage = ReflectionProbeUsage::Off;
  MotionVectorGenerationMode motionVectorGenerationMode = MotionVectorGenerationMode::Object;
  bool allowOcclusionWhenDynamic = true;

 protected:
  // Kept by renderers that draw a mesh, from frame to frame.
  MeshDrawCache m_drawCache;
  ResolvedShading Shading() const { return ResolveShading(m_material.get(), m_block.Empty() ? nullptr : &m_block); }

 private:
  std::shared_ptr<Material> m_material;
  bool m_ownMaterial = false;
  PropertySet m_block;
  std::size_t m_registrySlot = 0;
};

// The material renderers get when none is set: vertex colours × tint.
const std::shared_ptr<Material>& DefaultVertexColorMaterial();

namespace detail {
// Every live renderer (in no particular order).
const std::vector<Renderer*>& AllRenderers();
// Whether an enabled live renderer draws from state whose changes are not counted.
bool AnyUntrackedRenderer();
}  // namespace detail

}  // namespace engine
