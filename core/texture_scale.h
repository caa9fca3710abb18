#pragma once
// Resizing and cropping the app's temporary textures, always on pooled
// textures: a rescale through a temporary render texture, a crop by a
// rectangle in fractions of the texture, and a bilinear downscale whose pixel
// work runs on a pool thread (one such scale at a time).

#include <memory>
#include <optional>

#include "core/textures_pools_controller.h"
#include "engine/render/rect.h"
#include "engine/render/texture.h"
#include "engine/task.h"

namespace engine {
class Material;
}

namespace core {

class TextureScale {
 public:
  // A pooled newWidth × newHeight copy of tex drawn through `mat` (plain copy
  // when null), in outputTextureFormat or tex's format. With destroySource
  // tex goes back to the pools. The caller gives the result back.
  static TexturePtr ByGraphicBlit(const TexturePtr& tex, int newWidth, int newHeight, const engine::Material* mat,
                                  bool destroySource,
                                  std::optional<engine::TextureFormat> outputTextureFormat = std::nullopt);

  // The block uv (fractions of the size, cut towards zero) as a pooled RGB24
  // texture, pixels set but not applied; the source goes back to the pools,
  // also when the block does not fit it. Null for a missing texture or a bad block.
  static TexturePtr ApplyUV(const TexturePtr& texture2D, const engine::Rect& uv);

  // The crop, scaled down to 768 × 768 when it is at least that large.
  static engine::Task<TexturePtr> ApplyUVAndScale(TexturePtr texture2D, engine::Rect uv);

  // Scales tex down in place (never up; a missing texture is left alone) and
  // reports the new size to the pools. Scales run one at a time. A failure
  // (a format whose pixels cannot be set, a bad size) fails the task and
  // leaves the texture as it was.
  static engine::Task<void> Bilinear(TexturePtr tex, int newWidth, int newHeight);

  // A processor scale is running (or waiting for its pool work).
  static bool IsExecuting();

  static constexpr int kScaledSide = 768;
};

}  // namespace core
