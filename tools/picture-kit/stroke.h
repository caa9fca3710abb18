#pragma once
// Stroke tessellation: a polyline of some width becomes triangles, one quad
// per segment, miter joins where the corner is mild, round joins where it
// is sharp, and round caps at open ends (so lines meeting at a junction
// leave no notch). Pole of inaccessibility: the point of a polygon farthest
// from its edges.

#include <cstdint>
#include <vector>

#include "tools/picture-kit/geometry.h"
#include "tools/picture-kit/svg.h"

namespace kit {

struct ColoredMesh {
  std::vector<DVec2> vertices;
  std::vector<Rgba> colors;
  std::vector<std::uint32_t> indices;  // counter-clockwise

  std::size_t VertexCount() const { return vertices.size(); }
  std::uint32_t Add(DVec2 p, Rgba c) {
    vertices.push_back(p);
    colors.push_back(c);
    return std::uint32_t(vertices.size() - 1);
  }
  void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);  // orients counter-clockwise
};

// `roundSegments` is the number of segments of a full circle in the joins
// and caps (scaled down for small turns).
void StrokePolyline(const std::vector<DVec2>& points, bool closed, double width, Rgba color, int roundSegments,
                    ColoredMesh& out);

struct PoleResult {
  DVec2 point;
  double distance = 0;  // to the nearest edge
};

// Rings: outer and holes, any orientation (even-odd inside test).
PoleResult PoleOfInaccessibility(const std::vector<Ring>& rings, double precision);

}  // namespace kit
