#pragma once
// Triangulation of a polygon with holes by ear clipping. Holes are first
// joined to the outer ring by bridges (from each hole's rightmost vertex to a
// visible vertex of the outer ring), then ears are clipped; a grid over the
// reflex vertices keeps the ear test local. Collinear and repeated points
// are dropped as they turn up, and when no proper ear remains (a degenerate
// input) the clipping falls back to the least bad convex corner, so it
// always ends.
//
// Orientation tests are exact for whole-number coordinates below 2^23.

#include <cstdint>
#include <vector>

#include "tools/picture-kit/geometry.h"

namespace kit {

struct Triangulation {
  std::vector<DVec2> vertices;         // every input point once, outer ring first
  std::vector<std::uint32_t> indices;  // counter-clockwise triangles
};

// The outer ring and holes may come in either orientation.
Triangulation Triangulate(const Ring& outer, const std::vector<Ring>& holes);

}  // namespace kit
