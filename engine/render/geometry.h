/*
 * Two small value types with different edge rules: Rect stores a corner and a size and excludes
 * its upper edges, while Bounds stores a centre and half-size and includes all its faces.
 */
#pragma once
// Rectangles and axis-aligned boxes.

#include <algorithm>

#include "engine/math.h"

namespace engine {

// x, y is the bottom-left corner (y up).
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;

  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}

  constexpr float xMin() const { return x; }
  constexpr float yMin() const { return y; }
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  constexpr Vector2 position() const { return {x, y}; }
  constexpr Vector2 size() const { return {width, height}; }
  constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  constexpr Vector2 min() const { return {x, y}; }
  constexpr Vector2 max() const { return {x + width, y + height}; }

  // Arguments are not sorted, so swapped ones give a negative size, and such a rectangle contains
  // no point.
  static constexpr Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) {
    return {xmin, ymin, xmax - xmin, ymax - ymin};
  }
  // Half-open, so a point on the edge shared by two adjacent rectangles belongs to just one of
  // them.
  constexpr bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  // Strict comparisons: rectangles that merely touch do not overlap.
  constexpr bool Overlaps(const Rect& o) const {
    return o.xMax() > x && o.x < xMax() && o.yMax() > y && o.y < yMax();
  }
  constexpr bool operator==(const Rect&) const = default;
};

// Axis-aligned box by centre and half-size.
struct Bounds {
  Vector3 center;
  Vector3 extents;

  constexpr Bounds() = default;
  // Takes the full size and halves it: a size of 2 gives extents of 1.
  constexpr Bounds(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {}

  constexpr Vector3 size() const { return extents * 2.0f; }
  constexpr Vector3 min() const { return center - extents; }
  constexpr Vector3 max() const { return center + extents; }
  // The centre is computed from the new extents, so they must be set first.
  void SetMinMax(Vector3 mn, Vector3 mx) {
    extents = (mx - mn) * 0.5f;
    center = mn + extents;
  }
  // Both corners are read before SetMinMax changes them. On one axis, -1..1 with point 5 becomes
  // -1..5: centre 2, extent 3.
  void Encapsulate(Vector3 p) {
    const Vector3 mn{std::min(min().x, p.x), std::min(min().y, p.y), std::min(min().z, p.z)};
    const Vector3 mx{std::max(max().x, p.x), std::max(max().y, p.y), std::max(max().z, p.z)};
    SetMinMax(mn, mx);
  }
  void Encapsulate(const Bounds& b) {
    // Two opposite corners are enough, as the box is axis-aligned.
    Encapsulate(b.min());
    Encapsulate(b.max());
  }
  constexpr bool Contains(Vector3 p) const {
    return p.x >= min().x && p.x <= max().x && p.y >= min().y && p.y <= max().y && p.z >= min().z &&
           p.z <= max().z;
  }
  constexpr bool operator==(const Bounds&) const = default;
};

}  // namespace engine
