#pragma once
// A small SVG writer for drawings made by code: filled shapes, stroked
// lines, groups with transforms, and a path builder.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace samples {

constexpr double kPi = 3.14159265358979323846;

struct P {
  double x = 0, y = 0;
  P operator+(P o) const { return {x + o.x, y + o.y}; }
  P operator-(P o) const { return {x - o.x, y - o.y}; }
  P operator*(double s) const { return {x * s, y * s}; }
};
inline P Polar(P c, double r, double a) { return {c.x + r * std::cos(a), c.y + r * std::sin(a)}; }
inline P Lerp(P a, P b, double t) { return a + (b - a) * t; }

struct Rgb {
  int r = 0, g = 0, b = 0;
};
Rgb Hex(const char* hex);
Rgb Mix(Rgb a, Rgb b, double t);
std::string Css(Rgb c);

class PathBuilder {
 public:
  PathBuilder& M(P p);
  PathBuilder& L(P p);
  PathBuilder& Q(P c, P p);
  PathBuilder& C(P c1, P c2, P p);
  PathBuilder& A(double rx, double ry, double rotation, bool large, bool sweep, P p);
  PathBuilder& Z();
  PathBuilder& Poly(const std::vector<P>& pts);  // M, L..., Z
  const std::string& str() const { return m_d; }

 private:
  std::string m_d;
};

class SvgWriter {
 public:
  SvgWriter(double width, double height);

  void Rect(double x, double y, double w, double h, Rgb fill, double rx = 0);
  void Circle(P c, double r, Rgb fill);
  void Ellipse(P c, double rx, double ry, double rotationDeg, Rgb fill);
  void Polygon(const std::vector<P>& pts, Rgb fill);
  void Path(const std::string& d, Rgb fill, bool evenOdd = false);
  // A frame over the whole drawing with holes cut out (even-odd): hides
  // whatever was drawn outside the holes.
  void Mask(const std::string& holes, Rgb fill);
  void Line(P a, P b, Rgb stroke, double width);
  void Stroke(const std::string& d, Rgb stroke, double width);
  void BeginGroup(const std::string& transform);
  void EndGroup();

  std::string Finish() const;
  double width() const { return m_w; }
  double height() const { return m_h; }

 private:
  double m_w, m_h;
  std::string m_body;
  int m_depth = 1;
};

// Deterministic random numbers (the drawings must come out the same every run).
class Random {
 public:
  explicit Random(std::uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}
  std::uint64_t Next();
  double Uniform(double lo = 0, double hi = 1) { return lo + (hi - lo) * (double(Next() >> 11) / 9007199254740992.0); }
  int Int(int lo, int hi) { return lo + int(Next() % std::uint64_t(hi - lo + 1)); }

 private:
  std::uint64_t m_state;
};

// Voronoi cells of sites inside a box, as convex polygons (counter-clockwise
// in document coordinates), relaxed `lloyd` times towards their centroids.
struct VoronoiCell {
  P site;
  std::vector<P> polygon;
};
std::vector<VoronoiCell> Voronoi(std::vector<P> sites, double width, double height, int lloyd);
P Centroid(const std::vector<P>& polygon);

// A closed tube around a polyline (for stems and tails drawn as filled shapes).
std::vector<P> Tube(const std::vector<P>& spine, double startWidth, double endWidth);

// Points along a cubic Bézier.
std::vector<P> CubicPoints(P a, P b, P c, P d, int n);

}  // namespace samples
