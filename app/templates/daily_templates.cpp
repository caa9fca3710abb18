// The daily page's calendar: the scroll view with today's banner at the top
// of its content, and the month header the calendar makes its sections with.

#include "app/templates/app_templates.h"

namespace app {

void RegisterDailyTemplates() {}

}  // namespace app
