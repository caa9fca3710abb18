#pragma once
// Static facts about the device: platform, tablet or phone, app in background.
//
// On the desktop the screen is the window's drawable area (or the headless
// screen) that engine::Screen reports. The --tablet and --phone options pick
// a desktop device: a window size and the physical diagonal it plays, from
// which the screen's dots per inch follow; without one the screen's own dpi
// setting is used.

#include <limits>
#include <optional>
#include <string>

#include "core/world_value.h"

namespace engine {
struct AppOptions;
}

namespace core {

struct DesktopDevice {
  std::string name;
  int width = 0;          // window size in pixels
  int height = 0;
  float diagonal = 0;     // inches
};

class DeviceTools {
 public:
  static constexpr float kTabletDiagonal = 7.0f;
  // The diagonal in inches; the smallest float until first computed.
  static inline WorldValue<struct DiagonaleTag, float> m_diagonale{std::numeric_limits<float>::lowest()};

  static constexpr bool IsAndroid = true;
  static constexpr bool IsIos = false;
  static constexpr bool IsIphone = false;
  static constexpr bool IsIpad = false;
  static constexpr bool IsIpod = false;
  static bool IsIphoneX() { return false; }
  // Written by the app controller on pause (true) and resume (false).
  static inline WorldValue<struct AppInBackgroundTag, bool> AppInBackground{false};

  // A diagonal of at least 7 inches, computed once per run.
  static bool IsTablet();
  // sqrt((w / dpi)^2 + (h / dpi)^2), in floats.
  static float Diagonal(float widthPixels, float heightPixels, float dpi);

  // ---- the desktop device ----
  static DesktopDevice Phone();
  static DesktopDevice Tablet();
  // The device --tablet or --phone asks for (the last given wins), or none.
  static std::optional<DesktopDevice> DeviceFromOptions(const engine::AppOptions& options);
  // Plays `device` for the rest of the run (main, before the first use).
  static void SetDesktopDevice(std::optional<DesktopDevice> device);
  static const std::optional<DesktopDevice>& desktopDevice();

  // The screen as the tablet rule reads it.
  static int ScreenWidth();
  static int ScreenHeight();
  static float ScreenDpi();
};

}  // namespace core
