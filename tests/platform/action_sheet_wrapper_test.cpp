// Native action sheets: the localised buttons reach the plugin with the
// listener and handler; each index maps to its result, and a sheet is
// answered once (a later ForceClose gives nothing more).

#include "platform/action_sheet_wrapper.h"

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
using platform::ActionSheetResult;
using platform::ActionSheetWrapper;
using SheetTest = platform_test::PlatformTest;
using R = ActionSheetResult;

// Shows each native action sheet through a recording host and checks what reaches the plugin and
// what comes back. A show call goes out as one static call carrying the listener's object name and
// a handler name; the test posts its reply to that same pair, and the next frame hands the result
// to the callback given to the show call. Pausing the app ends an open sheet with Cancel, and a
// scene change removes the listener, which the next show makes again.
TEST_F(SheetTest, EachSheetShowsItsButtonsAndMapsItsAnswers) {
  struct Case {
    const char* name;
    std::function<void(ActionSheetWrapper::Callback)> show;
    native::Texts buttons;
    const char* handler;
    // The reply is text, and what is not a known button index maps to Cancel: "3" is past the
    // three saved-work buttons, and " 0" with its space does not count as 0.
    std::vector<std::pair<std::string, R>> answers;
  };
  const std::vector<Case> cases = {
      {"saved work", ActionSheetWrapper::ShowSavedWorkActionSheet, {"Restart", "Delete", "Cancel2"},
       "ShowSavedWorkActionSheetCallbackHandler",
       {{"0", R::Restart}, {"1", R::Delete}, {"2", R::Cancel}, {"3", R::Cancel}, {"", R::Cancel}, {" 0", R::Cancel}}},
      {"saved work to continue", ActionSheetWrapper::ShowSavedWorkContinueActionSheet,
       {"Continue2", "Restart", "Delete", "Cancel2"}, "SavedWorkContinueActionSheetCallbackHandler",
       {{"0", R::Continue}, {"1", R::Restart}, {"2", R::Delete}, {"3", R::Cancel}, {"-1", R::Cancel}}},
  };
  for (const Case& c : cases) {
    for (const auto& [answer, result] : c.answers) {
      SCOPED_TRACE(std::string(c.name) + ", answer \"" + answer + "\"");
      // OnlyCall below expects a single recorded call, so those from the previous answer's round
      // have to go first.
      host->ClearCalls();
      std::vector<R> got;
      c.show([&](R r) { got.push_back(r); });
      EXPECT_EQ(OnlyCall(), Call::Static(classes::kDialogs, "ShowActionSheet", "Start_over_action_sheet_header",
                                         static_cast<std::int32_t>(c.buttons.size()), c.buttons,
                                         "ActionSheetListener", c.handler));
      host->Post({"ActionSheetListener", c.handler, answer});
      frames().RunFrames(1);
      ActionSheetWrapper::ForceClose();  // answered already: no Cancel on top
      EXPECT_EQ(got, std::vector<R>{result});
    }
  }
}

TEST_F(SheetTest, PauseCancelsAnOpenSheetOnceAndHidesTheDialog) {
  std::vector<R> got;
  ActionSheetWrapper::ShowSavedWorkActionSheet([&](R r) { got.push_back(r); });
  app().SetPaused(true);
  app().SetPaused(false);
  ActionSheetWrapper::ForceClose();
  EXPECT_EQ(got, std::vector<R>{R::Cancel});
  // Hiding is not tied to a pending answer: pause, resume and ForceClose together hide the dialog
  // twice, yet give one Cancel.
  EXPECT_EQ(host->Count(classes::kDialogs, "HideDialog"), 2u);
  host->Post({"ActionSheetListener", "ShowSavedWorkActionSheetCallbackHandler", "0"});  // too late
  frames().RunFrames(1);
  EXPECT_EQ(got, std::vector<R>{R::Cancel});
}

TEST_F(SheetTest, ListenerGoesWithItsSceneAndIsMadeAgain) {
  ActionSheetWrapper::ShowSavedWorkActionSheet([](R) {});
  ASSERT_NE(ActionSheetWrapper::Instance(), nullptr);
  // Replies are addressed by object name, so this must equal the listener name sent to the plugin.
  EXPECT_EQ(ActionSheetWrapper::Instance()->gameObject()->name(), "ActionSheetListener");
  app().Scenes().RegisterScene("Other", [] {});
  app().Scenes().LoadScene("Other");
  frames().RunFrames(2);
  EXPECT_EQ(ActionSheetWrapper::Instance(), nullptr);

  std::vector<R> got;
  ActionSheetWrapper::ShowSavedWorkActionSheet([&](R r) { got.push_back(r); });
  ASSERT_NE(ActionSheetWrapper::Instance(), nullptr);
  host->Post({"ActionSheetListener", "ShowSavedWorkActionSheetCallbackHandler", "1"});
  frames().RunFrames(1);
  EXPECT_EQ(got, std::vector<R>{R::Delete});
}

}  // namespace
