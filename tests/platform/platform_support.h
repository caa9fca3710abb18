#pragma once
// Shared by the platform tests: a fresh headless App per test with a
// FakeHost installed as its device side.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/game_config.h"
#include "native/testing/fake_host.h"
#include "tests/support/app_fixture.h"

namespace platform_test {

class PlatformTest : public zelvo_test::AppTest {
 public:
  PlatformTest() : zelvo_test::AppTest("zelvo-platform", /*quiet=*/true) {}

 protected:
  void SetUp() override {
    zelvo_test::AppTest::SetUp();
    host = native::testing::FakeHost::Install();
    config = core::DefaultGameConfig(false);
    config.SimpleDebug = true;  // the platform's DDebug lines are checked
    config.Init();
  }

  // The one call the code made, as the fake recorded it.
  native::Call OnlyCall() {
    const auto calls = host->Calls();
    EXPECT_EQ(calls.size(), 1u);
    return calls.empty() ? native::Call{} : calls.back();
  }

  std::shared_ptr<native::testing::FakeHost> host;
  core::GameConfig config;
};

}  // namespace platform_test
