#pragma once
// The crash reporter: the one entry point for exceptions the app caught and
// reports. What records them is CoreHooks::recordException: the device
// side's reporter once it is filled in, a warning in the log until then.

#include <string_view>

namespace core {

class CrashReporter {
 public:
  static void RecordException(std::string_view message);
};

}  // namespace core
