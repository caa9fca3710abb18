#pragma once
// From an SVG document to a picture template: every visible region of a
// filled shape becomes a piece of the shape's fill colour, triangulated, with
// its polygon collider and its number placement; the same triangles in the
// fill colours make the coloured art; the borders between regions, stroked,
// make the outline art (with any stroke-only lines of the document).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/package/picture_package.h"
#include "tools/picture-kit/svg.h"

namespace kit {

struct BuildOptions {
  std::string key;               // the picture's catalogue key (the root's name)
  double worldSize = 20;         // the longer side of the picture in world units
  double outlineWidth = 0;       // in world units; 0 picks 0.0022 × worldSize
  Rgba outlineColor{0, 0, 0, 255};
  double numberScaleLimit = 0;   // in world units; 0 picks 0.04 × worldSize
};

struct NumberPlacement {
  float x = 0, y = 0;  // relative to the piece's object
  float scale = 0;
  std::int32_t number = 0;
};

struct BuiltPicture {
  engine::package::PictureData package;
  std::vector<NumberPlacement> numbers;  // by piece index
  std::vector<std::string> warnings;
  std::size_t triangles = 0;
  std::size_t mergedSlivers = 0;
};

std::optional<BuiltPicture> BuildPicture(const SvgDocument& doc, const BuildOptions& options, std::string* error);

// Colour display order as the picture computes it: colours sorted by the
// largest squared half-extent of their pieces' meshes, largest first, stable.
std::vector<std::uint32_t> ColourDisplayOrder(const engine::package::PictureData& picture);

}  // namespace kit
