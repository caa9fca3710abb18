/*
 * Hands each message to the current App's recordException hook as a string copy.
 */
#include "core/crash_reporter.h"

#include <string>

#include "core/core_hooks.h"

namespace core {

void CrashReporter::RecordException(std::string_view message) {
  CallHook(&CoreHooks::recordException, std::string(message));
}

}  // namespace core
