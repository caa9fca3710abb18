/*
 * Turns a status-bar style into a fixed name for text output; values outside the enum give "None".
 */
#include "platform/shell_platform.h"

namespace platform {

std::string_view StatusBarStyleName(StatusBarStyle style) {
  switch (style) {
    case StatusBarStyle::None: return "None";
    case StatusBarStyle::Dark: return "Dark";
    case StatusBarStyle::Light: return "Light";
    case StatusBarStyle::Off: return "Off";
  }
  return "None";
}

}  // namespace platform
