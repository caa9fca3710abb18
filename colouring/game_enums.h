#pragma once
// GameEnums: the small enumerations of the colouring scene.

#include <cstdint>

#include "core/game_config.h"

namespace colouring {

struct GameEnums {
  // Keys of GameConfig's layer-name table.
  using Layers = core::GameEnums::Layers;
  // The kind of a colour item: only Symbol items fill pieces by tap.
  enum class Symboltems : std::uint8_t { Symbol = 0, MagicWand = 1, AllIn = 2, Hint = 3 };
  // The kind of a booster.
  enum class BonusType : std::uint8_t { Hint = 0 };
};

}  // namespace colouring
