// The log console: what it keeps (shortened, bounded, from any thread, only
// while enabled), what its toggles list, and its button and window in the
// immediate-mode GUI.

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <thread>
#include <vector>

#include "debug/console.h"
#include "engine/log.h"
#include "engine/slots.h"
#include "engine/render/screen.h"
#include "engine/ui/immediate_gui.h"
#include "tests/debug/debug_support.h"

namespace debug_test {
namespace {

using debug::Console;
using engine::LogType;

// Adds a console to the development configuration set up by DebugTest. The object goes through
// Keep because the fixture's list holds it until TearDown, and the plain console pointer depends
// on that.
class ConsoleTest : public DebugTest {
 protected:
  void SetUp() override {
    DebugTest::SetUp();
    console = Keep(engine::GameObject::Create("DebugConsole"))->AddComponent<Console>();
  }
  // VisibleLogs yields indexes into the stored messages, so they are resolved against a copy of
  // Logs taken just before. No message may arrive between the two calls, or the indexes could
  // refer to other lines.
  std::vector<std::string> VisibleMessages() const {
    std::vector<std::string> out;
    const auto logs = console->Logs();
    for (std::size_t i : console->VisibleLogs()) out.push_back(logs[i].Message);
    return out;
  }
  // The GUI window of that name, when the last pass showed it.
  static ImGuiWindow* ShownWindow(const char* name) {
    ImGuiContext* context = engine::ImmediateGui::Get().Context();
    // ImGui keeps a window in this list after it has stopped being drawn, so finding the name is
    // not enough; the flags tell whether it was part of the last pass.
    for (ImGuiWindow* w : context->Windows)
      if (std::string(w->Name) == name && w->Active && !w->Hidden) return w;
    return nullptr;
  }
  Console* console = nullptr;
};

// The limit itself is not cut: 1000 characters stay whole, while 1001 become 1000 plus three dots,
// which is longer than the original.
TEST(ShortenLogMessage, KeepsUpToAThousandCharactersThenCutsWithDots) {
  struct Case {
    std::string message;
    std::string kept;
  };
  const std::string thousand(1000, 'a');
  // 1200 characters of two bytes each, 2400 bytes in all. The cut after 1000 characters falls at
  // byte 2000, which is what the expected value takes.
  const std::string accents = [] {
    std::string s;
    for (int i = 0; i < 1200; ++i) s += "\xC3\xA9";  // é, two bytes
    return s;
  }();
  const std::vector<Case> cases = {
      {"", ""},
      {std::string(999, 'a'), std::string(999, 'a')},
      {thousand, thousand},
      {thousand + "b", thousand + "..."},
      {std::string(3000, 'c'), std::string(1000, 'c') + "..."},
      {std::string(5000, 'd'), std::string(1000, 'd') + "..."},
      {std::string(20000, 'e'), std::string(1000, 'e') + "..."},
      // Characters, not bytes: 1000 of them, none cut in two.
      {accents, accents.substr(0, 2000) + "..."},
  };
  for (const Case& c : cases) EXPECT_EQ(debug::ShortenLogMessage(c.message), c.kept) << c.message.size() << " bytes";
}

TEST_F(ConsoleTest, KeepsTheEnginesMessagesWhileEnabledFromAnyThread) {
  engine::Log::Warning("first");
  std::thread worker([] { engine::Log::Error("from a worker"); });
  // Joining before the next write fixes the order, so the worker's message is certain to be at
  // index 1.
  worker.join();
  engine::Log::Write(LogType::Exception, std::string(1500, 'x'), "at frame 1");
  // Of the five messages written, the one logged between these two calls is lost for good:
  // enabling the console again does not bring it back.
  console->SetEnabled(false);
  engine::Log::Info("while disabled");
  console->SetEnabled(true);
  engine::Log::Info("back");

  const auto logs = console->Logs();
  ASSERT_EQ(logs.size(), 4u);
  EXPECT_EQ(logs[0].Message, "first");
  EXPECT_EQ(logs[0].Type, LogType::Warning);
  EXPECT_EQ(logs[1].Message, "from a worker");
  EXPECT_EQ(logs[2].Message, std::string(1000, 'x') + "...");
  EXPECT_EQ(logs[2].StackTrace, "at frame 1");
  EXPECT_EQ(logs[3].Message, "back");
  EXPECT_EQ(Console::Inst(), console);
}

TEST_F(ConsoleTest, KeepsABoundedNumberOfTheNewestLines) {
  for (std::size_t i = 0; i < Console::kMaxLogs + 5; ++i) console->HandleLog(std::to_string(i), "", LogType::Log);
  const auto logs = console->Logs();
  ASSERT_EQ(logs.size(), Console::kMaxLogs);
  // Messages 0 to 4 are the five over the limit and are dropped from the front, so the oldest one
  // left is 5 and the newest kMaxLogs + 4.
  EXPECT_EQ(logs.front().Message, "5");
  EXPECT_EQ(logs.back().Message, std::to_string(Console::kMaxLogs + 4));
  console->Clear();
  EXPECT_TRUE(console->Logs().empty());
}

TEST_F(ConsoleTest, CollapseHidesAMessageEqualToTheOneStoredBeforeIt) {
  for (const char* m : {"A", "A", "B", "A"}) console->HandleLog(m, "", LogType::Log);
  EXPECT_EQ(VisibleMessages(), (std::vector<std::string>{"A", "A", "B", "A"}));
  console->SetCollapse(true);
  // Only the second A goes, as the line before it is equal. The last A follows B and stays, so
  // this is not a removal of all duplicates.
  EXPECT_EQ(VisibleMessages(), (std::vector<std::string>{"A", "B", "A"}));
}

TEST_F(ConsoleTest, OnlyErrorsHidesOrdinaryMessagesUntilSwitchedOff) {
  console->HandleLog("log", "", LogType::Log);
  console->HandleLog("warning", "", LogType::Warning);
  console->HandleLog("error", "", LogType::Error);
  console->HandleLog("exception", "", LogType::Exception);
  console->SetShowErrors(true);
  // Despite the name of the switch, warnings count as errors here; only the Log type is hidden.
  // The messages remain stored, which is why switching it off brings all four back.
  EXPECT_EQ(VisibleMessages(), (std::vector<std::string>{"warning", "error", "exception"}));
  console->SetShowErrors(false);
  EXPECT_EQ(VisibleMessages(), (std::vector<std::string>{"log", "warning", "error", "exception"}));
  // Collapse compares with the stored message before, shown or not.
  console->Clear();
  for (const char* m : {"same", "same"}) console->HandleLog(m, "", LogType::Warning);
  console->HandleLog("same", "", LogType::Log);
  console->SetShowErrors(true);
  console->SetCollapse(true);
  // The first warning is shown, the second repeats it, and the third is an ordinary message that
  // the error filter hides as well.
  EXPECT_EQ(VisibleMessages(), (std::vector<std::string>{"same"}));
}

// Two conditions are kept apart: the debug texts decide whether anything is drawn, and the
// console's own shown state decides whether the window accompanies the button.
TEST_F(ConsoleTest, TheButtonShowsOnlyWithTheDebugTextsAndOpensTheWindowWhichRemembersItsState) {
  debug::DebugController* controller = MakeController();
  Frame(2);
  EXPECT_EQ(ShownWindow("##ConsoleButton"), nullptr);
  EXPECT_FALSE(engine::ImmediateGui::Get().Drawn());

  controller->ClickDebugTexts();
  Frame(2);
  ImGuiWindow* button = ShownWindow("##ConsoleButton");
  ASSERT_NE(button, nullptr);
  EXPECT_FLOAT_EQ(button->Pos.y, 50.0f) << "50 pixels below the top";
  EXPECT_FALSE(console->IsShown());
  // A tap on the button, in the engine's coordinates.
  const float height = float(engine::Screen::height());
  // ImGui measures y downwards from the top and the engine upwards from the bottom, so the middle
  // of the button is subtracted from the screen height.
  const engine::Vector2 onButton{button->Pos.x + 250, height - (button->Pos.y + button->Size.y / 2)};
  Tap(onButton);
  Frame();
  EXPECT_TRUE(console->IsShown());
  // ImGui derives a window's id from the part starting at ###, but its Name holds the whole
  // string, so the whole string is compared.
  ImGuiWindow* window = ShownWindow("Console###123456");
  ASSERT_NE(window, nullptr);
  EXPECT_FLOAT_EQ(window->Pos.x, float(Console::Margin));
  EXPECT_FLOAT_EQ(window->Size.x, float(engine::Screen::width() - 2 * Console::Margin));

  // A second flip hides both; the window's state stays for the next time.
  controller->ClickDebugTexts();
  Frame(2);
  EXPECT_EQ(ShownWindow("##ConsoleButton"), nullptr);
  EXPECT_EQ(ShownWindow("Console###123456"), nullptr);
  EXPECT_TRUE(console->IsShown());
  controller->ClickDebugTexts();
  Frame(2);
  EXPECT_NE(ShownWindow("Console###123456"), nullptr);
}

// Built on DebugTest because the release configuration has to be in place before the console is
// created; ConsoleTest would already have added one under the development configuration.
TEST_F(DebugTest, AReleaseBuildsConsoleKeepsNothingAndRunsNoGuiPass) {
  UseConfig(true);
  auto* console = Keep(engine::GameObject::Create("DebugConsole"))->AddComponent<Console>();
  engine::Log::Warning("unseen");
  Frame(2);
  EXPECT_TRUE(console->Logs().empty());
  EXPECT_EQ(engine::World().Find<engine::ImmediateGui>(), nullptr);
}

TEST_F(ConsoleTest, NothingIsDrawnWithoutADebugController) {
  // Being marked as shown is not enough: no controller was made, so there are no debug texts to
  // switch the drawing on.
  console->SetShown(true);
  Frame(2);
  EXPECT_FALSE(engine::ImmediateGui::Get().Drawn());
}

}  // namespace
}  // namespace debug_test
