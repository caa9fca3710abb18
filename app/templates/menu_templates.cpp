// The phone and tablet menu canvases. The menu pages fill them; for now they
// hold the background and the library header with its settings button.

#include "app/templates/app_templates.h"
#include "app/templates/ui_build.h"
#include "engine/templates.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "shell/settings_window.h"
#include "shell/windows_manager.h"

namespace app {
namespace {

std::shared_ptr<engine::GameObject> BuildMenu(const char* name, float referenceWidth, float referenceHeight) {
  auto root = engine::ui::CreateUIObject(name);
  auto* canvas = root->AddComponent<engine::ui::Canvas>();
  canvas->SetRenderMode(engine::ui::RenderMode::ScreenSpaceCamera);
  auto* scaler = root->AddComponent<engine::ui::CanvasScaler>();
  scaler->referenceResolution = {referenceWidth, referenceHeight};
  root->AddComponent<engine::ui::GraphicRaycaster>();

  auto bg = build::Stretched("Background", root->transform());
  build::Fill(bg.get(), {0.97f, 0.96f, 0.99f, 1});
  auto header = engine::ui::CreateUIObject("Header", root->transform());
  build::Rect(header.get(), {0, 1}, {1, 1}, {0, 220}, {0, -110});
  build::Fill(header.get(), {0.42f, 0.36f, 0.78f, 1});
  auto title = build::Stretched("Title", header->transform());
  build::Label(title.get(), "Library", 72, {1, 1, 1, 1});

  // The settings window opens from the header.
  auto settings = engine::ui::CreateUIObject("SettingsButton", header->transform());
  build::Rect(settings.get(), {1, 0.5f}, {1, 0.5f}, {180, 180}, {-110, 0});
  auto* image = build::Fill(settings.get(), {1, 1, 1, 0});
  auto* button = settings->AddComponent<engine::ui::Button>();
  button->SetTargetGraphic(image);
  auto icon = build::Stretched("Icon", settings->transform());
  build::Label(icon.get(), "⚙", 96, {1, 1, 1, 1});
  button->onClick.Add([] {
    if (auto* windows = shell::WindowsManager::Instance()) windows->OpenWindow<shell::SettingsWindow>();
  });
  return root;
}

}  // namespace

void RegisterMenuTemplates() {
  engine::Templates::Register(kMenuPhoneTemplate, [] { return BuildMenu(kMenuPhoneTemplate, 1080, 1920); });
  engine::Templates::Register(kMenuTabletTemplate, [] { return BuildMenu(kMenuTabletTemplate, 1536, 2048); });
}

}  // namespace app
