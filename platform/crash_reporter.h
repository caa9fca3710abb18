#pragma once
// The crash reporter, under the platform's name (core/crash_reporter.h).

#include "core/crash_reporter.h"

namespace platform {

using core::CrashReporter;

}  // namespace platform
