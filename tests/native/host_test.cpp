// The host: failures are logged and answered with the default, never thrown;
// each App's world has its own host.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/log.h"
#include "native/host.h"
#include "native/testing/fake_host.h"
#include "tests/native/native_support.h"

namespace {

using native::classes::kActivity;
using native::classes::kMakerWrapper;
using native::classes::kVibro;
using NativeHost = native_test::NativeTest;

TEST_F(NativeHost, FailedCallsAreLoggedAndAnswerTheDefault) {
  auto host = Desktop();
  struct Case {
    const char* name;
    std::function<bool(native::Host&)> callGivesDefault;
    const char* logged;
  };
  // Each entry makes one call that must fail, says whether the caller got the default, and names
  // the text expected in the error log. They run from names the host does not know, through
  // arguments and results of the wrong kind, to a refusal by the called method itself.
  const std::vector<Case> cases = {
      {"unknown class", [](native::Host& h) { return h.CallStatic<bool>("io.nowhere.Thing", "IsThere") == false; },
       "unknown class io.nowhere.Thing"},
      {"unknown method", [](native::Host& h) { return h.CallStatic<std::string>(kVibro, "Hum").empty(); },
       "unknown method Hum"},
      {"unknown activity method", [](native::Host& h) { return h.CallActivity<std::int32_t>("Explode") == 0; },
       "unknown activity method Explode"},
      {"unknown field", [](native::Host& h) { return h.GetStatic<std::string>(kMakerWrapper, "secret").empty(); },
       "unknown field secret"},
      {"argument of another kind",
       [](native::Host& h) {
         // This call asks for no answer, so there is no default to compare; the case rests on the
         // logged text and on nothing being thrown.
         h.CallStatic(kVibro, "PlayVibroCustom", "ten", 5);
         return true;
       },
       "argument 1 is text, not long"},
      {"too many arguments",
       [](native::Host& h) {
         h.CallStatic(kVibro, "PlayVibroRight", true);
         return true;
       },
       "takes 0 arguments, not 1"},
      {"result of another kind", [](native::Host& h) { return h.CallStatic<std::int32_t>(kVibro, "IsVibroAvailable") == 0; },
       "answered bool, not int"},
      {"device-side refusal",
       [](native::Host& h) {
         // Count and kinds of the arguments are right here, so the call gets through and it is the
         // value -1 that is turned down.
         h.CallStatic(kVibro, "PlayVibroCustom", std::int64_t{-1}, 5);
         return true;
       },
       "no vibration of -1 ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture for each case, so an error logged by an earlier one cannot pass for this
    // one's.
    engine::LogCapture capture;
    EXPECT_TRUE(c.callGivesDefault(*host));
    EXPECT_TRUE(capture.Contains(engine::LogType::Error, c.logged));
  }
}

TEST_F(NativeHost, TryCallTellsAFailureFromADefaultAnswer) {
  auto host = Desktop();
  engine::LogCapture capture;
  EXPECT_EQ(host->TryCall<bool>(native::Call::Static(kVibro, "IsVibroAvailable")), true);
  // This false is a real answer, held in a filled optional; the unknown method below gives an
  // empty one. CallStatic would return false for both.
  EXPECT_EQ(host->TryCall<bool>(native::Call::Static(kActivity, "isCanShowStatusBar")), false);
  EXPECT_FALSE(host->TryCall<bool>(native::Call::Static(kVibro, "Hum")).has_value());
  // A call without a result still has a value when it succeeds, so success can be told from
  // failure there too.
  EXPECT_TRUE(host->TryCall(native::Call::Static(kVibro, "PlayVibroRight")).has_value());
  // Only the unknown method Hum logged an error; the count stays at 1 after the widened int answer
  // below as well.
  EXPECT_EQ(capture.Count(engine::LogType::Error), 1u);
  // A long result takes an int answer.
  EXPECT_EQ(host->CallStatic<std::int64_t>(kMakerWrapper, "NvGetLibraryTimeout"), 0);
  EXPECT_EQ(capture.Count(engine::LogType::Error), 1u);
}

TEST_F(NativeHost, EachAppHasItsOwnHostAndNoneUntilOneIsInstalled) {
  engine::LogCapture capture;
  // GetHost() can be called and used with nothing installed. The call is logged and answers false,
  // like any other failed call.
  EXPECT_FALSE(native::GetHost()->CallStatic<bool>(kVibro, "IsVibroAvailable"));
  EXPECT_TRUE(capture.Contains(engine::LogType::Error, "no device-side host is installed"));

  auto fake = native::testing::FakeHost::Install();
  fake->SetResult(kVibro, "IsVibroAvailable", true);
  EXPECT_TRUE(native::GetHost()->CallStatic<bool>(kVibro, "IsVibroAvailable"));

  // Restarting the App gives a new world, and the fake installed in the old one does not carry
  // over.
  StopApp();
  StartApp();
  // Drops the same message logged at the start of the test, which would otherwise satisfy the
  // check below.
  capture.Clear();
  EXPECT_FALSE(native::GetHost()->CallStatic<bool>(kVibro, "IsVibroAvailable"));
  EXPECT_TRUE(capture.Contains(engine::LogType::Error, "no device-side host is installed"));
  // The test's own handle still reaches the old fake, whose count has stayed at the one call made
  // before the restart.
  EXPECT_EQ(fake->Count(kVibro, "IsVibroAvailable"), 1u) << "the old App's host is not reached";
}

}  // namespace
