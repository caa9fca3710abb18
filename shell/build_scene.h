#pragma once
// The app's scenes: each value is the scene's build index, each name the
// scene's registered name.

#include <optional>
#include <string_view>

namespace shell {

enum class BuildScene : int {
  Initializing = 0,
  Menu = 1,
  Game = 2,
  Empty = 3,
  Tutorial = 4,
};

inline constexpr int kBuildSceneCount = 5;

// "Initializing", "Menu", "Game", "Empty", "Tutorial"; "" for other values.
std::string_view SceneName(BuildScene scene);
// The scene of that build index, or none.
std::optional<BuildScene> SceneFromIndex(int buildIndex);
std::optional<BuildScene> SceneFromName(std::string_view name);

}  // namespace shell
