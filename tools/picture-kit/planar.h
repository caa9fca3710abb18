#pragma once
// Turns filled shapes painted one over another into the visible regions of
// each shape: a planar partition in which no two regions overlap. Every
// shape outline is snapped to an integer grid, all outlines are split where
// they cross or touch, the faces of the resulting planar graph are found,
// and each face goes to the topmost shape covering it. A shape's visible
// part may fall apart into several regions; each region is one outer ring
// with its holes. Tiny or hair-thin regions (left by nearly coincident
// outlines) are merged into the neighbour they share the longest border
// with. The borders between regions come out as polylines for the outline
// art.

#include <cstdint>
#include <vector>

#include "tools/picture-kit/geometry.h"

namespace kit {

struct PaintShape {
  std::vector<Ring> rings;  // y up
  FillRule rule = FillRule::NonZero;
};

// Regions and borders are given in grid units (whole numbers held as
// doubles, so orientation tests on them are exact); PlanarResult::ToWorld
// maps them back.
struct Region {
  int owner = -1;            // index of the shape in the input
  Ring outer;                // counter-clockwise
  std::vector<Ring> holes;   // clockwise
  double area = 0;           // outer minus holes, in grid units squared
};

struct BorderLine {
  std::vector<DVec2> points;
  bool closed = false;
};

struct PlanarParams {
  // Regions smaller than this (area, in world units squared) or thinner on
  // average (2·area / perimeter) are merged into a neighbour.
  double minArea = 0;
  double minWidth = 0;
};

struct PlanarResult {
  std::vector<Region> regions;
  std::vector<BorderLine> borders;  // every border once, background edges included
  double gridStep = 0;              // world size of one grid unit
  double originX = 0, originY = 0;  // world position of grid point (0, 0)
  std::size_t mergedSlivers = 0;

  DVec2 ToWorld(DVec2 g) const { return {originX + g.x * gridStep, originY + g.y * gridStep}; }
};

// `area` bounds the grid (all shapes should lie inside it).
PlanarResult BuildRegions(const std::vector<PaintShape>& shapes, const Bounds& area, const PlanarParams& params);

}  // namespace kit
