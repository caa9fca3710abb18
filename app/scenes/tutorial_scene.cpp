// "Tutorial": the how-to-play scene; its camera for now.

#include "app/scenes/scenes.h"
#include "engine/object.h"
#include "engine/render/camera.h"

namespace app {

void BuildTutorialScene() {
  auto cameraObject = engine::GameObject::Create("TutorialCamera");
  cameraObject->transform()->SetLocalPosition({0, 0, -10});
  cameraObject->AddComponent<engine::Camera>()->SetBackgroundColor({1, 1, 1, 1});
}

}  // namespace app
