#pragma once
// A reader for the part of SVG the kit builds pictures from: filled shapes
// (path, rect, circle, ellipse, polygon) and stroked lines (path, line,
// polyline and any stroked shape), inside nested groups with transforms and
// inherited fill and stroke. Curves are flattened to polylines here, in
// document coordinates (y down).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/picture-kit/geometry.h"

namespace kit {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

struct Polyline {
  std::vector<DVec2> points;
  bool closed = false;
};

struct SvgShape {
  std::string id;                // the element's id, if any
  std::vector<Ring> rings;       // the flattened outline; empty when not filled
  FillRule rule = FillRule::NonZero;
  Rgba fill;
  bool filled = false;
  std::vector<Polyline> lines;   // the flattened subpaths, when stroked
  Rgba stroke;
  double strokeWidth = 0;        // in document units (transform scale applied)
  bool stroked = false;
};

struct SvgDocument {
  double viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
  std::vector<SvgShape> shapes;  // in paint order
  std::vector<std::string> warnings;
};

// `tolerance` is the largest distance, as a fraction of the larger side of
// the view box, between a curve and its polyline.
std::optional<SvgDocument> ParseSvg(std::string_view text, double tolerance, std::string* error);

// "#rgb", "#rrggbb", "rgb(r, g, b)" or a basic colour name. "none" gives
// std::nullopt with ok set.
std::optional<Rgba> ParseColor(std::string_view text, bool* ok);

}  // namespace kit
