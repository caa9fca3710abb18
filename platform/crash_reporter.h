#pragma once
// The crash reporter: records the exceptions the app caught with the device
// side's reporter. core::CrashReporter::RecordException, the one entry point
// game code calls, forwards here once Install has run (the composition root
// calls it right after the device side is installed).

#include <string>
#include <string_view>

namespace platform {

class CrashReporter {
 public:
  // Records `message` with the device side; safe from any thread.
  static void RecordException(std::string_view message);
  // Whether the device side holds a crash report of an earlier run, its text
  // and its time ("" when none).
  static bool HasLastCrash();
  static std::string GetLastCrashReport();
  static std::string GetLastCrashTime();
  // Makes core::CrashReporter forward to RecordException in the current App.
  static void Install();
};

}  // namespace platform
