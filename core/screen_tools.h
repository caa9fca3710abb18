#pragma once
// Screen metrics read once at start: the display density and the heights of
// the status bar and the bottom system bar, in screen pixels.
//
// On the desktop the density comes from the display's dots per inch
// (engine::DisplayDensity: over the 160 dpi baseline; 1 when it cannot be read)
// and there are no system bars unless the platform side sets them.

#include <functional>
#include <string>

namespace core {

class ScreenTools {
 public:
  static inline float ScreenDencity = 0;
  static inline float GetHomeIndicatorHeight = 0;
  static inline float GetStatusBarHeight = 0;

  static void Init();

  // ---- the platform side ----
  // The display density; may throw. Default: the display's dpi / 160.
  static void SetDensityReader(std::function<float()> reader);
  // The plug-in's HomeBarSize and StatusBarSize (float pixels); may throw.
  // Default: none, 0 each.
  static void SetSystemBars(std::function<float()> homeBarSize, std::function<float()> statusBarSize);
  // Receives a failure of the platform calls (the crash reporter).
  static void SetCrashReporter(std::function<void(const std::string&)> report);
  // Back to zeros and the default readers.
  static void Reset();
};

}  // namespace core
