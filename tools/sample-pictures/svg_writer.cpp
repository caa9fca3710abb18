/*
 * Builds SVG text by appending to strings, and holds the geometry that the drawings are computed
 * with. PathBuilder gathers path data, which goes as a string into SvgWriter's Path, Mask or
 * Stroke; each shape call adds one element to the body, and Finish wraps the body in the svg
 * element. Elements keep the order of the calls, so later shapes cover earlier ones. Numbers and
 * colours all pass through the same two formatters, which keeps equal input giving equal text. The
 * Voronoi, tube and curve functions return plain point lists, ready for Polygon or Poly.
 */
#include "tools/sample-pictures/svg_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace samples {
namespace {

// Two decimals with the useless end cut off: 12.50 becomes 12.5, 3.00 becomes 3, and -0.001 goes
// from -0.00 to -0 to 0. Zeros before the decimal point stay, because the trimming stops at the
// point: 100.00 gives 100.
std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf;
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}
std::string Pt(P p) { return Num(p.x) + " " + Num(p.y); }

}  // namespace

Rgb Hex(const char* hex) {
  // The leading # is optional. The digits are read as one number and split into bytes, so #ff8000
  // gives 255, 128, 0.
  const unsigned v = unsigned(std::strtoul(hex + (hex[0] == '#'), nullptr, 16));
  return {int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255)};
}
Rgb Mix(Rgb a, Rgb b, double t) {
  // t = 0 gives a and t = 1 gives b, rounded to the nearest whole: 10 to 20 at 0.25 is 12.5 and
  // becomes 13. A t outside 0 to 1 can leave the 0 to 255 range, which Css clamps.
  auto m = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}
std::string Css(Rgb c) {
  // Room for # and six digits plus the terminator. The clamps keep each channel at two digits, so
  // the text fits exactly.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", std::clamp(c.r, 0, 255), std::clamp(c.g, 0, 255),
                std::clamp(c.b, 0, 255));
  return buf;
}

PathBuilder& PathBuilder::M(P p) {
  m_d += (m_d.empty() ? "M" : " M") + Pt(p);
  return *this;
}
PathBuilder& PathBuilder::L(P p) {
  m_d += " L" + Pt(p);
  return *this;
}
PathBuilder& PathBuilder::Q(P c, P p) {
  m_d += " Q" + Pt(c) + " " + Pt(p);
  return *this;
}
PathBuilder& PathBuilder::C(P c1, P c2, P p) {
  m_d += " C" + Pt(c1) + " " + Pt(c2) + " " + Pt(p);
  return *this;
}
PathBuilder& PathBuilder::A(double rx, double ry, double rotation, bool large, bool sweep, P p) {
  m_d += " A" + Num(rx) + " " + Num(ry) + " " + Num(rotation) + " " + (large ? "1" : "0") + " " +
         (sweep ? "1" : "0") + " " + Pt(p);
  return *this;
}
PathBuilder& PathBuilder::Z() {
  m_d += " Z";
  return *this;
}
PathBuilder& PathBuilder::Poly(const std::vector<P>& pts) {
  // Each call starts a subpath of its own, so one builder can collect several outlines, such as
  // the holes for Mask.
  for (std::size_t i = 0; i < pts.size(); ++i) i == 0 ? M(pts[i]) : L(pts[i]);
  return Z();
}

SvgWriter::SvgWriter(double width, double height) : m_w(width), m_h(height) {}

void SvgWriter::Rect(double x, double y, double w, double h, Rgb fill, double rx) {
  m_body += std::string(m_depth * 2, ' ') + "<rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(w) +
            "\" height=\"" + Num(h) + "\"" + (rx > 0 ? " rx=\"" + Num(rx) + "\"" : "") + " fill=\"" + Css(fill) +
            "\"/>\n";
}
void SvgWriter::Circle(P c, double r, Rgb fill) {
  m_body += std::string(m_depth * 2, ' ') + "<circle cx=\"" + Num(c.x) + "\" cy=\"" + Num(c.y) + "\" r=\"" + Num(r) +
            "\" fill=\"" + Css(fill) + "\"/>\n";
}
void SvgWriter::Ellipse(P c, double rx, double ry, double rotationDeg, Rgb fill) {
  m_body += std::string(m_depth * 2, ' ') + "<ellipse cx=\"" + Num(c.x) + "\" cy=\"" + Num(c.y) + "\" rx=\"" +
            Num(rx) + "\" ry=\"" + Num(ry) + "\"" +
            (rotationDeg != 0 ? " transform=\"rotate(" + Num(rotationDeg) + " " + Pt(c) + ")\"" : "") + " fill=\"" +
            Css(fill) + "\"/>\n";
}
void SvgWriter::Polygon(const std::vector<P>& pts, Rgb fill) {
  std::string s;
  for (const P& p : pts) s += (s.empty() ? "" : " ") + Num(p.x) + "," + Num(p.y);
  m_body += std::string(m_depth * 2, ' ') + "<polygon points=\"" + s + "\" fill=\"" + Css(fill) + "\"/>\n";
}
void SvgWriter::Path(const std::string& d, Rgb fill, bool evenOdd) {
  m_body += std::string(m_depth * 2, ' ') + "<path d=\"" + d + "\"" + (evenOdd ? " fill-rule=\"evenodd\"" : "") +
            " fill=\"" + Css(fill) + "\"/>\n";
}
void SvgWriter::Mask(const std::string& holes, Rgb fill) {
  PathBuilder frame;
  // The frame reaches one unit past each side, so its own edge lies outside the view. Under the
  // even-odd rule a point inside one hole is enclosed twice and stays unpainted.
  frame.Poly({{-1, -1}, {m_w + 1, -1}, {m_w + 1, m_h + 1}, {-1, m_h + 1}});
  Path(frame.str() + " " + holes, fill, true);
}
void SvgWriter::Line(P a, P b, Rgb stroke, double width) {
  m_body += std::string(m_depth * 2, ' ') + "<line x1=\"" + Num(a.x) + "\" y1=\"" + Num(a.y) + "\" x2=\"" +
            Num(b.x) + "\" y2=\"" + Num(b.y) + "\" stroke=\"" + Css(stroke) + "\" stroke-width=\"" + Num(width) +
            "\"/>\n";
}
void SvgWriter::Stroke(const std::string& d, Rgb stroke, double width) {
  m_body += std::string(m_depth * 2, ' ') + "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + Css(stroke) +
            "\" stroke-width=\"" + Num(width) + "\"/>\n";
}
void SvgWriter::BeginGroup(const std::string& transform) {
  // The depth only sets the indentation. Finish closes no groups, so each BeginGroup needs its
  // EndGroup before that.
  m_body += std::string(m_depth * 2, ' ') + "<g transform=\"" + transform + "\">\n";
  ++m_depth;
}
void SvgWriter::EndGroup() {
  --m_depth;
  m_body += std::string(m_depth * 2, ' ') + "</g>\n";
}
std::string SvgWriter::Finish() const {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + Num(m_w) + " " + Num(m_h) + "\" width=\"" +
         Num(m_w) + "\" height=\"" + Num(m_h) + "\">\n" + m_body + "</svg>\n";
}

std::uint64_t Random::Next() {
  // The state moves by a fixed odd step, wrapping at 64 bits, and the lines below only scramble a
  // copy of it. Changing any constant changes every drawing that uses the numbers.
  std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

P Centroid(const std::vector<P>& poly) {
  double a = 0, cx = 0, cy = 0;
  // j trails i by one and starts at the last point, which closes the outline. f is twice the
  // signed area of the triangle with the origin. For the unit square a = 2 and cx = 3, so x = 3 /
  // 6 = 0.5; the winding direction cancels out.
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const double f = poly[j].x * poly[i].y - poly[i].x * poly[j].y;
    a += f;
    cx += (poly[j].x + poly[i].x) * f;
    cy += (poly[j].y + poly[i].y) * f;
  }
  // A polygon without area would divide by about zero, so its first point stands in, or the origin
  // when it has no points.
  if (std::fabs(a) < 1e-12) return poly.empty() ? P{} : poly[0];
  return {cx / (3 * a), cy / (3 * a)};
}

namespace {

// Keeps the part of a convex polygon where dot(p - o, n) <= 0.
std::vector<P> ClipHalf(const std::vector<P>& poly, P o, P n) {
  std::vector<P> out;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const P a = poly[i], b = poly[(i + 1) % poly.size()];
    const double da = (a.x - o.x) * n.x + (a.y - o.y) * n.y, db = (b.x - o.x) * n.x + (b.y - o.y) * n.y;
    if (da <= 0) out.push_back(a);
    // Both signs must be strict: a corner exactly on the line was already kept above and would
    // otherwise appear twice. With da = -1 and db = 3 the cut lies at -1 / -4 = 0.25 of the edge.
    if ((da < 0 && db > 0) || (da > 0 && db < 0)) out.push_back(Lerp(a, b, da / (da - db)));
  }
  return out;
}

}  // namespace

std::vector<VoronoiCell> Voronoi(std::vector<P> sites, double width, double height, int lloyd) {
  std::vector<VoronoiCell> cells;
  // Runs lloyd + 1 times, so the cells returned belong to the final sites; lloyd = 0 gives the
  // plain diagram.
  for (int iter = 0; iter <= lloyd; ++iter) {
    const int n = int(sites.size());
    // Buckets are 1.5 times the mean spacing: 100 sites in a 100 by 100 box give 15 units and a 7
    // by 7 grid.
    const double cell = std::sqrt(width * height / std::max(1, n)) * 1.5;
    const int gx = std::max(1, int(width / cell) + 1), gy = std::max(1, int(height / cell) + 1);
    std::vector<std::vector<int>> grid(std::size_t(gx) * gy);
    auto cx = [&](double x) { return std::clamp(int(x / cell), 0, gx - 1); };
    auto cy = [&](double y) { return std::clamp(int(y / cell), 0, gy - 1); };
    for (int i = 0; i < n; ++i) grid[std::size_t(cy(sites[i].y)) * gx + cx(sites[i].x)].push_back(i);
    cells.assign(std::size_t(n), {});
    for (int i = 0; i < n; ++i) {
      const P s = sites[i];
      std::vector<P> poly{{0, 0}, {width, 0}, {width, height}, {0, height}};
      // Neighbours ring by ring, until no farther site can cut the cell.
      for (int ring = 0; ring < std::max(gx, gy); ++ring) {
        double reach = 0;
        for (const P& v : poly) reach = std::max(reach, std::hypot(v.x - s.x, v.y - s.y));
        // A site cuts the cell only if it is nearer than twice the farthest corner, and ring r is
        // at least r - 1 buckets away. With buckets of 15 and a reach of 10, ring 3 stops the
        // search, as 30 > 20.
        if (ring > 1 && (ring - 1) * cell > 2 * reach) break;
        const int x0 = cx(s.x), y0 = cy(s.y);
        for (int yy = y0 - ring; yy <= y0 + ring; ++yy)
          for (int xx = x0 - ring; xx <= x0 + ring; ++xx) {
            if (std::max(std::abs(xx - x0), std::abs(yy - y0)) != ring) continue;
            if (xx < 0 || yy < 0 || xx >= gx || yy >= gy) continue;
            for (int j : grid[std::size_t(yy) * gx + xx]) {
              if (j == i) continue;
              // The cut runs through the midpoint, square to the line between the sites. Two sites
              // at the same place give a zero normal, which cuts nothing.
              const P o = Lerp(s, sites[j], 0.5);
              poly = ClipHalf(poly, o, sites[j] - s);
            }
          }
      }
      cells[i] = {s, poly};
    }
    // The last pass must not move the sites, or they would no longer match their cells.
    if (iter < lloyd)
      for (int i = 0; i < n; ++i)
        if (cells[i].polygon.size() >= 3) sites[i] = Centroid(cells[i].polygon);
  }
  return cells;
}

std::vector<P> Tube(const std::vector<P>& spine, double w0, double w1) {
  std::vector<P> left, right;
  const std::size_t n = spine.size();
  for (std::size_t i = 0; i < n; ++i) {
    // The direction at a point comes from its two neighbours, and at the ends from the one there
    // is.
    const P d = spine[std::min(i + 1, n - 1)] - spine[i == 0 ? 0 : i - 1];
    const double len = std::max(1e-9, std::hypot(d.x, d.y));
    const P nrm{-d.y / len, d.x / len};
    // Half the width goes to each side: from 10 to 4 over four points, the second point is offset
    // by 8 / 2 = 4.
    const double w = (w0 + (w1 - w0) * double(i) / double(std::max<std::size_t>(1, n - 1))) / 2;
    left.push_back(spine[i] + nrm * w);
    right.push_back(spine[i] - nrm * w);
  }
  std::vector<P> out = left;
  // The right side is added backwards, so the outline runs up one side and down the other without
  // crossing itself at the ends.
  out.insert(out.end(), right.rbegin(), right.rend());
  return out;
}

std::vector<P> CubicPoints(P a, P b, P c, P d, int n) {
  std::vector<P> out;
  // n counts segments, so n + 1 points come out, both ends included.
  for (int i = 0; i <= n; ++i) {
    const double t = double(i) / n, u = 1 - t;
    out.push_back(a * (u * u * u) + b * (3 * u * u * t) + c * (3 * u * t * t) + d * (t * t * t));
  }
  return out;
}

}  // namespace samples
