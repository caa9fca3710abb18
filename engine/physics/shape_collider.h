#pragma once
// What 2D and 3D colliders share: a world shape kept in step with the
// object's transform, and a place in the collider world of their kind that
// the overlap queries search.

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/physics/detail/collider_world.h"
#include "engine/physics/detail/overlap_geometry.h"
#include "engine/slots.h"

namespace engine::physics {

// `Self` is the collider class deriving from this, `Shape` its world shape
// (PolygonShape or TriangleShape), `D` the dimension the query works in.
template <class Self, class Shape, int D>
class ShapeCollider : public Component {
 public:
  using Vec = std::conditional_t<D == 2, Vector2, Vector3>;
  using Point = std::conditional_t<D == 2, P2, P3>;
  using Registry = ColliderWorld<Self, D>;

  ShapeCollider() : m_serial(TheWorld().NextSerial()) {}

  // Distance from the world point to the shape.
  float DistanceTo(Vec point) {
    if (SyncShape()) TheWorld().ShapeChanged(static_cast<Self*>(this));
    const float d2 = m_worldShape.SquaredDistance(ToPoint(point));
    return d2 >= kHuge ? INFINITY : std::sqrt(d2);
  }

  // Used by the query.
  bool SyncShape() {
    const Transform* t = transform();
    if (!t) {
      m_shapeDirty = true;
      if (m_worldShape.Empty()) return false;
      m_worldShape.Clear();
      return true;
    }
    if (!m_shapeDirty && t->Version() == m_builtVersion) return false;
    m_worldShape.Clear();
    BuildWorldShape(t->localToWorldMatrix(), m_worldShape);
    m_worldShape.Finish();
    m_builtVersion = t->Version();
    m_shapeDirty = false;
    return true;
  }
  const Box<D>& WorldBox() const { return m_worldShape.Bounds(); }
  float SquaredDistanceWithin(const float* p, float limitSq) const {
    return m_worldShape.SquaredDistanceWithin(ToPoint(p), limitSq);
  }
  std::uint64_t Serial() const { return m_serial; }
  int& WorldSlot() { return m_slot; }

  // The colliders of this kind in the App's world.
  static Registry& TheWorld() { return engine::World().Get<Registry>(); }

 protected:
  void OnEnable() override {
    m_shapeDirty = true;
    TheWorld().Add(static_cast<Self*>(this));
  }
  void OnDisable() override { LeaveWorld(); }
  // Also for Self's destructor (here `this` is no longer a Self).
  void LeaveWorld() {
    if (Registry* world = engine::World().Find<Registry>()) world->Remove(static_cast<Self*>(this));
  }
  // Called when the local shape changed.
  void ShapeChanged() {
    m_shapeDirty = true;
    TheWorld().ShapeChanged(static_cast<Self*>(this));
  }
  // Fills `out` with the world shape from the local one.
  virtual void BuildWorldShape(const Matrix4x4& localToWorld, Shape& out) const = 0;

 private:
  static Point ToPoint(Vec v) {
    if constexpr (D == 2) return {v.x, v.y};
    else return {v.x, v.y, v.z};
  }
  static Point ToPoint(const float* p) {
    if constexpr (D == 2) return {p[0], p[1]};
    else return {p[0], p[1], p[2]};
  }
  Shape m_worldShape;
  std::uint64_t m_builtVersion = 0;  // the transform's version the world shape was built at
  std::uint64_t m_serial;
  int m_slot = -1;
  bool m_shapeDirty = true;
};

}  // namespace engine::physics
