// The debug tools that live for the whole run: the on-screen log console
// and the receiver of the device side's log messages.

#include "app/templates/app_templates.h"
#include "debug/android_logger.h"
#include "debug/console.h"
#include "engine/object.h"
#include "engine/templates.h"

namespace app {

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
}

}  // namespace app
