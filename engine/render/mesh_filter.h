#pragma once
// MeshFilter: holds the mesh a MeshRenderer on the same object draws.

#include <memory>

#include "engine/object.h"
#include "engine/render/mesh.h"

namespace engine {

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

}  // namespace engine
