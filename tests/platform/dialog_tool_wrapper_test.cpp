// Native two-button dialogs: the texts reach the plugin with the listener
// and handler to answer; "1" is the first button, "0" the second, anything
// else the second; each dialog is answered once.

#include "platform/dialog_tool_wrapper.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/scene_manager.h"
#include "tests/platform/platform_support.h"

namespace {

namespace classes = native::classes;
using native::Call;
using platform::DialogToolWrapper;
using DialogTest = platform_test::PlatformTest;

// The tests call the static show functions, compare the recorded plugin call and play the plugin's
// part by posting an answer back. The answer is addressed to the listener and handler named in
// that same call, which ties both halves of the exchange together. The callback then gets a bool
// whose meaning depends on the dialog, not on the button's position. The listener object is
// created by the first dialog and must stay the same one across scene loads.
TEST_F(DialogTest, EachDialogShowsItsTextsAndMapsItsButtons) {
  using Show = std::function<void(DialogToolWrapper::Callback)>;
  struct Case {
    const char* name;
    Show show;
    Call expected;
    bool onFirst;   // the callback's value for "1"
    bool onSecond;  // for "0"
  };
  // The first button does not always mean true. In the exit question "1" is Yes and yields false,
  // and with no connection "1" is Cancel2 and also yields false, while Retry, the second, yields
  // true.
  const std::vector<Case> cases = {
      {"exit question: no stays", DialogToolWrapper::ShowCloseGPApp,
       Call::Static(classes::kDialogs, "ShowDialog", "", "exit_gp_request", "Yes", "No", "DialogPluginListener",
                    "DeleteDialogCallbackHandler"),
       false, true},
      {"backup question: yes", DialogToolWrapper::ShowGooglePlayAlert,
       Call::Static(classes::kDialogs, "ShowDialog", "backup_title", "backup_text", "yes", "backup_notnow",
                    "DialogPluginListener", "GooglePlayGamesCallbackHandler"),
       true, false},
      {"sign-in failed: retry first", DialogToolWrapper::ShowGooglePlayConnectAccAlert,
       Call::Static(classes::kDialogs, "ShowDialog", "", "unable_log_google_acc", "retry", "cancel2",
                    "DialogPluginListener", "GooglePlayGamesCallbackHandler"),
       true, false},
      {"no connection: retry second", DialogToolWrapper::CheckInternetConnectionAndTryAgain,
       Call::Static(classes::kDialogs, "ShowDialog", "", "ads_video_not_loaded", "Cancel2", "Retry",
                    "DialogPluginListener", "DeleteDialogCallbackHandler"),
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the exact text "1" selects the first button. For the exit question "yes" therefore
    // yields true, the value of its No button.
    for (const auto& [answer, value] : std::vector<std::pair<std::string, bool>>{
             {"1", c.onFirst}, {"0", c.onSecond}, {"", c.onSecond}, {"yes", c.onSecond}, {"1.0", c.onSecond}}) {
      SCOPED_TRACE("answer \"" + answer + "\"");
      host->ClearCalls();
      // The callback holds this list by reference and the list lasts for one pass, so the answer
      // has to arrive before the pass ends.
      std::vector<bool> got;
      c.show([&](bool v) { got.push_back(v); });
      EXPECT_EQ(OnlyCall(), c.expected);
      const auto& args = c.expected.args;
      // Arguments 4 and 5 are the listener and handler names the call itself carried. Posting the
      // same answer twice checks that the callback is dropped after its first use: a second run
      // would leave two values in got.
      host->Post({std::get<std::string>(args[4]), std::get<std::string>(args[5]), answer});
      host->Post({std::get<std::string>(args[4]), std::get<std::string>(args[5]), answer});
      frames().RunFrames(1);
      EXPECT_EQ(got, std::vector<bool>{value}) << "answered once";
    }
  }
}

TEST_F(DialogTest, ListenerIsMadeOnceAndOutlivesSceneLoads) {
  // No dialog has been shown yet, so there is no listener to find.
  EXPECT_EQ(DialogToolWrapper::Instance(), nullptr);
  DialogToolWrapper::ShowCloseGPApp([](bool) {});
  DialogToolWrapper* listener = DialogToolWrapper::Instance();
  ASSERT_NE(listener, nullptr);
  EXPECT_EQ(listener->gameObject()->name(), "DialogPluginListener");
  app().Scenes().RegisterScene("Other", [] {});
  app().Scenes().LoadScene("Other");
  frames().RunFrames(2);
  DialogToolWrapper::ShowGooglePlayAlert([](bool) {});
  // Comparing pointers tells a surviving listener from one made anew under the same name.
  EXPECT_EQ(DialogToolWrapper::Instance(), listener);
}

TEST_F(DialogTest, OneButtonDialogsAndVisibility) {
  DialogToolWrapper::ShowCustomDialog(shell::LocalizeKeys::ads_video_not_loaded, shell::LocalizeKeys::ok);
  EXPECT_EQ(OnlyCall(), Call::Static(classes::kDialogs, "ShowOneButtonDialog", "", "ads_video_not_loaded", "ok"));
  host->ClearCalls();
  host->SetResult(classes::kDialogs, "IsShowDialog", true);
  EXPECT_TRUE(DialogToolWrapper::IsDialogVisible());
}

}  // namespace
