#include "app/templates/templates.h"

namespace app {

void RegisterTemplates() {
  RegisterSplashTemplates();
  RegisterShellTemplates();
  RegisterMenuTemplates();
}

}  // namespace app
