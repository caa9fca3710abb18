#pragma once
// Internal: the set of live colliders of one kind (2D or 3D), their grids,
// and the overlap query over them. Used by Physics2D and Physics.
//
// Colliders are grouped by the root of their object's hierarchy (a space);
// each space keeps its shapes and its grid in the root's local space, and a
// query is carried into it (the centre by the root's inverse world matrix,
// the radius by its scale), so a root that moves, turns or scales costs no
// grid work. Colliders on objects without a parent share one world space.
// A space whose root scales unevenly finds its candidates with the radius
// of the most shrunk axis and tests them exactly in world space; one whose
// root cannot be carried into (a zero scale, or a 2D space tilted out of
// its plane) tests each of its colliders in world space.
//
// A space's grid is rebuilt when its set changed (a collider came, went or
// changed space); a collider whose shape changed or that moved within its
// root only moves its own entry. Transform versions are compared with what the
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
//   bool SyncShape()                  rebuilds its shape when its local shape or its
//                                     placement below its root changed; returns whether it did
//   const Transform* SpaceRoot() const  the root its shape's space belongs to (null: world)
//   const Box<D>& SpaceBox() const    its bounds in that space
//   float SquaredDistanceWithin(const float* p, float limitSq) const       p in that space
//   float WorldSquaredDistanceWithin(const float* p, float limitSq)        p in world space
//   std::uint64_t Serial() const
//   int& WorldSlot(), int& SpaceIndex(), int& SpaceSlot()   its places here, -1 when not in
template <class C, int D>
class ColliderWorld {
 public:
  ColliderWorld() = default;
  ColliderWorld(const ColliderWorld&) = delete;
  ColliderWorld& operator=(const ColliderWorld&) = delete;
  // Colliders still in (they outlive their App) are let go.
  ~ColliderWorld() {
    for (C* c : m_colliders) {
      c->WorldSlot() = -1;
      c->SpaceIndex() = -1;
      c->SpaceSlot() = -1;
    }
  }

  // A number per collider, in creation order (ties in queries go by it).
  std::uint64_t NextSerial() { return ++m_serial; }

  void Add(C* c) {
    if (c->WorldSlot() >= 0) return;
    c->WorldSlot() = static_cast<int>(m_colliders.size());
    m_colliders.push_back(c);
    m_pending.push_back(c);
  }

  void Remove(C* c) {
    const int slot = c->WorldSlot();
    if (slot < 0 || static_cast<std::size_t>(slot) >= m_colliders.size() || m_colliders[slot] != c) return;
    m_colliders[slot] = m_colliders.back();
    m_colliders[slot]->WorldSlot() = slot;
    m_colliders.pop_back();
    c->WorldSlot() = -1;
    std::erase(m_pending, c);
    Leave(c);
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
        if (c->SyncShape()) Place(c);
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
    m_limit = limit;
    for (Space& space : m_spaces)
      if (!space.members.empty()) Search(space, centre, radius, limit, mask);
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

  // How a query is carried into a space.
  enum class Carry : std::uint8_t { Same, Scaled, Uneven, None };

  // The colliders under one root, their grid in its local space, and how
  // world points reach that space (taken again when the root's version moves).
  struct Space {
    const Transform* root = nullptr;  // null: world space
    Handle<Transform> alive;
    std::vector<C*> members;  // by SpaceSlot
    std::vector<C*> moved;    // shape changed: its entry moves
    std::vector<C*> built;    // the grid's entries
    std::vector<Box<D>> boxes;
    SpatialGrid<D> grid;
    bool rebuild = false;  // colliders came or went: the grid is built again
    std::uint64_t rootVersion = 0;
    Matrix4x4 toLocal;
    float scale = 1;        // world length of a local unit (Scaled)
    float shrink = 1;       // the smallest axis scale (Uneven)
    Carry carry = Carry::Same;
  };

  bool TransformsDue() const { return !m_synced || Time::frameCount() != m_syncedFrame; }

  // Puts a collider whose shape was rebuilt where it now belongs.
  void Place(C* c) {
    if (c->SpaceIndex() >= 0) {
      Space& now = m_spaces[static_cast<std::size_t>(c->SpaceIndex())];
      if (now.root == c->SpaceRoot()) {
        now.moved.push_back(c);
        return;
      }
      Leave(c);
    }
    Space& space = SpaceFor(c->SpaceRoot());
    c->SpaceIndex() = static_cast<int>(&space - m_spaces.data());
    c->SpaceSlot() = static_cast<int>(space.members.size());
    space.members.push_back(c);
    space.rebuild = true;
  }

  void Leave(C* c) {
    const int index = c->SpaceIndex(), slot = c->SpaceSlot();
    c->SpaceIndex() = -1;
    c->SpaceSlot() = -1;
    if (index < 0 || static_cast<std::size_t>(index) >= m_spaces.size()) return;
    Space& space = m_spaces[static_cast<std::size_t>(index)];
    if (slot < 0 || static_cast<std::size_t>(slot) >= space.members.size() || space.members[slot] != c) return;
    space.members[slot] = space.members.back();
    space.members[slot]->SpaceSlot() = slot;
    space.members.pop_back();
    std::erase(space.moved, c);
    space.rebuild = true;
    if (space.members.empty()) {
      // Free for another root; its grid goes now.
      space.root = nullptr;
      space.alive.reset();
      space.moved.clear();
      space.built.clear();
      space.boxes.clear();
      space.grid.Clear();
      space.rebuild = false;
    }
  }

  Space& SpaceFor(const Transform* root) {
    Space* free = nullptr;
    for (Space& s : m_spaces) {
      if (!s.members.empty() && s.root == root) return s;
      if (s.members.empty() && !free) free = &s;
    }
    if (!free) free = &m_spaces.emplace_back();
    free->root = root;
    free->alive = root ? Handle<Transform>(const_cast<Transform*>(root)) : Handle<Transform>();
    free->rootVersion = 0;
    return *free;
  }

  // Takes the root's placement again when it moved.
  static void Follow(Space& space) {
    const Transform* root = space.alive.get();
    if (!root) {
      space.carry = space.root ? Carry::None : Carry::Same;
      return;
    }
    if (root->Version() == space.rootVersion) return;
    space.rootVersion = root->Version();
    space.toLocal = root->worldToLocalMatrix();
    const Vector3 s = root->lossyScale();
    const float axes[3] = {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
    float lo = axes[0], hi = axes[0];
    for (int a = 1; a < D; ++a) {
      lo = std::min(lo, axes[a]);
      hi = std::max(hi, axes[a]);
    }
    bool usable = std::isfinite(hi) && lo > 1e-20f;
    if constexpr (D == 2) {
      // A 2D space is carried into only while its plane stays the world's.
      const Matrix4x4 m = root->localToWorldMatrix();
      const float tilt = std::fabs(m.at(2, 0)) + std::fabs(m.at(2, 1)) + std::fabs(m.at(0, 2)) + std::fabs(m.at(1, 2));
      usable = usable && tilt <= 1e-5f * hi;
    }
    for (const auto& column : space.toLocal.m)
      for (float v : column) usable = usable && std::isfinite(v);
    space.scale = hi;
    space.shrink = lo;
    space.carry = !usable ? Carry::None : hi - lo <= 1e-6f * hi ? Carry::Scaled : Carry::Uneven;
  }

  bool Wanted(C* c, LayerMask mask) const {
    const GameObject* go = c->gameObject();
    return go && mask.Contains(go->layer()) && !c->IsDestroyed();  // destroyed: gone at the end of the frame
  }

  void Search(Space& space, const float* centre, float radius, float limit, LayerMask mask) {
    if (space.root) Follow(space);
    if (!space.root || space.carry == Carry::Same) {
      Collect(space, centre, radius, mask, [&](C* c) { return c->SquaredDistanceWithin(centre, limit); });
      return;
    }
    if (space.carry == Carry::None) {
      for (C* c : space.members) {
        if (!Wanted(c, mask)) continue;
        const float d = c->WorldSquaredDistanceWithin(centre, limit);
        if (d <= limit) m_hits.push_back({c, d, c->Serial()});
      }
      return;
    }
    const Vector3 w = D == 2 ? Vector3(centre[0], centre[1], 0) : Vector3(centre[0], centre[1], centre[D - 1]);
    const Vector3 l = space.toLocal.MultiplyPoint3x4(w);
    const float local[3] = {l.x, l.y, l.z};
    if (space.carry == Carry::Scaled) {
      const float s2 = space.scale * space.scale;
      const float localLimit = limit / s2;
      Collect(space, local, radius / space.scale, mask,
              [&](C* c) { return c->SquaredDistanceWithin(local, localLimit) * s2; });
      return;
    }
    Collect(space, local, radius / space.shrink, mask,
            [&](C* c) { return c->WorldSquaredDistanceWithin(centre, limit); });
  }

  // Grid candidates within `reach` of `at` (in the space), kept when
  // distance(c), their squared world distance, is within the query's.
  template <class F>
  void Collect(Space& space, const float* at, float reach, LayerMask mask, F&& distance) {
    const float boxLimit = reach * reach;
    space.grid.Query(Box<D>::Around(at, reach), [&](std::uint32_t i) {
      if (space.grid.BoxOf(i).SquaredDistance(at) > boxLimit) return;  // the box's corner is out of reach
      C* c = space.built[i];
      if (!Wanted(c, mask)) return;
      const float d = distance(c);
      if (d <= m_limit) m_hits.push_back({c, d, c->Serial()});
    });
  }

  void Prepare() {
    if (TransformsDue()) SyncTransforms();
    for (C* c : m_pending) {
      c->SyncShape();
      Place(c);
    }
    m_pending.clear();
    for (Space& space : m_spaces) Update(space);
  }

  void Update(Space& space) {
    if (space.moved.empty() && !space.rebuild) return;
    ++m_rebuilds;
    // While no collider came or went, an entry's index is its collider's slot.
    if (!space.rebuild && space.moved.size() <= std::max<std::size_t>(8, space.built.size() / 8)) {
      for (C* c : space.moved) space.grid.Move(static_cast<std::uint32_t>(c->SpaceSlot()), c->SpaceBox());
      m_stats.moves += space.moved.size();
      space.moved.clear();
      if (!space.grid.NeedsRebuild()) return;
    }
    space.moved.clear();
    space.built = space.members;
    space.boxes.clear();
    space.boxes.reserve(space.built.size());
    for (C* c : space.built) space.boxes.push_back(c->SpaceBox());
    space.grid.Build(space.boxes);
    space.rebuild = false;
    ++m_stats.builds;
  }

  std::vector<C*> m_colliders;  // live, by slot
  std::vector<C*> m_pending;    // shape to rebuild before the next query
  std::vector<Space> m_spaces;  // empty ones are free for the next root
  std::vector<Hit> m_hits;
  float m_limit = 0;             // the query's squared radius
  bool m_synced = false;
  std::int64_t m_syncedFrame = -1;
  std::uint64_t m_seenVersion = 0;  // Transform::LatestVersion() at the last sync
  std::uint64_t m_rebuilds = 0;
  GridStats m_stats;
  std::uint64_t m_serial = 0;
};

}  // namespace engine::physics
