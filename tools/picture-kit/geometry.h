#pragma once
// Plain 2D geometry of the picture kit: points, rings and the few measures
// every stage needs.

#include <cmath>
#include <cstdint>
#include <vector>

namespace kit {

struct DVec2 {
  double x = 0, y = 0;

  DVec2 operator+(DVec2 o) const { return {x + o.x, y + o.y}; }
  DVec2 operator-(DVec2 o) const { return {x - o.x, y - o.y}; }
  DVec2 operator*(double s) const { return {x * s, y * s}; }
  DVec2 operator/(double s) const { return {x / s, y / s}; }
  bool operator==(const DVec2&) const = default;
  double Length() const { return std::sqrt(x * x + y * y); }
};

inline double Dot(DVec2 a, DVec2 b) { return a.x * b.x + a.y * b.y; }
inline double Cross(DVec2 a, DVec2 b) { return a.x * b.y - a.y * b.x; }
inline DVec2 Perp(DVec2 a) { return {-a.y, a.x}; }  // left normal (y up)
inline DVec2 Normalized(DVec2 a) {
  const double l = a.Length();
  return l > 0 ? a / l : DVec2{0, 0};
}

// Integer grid point; the planar stage works on these so orientation tests
// are exact.
struct IPt {
  std::int64_t x = 0, y = 0;
  bool operator==(const IPt&) const = default;
  bool operator<(const IPt& o) const { return x < o.x || (x == o.x && y < o.y); }
};

inline std::int64_t Cross(IPt o, IPt a, IPt b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

using Ring = std::vector<DVec2>;
using IRing = std::vector<IPt>;

// Positive for counter-clockwise rings (y up).
inline double SignedArea(const Ring& r) {
  double a = 0;
  for (std::size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) a += Cross(r[j], r[i]);
  return a * 0.5;
}
inline double SignedArea2(const IRing& r) {  // twice the area, exact for small rings
  double a = 0;
  for (std::size_t i = 0, j = r.size() - 1; i < r.size(); j = i++)
    a += double(r[j].x) * double(r[i].y) - double(r[i].x) * double(r[j].y);
  return a;
}

struct Bounds {
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  void Add(DVec2 p) {
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  void Add(const Bounds& b) {
    minX = std::min(minX, b.minX);
    minY = std::min(minY, b.minY);
    maxX = std::max(maxX, b.maxX);
    maxY = std::max(maxY, b.maxY);
  }
  bool Empty() const { return minX > maxX || minY > maxY; }
  double Width() const { return maxX - minX; }
  double Height() const { return maxY - minY; }
  DVec2 Center() const { return {(minX + maxX) * 0.5, (minY + maxY) * 0.5}; }
};

// Even-odd or non-zero containment of a point in a set of rings.
enum class FillRule { NonZero, EvenOdd };
inline int WindingNumber(const Ring& r, DVec2 p) {
  int w = 0;
  if (r.empty()) return 0;
  for (std::size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
    const DVec2 a = r[j], b = r[i];
    if (a.y <= p.y) {
      if (b.y > p.y && Cross(b - a, p - a) > 0) ++w;
    } else if (b.y <= p.y && Cross(b - a, p - a) < 0) {
      --w;
    }
  }
  return w;
}
inline int WindingNumber(const std::vector<Ring>& rings, DVec2 p) {
  int w = 0;
  for (const Ring& r : rings) w += WindingNumber(r, p);
  return w;
}
inline bool Inside(const std::vector<Ring>& rings, DVec2 p, FillRule rule) {
  const int w = WindingNumber(rings, p);
  return rule == FillRule::NonZero ? w != 0 : (w & 1) != 0;
}

}  // namespace kit
