#pragma once
// ETC1 block compression (also valid ETC2 RGB data: every block the
// encoder writes stays inside ETC1's colour ranges). Blocks are laid out
// the way engine::etc decodes them: 4 × 4 pixels, rows in data order,
// data row 0 being texture row 0.

#include <cstdint>
#include <vector>

#include "engine/render/color.h"

namespace kit {

// Encodes a width × height image (both multiples of 4), pixels row 0 first.
std::vector<std::uint8_t> EncodeEtc1(const engine::Color32* pixels, int width, int height);

}  // namespace kit
