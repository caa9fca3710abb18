// "Initializing": the objects that live for the whole run: the app
// controller (with what the composition root puts on it), the scene tools
// with the white overlay, the window manager with its camera, the ads
// facade and the event system.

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
namespace {

// Sets up the scene tools and the window manager once the scene's objects
// are awake, and keeps the controller across loads.
class InitializingStarter : public engine::Component {
 public:
  engine::Handle<shell::SceneTools> sceneTools;
  engine::Handle<shell::WindowsManager> windowsManager;

 protected:
  void Awake() override {
    engine::DontDestroyOnLoad(gameObject());
    if (auto* tools = sceneTools.get()) tools->Init();
    if (auto* windows = windowsManager.get()) windows->Init();
  }
};

}  // namespace

void BuildInitializingScene() {
  auto root = engine::GameObject::Create("MainManager");
  auto* main = root->AddComponent<shell::MainManager>();
  ComposeController(*main);

  auto ads = engine::GameObject::Create("AdsProvider");
  main->m_module = engine::Ref(ads->AddComponent<platform::AdsProvider>());
  engine::DontDestroyOnLoad(ads.get());
  ComposeAds(*main);

  auto events = engine::GameObject::Create("EventSystem");
  events->AddComponent<engine::ui::EventSystem>();
  engine::DontDestroyOnLoad(events.get());

  auto tools = engine::Instantiate(kSceneToolsTemplate);
  auto windows = engine::Instantiate(kWindowsManagerTemplate);
  auto* starter = root->AddComponent<InitializingStarter>();
  if (tools) starter->sceneTools = engine::Ref(tools->GetComponent<shell::SceneTools>());
  if (windows) {
    main->windowsManager = engine::Ref(windows->GetComponent<shell::WindowsManager>());
    starter->windowsManager = main->windowsManager;
  }
}

}  // namespace app
