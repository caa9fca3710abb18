/*
 * Describes an axis-aligned rectangle by its lower-left corner and size; the far edges are
 * computed from these when asked for.
 */
#pragma once
// Rect: a rectangle by corner and size.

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

  static constexpr Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) {
    // Corners become a size, so (2, 3, 10, 8) gives width 8 and height 5. Swapped corners give
    // negative sizes, which Contains never matches.
    return {xmin, ymin, xmax - xmin, ymax - ymin};
  }
  // The low edges belong to the rectangle and the high edges do not, so a point on the border of
  // two adjoining rectangles lies in one of them.
  constexpr bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  constexpr bool Overlaps(const Rect& o) const {
    // Strict comparisons: rectangles that merely touch do not overlap.
    return o.xMax() > x && o.x < xMax() && o.yMax() > y && o.y < yMax();
  }
  constexpr bool operator==(const Rect&) const = default;
};

}  // namespace engine
