// The objects of the first scene that live for the whole run: the scene
// tools with their white overlay, and the window manager with its canvas,
// its container and the camera that draws only the windows.

#include "app/templates/app_templates.h"
#include "app/templates/ui_build.h"
#include "engine/render/camera.h"
#include "engine/templates.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "shell/scene_tools.h"
#include "shell/windows_manager.h"

namespace app {
namespace {

constexpr int kWindowsLayer = 5;

std::shared_ptr<engine::GameObject> BuildSceneTools() {
  auto root = engine::ui::CreateUIObject(kSceneToolsTemplate);
  auto* canvas = root->AddComponent<engine::ui::Canvas>();
  canvas->SetSortingOrder(kOverlaySortOrder);
  root->AddComponent<engine::ui::CanvasScaler>();
  root->AddComponent<engine::ui::GraphicRaycaster>();
  auto* tools = root->AddComponent<shell::SceneTools>();
  // The overlay starts white: start-up lifts it once the splash is ready.
  auto overlay = build::Stretched("LoadImage", root->transform());
  tools->loadImage = engine::Ref(build::Fill(overlay.get(), {1, 1, 1, 1}));
  return root;
}

std::shared_ptr<engine::GameObject> BuildWindowsManager() {
  auto root = engine::ui::CreateUIObject(kWindowsManagerTemplate);
  root->SetLayer(kWindowsLayer);
  auto cameraObject = engine::GameObject::Create("WindowsCamera", root->transform());
  cameraObject->transform()->SetLocalPosition({0, 0, -10});
  auto* camera = cameraObject->AddComponent<engine::Camera>();
  camera->SetClearFlags(engine::CameraClearFlags::Depth);
  camera->SetDepth(10);
  camera->SetCullingMask(1 << kWindowsLayer);
  camera->SetEnabled(false);  // on from the first open until the last close

  auto* canvas = root->AddComponent<engine::ui::Canvas>();
  canvas->SetRenderMode(engine::ui::RenderMode::ScreenSpaceCamera);
  canvas->SetWorldCamera(camera);
  canvas->SetSortingOrder(kWindowsSortOrder);
  auto* scaler = root->AddComponent<engine::ui::CanvasScaler>();
  scaler->referenceResolution = {1125, 2436};
  root->AddComponent<engine::ui::GraphicRaycaster>();
  canvas->SetEnabled(false);

  auto* manager = root->AddComponent<shell::WindowsManager>();
  auto container = build::Stretched("Container", root->transform());
  container->SetLayer(kWindowsLayer);
  manager->m_container = engine::Ref(container->transform());
  manager->m_windowsCamera = engine::Ref(camera);
  return root;
}

}  // namespace

void RegisterShellTemplates() {
  engine::Templates::Register(kSceneToolsTemplate, BuildSceneTools);
  engine::Templates::Register(kWindowsManagerTemplate, BuildWindowsManager);
}

}  // namespace app
