/*
 * Turns caller-supplied triangles into collision shapes and passes sphere queries to the shared
 * collider registry. SetMesh copies the vertices, filters the indices and calls ShapeChanged,
 * which marks the built shape stale. When a query next syncs the collider, BuildWorldShape runs on
 * the filtered lists, relying on each stored index being in range. The Physics functions hold no
 * state of their own and forward to that registry.
 */
#include "engine/physics/physics3d.h"

#include <cmath>
#include <string>

#include "engine/log.h"

namespace engine {

namespace {

Collider::Registry& Colliders() { return Collider::TheWorld(); }

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// ---- Collider ----

Collider::~Collider() { LeaveWorld(); }

// ---- MeshCollider ----

void MeshCollider::SetMesh(std::span<const Vector3> vertices, std::span<const std::uint32_t> indices) {
  m_vertices.assign(vertices.begin(), vertices.end());
  m_indices.clear();
  // Rounds down to whole triangles: 8 indices reserve room for 6.
  m_indices.reserve(indices.size() - indices.size() % 3);
  std::size_t bad = 0;
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    const std::uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
    // The range tests come first, so the short-circuit keeps Finite from reading past the vertex
    // array.
    if (a >= m_vertices.size() || b >= m_vertices.size() || c >= m_vertices.size() || !Finite(m_vertices[a]) ||
        !Finite(m_vertices[b]) || !Finite(m_vertices[c])) {
      ++bad;
      continue;
    }
    m_indices.insert(m_indices.end(), {a, b, c});
  }
  if (indices.size() % 3 != 0)
    Log::Error("MeshCollider.SetMesh: " + std::to_string(indices.size()) + " indices on " + name() +
               " are not whole triangles; the rest is ignored");
  if (bad > 0)
    Log::Error("MeshCollider.SetMesh: " + std::to_string(bad) + " triangles of " + name() +
               " name missing or non-finite vertices and are left out");
  ShapeChanged();
}

void MeshCollider::SetMesh(std::span<const Vector2> vertices, std::span<const std::uint32_t> indices) {
  std::vector<Vector3> v;
  v.reserve(vertices.size());
  for (const Vector2& p : vertices) v.emplace_back(p.x, p.y, 0.0f);
  SetMesh(std::span<const Vector3>(v), indices);
}

void MeshCollider::ClearMesh() {
  m_vertices.clear();
  m_indices.clear();
  ShapeChanged();
}

// The matrix leads to world space or to the hierarchy root's local space, depending on which shape
// the base class is building. Each vertex is transformed once, however many triangles share it.
void MeshCollider::BuildWorldShape(const Matrix4x4& m, physics::TriangleShape& out) const {
  std::vector<physics::P3> world;
  world.reserve(m_vertices.size());
  for (const Vector3& v : m_vertices) {
    const Vector3 w = m.MultiplyPoint3x4(v);
    world.push_back({w.x, w.y, w.z});
  }
  for (std::size_t i = 0; i + 2 < m_indices.size(); i += 3)
    out.AddTriangle(world[m_indices[i]], world[m_indices[i + 1]], world[m_indices[i + 2]]);
}

// ---- Physics ----

int Physics::OverlapSphereNonAlloc(Vector3 position, float radius, std::span<Collider*> results, LayerMask layerMask) {
  const float centre[3] = {position.x, position.y, position.z};
  return Colliders().Overlap(centre, radius, layerMask, results);
}

void Physics::SyncTransforms() { Colliders().SyncTransforms(); }
std::size_t Physics::ColliderCount() { return Colliders().Count(); }
std::uint64_t Physics::GridRebuilds() { return Colliders().Rebuilds(); }
physics::GridStats Physics::GridStats() { return Colliders().Stats(); }

}  // namespace engine
