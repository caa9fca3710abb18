#pragma once
// The crash reporter: the one entry point for exceptions the app caught and
// reports. It forwards to platform::CrashReporter, the device side's
// reporter, through CoreHooks::recordException once the composition root
// has installed it (a warning in the log until then).

#include <string_view>

namespace core {

class CrashReporter {
 public:
  static void RecordException(std::string_view message);
};

}  // namespace core
