/*
 * Registers the game's scenes by name and builder, then the test scenes.
 */
#include "app/scenes/scenes.h"

#include "engine/log.h"
#include "engine/scene_manager.h"
#include "shell/build_scene.h"

namespace app {

void RegisterScenes() {
  auto& scenes = engine::SceneManager::Get();
  const struct {
    shell::BuildScene scene;
    void (*build)();
  } list[] = {
      {shell::BuildScene::Initializing, BuildInitializingScene},
      {shell::BuildScene::Menu, BuildMenuScene},
      {shell::BuildScene::Game, BuildGameScene},
      {shell::BuildScene::Empty, BuildEmptyScene},
      {shell::BuildScene::Tutorial, BuildTutorialScene},
  };
  for (const auto& entry : list) {
    const int index = scenes.RegisterScene(std::string(shell::SceneName(entry.scene)), entry.build);
    // The list order must follow the enum's values, since the build index has to equal them. A
    // mismatch is only logged and the scene stays registered.
    if (index != static_cast<int>(entry.scene))
      engine::Log::Error("scene " + std::string(shell::SceneName(entry.scene)) + " registered at build index " +
                         std::to_string(index));
  }
  // Last, so that test scenes cannot shift the game's indices.
  RegisterTestScenes();
}

}  // namespace app
