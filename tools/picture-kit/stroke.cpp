/*
 * Appends the triangles of thick lines to a mesh, and searches polygons for their deepest interior
 * point. StrokePolyline cleans its points, then lays down separate quads, joins and caps that
 * overlap instead of sharing vertices; Fan makes the round parts. PoleOfInaccessibility is a
 * best-first search over square cells, each rated by SignedDistance at its centre.
 */
#include "tools/picture-kit/stroke.h"

#include <algorithm>
#include <cmath>
#include <queue>

namespace kit {
namespace {

constexpr double kPi = 3.14159265358979323846;

// No step exceeds one segment of the full circle: with 16 round segments, a sweep of pi takes 8
// steps. A tiny angle still gets one triangle.
void Fan(ColoredMesh& out, DVec2 center, DVec2 from, double angle, double radius, int roundSegments, Rgba color) {
  // from: unit direction of the first spoke; angle: signed sweep.
  const int steps = std::max(1, int(std::ceil(std::fabs(angle) / (2 * kPi / roundSegments))));
  const std::uint32_t c = out.Add(center, color);
  std::uint32_t prev = out.Add(center + from * radius, color);
  const double base = std::atan2(from.y, from.x);
  for (int i = 1; i <= steps; ++i) {
    const double a = base + angle * i / steps;
    const std::uint32_t v = out.Add(center + DVec2{std::cos(a), std::sin(a)} * radius, color);
    out.Triangle(c, prev, v);
    prev = v;
  }
}

double SegmentDistance2(DVec2 p, DVec2 a, DVec2 b) {
  const DVec2 ab = b - a;
  const double l2 = Dot(ab, ab);
  // A segment of zero length has no direction, so t stays 0 and the distance is taken to a.
  double t = l2 > 0 ? Dot(p - a, ab) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const DVec2 q = a + ab * t - p;
  return Dot(q, q);
}

// Positive inside, negative outside. Crossings are counted over all rings together, so a point in
// a hole comes out even and thus outside, whichever way the rings turn.
double SignedDistance(const std::vector<Ring>& rings, DVec2 p) {
  bool inside = false;
  double best = 1e300;
  for (const Ring& r : rings) {
    for (std::size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
      const DVec2 a = r[j], b = r[i];
      // Testing both ends with the same strict comparison counts a vertex level with p once and
      // passes over horizontal edges, which would divide by zero.
      if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
      best = std::min(best, SegmentDistance2(p, a, b));
    }
  }
  const double d = std::sqrt(best);
  return inside ? d : -d;
}

}  // namespace

void ColoredMesh::Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  if (Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]) < 0) std::swap(b, c);
  indices.push_back(a);
  indices.push_back(b);
  indices.push_back(c);
}

void StrokePolyline(const std::vector<DVec2>& input, bool closed, double width, Rgba color, int roundSegments,
                    ColoredMesh& out) {
  std::vector<DVec2> pts;
  // Repeated points go first, because a segment without length has no direction to take a normal
  // from.
  for (const DVec2& p : input)
    if (pts.empty() || (p - pts.back()).Length() > 1e-12) pts.push_back(p);
  if (closed && pts.size() > 1 && (pts.front() - pts.back()).Length() <= 1e-12) pts.pop_back();
  const double hw = width * 0.5;
  if (hw <= 0 || pts.empty()) return;
  // A line that shrinks to a single point still shows, as a full disc.
  if (pts.size() == 1) {
    Fan(out, pts[0], {1, 0}, 2 * kPi, hw, roundSegments, color);
    return;
  }
  const std::size_t n = pts.size();
  const std::size_t segments = closed ? n : n - 1;
  auto dir = [&](std::size_t i) { return Normalized(pts[(i + 1) % n] - pts[i]); };
  for (std::size_t i = 0; i < segments; ++i) {
    const DVec2 a = pts[i], b = pts[(i + 1) % n];
    const DVec2 nrm = Perp(dir(i)) * hw;
    const std::uint32_t v0 = out.Add(a + nrm, color), v1 = out.Add(a - nrm, color);
    const std::uint32_t v2 = out.Add(b - nrm, color), v3 = out.Add(b + nrm, color);
    out.Triangle(v0, v1, v2);
    out.Triangle(v0, v2, v3);
  }
  // Joins.
  for (std::size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
    const DVec2 d0 = dir((i + n - 1) % n), d1 = dir(i);
    const double turn = Cross(d0, d1), dot = std::clamp(Dot(d0, d1), -1.0, 1.0);
    // A full reversal also has a turn of 0, but its dot is negative, so it goes on to get a round
    // join.
    if (std::fabs(turn) < 1e-12 && dot > 0) continue;
    const double theta = std::acos(dot);  // 0 (straight) to pi (reversal)
    const double side = turn > 0 ? -1.0 : 1.0;  // the outer side of the corner
    const DVec2 o0 = Perp(d0) * (side * hw), o1 = Perp(d1) * (side * hw);
    const DVec2 p = pts[i];
    // At a right angle the miter reaches 1.41 hw from the corner, and at the 120 degree limit hw /
    // cos(60) = 2 hw, so a spike is never longer than the stroke is wide.
    if (theta <= kPi * 2 / 3) {
      const double miter = hw / std::cos(theta / 2);
      const DVec2 m = Normalized(o0 + o1) * miter;
      const std::uint32_t c = out.Add(p, color), a = out.Add(p + o0, color), mm = out.Add(p + m, color),
                          b = out.Add(p + o1, color);
      out.Triangle(c, a, mm);
      out.Triangle(c, mm, b);
    } else {
      // From o0 to o1 the normal turns as the line does.
      Fan(out, p, Normalized(o0), std::atan2(turn, dot), hw, roundSegments, color);
    }
  }
  if (!closed) {
    const DVec2 ds = dir(0), de = dir(n - 2);
    Fan(out, pts[0], Perp(ds), kPi, hw, roundSegments, color);          // left normal, round the back
    Fan(out, pts[n - 1], Perp(de) * -1.0, kPi, hw, roundSegments, color);  // right normal, round the front
  }
}

PoleResult PoleOfInaccessibility(const std::vector<Ring>& rings, double precision) {
  Bounds b;
  for (const Ring& r : rings)
    for (const DVec2& p : r) b.Add(p);
  PoleResult best;
  if (b.Empty()) return best;
  const double cellSize = std::min(b.Width(), b.Height());
  if (cellSize <= 0) {
    best.point = b.Center();
    return best;
  }
  // The floor keeps a precision of zero from splitting cells almost without end.
  precision = std::max(precision, cellSize * 1e-4);
  struct Cell {
    DVec2 c;
    double h, d, max;
    bool operator<(const Cell& o) const { return max < o.max; }
  };
  // Moving by some length changes the distance to the edges by no more than that length. The
  // corners are h * sqrt(2) from the centre, so max bounds what any point of the cell can reach.
  auto make = [&](DVec2 c, double h) {
    const double d = SignedDistance(rings, c);
    return Cell{c, h, d, d + h * std::sqrt(2.0)};
  };
  std::priority_queue<Cell> queue;
  const double h = cellSize / 2;
  for (double x = b.minX; x < b.maxX; x += cellSize)
    for (double y = b.minY; y < b.maxY; y += cellSize) queue.push(make({x + h, y + h}, h));
  // Start from the area centroid of the outer ring (or the box centre).
  Cell bestCell = make(b.Center(), 0);
  if (!rings.empty() && rings[0].size() >= 3) {
    const Ring& r = rings[0];
    double a = 0, cx = 0, cy = 0;
    for (std::size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
      const double f = r[j].x * r[i].y - r[i].x * r[j].y;
      cx += (r[j].x + r[i].x) * f;
      cy += (r[j].y + r[i].y) * f;
      // Here a adds up to six times the signed area. The unit square gives cx = 3 and a = 6, so
      // 0.5; for a reversed ring both signs flip and cancel.
      a += f * 3;
    }
    if (a != 0) {
      const Cell centroid = make({cx / a, cy / a}, 0);
      // The centroid of a bent shape can lie outside it, so it must beat the box centre.
      if (centroid.d > bestCell.d) bestCell = centroid;
    }
  }
  int budget = 200000;
  while (!queue.empty() && budget-- > 0) {
    const Cell cell = queue.top();
    queue.pop();
    if (cell.d > bestCell.d) bestCell = cell;
    // A cell that can't improve on the best by more than the precision is dropped unsplit.
    if (cell.max - bestCell.d <= precision) continue;
    const double hh = cell.h / 2;
    for (const DVec2 off : {DVec2{-hh, -hh}, DVec2{hh, -hh}, DVec2{-hh, hh}, DVec2{hh, hh}})
      queue.push(make(cell.c + off, hh));
  }
  best.point = bestCell.c;
  // The distance is still negative if no inside point was found; callers then get 0.
  best.distance = std::max(0.0, bestCell.d);
  return best;
}

}  // namespace kit
