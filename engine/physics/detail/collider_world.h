#pragma once
// Internal: the set of live colliders of one kind (2D or 3D), their grid,
// and the overlap query over them. Used by Physics2D and Physics.
//
// The grid is rebuilt when the set changed (a collider was enabled or
// disabled); a collider whose shape changed or whose transform moved only
// moves its own entry. Transform versions are compared with what the
// collider last saw at most once per frame, at the first query of the frame
// (and whenever SyncTransforms is called), and not at all when no transform
// changed anywhere: a
// collider moved after that query is found at its old place until the next
// frame's first query. Changes to the collider itself (enabled, disabled,
// new shape) count at once. Layers are read from the objects at query time, and colliders
// destroyed during the frame (still there until its end) are left out.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/physics/layer_mask.h"
#include "engine/physics/detail/spatial_grid.h"
#include "engine/time.h"

namespace engine::physics {

// What the grid of a collider world has done so far (tests watch it).
struct GridStats {
  std::uint64_t builds = 0;  // whole builds
  std::uint64_t moves = 0;   // entries moved alone
  std::uint64_t checks = 0;  // colliders whose transform version was compared
};

// C is the collider base class. It provides:
//   bool SyncShape()                  rebuilds its world shape when its local shape or
//                                     its transform changed; returns whether it did
//   const Box<D>& WorldBox() const
//   float SquaredDistanceWithin(const float* p, float limitSq) const
//   std::uint64_t Serial() const
//   int& WorldSlot()                  its index here, -1 when not in
template <class C, int D>
class ColliderWorld {
 public:
  ColliderWorld() = default;
  ColliderWorld(const ColliderWorld&) = delete;
  ColliderWorld& operator=(const ColliderWorld&) = delete;
  // Colliders still in (they outlive their App) are let go.
  ~ColliderWorld() {
    for (C* c : m_colliders) c->WorldSlot() = -1;
  }

  // A number per collider, in creation order (ties in queries go by it).
  std::uint64_t NextSerial() { return ++m_serial; }

  void Add(C* c) {
    if (c->WorldSlot() >= 0) return;
    c->WorldSlot() = static_cast<int>(m_colliders.size());
    m_colliders.push_back(c);
    m_pending.push_back(c);
    m_rebuild = true;
  }

  void Remove(C* c) {
    const int slot = c->WorldSlot();
    if (slot < 0 || static_cast<std::size_t>(slot) >= m_colliders.size() || m_colliders[slot] != c) return;
    m_colliders[slot] = m_colliders.back();
    m_colliders[slot]->WorldSlot() = slot;
    m_colliders.pop_back();
    c->WorldSlot() = -1;
    std::erase(m_pending, c);
    std::erase(m_moved, c);
    m_rebuild = true;
  }

  // The collider's shape changed (or it rebuilt it itself); the grid
  // follows at the next query.
  void ShapeChanged(C* c) {
    if (c->WorldSlot() < 0) return;
    if (std::find(m_pending.begin(), m_pending.end(), c) == m_pending.end()) m_pending.push_back(c);
  }

  // Takes up the colliders whose transform (or an ancestor) changed since
  // the last sync; nothing is looked at when no transform changed at all.
  void SyncTransforms() {
    const std::uint64_t latest = Transform::LatestVersion();
    if (latest != m_seenVersion) {
      for (C* c : m_colliders)
        if (c->SyncShape()) m_moved.push_back(c);
      m_stats.checks += m_colliders.size();
      m_seenVersion = latest;
    }
    m_syncedFrame = Time::frameCount();
    m_synced = true;
  }

  // Colliders on the mask's layers whose shape comes within `radius` of
  // `centre`, nearest first (distance from the centre to the shape, 0 when
  // the centre is inside; equal distances in the order the colliders were
  // created). Stores at most out.size() of them and returns how many.
  int Overlap(const float* centre, float radius, LayerMask mask, std::span<C*> out) {
    Prepare();
    if (out.empty() || !(radius >= 0)) return 0;
    for (int a = 0; a < D; ++a)
      if (!std::isfinite(centre[a])) return 0;
    const float limit = radius * radius;
    m_hits.clear();
    m_grid.Query(Box<D>::Around(centre, radius), [&](std::uint32_t i) {
      if (m_grid.BoxOf(i).SquaredDistance(centre) > limit) return;  // the box's corner is out of reach
      C* c = m_built[i];
      const GameObject* go = c->gameObject();
      if (!go || !mask.Contains(go->layer()) || c->IsDestroyed()) return;  // destroyed: gone at the end of the frame
      const float d = c->SquaredDistanceWithin(centre, limit);
      if (d <= limit) m_hits.push_back({c, d, c->Serial()});
    });
    const std::size_t n = std::min(out.size(), m_hits.size());
    std::partial_sort(m_hits.begin(), m_hits.begin() + static_cast<std::ptrdiff_t>(n), m_hits.end(),
                      [](const Hit& a, const Hit& b) { return a.d2 != b.d2 ? a.d2 < b.d2 : a.serial < b.serial; });
    for (std::size_t i = 0; i < n; ++i) out[i] = m_hits[i].c;
    return static_cast<int>(n);
  }

  std::size_t Count() const { return m_colliders.size(); }
  // Grid updates so far, whole or of moved entries only (tests watch it).
  std::uint64_t Rebuilds() const { return m_rebuilds; }
  const GridStats& Stats() const { return m_stats; }

 private:
  struct Hit {
    C* c;
    float d2;
    std::uint64_t serial;
  };

  bool TransformsDue() const { return !m_synced || Time::frameCount() != m_syncedFrame; }

  void Prepare() {
    if (TransformsDue()) SyncTransforms();
    for (C* c : m_pending) {
      c->SyncShape();
      m_moved.push_back(c);
    }
    m_pending.clear();
    if (m_moved.empty() && !m_rebuild) return;
    ++m_rebuilds;
    // While no collider came or went, an entry's index is its collider's slot.
    if (!m_rebuild && m_moved.size() <= std::max<std::size_t>(8, m_built.size() / 8)) {
      for (C* c : m_moved) m_grid.Move(static_cast<std::uint32_t>(c->WorldSlot()), c->WorldBox());
      m_stats.moves += m_moved.size();
      m_moved.clear();
      if (!m_grid.NeedsRebuild()) return;
    }
    m_moved.clear();
    m_built = m_colliders;
    m_boxes.clear();
    m_boxes.reserve(m_built.size());
    for (C* c : m_built) m_boxes.push_back(c->WorldBox());
    m_grid.Build(m_boxes);
    m_rebuild = false;
    ++m_stats.builds;
  }

  std::vector<C*> m_colliders;  // live, by slot
  std::vector<C*> m_pending;    // shape to rebuild before the next query
  std::vector<C*> m_moved;      // world shape changed: its entry moves
  std::vector<C*> m_built;      // the grid's entries
  std::vector<Box<D>> m_boxes;
  SpatialGrid<D> m_grid;
  std::vector<Hit> m_hits;
  bool m_rebuild = false;  // colliders came or went: the grid is built again
  bool m_synced = false;
  std::int64_t m_syncedFrame = -1;
  std::uint64_t m_seenVersion = 0;  // Transform::LatestVersion() at the last sync
  std::uint64_t m_rebuilds = 0;
  GridStats m_stats;
  std::uint64_t m_serial = 0;
};

}  // namespace engine::physics
