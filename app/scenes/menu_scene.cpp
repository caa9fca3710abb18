// "Menu": the menu camera and the starter that builds the phone or tablet menu.

#include "app/scenes/scenes.h"
#include "app/templates/app_templates.h"
#include "debug/debug_controller.h"
#include "engine/object.h"
#include "engine/render/camera.h"
#include "shell/menu_starter.h"

namespace app {

void BuildMenuScene() {
  auto cameraObject = engine::GameObject::Create("MenuCamera");
  cameraObject->transform()->SetLocalPosition({0, 0, -10});
  auto* camera = cameraObject->AddComponent<engine::Camera>();
  camera->SetBackgroundColor({0.97f, 0.96f, 0.99f, 1});
  auto* starter = cameraObject->AddComponent<shell::MenuStarter>();
  starter->m_menuPhone = kMenuPhoneTemplate;
  starter->m_menuIpad = kMenuTabletTemplate;
  engine::GameObject::Create("DebugController")->AddComponent<debug::DebugController>();
}

}  // namespace app
