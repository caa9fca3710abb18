/*
 * Turns an outer ring with holes into triangles by ear clipping. Each ring becomes a circular
 * linked list of nodes, and each hole is spliced into the outer list through a doubled bridge
 * edge, so the clipper sees a single ring. That ring is then stripped of flat corners and cut down
 * ear by ear, with a grid of reflex vertices making the "is this ear empty" test cheap. The order
 * matters: winding is settled before linking, bridging comes before filtering, and the grid is
 * built from the filtered ring.
 */
#include "tools/picture-kit/triangulate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kit {
namespace {

// Links are indices rather than pointers because the node vector grows while rings are added and
// bridges are made. Several nodes may share one output vertex.
struct Node {
  std::uint32_t vertex;  // output vertex index
  double x, y;
  std::uint32_t prev, next;
  bool removed = false;
};

// Holds a reference to the result, which must outlive the clipper. Nodes are unlinked but not
// erased, so indices kept in the grid stay valid.
class EarClipper {
 public:
  explicit EarClipper(Triangulation& out) : m_out(out) {}

  void Run(const Ring& outerIn, const std::vector<Ring>& holesIn) {
    Ring outer = outerIn;
    // The corner tests below read a positive turn as convex, so the outer ring must have positive
    // area and holes negative. Reversing a copy lets callers pass either winding.
    if (SignedArea(outer) < 0) std::reverse(outer.begin(), outer.end());
    const std::uint32_t start = AddRing(outer);
    if (start == kNil) return;
    // Holes, rightmost first, each bridged into the growing outer ring.
    struct HoleRef {
      std::uint32_t node;
      double maxX;
    };
    std::vector<HoleRef> holes;
    for (const Ring& h : holesIn) {
      Ring hole = h;
      if (SignedArea(hole) > 0) std::reverse(hole.begin(), hole.end());
      const std::uint32_t hs = AddRing(hole);
      if (hs == kNil) continue;
      std::uint32_t right = hs;
      std::uint32_t p = hs;
      do {
        // The bridge ray runs towards larger x, so it has to leave from the hole's rightmost
        // vertex or it would cross the hole itself. Ties go to the smaller y.
        if (m_nodes[p].x > m_nodes[right].x || (m_nodes[p].x == m_nodes[right].x && m_nodes[p].y < m_nodes[right].y))
          right = p;
        p = m_nodes[p].next;
      } while (p != hs);
      holes.push_back({right, m_nodes[right].x});
    }
    // With the rightmost hole first, any hole lying on a later ray is already part of the outer
    // ring, so a bridge can end on it.
    std::sort(holes.begin(), holes.end(), [](const HoleRef& a, const HoleRef& b) { return a.maxX > b.maxX; });
    std::uint32_t outerStart = start;
    for (const HoleRef& h : holes) {
      const std::uint32_t bridge = FindBridge(h.node, outerStart);
      if (bridge == kNil) continue;  // cannot happen for a hole inside the ring; skipped to stay safe
      Split(bridge, h.node);
      // The bridge node is still on the merged ring, so it can start the walk for the next hole.
      outerStart = bridge;
    }
    Clip(Filter(outerStart));
  }

 private:
  static constexpr std::uint32_t kNil = std::numeric_limits<std::uint32_t>::max();

  // Twice the signed area of a, b, c: (0,0), (4,0), (4,4) gives 16. Positive is a convex corner at
  // b, zero a flat one, negative a reflex one.
  static double Orient(const Node& a, const Node& b, const Node& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  }
  static bool Same(const Node& a, const Node& b) { return a.x == b.x && a.y == b.y; }
  // Expects a, b, c in positive order; points on an edge or corner count as inside.
  static bool InTriangle(const Node& a, const Node& b, const Node& c, double px, double py) {
    const double d1 = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
    const double d2 = (c.x - b.x) * (py - b.y) - (c.y - b.y) * (px - b.x);
    const double d3 = (a.x - c.x) * (py - c.y) - (a.y - c.y) * (px - c.x);
    return d1 >= 0 && d2 >= 0 && d3 >= 0;
  }
  static bool InTriangleStrict(const Node& a, const Node& b, const Node& c, double px, double py) {
    const double d1 = (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
    const double d2 = (c.x - b.x) * (py - b.y) - (c.y - b.y) * (px - b.x);
    const double d3 = (a.x - c.x) * (py - c.y) - (a.y - c.y) * (px - c.x);
    return d1 > 0 && d2 > 0 && d3 > 0;
  }

  // Appends the points to the output and links them into a ring, skipping consecutive repeats.
  // Returns kNil when fewer than three nodes remain; vertices already appended stay in the output,
  // so some may be used by no triangle.
  std::uint32_t AddRing(const Ring& ring) {
    std::uint32_t first = kNil, last = kNil;
    for (const DVec2& p : ring) {
      if (last != kNil && m_nodes[last].x == p.x && m_nodes[last].y == p.y) continue;
      const std::uint32_t v = std::uint32_t(m_out.vertices.size());
      m_out.vertices.push_back(p);
      const std::uint32_t n = std::uint32_t(m_nodes.size());
      m_nodes.push_back({v, p.x, p.y, n, n});
      if (first == kNil) {
        first = n;
      } else {
        m_nodes[n].prev = last;
        m_nodes[last].next = n;
      }
      last = n;
    }
    if (first == kNil) return kNil;
    m_nodes[first].prev = last;
    m_nodes[last].next = first;
    // A ring that repeats its first point at the end loses the repeat here. The first test keeps a
    // one-node ring from removing its only node.
    if (last != first && Same(m_nodes[first], m_nodes[last])) Remove(last);
    std::size_t count = 0;
    std::uint32_t p = first;
    do {
      ++count;
      p = m_nodes[p].next;
    } while (p != first);
    return count >= 3 ? first : kNil;
  }

  // The removed node keeps its own prev and next, which Filter relies on to step back after a
  // removal.
  void Remove(std::uint32_t n) {
    Node& node = m_nodes[n];
    m_nodes[node.prev].next = node.next;
    m_nodes[node.next].prev = node.prev;
    node.removed = true;
  }

  // Is the direction from a to b inside the polygon's angle at a?
  bool LocallyInside(std::uint32_t ai, double bx, double by) const {
    const Node& a = m_nodes[ai];
    const Node& p = m_nodes[a.prev];
    const Node& n = m_nodes[a.next];
    const double dx = bx - a.x, dy = by - a.y;
    const double toNext = (n.x - a.x) * dy - (n.y - a.y) * dx;  // cross(next - a, d)
    const double toPrev = dx * (p.y - a.y) - dy * (p.x - a.x);  // cross(d, prev - a)
    // At a convex corner the direction must lie on the inner side of both edges; at a reflex
    // corner one of them is enough.
    if (Orient(p, a, n) >= 0) return toNext >= 0 && toPrev >= 0;
    return toNext >= 0 || toPrev >= 0;
  }

  // Casts a ray from the hole vertex towards larger x, takes the nearest edge it meets, then picks
  // a ring vertex visible from the hole. Returns kNil when the ray meets no edge.
  std::uint32_t FindBridge(std::uint32_t holeNode, std::uint32_t outerStart) {
    const Node& m = m_nodes[holeNode];
    const double mx = m.x, my = m.y;
    double bestX = std::numeric_limits<double>::infinity();
    std::uint32_t edge = kNil;
    std::uint32_t p = outerStart;
    do {
      const Node& a = m_nodes[p];
      const Node& b = m_nodes[a.next];
      if ((a.y <= my && b.y >= my) || (a.y >= my && b.y <= my)) {
        if (a.y != b.y) {
          // For a hole vertex (2,1) and an edge from (4,0) to (6,4), x is 4 + 1 * 2 / 4 = 4.5. The
          // ray does not hit an end, so the candidate is the end further right, (6,4).
          const double x = a.x + (my - a.y) * (b.x - a.x) / (b.y - a.y);
          // Only edges that see the hole on their inner side count.
          if (x >= mx && x < bestX && Orient(a, b, m) >= 0) {
            bestX = x;
            edge = p;
          }
        } else if (a.y == my) {
          const double x = std::min(a.x, b.x);
          if (x >= mx && x < bestX) {
            bestX = x;
            edge = p;
          }
        }
      }
      p = a.next;
    } while (p != outerStart);
    if (edge == kNil) return kNil;
    const Node& ea = m_nodes[edge];
    const Node& eb = m_nodes[ea.next];
    std::uint32_t candidate;
    if (ea.x == bestX && ea.y == my) candidate = edge;
    else if (eb.x == bestX && eb.y == my) candidate = ea.next;
    else candidate = ea.x > eb.x ? edge : ea.next;
    const Node& c = m_nodes[candidate];
    // Reflex outer vertices inside the triangle (m, hit point, candidate) may
    // hide the candidate; take the one closest in angle to the ray.
    const Node hit{0, bestX, my, 0, 0};
    std::uint32_t best = candidate;
    if (!(c.x == bestX && c.y == my)) {
      double bestTan = std::numeric_limits<double>::infinity(), bestDist = bestTan;
      const Node& t0 = m;
      // Orders the triangle positively whether the candidate is above or below the ray, as
      // InTriangle requires.
      const Node& t1 = my < c.y ? hit : c;
      const Node& t2 = my < c.y ? c : hit;
      p = outerStart;
      do {
        const Node& q = m_nodes[p];
        if (p != candidate && q.x >= mx && InTriangle(t0, t1, t2, q.x, q.y) &&
            Orient(m_nodes[q.prev], q, m_nodes[q.next]) <= 0) {
          const double tan = std::fabs(my - q.y) / std::max(q.x - mx, 1e-300);
          const double dist = q.x - mx;
          if ((tan < bestTan || (tan == bestTan && dist < bestDist)) && LocallyInside(p, mx, my)) {
            best = p;
            bestTan = tan;
            bestDist = dist;
          }
        }
        p = q.next;
      } while (p != outerStart);
    }
    // A bridged vertex has copies; use the copy whose angle contains the hole.
    p = outerStart;
    do {
      if (Same(m_nodes[p], m_nodes[best]) && LocallyInside(p, mx, my)) return p;
      p = m_nodes[p].next;
    } while (p != outerStart);
    return best;
  }

  // Joins the ring of b into the ring of a with a two-way bridge a-b.
  void Split(std::uint32_t a, std::uint32_t b) {
    // Nodes are reached by index throughout, since push_back may move them. The merged ring runs
    // a, b, round the hole to b2, then a2 and on to a's old next; the copies reuse the output
    // vertices of a and b.
    const std::uint32_t a2 = std::uint32_t(m_nodes.size());
    m_nodes.push_back({m_nodes[a].vertex, m_nodes[a].x, m_nodes[a].y, kNil, kNil});
    const std::uint32_t b2 = std::uint32_t(m_nodes.size());
    m_nodes.push_back({m_nodes[b].vertex, m_nodes[b].x, m_nodes[b].y, kNil, kNil});
    const std::uint32_t an = m_nodes[a].next, bp = m_nodes[b].prev;
    m_nodes[a].next = b;
    m_nodes[b].prev = a;
    m_nodes[a2].next = an;
    m_nodes[an].prev = a2;
    m_nodes[b2].next = a2;
    m_nodes[a2].prev = b2;
    m_nodes[bp].next = b2;
    m_nodes[b2].prev = bp;
  }

  // Drops repeated and collinear points; returns a live node or kNil.
  std::uint32_t Filter(std::uint32_t start) {
    if (start == kNil) return kNil;
    std::uint32_t p = start, end = start;
    bool again;
    do {
      again = false;
      Node& n = m_nodes[p];
      if (n.next == p || n.prev == n.next) return n.next == p ? kNil : p;
      if (Same(n, m_nodes[n.next]) || Orient(m_nodes[n.prev], n, m_nodes[n.next]) == 0) {
        Remove(p);
        // Removing a node changes the corner before it, so the walk steps back and must make a
        // full clean turn from there.
        p = end = n.prev;
        if (p == m_nodes[p].next) return kNil;
        again = true;
      } else {
        p = n.next;
      }
    } while (again || p != end);
    return end;
  }

  // Files only reflex and flat vertices, as only they can block an ear. In a simple ring clipping
  // narrows the neighbouring angles, so no new reflex vertex appears and the grid is built once.
  void BuildGrid(std::uint32_t start) {
    Bounds b;
    std::size_t count = 0;
    std::uint32_t p = start;
    do {
      b.Add(DVec2{m_nodes[p].x, m_nodes[p].y});
      ++count;
      p = m_nodes[p].next;
    } while (p != start);
    m_gridMinX = b.minX;
    m_gridMinY = b.minY;
    const double side = std::max({b.Width(), b.Height(), 1.0});
    // 400 nodes give sqrt(400) / 2 = 10 cells a side. For a 200 by 100 box the step is about 20,
    // so offset (75, 45) falls in column 3, row 2, cell 23.
    m_gridN = std::clamp(int(std::sqrt(double(count)) / 2), 1, 256);
    m_gridStep = side / m_gridN * (1 + 1e-9);
    m_grid.assign(std::size_t(m_gridN) * m_gridN, {});
    p = start;
    do {
      const Node& n = m_nodes[p];
      if (Orient(m_nodes[n.prev], n, m_nodes[n.next]) <= 0) m_grid[Cell(n.x, n.y)].push_back(p);
      p = n.next;
    } while (p != start);
  }
  int CellX(double x) const { return std::clamp(int((x - m_gridMinX) / m_gridStep), 0, m_gridN - 1); }
  int CellY(double y) const { return std::clamp(int((y - m_gridMinY) / m_gridStep), 0, m_gridN - 1); }
  std::size_t Cell(double x, double y) const { return std::size_t(CellY(y)) * m_gridN + CellX(x); }

  // Counts live reflex (or flat) vertices in the triangle a b c, other than
  // a, b and c themselves; stops at `limit`.
  int Blockers(std::uint32_t ai, std::uint32_t bi, std::uint32_t ci, bool strict, int limit) const {
    const Node& a = m_nodes[ai];
    const Node& b = m_nodes[bi];
    const Node& c = m_nodes[ci];
    const double minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    const double minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
    int found = 0;
    for (int cy = CellY(minY); cy <= CellY(maxY); ++cy)
      for (int cx = CellX(minX); cx <= CellX(maxX); ++cx)
        for (std::uint32_t pi : m_grid[std::size_t(cy) * m_gridN + cx]) {
          const Node& p = m_nodes[pi];
          // The grid is not updated during clipping, so removed nodes are skipped here.
          if (p.removed || pi == ai || pi == bi || pi == ci) continue;
          if (p.x < minX || p.x > maxX || p.y < minY || p.y > maxY) continue;
          if (Orient(m_nodes[p.prev], p, m_nodes[p.next]) > 0) continue;  // became convex
          if (strict ? InTriangleStrict(a, b, c, p.x, p.y) : InTriangle(a, b, c, p.x, p.y))
            if (++found >= limit) return found;
        }
    return found;
  }

  void Emit(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    m_out.indices.push_back(m_nodes[a].vertex);
    m_out.indices.push_back(m_nodes[b].vertex);
    m_out.indices.push_back(m_nodes[c].vertex);
  }

  // Emits a triangle for each clipped corner until two nodes are left. A square 0, 1, 2, 3
  // starting at 0 gives (3, 0, 1), moves to 2, gives (1, 2, 3) and ends.
  void Clip(std::uint32_t ear) {
    if (ear == kNil) return;
    BuildGrid(ear);
    std::uint32_t stop = ear;
    int stage = 0;
    while (m_nodes[ear].prev != m_nodes[ear].next) {
      const std::uint32_t prev = m_nodes[ear].prev, next = m_nodes[ear].next;
      const double o = Orient(m_nodes[prev], m_nodes[ear], m_nodes[next]);
      bool clip = false;
      if (o == 0 || Same(m_nodes[prev], m_nodes[ear]) || Same(m_nodes[ear], m_nodes[next])) {
        Remove(ear);  // flat corner: nothing to fill
        ear = stop = next;
        stage = 0;
        continue;
      }
      if (o > 0) {
        // Stage 0 also refuses ears merely touched by a vertex, such as a bridge copy lying on a
        // corner; stage 1 lets those through and refuses only vertices strictly inside.
        if (stage == 0) clip = Blockers(prev, ear, next, false, 1) == 0;
        else if (stage == 1) clip = Blockers(prev, ear, next, true, 1) == 0;
        else clip = true;  // last resort: any convex corner
      }
      if (clip) {
        Emit(prev, ear, next);
        Remove(ear);
        // Skipping a vertex after a cut spreads the ears around the ring instead of fanning from
        // one corner. Resetting stop and stage gives the smaller ring a fresh strict pass.
        ear = stop = m_nodes[next].next;
        stage = 0;
        continue;
      }
      ear = next;
      // A full turn without a removal relaxes the test by one stage, so the loop ends after at
      // most three fruitless turns.
      if (ear == stop) {
        if (++stage > 2) {
          // Only reflex corners left (a broken ring): nothing sensible to fill.
          return;
        }
      }
    }
  }

  Triangulation& m_out;
  std::vector<Node> m_nodes;
  std::vector<std::vector<std::uint32_t>> m_grid;
  double m_gridMinX = 0, m_gridMinY = 0, m_gridStep = 1;
  int m_gridN = 1;
};

}  // namespace

// An outer ring with fewer than three usable points yields no indices, and its holes are then not
// read.
Triangulation Triangulate(const Ring& outer, const std::vector<Ring>& holes) {
  Triangulation out;
  EarClipper(out).Run(outer, holes);
  return out;
}

}  // namespace kit
