// The status bar: styles compared with the one on screen, the bar shown at
// most once, and the configuration that keeps it hidden.

#include "platform/status_bar_wrapper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/platform_support.h"

namespace {

namespace classes = native::classes;
using platform::StatusBarWrapper;
using Style = StatusBarWrapper::Style;
using StatusBarTest = platform_test::PlatformTest;

class StatusBar : public StatusBarTest {
 protected:
  // The activity's status-bar calls, by method name, in order.
  std::vector<std::string> BarCalls() {
    std::vector<std::string> out;
    for (const auto& c : host->Calls())
      if (c.className == classes::kActivity) out.push_back(c.member);
    return out;
  }
};

TEST_F(StatusBar, StyleIsComparedWithTheStyleOnScreen) {
  host->SetResult(classes::kActivity, "isCanShowStatusBar", true);
  StatusBarWrapper::BarStyle(Style::Light, false);
  EXPECT_EQ(BarCalls(), (std::vector<std::string>{"isCanShowStatusBar", "ShowBar", "setLightStatusBar"}));
  EXPECT_EQ(StatusBarWrapper::CurrentStyle(), Style::None);

  host->ClearCalls();
  StatusBarWrapper::BarStyle(Style::Dark, true);
  EXPECT_EQ(BarCalls(), std::vector<std::string>{"clearLightStatusBar"}) << "the bar is shown once";
  EXPECT_EQ(StatusBarWrapper::CurrentStyle(), Style::Dark);

  host->ClearCalls();
  StatusBarWrapper::BarStyle(Style::Dark, true);
  StatusBarWrapper::BarStyle(Style::None, true);
  EXPECT_TRUE(BarCalls().empty());
  EXPECT_EQ(StatusBarWrapper::CurrentStyle(), Style::Dark);

  // Light for a moment, then back to the kept Dark: the bar follows, though
  // Dark is the kept style all along.
  StatusBarWrapper::BarStyle(Style::Light, false);
  StatusBarWrapper::BarStyle(Style::Dark, true);
  EXPECT_EQ(BarCalls(), (std::vector<std::string>{"setLightStatusBar", "clearLightStatusBar"}));
  EXPECT_EQ(StatusBarWrapper::StyleOnScreen(), Style::Dark);

  // Off is kept, and draws nothing.
  host->ClearCalls();
  StatusBarWrapper::BarStyle(Style::Off, true);
  EXPECT_TRUE(BarCalls().empty());
  EXPECT_EQ(StatusBarWrapper::CurrentStyle(), Style::Off);
  EXPECT_EQ(StatusBarWrapper::StyleOnScreen(), Style::Dark);
}

TEST_F(StatusBar, ForcedHiddenBarIsNeverShownButStillDrawn) {
  config.IsStatusBarHideForce = true;
  StatusBarWrapper::BarStyle(Style::Light, true);
  StatusBarWrapper::BarActive(true);
  EXPECT_EQ(BarCalls(), std::vector<std::string>{"setLightStatusBar"});
}

TEST_F(StatusBar, BarIsShownOnceEvenWhenItCannotLeaveFullScreen) {
  StatusBarWrapper::BarActive(false);
  EXPECT_TRUE(BarCalls().empty());
  StatusBarWrapper::BarActive(true);
  StatusBarWrapper::BarActive(true);
  EXPECT_EQ(BarCalls(), (std::vector<std::string>{"isCanShowStatusBar", "ShowBar"}));
}

}  // namespace
