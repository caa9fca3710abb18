/*
 * Sets up the app's templates through one call, which runs the registration function of each area
 * in turn, from splash to debug.
 */
#include "app/templates/app_templates.h"

namespace app {

void RegisterTemplates() {
  RegisterSplashTemplates();
  RegisterShellTemplates();
  RegisterMenuTemplates();
  RegisterGdprTemplates();
  RegisterRewardedTemplates();
  RegisterPaletteTemplates();
  RegisterPictureTemplates();
  RegisterLoadingTemplates();
  RegisterSettingsTemplates();
  RegisterGameTemplates();
  RegisterCellTemplates();
  RegisterDailyTemplates();
  RegisterDebugTemplates();
}

}  // namespace app
