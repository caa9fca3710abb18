/*
 * Converts between scene values, build indexes and names, with the value itself as the index into
 * the name table.
 */
#include "shell/build_scene.h"

#include <array>

namespace shell {
namespace {
// The order must follow the enum's values: Game is 2 and so reads the third entry.
constexpr std::array<std::string_view, kBuildSceneCount> kNames{"Initializing", "Menu", "Game", "Empty", "Tutorial"};
}

std::string_view SceneName(BuildScene scene) {
  const int i = static_cast<int>(scene);
  return i >= 0 && i < kBuildSceneCount ? kNames[static_cast<std::size_t>(i)] : std::string_view{};
}

std::optional<BuildScene> SceneFromIndex(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= kBuildSceneCount) return std::nullopt;
  return static_cast<BuildScene>(buildIndex);
}

std::optional<BuildScene> SceneFromName(std::string_view name) {
  for (int i = 0; i < kBuildSceneCount; ++i)
    if (kNames[static_cast<std::size_t>(i)] == name) return static_cast<BuildScene>(i);
  return std::nullopt;
}

}  // namespace shell
