/*
 * Puts a loaded preview into a tiled sprite map or a single raw image, depending on its kind, and
 * gives back what that view held before. ShowPreview takes charge of the result's contents: the
 * part a view shows stays in the result, the rest is released and reset. UnloadPreviewViews
 * empties both views, while ReleasePreview gives back a result's contents without touching a view.
 */
#include "menu/preview_view.h"

#include "core/image_map.h"
#include "core/sprite_map.h"
#include "core/textures_pools_controller.h"
#include "engine/render/texture.h"
#include "engine/ui/raw_image.h"

namespace menu {
namespace {

void ReleaseShown(engine::ui::RawImage& image) {
  auto texture = std::dynamic_pointer_cast<engine::Texture2D>(image.texture());
  // A texture with the white square's name is taken off the image but not handed back to the pool.
  if (texture && texture->name() != kWhiteSquareName) core::TexturesPoolsController::ReleaseTexture(texture);
  image.SetTexture(nullptr);
}

void UnloadTiled(core::SpriteMap& tiled) {
  if (const auto& held = tiled.ImageMapPtr()) held->Unload();
  tiled.Clear();
}

}  // namespace

bool ShowPreview(core::SpriteMap* tiled, engine::ui::RawImage* single, works::PreviewResult* result,
                 const catalogue::ImageInfo* info) {
  using Kind = catalogue::PreviewResultType;
  // No result counts as Undefined, which hides both views.
  const Kind kind = result ? result->PreviewResultType : Kind::Undefined;
  const bool isTiled = kind == Kind::ScreenshotV2;
  const bool isSingle = kind == Kind::PreviewV2 || kind == Kind::Preview_old || kind == Kind::Screenshot_old;
  if (tiled) tiled->gameObject()->SetActive(isTiled);
  if (single) single->gameObject()->SetActive(isSingle);

  bool shown = false;
  bool mapUsed = false;
  bool textureUsed = false;
  if (isTiled) {
    if (tiled) {
      UnloadTiled(*tiled);
      // isTiled implies a result, so it needs no null check here. A map that is missing, refused
      // by Set or not initialized counts as not shown and is unloaded further down if present.
      shown = result->ImageMap && tiled->Set(result->ImageMap, true) && result->ImageMap->Initialized();
      if (!shown) tiled->Clear();
      mapUsed = shown;
    }
  } else if (single) {
    // Runs even when the image has just been hidden, so for an Undefined kind the old texture is
    // still given back.
    ReleaseShown(*single);
    if (info) info->SetRawImageUV(single);
    if (result) single->SetTexture(result->Texture);
    shown = single->texture() != nullptr;
    textureUsed = shown;
  }
  if (result) {
    // Covers what no view took, such as a texture that came with a tiled result, or a map when
    // there is no tiled view.
    if (result->Texture && !textureUsed) core::TexturesPoolsController::ReleaseTexture(result->Texture);
    if (result->ImageMap && !mapUsed) result->ImageMap->Unload();
    if (!textureUsed) result->Texture.reset();
    if (!mapUsed) result->ImageMap.reset();
  }
  return shown;
}

void UnloadPreviewViews(core::SpriteMap* tiled, engine::ui::RawImage* single) {
  if (tiled) UnloadTiled(*tiled);
  if (single) ReleaseShown(*single);
}

void ReleasePreview(works::PreviewResult* result) {
  if (!result) return;
  if (result->Texture) core::TexturesPoolsController::ReleaseTexture(result->Texture);
  if (result->ImageMap) result->ImageMap->Unload();
  // Resetting both pointers makes a second call on the same result do nothing.
  result->Texture.reset();
  result->ImageMap.reset();
}

}  // namespace menu
