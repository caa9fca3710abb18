#pragma once
// What 2D and 3D colliders share: a world shape kept in step with the
// object's transform, and a place in the collider world of their kind that
// the overlap queries search.

#include <algorithm>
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
    const float d2 = WorldShape().SquaredDistance(ToPoint(point));
    return d2 >= kHuge ? INFINITY : std::sqrt(d2);
  }

  // Used by the query. The shape is kept in the local space of the root of
  // the object's hierarchy (in world space for an object without a parent),
  // so a moved, turned or scaled root leaves it as it is. Rebuilds it when
  // the local shape, a transform below the root or the root itself changed;
  // returns whether it did.
  bool SyncShape() {
    const Transform* t = transform();
    if (!t) {
      m_shapeDirty = true;
      m_spaceRoot = nullptr;
      m_worldVersion = 0;
      if (m_spaceShape.Empty()) return false;
      m_spaceShape.Clear();
      return true;
    }
    if (!m_shapeDirty && t->Version() == m_builtVersion) return false;
    m_builtVersion = t->Version();
    // The placement below the root changed when a transform on the way up
    // to it (the root left out) got a new local version.
    std::uint64_t below = t->LocalVersion();
    const Transform* top = t;
    for (const Transform* p = t->parent(); p; p = p->parent()) {
      below = std::max(below, top->LocalVersion());
      top = p;
    }
    const Transform* root = top == t ? nullptr : top;
    if (!m_shapeDirty && root == m_spaceRoot && below == m_belowVersion) return false;
    Matrix4x4 toSpace = Matrix4x4::TRS(t->localPosition(), t->localRotation(), t->localScale());
    if (root)
      for (const Transform* p = t->parent(); p != root; p = p->parent())
        toSpace = Matrix4x4::TRS(p->localPosition(), p->localRotation(), p->localScale()) * toSpace;
    m_spaceShape.Clear();
    BuildWorldShape(toSpace, m_spaceShape);
    m_spaceShape.Finish();
    m_spaceRoot = root;
    m_belowVersion = below;
    m_worldVersion = 0;
    m_shapeDirty = false;
    return true;
  }
  // The root whose local space the shape is in; null for world space.
  const Transform* SpaceRoot() const { return m_spaceRoot; }
  // The shape's bounds in that space.
  const Box<D>& SpaceBox() const { return m_spaceShape.Bounds(); }
  // Distance from a point of that space to the shape (see the shapes' SquaredDistanceWithin).
  float SquaredDistanceWithin(const float* p, float limitSq) const {
    return m_spaceShape.SquaredDistanceWithin(ToPoint(p), limitSq);
  }
  // The same from a world point, through the shape in world space.
  float WorldSquaredDistanceWithin(const float* p, float limitSq) {
    return WorldShape().SquaredDistanceWithin(ToPoint(p), limitSq);
  }
  std::uint64_t Serial() const { return m_serial; }
  int& WorldSlot() { return m_slot; }
  // Its space in the world's list, and its index among that space's colliders.
  int& SpaceIndex() { return m_spaceIndex; }
  int& SpaceSlot() { return m_spaceSlot; }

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
  // The shape in world space: the space shape itself without a root, else
  // built when asked for and kept until the transform or the shape changes.
  const Shape& WorldShape() {
    const Transform* t = transform();
    if (!m_spaceRoot || !t) return m_spaceShape;
    if (m_worldVersion != t->Version()) {
      m_worldShape.Clear();
      BuildWorldShape(t->localToWorldMatrix(), m_worldShape);
      m_worldShape.Finish();
      m_worldVersion = t->Version();
    }
    return m_worldShape;
  }

  Shape m_spaceShape;
  Shape m_worldShape;
  const Transform* m_spaceRoot = nullptr;
  std::uint64_t m_builtVersion = 0;  // the transform's version the space shape was checked at
  std::uint64_t m_belowVersion = 0;  // the newest local version below the root it was built at
  std::uint64_t m_worldVersion = 0;  // the transform's version the world shape was built at (0: none)
  std::uint64_t m_serial;
  int m_slot = -1;
  int m_spaceIndex = -1;
  int m_spaceSlot = -1;
  bool m_shapeDirty = true;
};

}  // namespace engine::physics
