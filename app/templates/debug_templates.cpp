// The debug tools: the on-screen log console and the receiver of the device
// side's log messages, which live for the whole run; the colouring scene's
// content bug report button (a round control with its icon on the top panel,
// left of the cheat button).

#include "app/templates/app_templates.h"
#include "app/templates/ui_build.h"
#include "debug/android_logger.h"
#include "debug/console.h"
#include "debug/send_jira_image.h"
#include "engine/object.h"
#include "engine/templates.h"
#include "engine/ui/button.h"
#include "shell/pointer_relay.h"

namespace app {
namespace {

const engine::Color kReportColour{0.85f, 0.22f, 0.2f, 1};

std::shared_ptr<engine::GameObject> BuildSendJiraImage() {
  auto root = engine::ui::CreateUIObject("SendJiraImage");
  build::Rect(root.get(), {1, 0.5f}, {1, 0.5f}, {120, 120}, {-540, 0});
  build::Fill(root.get(), kReportColour);
  auto* button = root->AddComponent<engine::ui::Button>();
  auto* relay = root->AddComponent<shell::PointerRelay>();
  auto icon = build::Stretched("Icon", root->transform());
  build::Label(icon.get(), "!", 72, build::palette::kWhite)->SetRaycastTarget(false);
  // Awake shows or hides the button: wire it before it wakes.
  root->SetActive(false);
  auto* report = root->AddComponent<debug::SendJiraImage>();
  report->m_icon = engine::Ref(icon.get());
  auto self = engine::Ref(report);
  relay->onDown.Add([self] {
    if (auto* r = self.get()) r->OnPointerDownHandler();
  });
  relay->onUp.Add([self] {
    if (auto* r = self.get()) r->OnPointerUpHandler();
  });
  button->onClick.Add([self] {
    if (auto* r = self.get()) r->Send();
  });
  return root;
}

}  // namespace

void RegisterDebugTemplates() {
  engine::Templates::Register(kDebugConsoleTemplate, [] {
    auto root = engine::GameObject::Create(kDebugConsoleTemplate);
    root->AddComponent<debug::Console>();
    return root;
  });
  engine::Templates::Register(kAndroidLoggerTemplate, [] {
    auto root = engine::GameObject::Create(debug::kAndroidLoggerObject);
    root->AddComponent<debug::AndroidLogger>();
    return root;
  });
  engine::Templates::Register(kSendJiraImageTemplate, BuildSendJiraImage);
}

}  // namespace app
