/*
 * An axis-aligned box stored as centre and half-size, with its corners worked out on demand.
 * Growing it goes through the corners: Encapsulate takes the smaller and larger coordinates and
 * SetMinMax turns them back into centre and half-size.
 */
#pragma once
// Bounds: an axis-aligned box by centre and half-size.

#include <algorithm>

#include "engine/math.h"

namespace engine {

// Axis-aligned box by centre and half-size.
struct Bounds {
  Vector3 center;
  Vector3 extents;

  constexpr Bounds() = default;
  // Takes the full size, not the half: a size of 4 along x is stored as an extent of 2.
  constexpr Bounds(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {}

  constexpr Vector3 size() const { return extents * 2.0f; }
  constexpr Vector3 min() const { return center - extents; }
  constexpr Vector3 max() const { return center + extents; }
  void SetMinMax(Vector3 mn, Vector3 mx) {
    extents = (mx - mn) * 0.5f;
    center = mn + extents;
  }
  void Encapsulate(Vector3 p) {
    const Vector3 mn{std::min(min().x, p.x), std::min(min().y, p.y), std::min(min().z, p.z)};
    const Vector3 mx{std::max(max().x, p.x), std::max(max().y, p.y), std::max(max().z, p.z)};
    SetMinMax(mn, mx);
  }
  void Encapsulate(const Bounds& b) {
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
