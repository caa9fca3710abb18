// "Initializing": the objects that live for the whole run: the app
// controller (with what the composition root puts on it), the scene tools
// with the white overlay, the window manager with its camera, the ads
// facade, the event system and the splash canvas's template.

#include "app/composition.h"
#include "app/scenes/scenes.h"
#include "app/templates/app_templates.h"
#include "engine/object.h"
#include "engine/templates.h"
#include "engine/ui/event_system.h"
#include "platform/ads_provider.h"
#include "shell/main_manager.h"
#include "shell/scene_tools.h"
#include "shell/windows_manager.h"

namespace app {

void BuildInitializingScene() {
  // The controller's references are set before it wakes (at the end of the
  // scene's build); its creation and start-up do the rest.
  auto root = engine::GameObject::Create("MainManager");
  auto* main = root->AddComponent<shell::MainManager>();
  main->m_splashPrefab = kSplashCanvasTemplate;
  main->m_runStartUp = true;

  auto ads = engine::GameObject::Create("AdsProvider");
  main->m_module = engine::Ref(ads->AddComponent<platform::AdsProvider>());
  engine::DontDestroyOnLoad(ads.get());

  auto events = engine::GameObject::Create("EventSystem");
  events->AddComponent<engine::ui::EventSystem>();
  engine::DontDestroyOnLoad(events.get());

  auto tools = engine::Instantiate(kSceneToolsTemplate);
  auto windows = engine::Instantiate(kWindowsManagerTemplate);
  if (tools) main->m_sceneTools = engine::Ref(tools->GetComponent<shell::SceneTools>());
  if (windows) main->windowsManager = engine::Ref(windows->GetComponent<shell::WindowsManager>());
  ComposeController(*main);

  engine::Instantiate(kDebugConsoleTemplate);
  engine::Instantiate(kAndroidLoggerTemplate);
}

}  // namespace app
