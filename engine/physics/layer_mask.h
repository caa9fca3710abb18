#pragma once
// Layers: 32 of them, each object is on one. A LayerMask is a set of layers
// as bits. Layers have names from the project's table; each App's world
// starts with it.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

inline constexpr int kLayerCount = 32;

// Layers of this project (the rest of the table is free).
inline constexpr int kDefaultLayer = 0;
inline constexpr int kUILayer = 5;
inline constexpr int kNumbersLayer = 11;     // "Numbers": the numbers on pieces
inline constexpr int kLayerImageLayer = 14;  // "LayerImage": pieces and their colliders
inline constexpr int kBordersLayer = 15;     // "Borders": a picture's outline art

struct LayerMask {
  std::uint32_t value = 0;

  constexpr LayerMask() = default;
  constexpr LayerMask(std::uint32_t bits) : value(bits) {}  // NOLINT: a mask is its bits
  constexpr operator std::uint32_t() const { return value; }

  static constexpr LayerMask Everything() { return LayerMask(0xFFFFFFFFu); }
  static constexpr LayerMask Nothing() { return LayerMask(0u); }
  static constexpr LayerMask Of(int layer) {
    return (layer >= 0 && layer < kLayerCount) ? LayerMask(1u << layer) : LayerMask(0u);
  }
  constexpr bool Contains(int layer) const {
    return layer >= 0 && layer < kLayerCount && (value >> layer) & 1u;
  }

  // The layer of that name, or -1.
  static int NameToLayer(std::string_view name);
  // The name of the layer, or "" for an unnamed or invalid layer.
  static std::string LayerToName(int layer);
  // The mask of the named layers; unknown names add nothing.
  static LayerMask GetMask(std::initializer_list<std::string_view> names);

  // Names a layer for the rest of the run (an empty name clears it).
  // Returns false for an invalid layer number. A name already used by
  // another layer moves to this one.
  static bool SetLayerName(int layer, std::string_view name);
};

}  // namespace engine
