// "Game": the colouring scene's controller.

#include "app/scenes/scenes.h"
#include "colouring/game_manager.h"
#include "engine/object.h"
#include "engine/render/camera.h"

namespace app {

void BuildGameScene() {
  auto cameraObject = engine::GameObject::Create("GameCamera");
  cameraObject->transform()->SetLocalPosition({0, 0, -10});
  cameraObject->AddComponent<engine::Camera>()->SetBackgroundColor({1, 1, 1, 1});
  auto controller = engine::GameObject::Create("GameManager");
  controller->AddComponent<colouring::GameManager>();
}

}  // namespace app
