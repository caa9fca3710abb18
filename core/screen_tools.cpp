#include "core/screen_tools.h"

#include <cmath>
#include <exception>

#include "core/ddebug.h"
#include "engine/display.h"
#include "engine/log.h"

namespace core {

namespace {

float ReadDisplayDensity() { return engine::DisplayDensity(); }

struct Platform {
  std::function<float()> density = ReadDisplayDensity;
  std::function<float()> homeBar;
  std::function<float()> statusBar;
  std::function<void(const std::string&)> crashReporter;
};

Platform& State() {
  static Platform p;
  return p;
}

}  // namespace

void ScreenTools::SetDensityReader(std::function<float()> reader) {
  State().density = reader ? std::move(reader) : std::function<float()>(ReadDisplayDensity);
}

void ScreenTools::SetSystemBars(std::function<float()> homeBarSize, std::function<float()> statusBarSize) {
  State().homeBar = std::move(homeBarSize);
  State().statusBar = std::move(statusBarSize);
}

void ScreenTools::SetCrashReporter(std::function<void(const std::string&)> report) {
  State().crashReporter = std::move(report);
}

void ScreenTools::Reset() {
  State() = Platform{};
  ScreenDencity = GetHomeIndicatorHeight = GetStatusBarHeight = 0;
}

void ScreenTools::Init() {
  Platform& p = State();
  try {
    try {
      const float density = p.density ? p.density() : 1.0f;
      ScreenDencity = (std::isfinite(density) && density > 0) ? density : 1.0f;
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("ScreenTools: the display density cannot be read: ") + e.what());
      ScreenDencity = 1.0f;
    }
    GetHomeIndicatorHeight = p.homeBar ? p.homeBar() : 0.0f;
    GetStatusBarHeight = (p.statusBar ? p.statusBar() : 0.0f) * ScreenDencity;
  } catch (const std::exception& e) {
    if (p.crashReporter) p.crashReporter(e.what());
    DDebug::LogError(e);
  }
}

}  // namespace core
