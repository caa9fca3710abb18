// "Game": the colouring scene. Its installer places the controller template
// of the device's screen class, which holds the cameras and the game screen.

#include "app/scenes/scenes.h"
#include "app/templates/app_templates.h"
#include "colouring/game_installer.h"
#include "debug/debug_controller.h"
#include "engine/object.h"

namespace app {

void BuildGameScene() {
  auto installer = engine::GameObject::Create("GameInstaller");
  auto* component = installer->AddComponent<colouring::GameInstaller>();
  component->m_gameManager = kGamePhoneTemplate;
  component->m_gameManagerIpad = kGameTabletTemplate;
  engine::GameObject::Create("DebugController")->AddComponent<debug::DebugController>();
}

}  // namespace app
