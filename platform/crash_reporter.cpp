/*
 * Passes exception messages to the device side's reporter and reads back what it holds of an
 * earlier crash. Install puts RecordException into a core hook, so core code needs no dependency
 * on this class.
 */
#include "platform/crash_reporter.h"

#include "core/core_hooks.h"
#include "native/host.h"

namespace platform {

void CrashReporter::RecordException(std::string_view message) {
  native::GetHost()->CallStatic(native::classes::kCrashReporter, "RecordException", message);
}

bool CrashReporter::HasLastCrash() {
  return native::GetHost()->CallStatic<bool>(native::classes::kCrashReporter, "HasLastCrash");
}

std::string CrashReporter::GetLastCrashReport() {
  return native::GetHost()->CallStatic<std::string>(native::classes::kCrashReporter, "GetLastCrashReport");
}

std::string CrashReporter::GetLastCrashTime() {
  return native::GetHost()->CallStatic<std::string>(native::classes::kCrashReporter, "GetLastCrashTime");
}

void CrashReporter::Install() {
  // Replaces any hook set before.
  core::CoreHooks::Get().recordException = [](const std::string& message) { RecordException(message); };
}

}  // namespace platform
