// The picture cell and today's picture banner.

#include "app/templates/app_templates.h"

namespace app {

void RegisterCellTemplates() {}

}  // namespace app
