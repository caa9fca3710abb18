#pragma once
// NuveloAbTest: the app's A/B-test groups, which the maker's SDK assigns.
// Init waits, with a time limit, for the SDK to answer every registered
// test; a test still without a group then takes its default (and the SDK is
// told). The predicates read the news test's group. Main thread only.

#include <optional>
#include <string>
#include <vector>

#include "engine/task.h"

namespace platform {

class NuveloAbTest {
 public:
  struct AbTestConfig {
    std::string Name;
    std::vector<std::string> Values;
    std::string DefaultValue;
    std::string CurrentValue;  // empty until known
  };

  static constexpr const char* kNewsTest = "ab_news_test";

  // Waits until every test has a group, or `maxInitTime` seconds of unscaled
  // time have passed, or the app controller is gone; then Inited is set.
  static engine::Task<void> Init(float maxInitTime);
  static bool Inited();

  // The test's group, asking the SDK again while none is stored; "" while
  // it has none, null (empty optional) for a test that is not registered.
  static std::optional<std::string> GetABTest(const std::string& test);
  // Stores the group of a registered test and tells the SDK.
  static void SetABTest(const std::string& test, const std::string& group);
  // The value after the current one (the first after the last or for an
  // unknown current value).
  static void IncrementAbTest(const std::string& test);

  static bool IsNewsEnabled();
  static bool IsOpenInGroup();
  static bool IsOpenInOpenGroup();

  // The SDK's library time-out in seconds (logged); the largest int for none.
  static int GetDelaySeconds();

  // The registered tests.
  static const std::vector<AbTestConfig>& Tests();

 private:
  static engine::Task<void> WaitAbTestGroupOrSetDefault(std::string test, std::string defaultValue);
};

}  // namespace platform
