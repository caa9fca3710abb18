#pragma once
// The crash reporter: records exceptions the app caught. The device-side
// reporter installs its recorder at start; until then (and in tests that
// install none) recording does nothing.

#include <functional>
#include <string>
#include <string_view>

namespace platform {

class CrashReporter {
 public:
  using Recorder = std::function<void(const std::string& message)>;

  static void RecordException(std::string_view message);
  // Empty: recording does nothing.
  static void SetRecorder(Recorder recorder);
};

}  // namespace platform
