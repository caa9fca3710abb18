#pragma once
// The colouring scene's small enumerations, held by one plain class.

#include <cstdint>

#include "core/game_config.h"

namespace colouring {

struct GameEnums {
  // Keys of the configuration's layer-name table.
  using Layers = core::GameEnums::Layers;

  // Kind of a colour item; only Symbol items fill pieces by tap.
  enum class Symboltems : std::uint8_t { Symbol = 0, MagicWand = 1, AllIn = 2, Hint = 3 };

  // Kind of a booster of the palette's booster page.
  enum class BonusType : std::uint8_t { Hint = 0 };
};

}  // namespace colouring
