#pragma once
// Pictures of a template drawn straight from its data with the engine's
// rasteriser: the uncoloured look (every piece idle white under the
// outlines) and the finished look (the coloured art under the outlines).
// Supersampled, then box-filtered down.

#include <vector>

#include "engine/package/picture_package.h"
#include "engine/render/color.h"

namespace kit {

enum class PreviewLook { Uncoloured, Coloured };

struct PreviewOptions {
  int size = 512;          // square, in pixels
  double margin = 0;       // fraction of the side left free on each edge
  int supersample = 3;
  engine::Color32 background{255, 255, 255, 255};
  engine::Color32 idle{255, 255, 255, 255};     // unfilled pieces
  engine::Color32 outline{0, 0, 0, 255};        // outline art, whatever its own colour
};

// size × size pixels, row 0 at the bottom.
std::vector<engine::Color32> RenderPreview(const engine::package::PictureData& picture, PreviewLook look,
                                           const PreviewOptions& options);

}  // namespace kit
