#pragma once
// MeshRenderer: draws the MeshFilter's mesh with its material.

#include "engine/object.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/renderer.h"

namespace engine {

class MeshRenderer : public Renderer {
 public:
  void Render(RenderContext& context) override;
  Bounds bounds() const override;
  bool TracksChanges() const override { return true; }

 private:
  MeshFilter* Filter() const;
  mutable Handle<MeshFilter> m_filter;
};

}  // namespace engine
