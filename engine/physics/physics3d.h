#pragma once
// 3D colliders and the sphere overlap query.
//
// A mesh collider is the surface of its triangles (not a solid): a sphere
// touches it when some triangle comes within the radius of the centre. It
// takes part in queries while it is enabled and its object is active in the
// hierarchy, on its object's layer, and follows the object's transform
// (moves are taken up at the first query of each frame, or by
// SyncTransforms).

#include <cstdint>
#include <span>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/physics/detail/overlap_geometry.h"
#include "engine/physics/layer_mask.h"
#include "engine/physics/shape_collider.h"

namespace engine {

// DistanceTo(point): distance from the world point to the shape.
class Collider : public physics::ShapeCollider<Collider, physics::TriangleShape, 3> {
 public:
  ~Collider() override;
};

class MeshCollider : public Collider {
 public:
  // The triangles: every three indices name one. Indices past the vertices,
  // a count that is not a multiple of three and points that are not finite
  // are logged as errors; only the sound triangles are kept.
  void SetMesh(std::span<const Vector3> vertices, std::span<const std::uint32_t> indices);
  // A flat mesh (z = 0 in local space), as pieces come.
  void SetMesh(std::span<const Vector2> vertices, std::span<const std::uint32_t> indices);
  void ClearMesh();
  std::size_t triangleCount() const { return m_indices.size() / 3; }
  const std::vector<Vector3>& vertices() const { return m_vertices; }
  const std::vector<std::uint32_t>& triangles() const { return m_indices; }

 protected:
  void BuildWorldShape(const Matrix4x4& localToWorld, physics::TriangleShape& out) const override;

 private:
  std::vector<Vector3> m_vertices;
  std::vector<std::uint32_t> m_indices;  // sound triangles only
};

class Physics {
 public:
  // Colliders on the mask's layers that the sphere touches, nearest first:
  // by the distance from `position` to the collider's triangles (ties in the
  // order the colliders were created). Stores at most results.size() and
  // returns the number stored; allocates nothing once warm. The pointers
  // stay valid until the end of the frame.
  static int OverlapSphereNonAlloc(Vector3 position, float radius, std::span<Collider*> results,
                                   LayerMask layerMask = LayerMask::Everything());

  // Takes up transform changes now rather than at the first query of the
  // next frame.
  static void SyncTransforms();

  // For tests: live colliders, grid updates so far (whole or of moved
  // entries), and how many were whole builds and single moved entries.
  static std::size_t ColliderCount();
  static std::uint64_t GridRebuilds();
  static physics::GridStats GridStats();
};

}  // namespace engine
