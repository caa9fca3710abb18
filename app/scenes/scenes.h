#pragma once
// The app's scenes, registered in build order: "Initializing", "Menu",
// "Game", "Empty", "Tutorial".

namespace app {

void RegisterScenes();

// One builder per scene file.
void BuildInitializingScene();
void BuildMenuScene();
void BuildGameScene();
void BuildEmptyScene();
void BuildTutorialScene();

}  // namespace app
