#pragma once
// The two views a preview shows in (a tiled image through a SpriteMap, or a
// single texture), shared by the picture cell and today's banner. Textures
// shown come from the pools and go back to them exactly once.

#include <memory>

#include "catalogue/image_info.h"
#include "works/work_data.h"

namespace engine::ui {
class RawImage;
}
namespace core {
class SpriteMap;
}

namespace menu {

// The placeholder texture that is never given back to the pools.
inline constexpr const char* kWhiteSquareName = "white square";

// Shows a load's result: a ScreenshotV2 in the tiled view, any other kind
// (or none) in the single view, with the picture's texture rectangle; the
// view not used is hidden. True when something is shown; what is not shown
// goes back at once (the result is emptied of it).
bool ShowPreview(core::SpriteMap* tiled, engine::ui::RawImage* single, works::PreviewResult* result,
                 const catalogue::ImageInfo* info);
// Empties both views, giving back what they showed (the placeholder stays).
void UnloadPreviewViews(core::SpriteMap* tiled, engine::ui::RawImage* single);
// Gives back everything a load delivered.
void ReleasePreview(works::PreviewResult* result);

}  // namespace menu
