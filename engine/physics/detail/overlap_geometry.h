#pragma once
// Plain geometry behind the overlap queries: filled polygons with holes,
// triangle sets, and the distances the queries sort by. No engine objects.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace engine::physics {

struct P2 {
  float x = 0, y = 0;
};

struct P3 {
  float x = 0, y = 0, z = 0;
};

inline constexpr float kHuge = 3.4e38f;

// Axis-aligned box in D dimensions; empty when some min exceeds its max.
template <int D>
struct Box {
  float min[D];
  float max[D];

  static Box Empty() {
    Box b;
    for (int a = 0; a < D; ++a) {
      b.min[a] = kHuge;
      b.max[a] = -kHuge;
    }
    return b;
  }
  // A box around a point, grown by r on every side.
  static Box Around(const float* p, float r) {
    Box b;
    for (int a = 0; a < D; ++a) {
      b.min[a] = p[a] - r;
      b.max[a] = p[a] + r;
    }
    return b;
  }
  bool IsEmpty() const {
    for (int a = 0; a < D; ++a)
      if (!(min[a] <= max[a])) return true;  // NaN counts as empty
    return false;
  }
  void Add(const float* p) {
    for (int a = 0; a < D; ++a) {
      if (p[a] < min[a]) min[a] = p[a];
      if (p[a] > max[a]) max[a] = p[a];
    }
  }
  void Add(const Box& o) {
    for (int a = 0; a < D; ++a) {
      if (o.min[a] < min[a]) min[a] = o.min[a];
      if (o.max[a] > max[a]) max[a] = o.max[a];
    }
  }
  bool Contains(const Box& o) const {
    for (int a = 0; a < D; ++a)
      if (o.min[a] < min[a] || o.max[a] > max[a]) return false;
    return true;
  }
  bool Overlaps(const Box& o) const {
    for (int a = 0; a < D; ++a)
      if (o.min[a] > max[a] || o.max[a] < min[a]) return false;
    return true;
  }
  // Squared distance from a point to the box (0 inside).
  float SquaredDistance(const float* p) const {
    float d = 0;
    for (int a = 0; a < D; ++a) {
      float e = 0;
      if (p[a] < min[a]) e = min[a] - p[a];
      else if (p[a] > max[a]) e = p[a] - max[a];
      d += e * e;
    }
    return d;
  }
};

using Box2 = Box<2>;
using Box3 = Box<3>;

template <int D>
class SpatialGrid;

// A filled region bounded by one or more closed paths. Filling is even-odd:
// a point is inside when a ray from it crosses the paths an odd number of
// times. So a path inside another is a hole whatever its winding, and a
// path inside a hole is an island again. Each path closes by itself (its
// last point joins the first); paths of fewer than 3 points are ignored.
// Shapes with many edges keep an index of their edges, so a query touches
// only the edges near it.
class PolygonShape {
 public:
  PolygonShape();
  ~PolygonShape();
  PolygonShape(const PolygonShape& other);
  PolygonShape& operator=(const PolygonShape& other);
  PolygonShape(PolygonShape&&) noexcept;
  PolygonShape& operator=(PolygonShape&&) noexcept;

  void Clear();
  void AddPath(std::span<const P2> path);
  // Call after the last AddPath: builds the edge index for big shapes.
  // Queries are right without it, only slower.
  void Finish();

  bool Contains(P2 p) const;
  // Squared distance from p to the filled region: 0 inside, else the
  // squared distance to the nearest edge.
  float SquaredDistance(P2 p) const { return SquaredDistanceWithin(p, kHuge); }
  // The same when it is at most limitSq; otherwise some value above limitSq.
  float SquaredDistanceWithin(P2 p, float limitSq) const;

  const Box2& Bounds() const { return m_bounds; }
  std::size_t EdgeCount() const { return m_edges.size(); }
  bool Empty() const { return m_edges.empty(); }
  bool Indexed() const { return m_index != nullptr; }

  // Shapes with more edges than this get an index from Finish().
  static constexpr std::size_t kIndexAbove = 48;

 private:
  struct Edge {
    P2 a, b;
  };
  std::vector<Edge> m_edges;
  Box2 m_bounds = Box2::Empty();
  std::unique_ptr<SpatialGrid<2>> m_index;
};

// A set of triangles (a mesh surface). Degenerate triangles count as their
// edges or points. Big sets keep an index of their triangles.
class TriangleShape {
 public:
  TriangleShape();
  ~TriangleShape();
  TriangleShape(const TriangleShape& other);
  TriangleShape& operator=(const TriangleShape& other);
  TriangleShape(TriangleShape&&) noexcept;
  TriangleShape& operator=(TriangleShape&&) noexcept;

  void Clear();
  void AddTriangle(P3 a, P3 b, P3 c);
  void Finish();

  // Squared distance from p to the nearest triangle.
  float SquaredDistance(P3 p) const { return SquaredDistanceWithin(p, kHuge); }
  // The same when it is at most limitSq; otherwise some value above limitSq.
  float SquaredDistanceWithin(P3 p, float limitSq) const;

  const Box3& Bounds() const { return m_bounds; }
  std::size_t TriangleCount() const { return m_tris.size(); }
  bool Empty() const { return m_tris.empty(); }
  bool Indexed() const { return m_index != nullptr; }

  static constexpr std::size_t kIndexAbove = 32;

 private:
  struct Tri {
    P3 a, b, c;
    Box3 box;
  };
  std::vector<Tri> m_tris;
  Box3 m_bounds = Box3::Empty();
  std::unique_ptr<SpatialGrid<3>> m_index;
};

// Squared distance from p to the segment ab.
float SquaredDistanceToSegment(P2 p, P2 a, P2 b);

// Closest point to p on the filled triangle abc (degenerate ones included).
P3 ClosestPointOnTriangle(P3 p, P3 a, P3 b, P3 c);
float SquaredDistanceToTriangle(P3 p, P3 a, P3 b, P3 c);

}  // namespace engine::physics
