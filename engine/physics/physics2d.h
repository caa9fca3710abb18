#pragma once
// 2D colliders and the 2D overlap query.
//
// A collider takes part in queries while it is enabled and its object is
// active in the hierarchy, on its object's layer. Its shape is given in the
// object's local space and follows the object's transform (position,
// rotation, scale, parents); 2D queries use the x and y of the world shape.
// Moves are taken up at the first query of each frame (or by
// SyncTransforms); enabling, disabling and new shapes count at once.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/physics/detail/overlap_geometry.h"
#include "engine/physics/layer_mask.h"
#include "engine/physics/shape_collider.h"

namespace engine {

class Collider2D : public physics::ShapeCollider<Collider2D, physics::PolygonShape, 2> {
 public:
  ~Collider2D() override;

  // Whether the world point lies in the shape.
  bool OverlapPoint(Vector2 point);
  // DistanceTo(point): distance from the world point to the shape, 0 inside.
};

// A filled polygon of one or more paths. Filling is even-odd: a path inside
// another is a hole (whatever its winding), a path inside a hole an island.
// Each path closes by itself; paths of fewer than 3 points add nothing.
class PolygonCollider2D : public Collider2D {
 public:
  int pathCount() const { return static_cast<int>(m_paths.size()); }
  // Paths beyond the count are dropped; new ones are empty.
  void SetPathCount(int count);
  // A copy of the path; an invalid index logs an error and gives none.
  std::vector<Vector2> GetPath(int index) const;
  // Sets a path (the count grows to include it). Points that are not finite
  // make the path empty, with an error logged.
  void SetPath(int index, std::span<const Vector2> points);
  // The first path (the whole shape when there is one).
  std::vector<Vector2> points() const { return GetPath(0); }
  void SetPoints(std::span<const Vector2> points);
  std::size_t totalPointCount() const;

 protected:
  void BuildWorldShape(const Matrix4x4& localToWorld, physics::PolygonShape& out) const override;

 private:
  std::vector<std::vector<Vector2>> m_paths;
};

class Physics2D {
 public:
  // Colliders on the mask's layers that the circle touches, nearest first:
  // by the distance from `point` to the collider's shape, 0 when the point
  // is inside it (ties in the order the colliders were created). Stores at
  // most results.size() and returns the number stored; allocates nothing
  // once warm. The pointers stay valid until the end of the frame.
  static int OverlapCircleNonAlloc(Vector2 point, float radius, std::span<Collider2D*> results,
                                   LayerMask layerMask = LayerMask::Everything());
  // The first (nearest) collider containing the point, or null.
  static Collider2D* OverlapPoint(Vector2 point, LayerMask layerMask = LayerMask::Everything());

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
