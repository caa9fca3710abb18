// Dialogs and action sheets in a headless run: scripted answers, and the
// last button when none is queued.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/log.h"
#include "tests/native/native_support.h"

namespace {

using native::classes::kDialogs;
using NativeDialogs = native_test::NativeTest;

// A dialog answers "1" for its first button and "0" for its second, but a sheet answers with the
// button's index. With nothing queued, or an index out of range, the last button is taken: "0" for
// the dialog and "2" for a sheet of three.
TEST_F(NativeDialogs, ScriptedAnswersReachTheNamedListener) {
  auto host = Desktop();
  auto* listener = Listen("DialogPluginListener", {"Answer"});
  struct Case {
    const char* name;
    bool sheet;
    std::optional<int> scripted;
    std::string answer;
    engine::LogType logged;
    const char* text;
  };
  // Both ends of the range are tried, 2 on a dialog with two buttons and -1 on a sheet. These are
  // logged as errors, while an empty queue is only a plain log line.
  const std::vector<Case> cases = {
      {"first button", false, 0, "1", engine::LogType::Log, "answers Yes"},
      {"second button", false, 1, "0", engine::LogType::Log, "answers No"},
      {"none queued", false, std::nullopt, "0", engine::LogType::Log, "no scripted answer"},
      {"no such button", false, 2, "0", engine::LogType::Error, "is no button"},
      {"sheet: middle", true, 1, "1", engine::LogType::Log, "answers Delete"},
      {"sheet: none queued", true, std::nullopt, "2", engine::LogType::Log, "its last button, Cancel"},
      {"sheet: no such button", true, -1, "2", engine::LogType::Error, "is no button"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case, so a message from an earlier one cannot satisfy the check.
    engine::LogCapture capture;
    listener->got.clear();
    if (c.scripted) host->Dialogs().QueueAnswer(*c.scripted);
    if (c.sheet)
      host->CallStatic(kDialogs, "ShowActionSheet", "Start over?", 3, native::Texts{"Restart", "Delete", "Cancel"},
                       "DialogPluginListener", "Answer");
    else
      host->CallStatic(kDialogs, "ShowDialog", "", "Exit?", "Yes", "No", "DialogPluginListener", "Answer");
    // The answer leaves the queue inside the call, even when it names no button, and so cannot
    // spill over into the next case.
    EXPECT_EQ(host->Dialogs().QueuedAnswers(), 0u);
    // The listener hears nothing until a frame has run, so a caller can finish its own work first.
    EXPECT_TRUE(listener->got.empty()) << "answered in a later frame";
    frames().RunFrames(1);
    EXPECT_EQ(listener->got, std::vector<std::string>{"Answer:" + c.answer});
    EXPECT_TRUE(capture.Contains(c.logged, c.text));
  }
}

TEST_F(NativeDialogs, QueuedAnswersAreTakenInOrderAndOneButtonDialogsTakeNone) {
  auto host = Desktop();
  auto* listener = Listen("L", {"A"});
  host->Dialogs().QueueAnswer(1);
  host->Dialogs().QueueAnswer(0);
  // With one button there is nothing to choose, so both queued answers are still there for the
  // dialogs that follow.
  host->CallStatic(kDialogs, "ShowOneButtonDialog", "", "Saved", "OK");
  EXPECT_EQ(host->Dialogs().QueuedAnswers(), 2u);
  host->CallStatic(kDialogs, "ShowDialog", "Backup", "Back up?", "Yes", "Not now", "L", "A");
  host->CallStatic(kDialogs, "ShowDialog", "Backup", "Back up?", "Yes", "Not now", "L", "A");
  frames().RunFrames(1);
  // The first dialog took index 1, "Not now", which answers 0; the second took index 0, "Yes",
  // which answers 1. Both arrive in the same frame, in the order of the calls.
  EXPECT_EQ(listener->got, (std::vector<std::string>{"A:0", "A:1"}));
  EXPECT_FALSE(host->CallStatic<bool>(kDialogs, "IsShowDialog"));
}

TEST_F(NativeDialogs, ASheetWithNoButtonsIsRefused) {
  engine::LogCapture capture;
  auto host = Desktop();
  auto* listener = Listen("L", {"A"});
  // There is no last button to fall back on here, so the call is logged as an error and the
  // listener is never answered.
  host->CallStatic(kDialogs, "ShowActionSheet", "Empty", 0, native::Texts{}, "L", "A");
  frames().RunFrames(1);
  EXPECT_TRUE(listener->got.empty());
  EXPECT_TRUE(capture.Contains(engine::LogType::Error, "needs a button"));
}

}  // namespace
