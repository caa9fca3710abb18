/*
 * Fills the shared screen metrics from the core hooks, in an order where a failed density read
 * still lets the bar heights be read.
 */
#include "core/screen_tools.h"

#include <cmath>
#include <exception>
#include <string>

#include "core/crash_reporter.h"
#include "core/ddebug.h"
#include "core/core_hooks.h"
#include "engine/display.h"
#include "engine/log.h"

namespace core {

namespace {

float ReadDisplayDensity() { return engine::DisplayDensity(); }

}  // namespace

float ScreenTools::DisplayDensity() { return ReadDisplayDensity(); }

void ScreenTools::Init() {
  try {
    try {
      const float density = CallHook(&CoreHooks::screenDensity);
      // Zero, negative, infinite or NaN densities become 1, which keeps the product below usable.
      ScreenDencity = (std::isfinite(density) && density > 0) ? density : 1.0f;
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("ScreenTools: the display density cannot be read: ") + e.what());
      ScreenDencity = 1.0f;
    }
    GetHomeIndicatorHeight = CallHook(&CoreHooks::homeBarSize);
    // Needs the density set above: a bar size of 24 at density 2 gives 48.
    GetStatusBarHeight = CallHook(&CoreHooks::statusBarSize) * ScreenDencity;
  } catch (const std::exception& e) {
    CrashReporter::RecordException(e.what());
    DDebug::LogError(e);
  }
}

}  // namespace core
