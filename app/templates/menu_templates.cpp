// The phone and tablet menu canvases. The menu pages fill them; for now they
// hold the background and the library title.

#include "app/templates/app_templates.h"
#include "app/templates/ui_build.h"
#include "engine/templates.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"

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
  return root;
}

}  // namespace

void RegisterMenuTemplates() {
  engine::Templates::Register(kMenuPhoneTemplate, [] { return BuildMenu(kMenuPhoneTemplate, 1080, 1920); });
  engine::Templates::Register(kMenuTabletTemplate, [] { return BuildMenu(kMenuTabletTemplate, 1536, 2048); });
}

}  // namespace app
