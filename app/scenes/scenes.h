#pragma once
// The app's scenes, registered in build order: "Initializing", "Menu",
// "Game", "Empty", "Tutorial".

#include <string>
#include <vector>

namespace app {

void RegisterScenes();

// One builder per scene file.
void BuildInitializingScene();
void BuildMenuScene();
void BuildGameScene();
void BuildEmptyScene();
void BuildTutorialScene();

// The developer test scenes (app/scenes/test_scenes.cpp), after the game's
// own; none in a release build.
void RegisterTestScenes();
const std::vector<std::string>& TestSceneNames();

}  // namespace app
