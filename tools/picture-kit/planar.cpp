/*
 * Cuts overlapping painted shapes into flat regions, each owned by the topmost shape that covers
 * it, and finds the border lines between owners. Coordinates are snapped to an integer grid so
 * that the side tests are exact. Segments are split where they meet and become a half-edge graph,
 * whose faces are traced as cycles and given owners; tiny faces then pass to a neighbour before
 * regions and borders are read off. Each stage fills members that the next one reads, so the order
 * in Run is fixed. Results stay in grid units, with the step and origin needed to map them back.
 */
#include "tools/picture-kit/planar.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

namespace kit {
namespace {

// The longer side of the picture spans 1048576 grid units. Coordinates are clamped to between -4
// and 5 times that, so differences stay below 10 million and their products fit easily in 64 bits.
constexpr double kGrid = double(1 << 20);

// Mixes the bits so that neighbouring grid points spread over the buckets. Negative coordinates
// wrap to unsigned values, which is well defined and loses nothing.
struct PtHash {
  std::size_t operator()(const IPt& p) const {
    std::uint64_t h = std::uint64_t(p.x) * 0x9E3779B97F4A7C15ull ^ (std::uint64_t(p.y) + 0x632BE59BD9B4E019ull);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    return std::size_t(h ^ (h >> 29));
  }
};

struct PairHash {
  std::size_t operator()(const std::pair<std::uint32_t, std::uint32_t>& p) const {
    // Both ids fit side by side in 64 bits, so distinct pairs stay distinct before hashing. (1, 2)
    // and (2, 1) differ, which is why callers put the smaller id first.
    return std::hash<std::uint64_t>{}((std::uint64_t(p.first) << 32) | p.second);
  }
};

struct Segment {
  IPt a, b;
};

bool StrictlyInside(IPt p, IPt a, IPt b) {  // p on the line of ab, strictly between a and b
  if (p == a || p == b) return false;
  // Only the position along ab is tested, so the caller must already know that p lies on the line.
  // For a = (0, 0), b = (10, 0), the point (4, 0) gives 40 and 60 and passes, while (12, 0) gives
  // 120 and -20 and fails.
  const std::int64_t d1 = (p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y);
  const std::int64_t d2 = (p.x - b.x) * (a.x - b.x) + (p.y - b.y) * (a.y - b.y);
  return d1 > 0 && d2 > 0;
}

// Callers multiply signs instead of the cross products themselves, whose product could overflow 64
// bits.
int Sign(std::int64_t v) { return (v > 0) - (v < 0); }

// Angular order of direction vectors, counter-clockwise from +x.
bool AngleLess(IPt u, IPt v) {
  // False for angles from 0 up to but not including 180 degrees, true for the rest. Two directions
  // in the same half are less than 180 degrees apart, so the sign of their cross product orders
  // them exactly, without any angle being computed.
  auto half = [](IPt d) { return d.y < 0 || (d.y == 0 && d.x < 0); };
  const bool hu = half(u), hv = half(v);
  if (hu != hv) return !hu;
  return u.x * v.y - u.y * v.x > 0;
}

// Disjoint sets over the numbers 0 to n - 1. The root stands for its set, and MergeSlivers uses it
// as the index for per-set totals.
struct UnionFind {
  std::vector<std::uint32_t> parent;
  explicit UnionFind(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
  std::uint32_t Find(std::uint32_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  }
  void Unite(std::uint32_t a, std::uint32_t b) {
    a = Find(a);
    b = Find(b);
    // The smaller root wins, so a set's root is its smallest member whatever the order of the
    // calls.
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
  }
};

// Uniform grid of boxes for the owner look-ups.
class BoxGrid {
 public:
  // Enters each non-empty box in every cell it overlaps. Boxes are added by rising index, so each
  // cell's list is ascending too.
  void Build(const std::vector<Bounds>& boxes, int cells) {
    m_cells = cells;
    m_step = kGrid / cells;
    m_lists.assign(std::size_t(cells) * cells, {});
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      const Bounds& b = boxes[i];
      if (b.Empty()) continue;
      const int x0 = Cell(b.minX), x1 = Cell(b.maxX), y0 = Cell(b.minY), y1 = Cell(b.maxY);
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) m_lists[std::size_t(y) * m_cells + x].push_back(std::uint32_t(i));
    }
  }
  // Gives candidates only: a box in the list shares the cell with p but need not contain it.
  const std::vector<std::uint32_t>& At(DVec2 p) const {
    return m_lists[std::size_t(Cell(p.y)) * m_cells + Cell(p.x)];
  }

 private:
  // Values outside the grid go to the edge cells. Boxes and points are clamped alike, so a point
  // inside a box always finds that box in its cell.
  int Cell(double v) const { return std::clamp(int(std::floor(v / m_step)), 0, m_cells - 1); }
  int m_cells = 1;
  double m_step = 1;
  std::vector<std::vector<std::uint32_t>> m_lists;
};

// Serves for one Run only, since the stages append to members that are not reset. It keeps a
// reference to the shapes, which must outlive it.
class Planar {
 public:
  Planar(const std::vector<PaintShape>& shapes, const Bounds& area, const PlanarParams& params)
      : m_shapes(shapes), m_params(params) {
    // The small floor keeps the division below defined for an area without extent.
    const double side = std::max({area.Width(), area.Height(), 1e-9});
    // An area of 20 by 10 gives a scale of 52428.8 units and a clip corner of (1048576, 524288).
    m_scale = kGrid / side;
    m_originX = area.minX;
    m_originY = area.minY;
    m_clip = {std::llround(area.Width() * m_scale), std::llround(area.Height() * m_scale)};
  }

  PlanarResult Run() {
    SnapShapes();
    SplitSegments();
    BuildGraph();
    TraceCycles();
    AssignOwners();
    MergeSlivers();
    PlanarResult out;
    out.gridStep = 1.0 / m_scale;
    out.originX = m_originX;
    out.originY = m_originY;
    out.mergedSlivers = m_merged;
    BuildRegions(out);
    BuildBorders(out);
    return out;
  }

 private:
  IPt ToGrid(DVec2 p) const {
    // Far-away geometry is clamped: it lies outside the picture and is cut off there.
    const double x = std::clamp((p.x - m_originX) * m_scale, -4 * kGrid, 5 * kGrid);
    const double y = std::clamp((p.y - m_originY) * m_scale, -4 * kGrid, 5 * kGrid);
    // Equal input points round to the same grid point, so corners that shapes share stay shared.
    return {std::llround(x), std::llround(y)};
  }

  // ---- 1. snapping: every ring edge becomes a unique undirected segment ----
  struct RingEdge {
    std::uint32_t segment;
    // True when the ring runs against the stored direction of the segment, which goes from the
    // lower point id to the higher.
    bool reversed;
  };
  void SnapShapes() {
    // Neighbouring shapes that run along the same two points find one entry here and share the
    // segment, in whichever direction each passes it.
    std::unordered_map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t, PairHash> segIndex;
    std::unordered_map<IPt, std::uint32_t, PtHash> ptIndex;
    auto pointId = [&](IPt p) {
      auto [it, added] = ptIndex.try_emplace(p, std::uint32_t(m_points.size()));
      if (added) m_points.push_back(p);
      return it->second;
    };
    // The picture's frame is one more outline that owns nothing: faces are
    // cut at it, and everything outside it belongs to no shape.
    m_shapeRings.resize(m_shapes.size() + 1);
    // The corners are derived back from m_clip, so that ToGrid rounds them to exactly 0 and the
    // clip values.
    const Ring frame{{m_originX, m_originY},
                     {m_originX + double(m_clip.x) / m_scale, m_originY},
                     {m_originX + double(m_clip.x) / m_scale, m_originY + double(m_clip.y) / m_scale},
                     {m_originX, m_originY + double(m_clip.y) / m_scale}};
    // Goes one past the last shape: that extra turn adds the frame. AssignOwners stops before it,
    // so the frame cuts faces but is never an owner.
    for (std::size_t s = 0; s <= m_shapes.size(); ++s) {
      const std::vector<Ring> frameRings{frame};
      const std::vector<Ring>& rings = s < m_shapes.size() ? m_shapes[s].rings : frameRings;
      for (const Ring& ring : rings) {
        IRing snapped;
        for (const DVec2& p : ring) {
          const IPt g = ToGrid(p);
          // Points closer than the grid can tell apart snap together; repeats would make edges of
          // zero length.
          if (snapped.empty() || !(snapped.back() == g)) snapped.push_back(g);
        }
        while (snapped.size() > 1 && snapped.front() == snapped.back()) snapped.pop_back();
        // A ring that has collapsed to fewer than three points, or to zero signed area, is skipped
        // whole and adds no segments.
        if (snapped.size() < 3 || SignedArea2(snapped) == 0) continue;
        std::vector<RingEdge> edges;
        for (std::size_t i = 0; i < snapped.size(); ++i) {
          const std::uint32_t a = pointId(snapped[i]), b = pointId(snapped[(i + 1) % snapped.size()]);
          const auto key = std::minmax(a, b);
          auto [it, added] = segIndex.try_emplace({key.first, key.second}, std::uint32_t(m_segments.size()));
          if (added) m_segments.push_back({m_points[key.first], m_points[key.second]});
          edges.push_back({it->second, a != key.first});
        }
        m_shapeRings[s].push_back(std::move(edges));
      }
    }
    // Intersect writes into these lists by segment index, so they are sized only once all segments
    // are known.
    m_splits.assign(m_segments.size(), {});
  }

  // ---- 2. crossings and touches ----
  void SplitSegments() {
    const std::size_t n = m_segments.size();
    if (n == 0) return;
    double total = 0;
    for (const Segment& s : m_segments) total += std::hypot(double(s.b.x - s.a.x), double(s.b.y - s.a.y));
    // Twice the mean segment length, held between 512 and 262144 units. Larger cells would put
    // more pairs to the test, smaller ones would list each segment in more cells. A mean of 100
    // gives 200, raised to 512.
    const double cell = std::clamp(2.0 * total / double(n), kGrid / 2048, kGrid / 4);
    const int cells = int(std::ceil((kGrid + 2) / cell)) + 1;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> grid;
    // The cast to 32 bits first keeps a cell number of -1 from spilling its sign bits into the
    // other half of the key.
    auto key = [&](int cx, int cy) { return (std::uint64_t(std::uint32_t(cy)) << 32) | std::uint32_t(cx); };
    // Clamping bounds the loops below for geometry that reaches far outside the picture.
    auto cellOf = [&](double v) { return std::clamp(int(std::floor(v / cell)), -1, cells); };
    for (std::uint32_t i = 0; i < n; ++i) {
      const Segment& s = m_segments[i];
      const double ax = double(s.a.x), ay = double(s.a.y), bx = double(s.b.x), by = double(s.b.y);
      const double xmin = std::min(ax, bx), xmax = std::max(ax, bx);
      // Visits only the cells along the segment, column by column, instead of its whole bounding
      // box. The margin of one unit allows for rounding of crossing points and of the arithmetic.
      for (int cx = cellOf(xmin - 1); cx <= cellOf(xmax + 1); ++cx) {
        double y0, y1;
        // A vertical segment has no slope to divide by and covers its full height in its column.
        if (bx == ax) {
          y0 = std::min(ay, by);
          y1 = std::max(ay, by);
        } else {
          // Clips the segment to this column. For (0, 0) to (1000, 500) and cells of 512, column 0
          // gives x from 0 to 513 and so y from 0 to 256.5.
          const double x0 = std::max(xmin, cx * cell - 1), x1 = std::min(xmax, (cx + 1) * cell + 1);
          const double t0 = (x0 - ax) / (bx - ax), t1 = (x1 - ax) / (bx - ax);
          y0 = ay + (by - ay) * t0;
          y1 = ay + (by - ay) * t1;
          if (y0 > y1) std::swap(y0, y1);
        }
        for (int cy = cellOf(y0 - 1); cy <= cellOf(y1 + 1); ++cy) grid[key(cx, cy)].push_back(i);
      }
    }
    std::vector<std::uint64_t> pairs;
    for (auto& [k, list] : grid)
      for (std::size_t a = 0; a < list.size(); ++a)
        for (std::size_t b = a + 1; b < list.size(); ++b) {
          const std::uint32_t i = std::min(list[a], list[b]), j = std::max(list[a], list[b]);
          if (i != j) pairs.push_back((std::uint64_t(i) << 32) | j);
        }
    // Two segments can meet in several cells, and sorting brings the repeats together for removal.
    // It also makes the order of the tests independent of the hash map's iteration.
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    for (std::uint64_t p : pairs) Intersect(std::uint32_t(p >> 32), std::uint32_t(p));
  }

  // Only records split points for the two segments; the segments stay as they are, so the result
  // of one pair cannot disturb another. BuildGraph does the cutting.
  void Intersect(std::uint32_t i, std::uint32_t j) {
    const Segment& s = m_segments[i];
    const Segment& t = m_segments[j];
    // Rejects pairs whose boxes are apart. Boxes that merely touch go on, since an endpoint may
    // lie on the other segment.
    if (std::max(s.a.x, s.b.x) < std::min(t.a.x, t.b.x) || std::max(t.a.x, t.b.x) < std::min(s.a.x, s.b.x) ||
        std::max(s.a.y, s.b.y) < std::min(t.a.y, t.b.y) || std::max(t.a.y, t.b.y) < std::min(s.a.y, s.b.y))
      return;
    // Each value tells on which side of one segment an endpoint of the other lies, with 0 meaning
    // exactly on its line.
    const std::int64_t d1 = Cross(s.a, s.b, t.a), d2 = Cross(s.a, s.b, t.b);
    const std::int64_t d3 = Cross(t.a, t.b, s.a), d4 = Cross(t.a, t.b, s.b);
    if (d1 == 0 && d2 == 0) {  // collinear: each splits the other at its endpoints
      if (StrictlyInside(t.a, s.a, s.b)) m_splits[i].push_back(t.a);
      if (StrictlyInside(t.b, s.a, s.b)) m_splits[i].push_back(t.b);
      if (StrictlyInside(s.a, t.a, t.b)) m_splits[j].push_back(s.a);
      if (StrictlyInside(s.b, t.a, t.b)) m_splits[j].push_back(s.b);
      return;
    }
    // Both ends of one segment lie strictly on the same side of the other, so they cannot meet.
    if (Sign(d1) * Sign(d2) > 0 || Sign(d3) * Sign(d4) > 0) return;
    if (d1 == 0 || d2 == 0 || d3 == 0 || d4 == 0) {  // a touch: an endpoint lies on the other segment
      // Only the segment touched in its interior is split. Two segments that merely share an
      // endpoint get no split at all.
      if (d1 == 0 && StrictlyInside(t.a, s.a, s.b)) m_splits[i].push_back(t.a);
      if (d2 == 0 && StrictlyInside(t.b, s.a, s.b)) m_splits[i].push_back(t.b);
      if (d3 == 0 && StrictlyInside(s.a, t.a, t.b)) m_splits[j].push_back(s.a);
      if (d4 == 0 && StrictlyInside(s.b, t.a, t.b)) m_splits[j].push_back(s.b);
      return;
    }
    // The fraction along s where t crosses. For s from (0, 0) to (10, 0) and t from (4, -2) to (4,
    // 6), d3 and d4 are 32 and -48, so u is 32 / 80 = 0.4 and the point is (4, 0). Their signs
    // differ here, so the divisor is not zero.
    const long double u = (long double)d3 / ((long double)d3 - (long double)d4);
    const IPt p{std::llround((long double)s.a.x + (long double)(s.b.x - s.a.x) * u),
                std::llround((long double)s.a.y + (long double)(s.b.y - s.a.y) * u)};
    // After rounding, the crossing can fall on an endpoint, and that segment then needs no split.
    // The other may still take the same point, so both meet in one vertex.
    if (!(p == s.a) && !(p == s.b)) m_splits[i].push_back(p);
    if (!(p == t.a) && !(p == t.b)) m_splits[j].push_back(p);
  }

  // ---- 3. the planar graph ----
  std::uint32_t VertexId(IPt p) {
    // The same grid point always gets the same id, which is what joins the chains of different
    // segments. m_out grows along with m_vertices, so one index serves both.
    auto [it, added] = m_vertexIndex.try_emplace(p, std::uint32_t(m_vertices.size()));
    if (added) {
      m_vertices.push_back(p);
      m_out.emplace_back();
    }
    return it->second;
  }

  void BuildGraph() {
    // Collinear segments that overlap yield the same stretch more than once after splitting; this
    // keeps a single edge for it.
    std::unordered_map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t, PairHash> edgeIndex;
    m_chains.resize(m_segments.size());
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
      const Segment& s = m_segments[i];
      std::vector<IPt>& pts = m_splits[i];
      const IPt d{s.b.x - s.a.x, s.b.y - s.a.y};
      // The dot product with the direction of the segment orders points from a to b without a
      // division.
      auto along = [&](const IPt& p) { return (p.x - s.a.x) * d.x + (p.y - s.a.y) * d.y; };
      std::sort(pts.begin(), pts.end(), [&](const IPt& p, const IPt& q) { return along(p) < along(q); });
      std::vector<IPt> chain{s.a};
      // Different crossings may round to the same point, and sorting has put such repeats side by
      // side.
      for (const IPt& p : pts)
        if (!(p == chain.back())) chain.push_back(p);
      if (!(chain.back() == s.b)) chain.push_back(s.b);
      for (std::size_t k = 0; k + 1 < chain.size(); ++k) {
        const std::uint32_t u = VertexId(chain[k]), v = VertexId(chain[k + 1]);
        if (u == v) continue;
        const auto key = std::minmax(u, v);
        auto [it, added] = edgeIndex.try_emplace({key.first, key.second}, std::uint32_t(m_edgeFrom.size()));
        if (added) {
          m_edgeFrom.push_back(key.first);
          m_edgeTo.push_back(key.second);
        }
      }
      // Kept whole because AssignOwners rebuilds the shapes' outlines from the chains.
      m_chains[i] = std::move(chain);
    }
    m_splits.clear();
    // Half-edge h = 2e runs from m_edgeFrom to m_edgeTo, 2e + 1 back.
    for (std::uint32_t e = 0; e < m_edgeFrom.size(); ++e) {
      m_out[m_edgeFrom[e]].push_back(2 * e);
      m_out[m_edgeTo[e]].push_back(2 * e + 1);
    }
    m_slot.assign(m_edgeFrom.size() * 2, 0);
    for (std::uint32_t v = 0; v < m_vertices.size(); ++v) {
      auto& list = m_out[v];
      std::sort(list.begin(), list.end(), [&](std::uint32_t a, std::uint32_t b) {
        return AngleLess(Dir(a), Dir(b));
      });
      // Remembers where each half-edge stands in its sorted list, so CwFromTwin needs no search.
      // It must be filled after the sort.
      for (std::uint32_t k = 0; k < list.size(); ++k) m_slot[list[k]] = k;
    }
  }
  // Half-edge 7 belongs to edge 3 and is odd, so it starts at m_edgeTo[3].
  std::uint32_t Origin(std::uint32_t h) const { return (h & 1) ? m_edgeTo[h >> 1] : m_edgeFrom[h >> 1]; }
  std::uint32_t Dest(std::uint32_t h) const { return Origin(h ^ 1); }
  IPt Dir(std::uint32_t h) const {
    const IPt a = m_vertices[Origin(h)], b = m_vertices[Dest(h)];
    return {b.x - a.x, b.y - a.y};
  }
  // The out-edge at the head of h that comes first clockwise from h's twin:
  // following it keeps the face of h on the left.
  std::uint32_t CwFromTwin(std::uint32_t h, std::uint32_t step) const {
    const std::uint32_t twin = h ^ 1;
    const auto& list = m_out[Origin(twin)];
    const std::uint32_t n = std::uint32_t(list.size());
    // Adding n before subtracting keeps the unsigned value from wrapping: slot 0 of 4 with step 1
    // gives slot 3. At a dead end n is 1 and the twin itself comes back, so the walk turns around.
    return list[(m_slot[twin] + n - (step % n)) % n];
  }

  // ---- 4. faces ----
  void TraceCycles() {
    const std::size_t halves = m_edgeFrom.size() * 2;
    // UINT32_MAX marks half-edges not yet visited. Each ends up in exactly one cycle.
    m_cycleOf.assign(halves, UINT32_MAX);
    for (std::uint32_t h0 = 0; h0 < halves; ++h0) {
      if (m_cycleOf[h0] != UINT32_MAX) continue;
      const std::uint32_t c = std::uint32_t(m_cycleStart.size());
      m_cycleStart.push_back(h0);
      double area = 0;
      std::uint32_t h = h0;
      do {
        m_cycleOf[h] = c;
        const IPt a = m_vertices[Origin(h)], b = m_vertices[Dest(h)];
        // Adds up twice the signed area. With the face on the left, its outer outline comes out
        // positive, while the outline of a hole in it is a separate, negative cycle. An edge
        // walked out and back adds nothing.
        area += double(a.x) * double(b.y) - double(b.x) * double(a.y);
        h = CwFromTwin(h, 1);
      } while (h != h0 && m_cycleOf[h] == UINT32_MAX);
      m_cycleArea2.push_back(area);
    }
  }

  // ---- 5. owners ----
  void AssignOwners() {
    // The shapes' outlines as the graph has them (split where anything crosses).
    m_refined.resize(m_shapes.size());
    std::vector<Bounds> boxes(m_shapes.size());
    for (std::size_t s = 0; s < m_shapes.size(); ++s) {
      for (const auto& ring : m_shapeRings[s]) {
        Ring r;
        for (const RingEdge& e : ring) {
          const auto& chain = m_chains[e.segment];
          // The last point of each chain is left out, as the next edge starts with it. A chain A,
          // B, C gives A, B forwards and C, B when reversed.
          if (!e.reversed)
            for (std::size_t k = 0; k + 1 < chain.size(); ++k) r.push_back({double(chain[k].x), double(chain[k].y)});
          else
            for (std::size_t k = chain.size() - 1; k > 0; --k) r.push_back({double(chain[k].x), double(chain[k].y)});
        }
        for (const DVec2& p : r) boxes[s].Add(p);
        m_refined[s].push_back(std::move(r));
      }
    }
    m_shapeBoxes = boxes;
    m_boxGrid.Build(boxes, 64);

    // Owner -1 means that no shape covers the face.
    m_owner.assign(m_cycleStart.size(), -1);
    for (std::uint32_t c = 0; c < m_cycleStart.size(); ++c) {
      // Sample beside the three longest edges of the face and take the vote.
      std::uint32_t best[3] = {UINT32_MAX, UINT32_MAX, UINT32_MAX};
      // Squared lengths are enough for ranking. Starting at -1 lets the first edges in; a cycle of
      // two half-edges leaves the third place unused.
      double bestLen[3] = {-1, -1, -1};
      std::uint32_t h = m_cycleStart[c];
      do {
        const IPt d = Dir(h);
        const double len = double(d.x) * d.x + double(d.y) * d.y;
        for (int k = 0; k < 3; ++k)
          if (len > bestLen[k]) {
            // Moves the shorter entries down one place, so the three stay ordered from longest to
            // shortest.
            for (int m = 2; m > k; --m) {
              best[m] = best[m - 1];
              bestLen[m] = bestLen[m - 1];
            }
            best[k] = h;
            bestLen[k] = len;
            break;
          }
        h = CwFromTwin(h, 1);
      } while (h != m_cycleStart[c]);
      int votes[3];
      int count = 0;
      for (int k = 0; k < 3 && best[k] != UINT32_MAX; ++k) votes[count++] = OwnerBeside(best[k]);
      // The longest edge decides unless the other two agree against it: votes 2, 5, 5 give 5,
      // while 2, 5, 7 give 2.
      int owner = votes[0];
      if (count == 3 && votes[1] == votes[2] && votes[0] != votes[1]) owner = votes[1];
      m_owner[c] = owner;
    }
  }

  DVec2 ProbeLeft(std::uint32_t h) const {
    const IPt a = m_vertices[Origin(h)], b = m_vertices[Dest(h)];
    const DVec2 pa{double(a.x), double(a.y)}, pb{double(b.x), double(b.y)};
    // The midpoint of the edge, moved 0.05 grid units towards the face. In a face thinner than
    // that the probe can miss, so a single probe is not relied on in AssignOwners.
    return (pa + pb) * 0.5 + Normalized(Perp(pb - pa)) * 0.05;
  }
  int OwnerBeside(std::uint32_t h) const { return OwnerAt(ProbeLeft(h)); }
  // Lists the start points of the cycle's half-edges in walking order, without repeating the first
  // at the end.
  Ring CycleRing(std::uint32_t c) const {
    Ring r;
    std::uint32_t h = m_cycleStart[c];
    do {
      const IPt p = m_vertices[Origin(h)];
      r.push_back({double(p.x), double(p.y)});
      h = CwFromTwin(h, 1);
    } while (h != m_cycleStart[c]);
    return r;
  }

  // The highest shape index that covers p wins, since later shapes are painted over earlier ones.
  // Outside the frame the answer is -1 even where a shape reaches that far.
  int OwnerAt(DVec2 p) const {
    if (p.x < 0 || p.y < 0 || p.x > double(m_clip.x) || p.y > double(m_clip.y)) return -1;
    int owner = -1;
    for (std::uint32_t s : m_boxGrid.At(p)) {
      // Shapes below the owner already found cannot change the answer, so the costlier inside test
      // is spared.
      if (int(s) <= owner) continue;
      const Bounds& b = m_shapeBoxes[s];
      if (p.x < b.minX || p.x > b.maxX || p.y < b.minY || p.y > b.maxY) continue;
      if (Inside(m_refined[s], p, m_shapes[s].rule)) owner = int(s);
    }
    return owner;
  }

  // ---- 6. slivers ----
  double Len(std::uint32_t h) const {
    const IPt d = Dir(h);
    return std::hypot(double(d.x), double(d.y));
  }

  void MergeSlivers() {
    // Converts the limits from world to grid units, the area doubled to match m_cycleArea2. An
    // area limit of 0.0064 at scale 52428.8 becomes about 35.2 million.
    const double minArea2 = 2 * m_params.minArea * m_scale * m_scale;
    const double minWidth = m_params.minWidth * m_scale;
    if (minArea2 <= 0 && minWidth <= 0) return;
    // Giving a sliver away changes the sets and border lengths of its neighbours, so they are
    // recomputed, up to three times. A pass that changes nothing ends the loop early.
    for (int pass = 0; pass < 3; ++pass) {
      const std::size_t cycles = m_cycleStart.size();
      // Joins cycles of the same owner across their common edges, so that a region cut up by
      // hidden outlines is judged as a whole and not by its fragments.
      UnionFind uf(cycles);
      for (std::uint32_t h = 0; h < m_cycleOf.size(); h += 2)
        if (m_owner[m_cycleOf[h]] == m_owner[m_cycleOf[h ^ 1]]) uf.Unite(m_cycleOf[h], m_cycleOf[h ^ 1]);
      std::vector<double> area(cycles, 0), perimeter(cycles, 0);
      for (std::uint32_t c = 0; c < cycles; ++c) area[uf.Find(c)] += m_cycleArea2[c];
      std::unordered_map<std::uint64_t, double> shared;  // (set, neighbour owner + 1) -> border length
      for (std::uint32_t h = 0; h < m_cycleOf.size(); ++h) {
        const std::uint32_t c = m_cycleOf[h], t = m_cycleOf[h ^ 1];
        if (m_owner[c] == m_owner[t]) continue;
        const std::uint32_t set = uf.Find(c);
        const double l = Len(h);
        perimeter[set] += l;
        // The owner is stored plus 1, so that -1 packs as 0 and leaves the set number in the upper
        // half untouched.
        shared[(std::uint64_t(set) << 32) | std::uint32_t(m_owner[t] + 1)] += l;
      }
      std::vector<int> target(cycles, INT32_MIN);
      std::vector<double> targetLen(cycles, -1);
      for (const auto& [k, len] : shared) {
        const std::uint32_t set = std::uint32_t(k >> 32);
        const int owner = int(std::uint32_t(k)) - 1;
        // The neighbour with the longest shared border takes the sliver. A tie goes to the higher
        // owner, so the choice does not depend on the map's order.
        if (len > targetLen[set] || (len == targetLen[set] && owner > target[set])) {
          targetLen[set] = len;
          target[set] = owner;
        }
      }
      std::size_t changed = 0;
      std::vector<char> sliver(cycles, 0);
      for (std::uint32_t c = 0; c < cycles; ++c) {
        // Only set roots with an owner, a positive area and a neighbour qualify. Sets made up of
        // hole outlines have a negative area and are handled further down.
        if (uf.Find(c) != c || m_owner[c] < 0 || area[c] <= 0 || target[c] == INT32_MIN) continue;
        const bool small = area[c] < minArea2;
        // For a long strip this ratio is close to its width. A strip of 1000 by 10000 units has
        // doubled area 20 million and perimeter 22000, so about 909.
        const bool thin = perimeter[c] > 0 && area[c] / perimeter[c] < minWidth;  // area2 / perimeter = 2A/P
        if (small || thin) sliver[c] = 1;
      }
      // A sliver may be a face with holes (a thin ring); its hole outlines are
      // cycles of their own and must follow it.
      std::vector<std::uint32_t> holeMoves;
      std::vector<int> holeTargets;
      {
        std::unordered_map<std::uint32_t, std::vector<Ring>> sliverRings;
        std::unordered_map<std::uint32_t, Bounds> sliverBox;
        for (std::uint32_t c = 0; c < cycles; ++c) {
          const std::uint32_t set = uf.Find(c);
          if (!sliver[set] || m_cycleArea2[c] <= 0) continue;
          Ring r = CycleRing(c);
          for (const DVec2& p : r) sliverBox[set].Add(p);
          sliverRings[set].push_back(std::move(r));
        }
        if (!sliverRings.empty()) {
          for (std::uint32_t c = 0; c < cycles; ++c) {
            // Looks at owned hole outlines that are not already part of a sliver's set and so
            // would keep the old owner.
            if (m_cycleArea2[c] >= 0 || m_owner[c] < 0 || sliver[uf.Find(c)]) continue;
            const Ring r = CycleRing(c);
            Bounds b;
            for (const DVec2& p : r) b.Add(p);
            // A point on the owner's side of the hole outline, which is inside the sliver if the
            // hole belongs to it.
            const DVec2 probe = ProbeLeft(m_cycleStart[c]);
            for (const auto& [set, box] : sliverBox) {
              // The cheap tests go first: same owner, and the hole's box within the sliver's box.
              if (m_owner[set] != m_owner[c] || b.minX < box.minX || b.maxX > box.maxX || b.minY < box.minY ||
                  b.maxY > box.maxY)
                continue;
              if (WindingNumber(sliverRings[set], probe) != 0) {
                holeMoves.push_back(c);
                holeTargets.push_back(target[set]);
                break;
              }
            }
          }
        }
      }
      for (std::uint32_t c = 0; c < cycles; ++c) {
        const std::uint32_t set = uf.Find(c);
        if (!sliver[set]) continue;
        // The target can be -1, in which case the sliver becomes empty ground.
        m_owner[c] = target[set];
        ++changed;
      }
      for (std::size_t k = 0; k < holeMoves.size(); ++k) m_owner[holeMoves[k]] = holeTargets[k];
      // The flag is set on roots only, so this counts whole sets and not their cycles.
      for (std::uint32_t c = 0; c < cycles; ++c)
        if (sliver[c]) ++m_merged;
      if (changed == 0) break;
    }
  }

  // ---- 7. regions ----
  bool IsBoundary(std::uint32_t h, int owner) const {
    // True when the owner's area lies to the left of h and something else to the right. The twin
    // of such a half-edge is never a boundary of the same owner.
    return m_owner[m_cycleOf[h]] == owner && m_owner[m_cycleOf[h ^ 1]] != owner;
  }

  // Removes points on a straight line between their neighbours, and the tips of spikes that double
  // back. Dropping one can straighten the next, so it repeats until nothing changes. The ring may
  // end up with fewer than three points, which callers must check.
  static void DropStraightPoints(IRing& r) {
    bool again = true;
    while (again && r.size() >= 3) {
      again = false;
      IRing out;
      out.reserve(r.size());
      for (std::size_t i = 0; i < r.size(); ++i) {
        // Compares with the last point kept, not the last one seen, so a run of several straight
        // points goes in one sweep. The first point wraps round to the end of the ring.
        const IPt prev = out.empty() ? r[(i + r.size() - 1) % r.size()] : out.back();
        const IPt next = r[(i + 1) % r.size()];
        if (Cross(prev, r[i], next) == 0) {
          again = true;
          continue;
        }
        out.push_back(r[i]);
      }
      r = std::move(out);
    }
  }

  void BuildRegions(PlanarResult& out) {
    // Marks half-edges already walked, so that each boundary loop is started only once.
    std::vector<char> used(m_cycleOf.size(), 0);
    struct Loop {
      IRing pts;
      double area2;
      std::uint32_t firstHalf;
    };
    std::vector<std::vector<Loop>> loops(m_shapes.size());
    for (std::uint32_t h0 = 0; h0 < m_cycleOf.size(); ++h0) {
      const int owner = m_owner[m_cycleOf[h0]];
      if (owner < 0 || used[h0] || !IsBoundary(h0, owner)) continue;
      Loop loop;
      loop.firstHalf = h0;
      std::uint32_t h = h0;
      bool closed = false;
      // Bounds the walk by the number of half-edges, so it ends even if it never gets back to its
      // start.
      for (std::size_t guard = 0; guard <= m_cycleOf.size(); ++guard) {
        used[h] = 1;
        loop.pts.push_back(m_vertices[Origin(h)]);
        // The first boundary edge of this owner clockwise from the twin.
        std::uint32_t next = UINT32_MAX;
        const std::uint32_t n = std::uint32_t(m_out[Dest(h)].size());
        // Turns through the owner's own faces, skipping edges that have the owner on both sides,
        // until one leads along its boundary. Areas that touch only at a corner thus stay separate
        // loops.
        for (std::uint32_t step = 1; step <= n; ++step) {
          const std::uint32_t cand = CwFromTwin(h, step);
          if (IsBoundary(cand, owner)) {
            next = cand;
            break;
          }
        }
        if (next == h0) {
          closed = true;
          break;
        }
        if (next == UINT32_MAX || used[next]) break;
        h = next;
      }
      if (!closed) continue;  // cannot happen in a consistent graph; dropped to stay safe
      DropStraightPoints(loop.pts);
      if (loop.pts.size() < 3) continue;
      loop.area2 = SignedArea2(loop.pts);
      if (loop.area2 == 0) continue;
      loops[owner].push_back(std::move(loop));
    }
    for (std::size_t owner = 0; owner < loops.size(); ++owner) {
      std::vector<std::size_t> outers;
      // Loops with positive area are outer outlines and each starts a region; negative ones are
      // holes to be placed below.
      for (std::size_t i = 0; i < loops[owner].size(); ++i)
        if (loops[owner][i].area2 > 0) outers.push_back(i);
      std::vector<Region> regions(outers.size());
      std::vector<Ring> outerRings(outers.size());
      for (std::size_t k = 0; k < outers.size(); ++k) {
        regions[k].owner = int(owner);
        for (const IPt& p : loops[owner][outers[k]].pts) outerRings[k].push_back({double(p.x), double(p.y)});
        regions[k].area = loops[owner][outers[k]].area2 * 0.5;
      }
      for (const Loop& loop : loops[owner]) {
        if (loop.area2 > 0) continue;
        // A point just inside the owner's region beside the hole.
        const DVec2 probe = ProbeLeft(loop.firstHalf);
        std::size_t best = SIZE_MAX;
        for (std::size_t k = 0; k < outers.size(); ++k) {
          if (WindingNumber(outerRings[k], probe) == 0) continue;
          // Of the outlines around the hole the smallest wins. An island inside another region's
          // hole is enclosed by both outlines, and a hole in the island must go to the island.
          if (best == SIZE_MAX || regions[k].area < regions[best].area) best = k;
        }
        if (best == SIZE_MAX) continue;
        Ring hole;
        for (const IPt& p : loop.pts) hole.push_back({double(p.x), double(p.y)});
        // The hole's area is negative, so adding it subtracts: an area of 100 and a hole with
        // area2 -32 leave 84.
        regions[best].area += loop.area2 * 0.5;
        regions[best].holes.push_back(std::move(hole));
      }
      for (std::size_t k = 0; k < regions.size(); ++k) {
        // The rings are moved out only now, because the hole search above still reads them.
        regions[k].outer = std::move(outerRings[k]);
        out.regions.push_back(std::move(regions[k]));
      }
    }
  }

  // ---- 8. borders ----
  void BuildBorders(PlanarResult& out) {
    // Counts border edges only, so a vertex where hidden edges also meet can still have degree 2
    // and lie in the middle of a line.
    std::vector<std::uint32_t> degree(m_vertices.size(), 0);
    std::vector<char> border(m_edgeFrom.size(), 0);
    for (std::uint32_t e = 0; e < m_edgeFrom.size(); ++e) {
      if (m_owner[m_cycleOf[2 * e]] == m_owner[m_cycleOf[2 * e + 1]]) continue;
      border[e] = 1;
      ++degree[m_edgeFrom[e]];
      ++degree[m_edgeTo[e]];
    }
    std::vector<char> used(m_edgeFrom.size(), 0);
    // Follows unused border edges from startHalf until a junction, a loose end or, on a loop, the
    // point where no unused edge is left.
    auto walk = [&](std::uint32_t startHalf, bool closedLoop) {
      BorderLine line;
      std::vector<IPt> pts{m_vertices[Origin(startHalf)]};
      std::uint32_t h = startHalf;
      while (true) {
        used[h >> 1] = 1;
        const std::uint32_t v = Dest(h);
        pts.push_back(m_vertices[v]);
        // Any degree other than 2 ends the line here, so lines meet at junctions and do not run
        // through them.
        if (degree[v] != 2) break;
        std::uint32_t next = UINT32_MAX;
        for (std::uint32_t cand : m_out[v])
          if (border[cand >> 1] && !used[cand >> 1]) {
            next = cand;
            break;
          }
        if (next == UINT32_MAX) break;
        h = next;
      }
      // A loop comes back to its first point; the closed flag says so instead of a repeated point.
      if (closedLoop && pts.size() > 1 && pts.front() == pts.back()) pts.pop_back();
      // Straight runs need no inner points.
      std::vector<IPt> simple;
      for (std::size_t i = 0; i < pts.size(); ++i) {
        // The ends of an open line are kept even if straight, since other lines meet them there.
        const bool endPoint = !closedLoop && (i == 0 || i + 1 == pts.size());
        if (!endPoint && simple.size() >= 1) {
          const IPt prev = simple.back();
          const IPt next = pts[(i + 1) % pts.size()];
          // A point goes only if the line continues in the same direction; a positive dot product
          // tells that apart from a turn straight back.
          if (Cross(prev, pts[i], next) == 0 && Sign((pts[i].x - prev.x) * (next.x - pts[i].x) +
                                                     (pts[i].y - prev.y) * (next.y - pts[i].y)) > 0)
            continue;
        }
        simple.push_back(pts[i]);
      }
      line.closed = closedLoop;
      for (const IPt& p : simple) line.points.push_back({double(p.x), double(p.y)});
      if (line.points.size() >= 2) out.borders.push_back(std::move(line));
    };
    // Open lines go first, starting from junctions. What is left afterwards has only vertices of
    // degree 2 and is therefore made of closed loops, which the second loop picks up.
    for (std::uint32_t v = 0; v < m_vertices.size(); ++v) {
      if (degree[v] == 2 || degree[v] == 0) continue;
      for (std::uint32_t h : m_out[v])
        if (border[h >> 1] && !used[h >> 1]) walk(h, false);
    }
    for (std::uint32_t e = 0; e < m_edgeFrom.size(); ++e)
      if (border[e] && !used[e]) walk(2 * e, true);
  }

  const std::vector<PaintShape>& m_shapes;
  PlanarParams m_params;
  double m_scale = 1, m_originX = 0, m_originY = 0;
  IPt m_clip;

  // Corners of the snapped rings only; m_vertices also holds the crossing points and has its own
  // numbering.
  std::vector<IPt> m_points;
  std::vector<Segment> m_segments;
  std::vector<std::vector<IPt>> m_splits;
  std::vector<std::vector<IPt>> m_chains;
  std::vector<std::vector<std::vector<RingEdge>>> m_shapeRings;

  std::vector<IPt> m_vertices;
  std::unordered_map<IPt, std::uint32_t, PtHash> m_vertexIndex;
  std::vector<std::vector<std::uint32_t>> m_out;
  std::vector<std::uint32_t> m_edgeFrom, m_edgeTo, m_slot;

  // m_cycleOf is indexed by half-edge, while m_cycleStart, m_cycleArea2 and m_owner are indexed by
  // cycle.
  std::vector<std::uint32_t> m_cycleOf, m_cycleStart;
  std::vector<double> m_cycleArea2;
  std::vector<int> m_owner;

  std::vector<std::vector<Ring>> m_refined;
  std::vector<Bounds> m_shapeBoxes;
  BoxGrid m_boxGrid;
  std::size_t m_merged = 0;
};

}  // namespace

// A region's owner is an index into shapes, so their order decides which one is on top. The worker
// object lives only for this call, and so does its reference to shapes.
PlanarResult BuildRegions(const std::vector<PaintShape>& shapes, const Bounds& area, const PlanarParams& params) {
  return Planar(shapes, area, params).Run();
}

}  // namespace kit
