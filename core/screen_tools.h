#pragma once
// Screen metrics read once at start: the display density and the heights of
// the status bar and the bottom system bar, in screen pixels.
//
// The density and the bars come from CoreHooks (screenDensity,
// homeBarSize, statusBarSize). On the desktop the density is the display's
// dots per inch over the 160 dpi baseline (1 when it cannot be read) and
// there are no system bars unless the device side reports them.

#include "core/world_value.h"

namespace core {

class ScreenTools {
 public:
  static inline WorldValue<struct ScreenDencityTag, float> ScreenDencity{0};
  static inline WorldValue<struct HomeIndicatorHeightTag, float> GetHomeIndicatorHeight{0};
  static inline WorldValue<struct StatusBarHeightTag, float> GetStatusBarHeight{0};

  // Reads the metrics; a failure of the platform calls goes to the crash
  // reporter and leaves what was read before it.
  static void Init();

  // The display's dpi / 160 (engine::DisplayDensity); 1 when it cannot be read.
  static float DisplayDensity();
};

}  // namespace core
