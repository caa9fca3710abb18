#pragma once
// Software decoding of ETC1, ETC2 RGB and ETC2 RGBA8 (EAC alpha) blocks.
//
// A block covers 4 × 4 pixels. Inside a block, pixel (x, y) has y counted in
// data order (the first row of the block in memory is y = 0); blocks are laid
// out row by row in data order too. Data row 0 is texture row 0, the bottom
// row, so decoding never flips.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/render/color.h"

namespace engine::etc {

// An 8-byte ETC2 RGB block (ETC1 blocks are a subset and decode the same).
// out[y * 4 + x]; alpha is set to 255.
void DecodeRgbBlock(const std::uint8_t* block, Color32 out[16]);

// An 8-byte EAC alpha block: writes only the alpha channel of out[y * 4 + x].
void DecodeAlphaBlock(const std::uint8_t* block, Color32 out[16]);

// Bytes of a width × height image: 8 per block (RGB) or 16 (RGBA8: alpha block first).
std::size_t ImageSize(int width, int height, bool withAlpha);

// Decodes a whole image into `out` (width × height pixels, row 0 first).
// `data` must hold exactly ImageSize bytes; returns false otherwise.
bool DecodeImage(std::span<const std::uint8_t> data, int width, int height, bool withAlpha, Color32* out);

}  // namespace engine::etc
