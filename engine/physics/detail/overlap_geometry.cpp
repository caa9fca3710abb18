/*
 * Answers how near a point is to a polygon in 2D or to a set of triangles in 3D, as squared
 * distances so that comparing needs no root. A shape is filled edge by edge or triangle by
 * triangle, then Finish builds a grid over the pieces' boxes when there are more than kIndexAbove.
 * Adding a piece drops that grid, so Finish comes last; without it queries still work by scanning.
 * Queries reject by the overall bounds, then by each piece's box, and only then measure exactly.
 * kHuge stands for out of reach.
 */
#include "engine/physics/detail/overlap_geometry.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/detail/spatial_grid.h"

namespace engine::physics {

// Projects p onto the line and clamps to the segment's ends. For p (5, 1), a (0, 0), b (4, 0), t
// is 20 / 16, clamped to 1, which leaves (1, 1) and the result 2. A zero-length segment keeps t at
// 0 and measures to a.
float SquaredDistanceToSegment(P2 p, P2 a, P2 b) {
  const float abx = b.x - a.x, aby = b.y - a.y;
  const float apx = p.x - a.x, apy = p.y - a.y;
  const float len2 = abx * abx + aby * aby;
  float t = 0;
  if (len2 > 0) t = std::clamp((apx * abx + apy * aby) / len2, 0.0f, 1.0f);
  const float dx = apx - t * abx, dy = apy - t * aby;
  return dx * dx + dy * dy;
}

// ---- polygons ----

PolygonShape::PolygonShape() = default;
// Defined here, where SpatialGrid is a complete type, as destroying m_index requires.
PolygonShape::~PolygonShape() = default;
PolygonShape::PolygonShape(PolygonShape&&) noexcept = default;
PolygonShape& PolygonShape::operator=(PolygonShape&&) noexcept = default;
// The grid is copied too, not shared. Its entries are positions in m_edges, which the copied
// vector keeps.
PolygonShape::PolygonShape(const PolygonShape& other)
    : m_edges(other.m_edges),
      m_bounds(other.m_bounds),
      m_index(other.m_index ? std::make_unique<SpatialGrid<2>>(*other.m_index) : nullptr) {}
PolygonShape& PolygonShape::operator=(const PolygonShape& other) {
  if (this != &other) {
    m_edges = other.m_edges;
    m_bounds = other.m_bounds;
    m_index = other.m_index ? std::make_unique<SpatialGrid<2>>(*other.m_index) : nullptr;
  }
  return *this;
}

void PolygonShape::Clear() {
  m_edges.clear();
  m_bounds = Box2::Empty();
  m_index.reset();
}

// Starting from the last point closes the ring: points 0, 1, 2 give the edges 2-0, 0-1, 1-2. Rings
// of fewer than three points are ignored. Holes need no mark or winding, since Contains counts
// crossings over all rings together.
void PolygonShape::AddPath(std::span<const P2> path) {
  if (path.size() < 3) return;
  m_index.reset();
  P2 a = path.back();
  for (const P2& b : path) {
    m_edges.push_back({a, b});
    m_bounds.Add(&b.x);
    a = b;
  }
}

// Box i must belong to edge i, because queries use the grid's index directly in m_edges.
void PolygonShape::Finish() {
  m_index.reset();
  if (m_edges.size() <= kIndexAbove) return;
  std::vector<Box2> boxes;
  boxes.reserve(m_edges.size());
  for (const Edge& e : m_edges) {
    Box2 b = Box2::Empty();
    b.Add(&e.a.x);
    b.Add(&e.b.x);
    boxes.push_back(b);
  }
  m_index = std::make_unique<SpatialGrid<2>>();
  m_index->Build(boxes);
}

namespace {

// Does the edge cross the ray from p towards +x? (Half-open in y, so a
// vertex on the ray counts once.)
inline bool Crosses(P2 p, P2 a, P2 b) {
  // Horizontal edges also leave here, so the division below never has a zero divisor. For p (1, 2)
  // and the edge (0, 0) to (4, 4), x is 2, and 1 < 2 counts as a crossing.
  if ((a.y > p.y) == (b.y > p.y)) return false;
  const float x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
  return p.x < x;
}

}  // namespace

bool PolygonShape::Contains(P2 p) const {
  if (m_edges.empty()) return false;
  const float pt[2] = {p.x, p.y};
  if (m_bounds.SquaredDistance(pt) > 0) return false;
  bool inside = false;
  if (m_index) {
    Box2 ray;
    ray.min[0] = p.x;
    // No edge lies beyond the bounds, so the ray can end there.
    ray.max[0] = m_bounds.max[0];
    ray.min[1] = ray.max[1] = p.y;
    // Parity relies on the grid reporting an edge no more than once; a repeat would flip the
    // answer back.
    m_index->Query(ray, [&](std::uint32_t i) {
      if (Crosses(p, m_edges[i].a, m_edges[i].b)) inside = !inside;
    });
  } else {
    for (const Edge& e : m_edges)
      if (Crosses(p, e.a, e.b)) inside = !inside;
  }
  return inside;
}

// Gives 0 inside, else the distance to the nearest edge. The result can still exceed limitSq, when
// an edge's box is within the limit but the edge itself is not, so callers compare it again.
float PolygonShape::SquaredDistanceWithin(P2 p, float limitSq) const {
  if (m_edges.empty()) return kHuge;
  const float pt[2] = {p.x, p.y};
  if (m_bounds.SquaredDistance(pt) > limitSq) return kHuge;
  if (Contains(p)) return 0;
  float best = kHuge;
  auto consider = [&](const Edge& e) {
    // The exact distance only when the edge's box is within the limit and
    // nearer than the best so far.
    const float lox = std::min(e.a.x, e.b.x), hix = std::max(e.a.x, e.b.x);
    const float loy = std::min(e.a.y, e.b.y), hiy = std::max(e.a.y, e.b.y);
    const float ex = p.x < lox ? lox - p.x : (p.x > hix ? p.x - hix : 0.0f);
    const float ey = p.y < loy ? loy - p.y : (p.y > hiy ? p.y - hiy : 0.0f);
    const float boxSq = ex * ex + ey * ey;
    // The box distance is never more than the edge's own, so skipping on it cannot lose a nearer
    // edge.
    if (boxSq < best && boxSq <= limitSq) best = std::min(best, SquaredDistanceToSegment(p, e.a, e.b));
  };
  if (m_index && limitSq < kHuge) {
    const Box2 near = Box2::Around(pt, std::sqrt(limitSq));
    m_index->Query(near, [&](std::uint32_t i) { consider(m_edges[i]); });
  } else {
    for (const Edge& e : m_edges) consider(e);
  }
  return best;
}

// ---- triangles ----

namespace {

P3 Sub(P3 a, P3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P3 Add(P3 a, P3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
P3 Mul(P3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(P3 a, P3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
P3 Cross(P3 a, P3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

P3 ClosestOnSegment(P3 p, P3 a, P3 b) {
  const P3 ab = Sub(b, a);
  const float len2 = Dot(ab, ab);
  if (len2 <= 0) return a;
  const float t = std::clamp(Dot(Sub(p, a), ab) / len2, 0.0f, 1.0f);
  return Add(a, Mul(ab, t));
}

}  // namespace

P3 ClosestPointOnTriangle(P3 p, P3 a, P3 b, P3 c) {
  const P3 ab = Sub(b, a), ac = Sub(c, a);
  const P3 n = Cross(ab, ac);
  const float scale = std::max({Dot(ab, ab), Dot(ac, ac), 1e-30f});
  // Both sides grow with the fourth power of the triangle's size, so the test judges its shape,
  // not its scale. Slivers must go this way because the face case divides by a sum equal to Dot(n,
  // n).
  if (Dot(n, n) <= 1e-12f * scale * scale) {
    // Degenerate: the nearest of the three edges.
    P3 best = ClosestOnSegment(p, a, b);
    float bestSq = Dot(Sub(p, best), Sub(p, best));
    for (P3 q : {ClosestOnSegment(p, b, c), ClosestOnSegment(p, c, a)}) {
      const float d = Dot(Sub(p, q), Sub(p, q));
      if (d < bestSq) {
        bestSq = d;
        best = q;
      }
    }
    return best;
  }
  // Regions of the vertices, then of the edges, then the face.
  const P3 ap = Sub(p, a);
  const float d1 = Dot(ab, ap), d2 = Dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return a;
  const P3 bp = Sub(p, b);
  const float d3 = Dot(ab, bp), d4 = Dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  const float vc = d1 * d4 - d3 * d2;
  // Here d1 - d3 equals the squared length of ab. With a (0, 0, 0), b (4, 0, 0), c (0, 4, 0) and p
  // (1, -2, 0), d1 is 4 and d3 is -12, so the point is a quarter along, (1, 0, 0).
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return Add(a, Mul(ab, d1 / (d1 - d3)));
  const P3 cp = Sub(p, c);
  const float d5 = Dot(ab, cp), d6 = Dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return Add(a, Mul(ac, d2 / (d2 - d6)));
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
    return Add(b, Mul(Sub(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6))));
  // The weights of b and c. For the same triangle and p (1, 1, 5), va, vb, vc are 128, 64, 64, so
  // v and w are 0.25 and the point is (1, 1, 0).
  const float denom = 1.0f / (va + vb + vc);
  const float v = vb * denom, w = vc * denom;
  return Add(a, Add(Mul(ab, v), Mul(ac, w)));
}

float SquaredDistanceToTriangle(P3 p, P3 a, P3 b, P3 c) {
  const P3 d = Sub(p, ClosestPointOnTriangle(p, a, b, c));
  return Dot(d, d);
}

TriangleShape::TriangleShape() = default;
TriangleShape::~TriangleShape() = default;
TriangleShape::TriangleShape(TriangleShape&&) noexcept = default;
TriangleShape& TriangleShape::operator=(TriangleShape&&) noexcept = default;
TriangleShape::TriangleShape(const TriangleShape& other)
    : m_tris(other.m_tris),
      m_bounds(other.m_bounds),
      m_index(other.m_index ? std::make_unique<SpatialGrid<3>>(*other.m_index) : nullptr) {}
TriangleShape& TriangleShape::operator=(const TriangleShape& other) {
  if (this != &other) {
    m_tris = other.m_tris;
    m_bounds = other.m_bounds;
    m_index = other.m_index ? std::make_unique<SpatialGrid<3>>(*other.m_index) : nullptr;
  }
  return *this;
}

void TriangleShape::Clear() {
  m_tris.clear();
  m_bounds = Box3::Empty();
  m_index.reset();
}

// Each triangle keeps its own box, used both for the grid and for rejection in queries.
void TriangleShape::AddTriangle(P3 a, P3 b, P3 c) {
  m_index.reset();
  Tri t{a, b, c, Box3::Empty()};
  t.box.Add(&a.x);
  t.box.Add(&b.x);
  t.box.Add(&c.x);
  m_bounds.Add(t.box);
  m_tris.push_back(t);
}

void TriangleShape::Finish() {
  m_index.reset();
  if (m_tris.size() <= kIndexAbove) return;
  std::vector<Box3> boxes;
  boxes.reserve(m_tris.size());
  for (const Tri& t : m_tris) boxes.push_back(t.box);
  m_index = std::make_unique<SpatialGrid<3>>();
  m_index->Build(boxes);
}

// Measures to the surface only: a point enclosed by the triangles gets its distance to the nearest
// one, not 0. As with polygons, the result may exceed limitSq.
float TriangleShape::SquaredDistanceWithin(P3 p, float limitSq) const {
  if (m_tris.empty()) return kHuge;
  const float pt[3] = {p.x, p.y, p.z};
  if (m_bounds.SquaredDistance(pt) > limitSq) return kHuge;
  float best = kHuge;
  auto consider = [&](const Tri& t) {
    const float boxSq = t.box.SquaredDistance(pt);
    if (boxSq < best && boxSq <= limitSq) best = std::min(best, SquaredDistanceToTriangle(p, t.a, t.b, t.c));
  };
  // The size check also keeps the fixed array below from overrunning.
  if (!m_index && m_tris.size() <= kIndexAbove) {
    // The triangle of the nearest box first: its exact distance mostly rules
    // out the rest by their boxes.
    float boxes[kIndexAbove];
    std::size_t nearest = 0;
    for (std::size_t i = 0; i < m_tris.size(); ++i) {
      boxes[i] = m_tris[i].box.SquaredDistance(pt);
      if (boxes[i] < boxes[nearest]) nearest = i;
    }
    // If even the nearest box is out of reach, so are the others.
    if (boxes[nearest] > limitSq) return kHuge;
    auto exact = [&](std::size_t i) {
      const Tri& t = m_tris[i];
      best = std::min(best, SquaredDistanceToTriangle(p, t.a, t.b, t.c));
    };
    exact(nearest);
    // Stops once the point touches a triangle, as nothing can be nearer than 0.
    for (std::size_t i = 0; i < m_tris.size() && best > 0; ++i)
      if (boxes[i] < best && i != nearest) exact(i);
    return best;
  }
  // Without a finite limit there is no box to search by, so the triangles are scanned.
  if (m_index && limitSq < kHuge) {
    const Box3 near = Box3::Around(pt, std::sqrt(limitSq));
    m_index->Query(near, [&](std::uint32_t i) { consider(m_tris[i]); });
  } else {
    for (const Tri& t : m_tris) consider(t);
  }
  return best;
}

}  // namespace engine::physics
