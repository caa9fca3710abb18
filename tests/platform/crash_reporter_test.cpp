// One crash reporter: what core code records reaches the device side's
// reporter once it is installed, and its last report reads back.

#include "platform/crash_reporter.h"

#include <gtest/gtest.h>

#include <string>

#include "core/crash_reporter.h"
#include "tests/platform/platform_support.h"

namespace {

namespace classes = native::classes;
using native::Call;
using CrashReporterTest = platform_test::PlatformTest;

TEST_F(CrashReporterTest, CoreEntryPointForwardsToTheDeviceSide) {
  platform::CrashReporter::Install();
  core::CrashReporter::RecordException("disk full\nat Save");
  EXPECT_EQ(OnlyCall(), Call::Static(classes::kCrashReporter, "RecordException", "disk full\nat Save"));

  host->SetResult(classes::kCrashReporter, "HasLastCrash", true);
  host->SetResult(classes::kCrashReporter, "GetLastCrashReport", std::string("boom"));
  EXPECT_TRUE(platform::CrashReporter::HasLastCrash());
  EXPECT_EQ(platform::CrashReporter::GetLastCrashReport(), "boom");
}

}  // namespace
