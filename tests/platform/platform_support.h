#pragma once
// Shared by the platform tests: a fresh headless App per test on the fake
// clock with a FakeHost installed as its device side, a configuration with
// the debug log on, and the analytics events that reached the maker's wrapper.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/game_config.h"
#include "native/testing/fake_host.h"
#include "platform/maker_wrapper.h"
#include "tests/support/app_fixture.h"

namespace platform_test {

// An event as the wrapper got it: id and JSON text ("null" for none).
using SentEvent = std::pair<std::string, std::string>;

class PlatformTest : public zelvo_test::AppTest {
 public:
  PlatformTest() : zelvo_test::AppTest("zelvo-platform", /*quiet=*/true) {}

  std::vector<SentEvent> Sent() const {
    std::vector<SentEvent> out;
    for (const native::Call& call : host->CallsTo(platform::maker::kWrapper, platform::maker::method::kLogEvent)) {
      const auto* json = std::get_if<std::string>(&call.args.at(1));
      out.emplace_back(std::get<std::string>(call.args.at(0)), json ? *json : "null");
    }
    return out;
  }
  std::vector<std::string> SentIds() const {
    std::vector<std::string> ids;
    for (const auto& [id, json] : Sent()) ids.push_back(id);
    return ids;
  }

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

 public:
  std::shared_ptr<native::testing::FakeHost> host;

 protected:
  core::GameConfig config;
};

}  // namespace platform_test
