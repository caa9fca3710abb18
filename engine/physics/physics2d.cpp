/*
 * Holds the editable paths of polygon colliders and answers 2D overlap queries through the
 * collider registry. Path edits change local points and then call ShapeChanged, while
 * BuildWorldShape turns those points into world-space paths. A point query is a circle query of
 * radius 0 with room for one result.
 */
#include "engine/physics/physics2d.h"

#include <cmath>
#include <string>

#include "engine/log.h"

namespace engine {

namespace {

Collider2D::Registry& Colliders() { return Collider2D::TheWorld(); }

bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

// ---- Collider2D ----

Collider2D::~Collider2D() { LeaveWorld(); }

bool Collider2D::OverlapPoint(Vector2 point) { return DistanceTo(point) <= 0; }

// ---- PolygonCollider2D ----

void PolygonCollider2D::SetPathCount(int count) {
  // A negative count is taken as 0, since casting it to size_t would ask for a huge size.
  m_paths.resize(static_cast<std::size_t>(std::max(count, 0)));
  ShapeChanged();
}

std::vector<Vector2> PolygonCollider2D::GetPath(int index) const {
  if (index < 0 || index >= pathCount()) {
    Log::Error("PolygonCollider2D.GetPath: path " + std::to_string(index) + " out of range (" +
               std::to_string(pathCount()) + " paths) on " + name());
    return {};
  }
  return m_paths[static_cast<std::size_t>(index)];
}

void PolygonCollider2D::SetPath(int index, std::span<const Vector2> points) {
  if (index < 0) {
    Log::Error("PolygonCollider2D.SetPath: negative path index on " + name());
    return;
  }
  if (index >= pathCount()) m_paths.resize(static_cast<std::size_t>(index) + 1);
  auto& path = m_paths[static_cast<std::size_t>(index)];
  path.assign(points.begin(), points.end());
  // One NaN or infinite point empties the whole path, but its slot stays, so the other paths keep
  // their indices. ShapeChanged still runs, because the former points are already gone.
  for (const Vector2& p : path) {
    if (!Finite(p)) {
      Log::Error("PolygonCollider2D.SetPath: path " + std::to_string(index) + " of " + name() +
                 " has a point that is not finite; the path is left empty");
      path.clear();
      break;
    }
  }
  ShapeChanged();
}

void PolygonCollider2D::SetPoints(std::span<const Vector2> points) {
  // Drops the paths after the first, so holes from an earlier shape cannot cut into the new one.
  m_paths.resize(1);
  SetPath(0, points);
}

// Counts stored points, including those in paths too short to add to the shape.
std::size_t PolygonCollider2D::totalPointCount() const {
  std::size_t n = 0;
  for (const auto& p : m_paths) n += p.size();
  return n;
}

// Points start at local z = 0 and lose their world z only after the full transform, so a tilt
// narrows the shape: with a pure 60 degree turn about y, a point at x = 2 lands at x = 1.
void PolygonCollider2D::BuildWorldShape(const Matrix4x4& m, physics::PolygonShape& out) const {
  std::vector<physics::P2> world;
  for (const auto& path : m_paths) {
    world.clear();
    for (const Vector2& p : path) {
      const Vector3 w = m.MultiplyPoint3x4(Vector3(p.x, p.y, 0));
      world.push_back({w.x, w.y});
    }
    out.AddPath(world);
  }
}

// ---- Physics2D ----

int Physics2D::OverlapCircleNonAlloc(Vector2 point, float radius, std::span<Collider2D*> results, LayerMask layerMask) {
  const float centre[2] = {point.x, point.y};
  return Colliders().Overlap(centre, radius, layerMask, results);
}

Collider2D* Physics2D::OverlapPoint(Vector2 point, LayerMask layerMask) {
  Collider2D* hit = nullptr;
  return OverlapCircleNonAlloc(point, 0, std::span<Collider2D*>(&hit, 1), layerMask) > 0 ? hit : nullptr;
}

void Physics2D::SyncTransforms() { Colliders().SyncTransforms(); }
std::size_t Physics2D::ColliderCount() { return Colliders().Count(); }
std::uint64_t Physics2D::GridRebuilds() { return Colliders().Rebuilds(); }
physics::GridStats Physics2D::GridStats() { return Colliders().Stats(); }

}  // namespace engine
