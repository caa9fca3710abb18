/*
 * Builds the desktop defaults, so core code can call its hooks before a subsystem has installed
 * its own.
 */
#include "core/core_hooks.h"

#include "core/date_time.h"
#include "core/lockit_info.h"
#include "core/screen_tools.h"
#include "engine/log.h"

namespace core {

// Defaults() runs this constructor too, which is why CallHook still finds a callable for a member
// that was emptied.
CoreHooks::CoreHooks()
    : utcNowTicks(&DateTime::SystemUtcNowTicks),
      appControllerExists([] { return true; }),
      bannerHeight([] { return 0.0f; }),
      isVideoShowing([] { return false; }),
      screenDensity(&ScreenTools::DisplayDensity),
      homeBarSize([] { return 0.0f; }),
      statusBarSize([] { return 0.0f; }),
      vibrationAvailable([] { return false; }),
      recordException([](const std::string& message) { engine::Log::Warning("Recorded exception: " + message); }),
      currentLocale([] { return std::string(LockitInfo::DefaultLocale); }) {}

}  // namespace core
