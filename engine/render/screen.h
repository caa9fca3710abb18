#pragma once
// The screen as the game sees it: the current Graphics' screen surface (the
// window's drawable area, or the headless size), else the default portrait
// phone screen.

#include <filesystem>
#include <memory>

namespace engine {

class Texture2D;

class Screen {
 public:
  static int width();
  static int height();
  // Dots per inch the game assumes (a setting of the Graphics; the desktop
  // window plays a phone screen, so it is not the monitor's).
  static float dpi();
};

// Captures of the screen: the current frame, rendered now.
class ScreenCapture {
 public:
  // Writes a PNG (whatever the extension says); a relative path is taken
  // inside the persistent data folder. Logs and returns false on failure.
  static bool CaptureScreenshot(const std::filesystem::path& path);
  // The frame as an RGB24 texture.
  static std::shared_ptr<Texture2D> CaptureScreenshotAsTexture();
};

}  // namespace engine
