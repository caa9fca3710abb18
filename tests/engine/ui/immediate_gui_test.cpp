// The immediate-mode GUI pass: its draw lists reach the screen flipped and
// clipped, it reads the pointer, it keeps touches on its windows from the
// event system, and a throwing handler leaves the next pass sound.

#include <gtest/gtest.h>

#include <imgui.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/render/graphics.h"
#include "engine/ui/image.h"
#include "engine/ui/immediate_gui.h"
#include "engine/ui/event_system.h"
#include "ui_support.h"

namespace ui_test {
namespace {

using engine::Color32;
using engine::ImmediateGui;

// Counts the presses that reach it.
class PressCounter : public engine::Component, public engine::ui::IPointerDownHandler {
 public:
  int downs = 0;
  void OnPointerDown(engine::ui::PointerEventData&) override { ++downs; }
};

// AtGui flips rows with this height and the button test derives its touch point from it, so the
// screen size and the coordinate conversion have to come from the same constant.
constexpr int kWidth = 1080;
constexpr int kHeight = 1920;

class ImmediateGuiTest : public UITest {
 protected:
  void SetUp() override {
    // The base set-up runs first because App::Current() is dereferenced below and must already
    // give an app.
    UITest::SetUp();
    engine::GraphicsOptions options;
    options.screenWidth = kWidth;
    options.screenHeight = kHeight;
    graphics = std::make_unique<engine::Graphics>(*engine::App::Current(), options);
  }
  void TearDown() override {
    // The handler is dropped first: the handlers in these tests capture locals of the test body by
    // reference, and that body has returned by now, so one more pass would read dead variables.
    gui.Reset();
    graphics.reset();
    UITest::TearDown();
  }
  // The pixel at ImGui's (x, y): top-left origin, y down.
  Color32 AtGui(int x, int y) const { return graphics->screen().At(x, kHeight - 1 - y); }
  // A bare window at ImGui's (x, y) of the given size.
  static void BareWindow(const char* name, float x, float y, float w, float h) {
    // Position and size apply to the next Begin only, so both calls have to come before it.
    ImGui::SetNextWindowPos(ImVec2(x, y));
    ImGui::SetNextWindowSize(ImVec2(w, h));
    // With no decoration and no background, the pixels inside the window come from what the test
    // draws itself. The window is left open here, so each caller must end it with ImGui::End.
    ImGui::Begin(name, nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
  }
  // The subscription lives in the fixture, not in the test body: the handler stays connected until
  // gui is reset or assigned again.
  void Handle(std::function<void()> pass) { gui = ImmediateGui::Get().OnGUI().Subscribe(std::move(pass)); }

  std::unique_ptr<engine::Graphics> graphics;
  engine::Subscription gui;
};

TEST_F(ImmediateGuiTest, DrawListsReachTheScreenFlippedAndClippedToTheirRectangles) {
  Handle([] {
    BareWindow("Shapes", 100, 100, 400, 200);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Draw list coordinates are absolute screen positions, not offsets from the window, so this
    // square covers 110 to 150 on both axes and lies within the window that starts at 100.
    draw->AddRectFilled(ImVec2(110, 110), ImVec2(150, 150), IM_COL32(255, 0, 0, 255));
    draw->PushClipRect(ImVec2(200, 110), ImVec2(220, 130));
    // The rectangle runs from x = 190 to 260 but the clip leaves only 200 to 220, so 195 and 240
    // lie inside the shape and outside the clip, while 210 lies inside both.
    draw->AddRectFilled(ImVec2(190, 110), ImVec2(260, 130), IM_COL32(0, 255, 0, 255));
    draw->PopClipRect();
    ImGui::End();
  });
  Frame();
  EXPECT_TRUE(ImmediateGui::Get().Drawn());
  // GUI row 115 is screen row 1920 - 1 - 115 = 1804. A picture that was not flipped would have its
  // red square near row 115 from the bottom instead.
  EXPECT_EQ(AtGui(130, 115), Color32(255, 0, 0, 255)) << "near the top of the screen in ImGui's terms";
  // The bottom-right corner is far from the window, so it supplies the background colour without
  // the test having to fix one.
  const Color32 background = AtGui(kWidth - 1, kHeight - 1);
  EXPECT_EQ(AtGui(130, 160), background);
  EXPECT_EQ(AtGui(210, 120), Color32(0, 255, 0, 255));
  EXPECT_NE(AtGui(195, 120), Color32(0, 255, 0, 255)) << "clipped on the left";
  EXPECT_NE(AtGui(240, 120), Color32(0, 255, 0, 255)) << "clipped on the right";

  // Without a handler nothing more is drawn.
  gui.Reset();
  // Drawn() answers for the latest frame, and the red pixel returns to the background because the
  // earlier picture is not kept.
  Frame();
  EXPECT_FALSE(ImmediateGui::Get().Drawn());
  EXPECT_EQ(AtGui(130, 115), background);
}

TEST_F(ImmediateGuiTest, TextIsDrawnWithTheFontTexture) {
  Handle([] {
    BareWindow("Text", 0, 0, 600, 200);
    ImGui::TextUnformatted("MMMMMMMM");
    ImGui::End();
  });
  Frame();
  ASSERT_TRUE(ImmediateGui::Get().FontTexture());
  int lit = 0;
  // The scan covers the top 100 rows, where the text of a window at (0, 0) begins. Each comparison
  // adds 0 or 1, and a lower bound on the sum avoids depending on exact glyph shapes.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 600; ++x) lit += AtGui(x, y).r > 128;
  EXPECT_GT(lit, 200) << "the glyphs show in the text colour";
}

TEST_F(ImmediateGuiTest, AButtonIsPressedByATapAndItsWindowKeepsTheTouchFromTheUserInterface) {
  // A screen-filling control under the GUI.
  engine::ui::Canvas* canvas = MakeCanvas();
  // Anchors from (0, 0) to (1, 1) with a zero size delta stretch the control over the whole
  // canvas, so both touches below land on it unless the GUI takes them.
  RectTransform* under = MakeRect("Under", canvas->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  under->gameObject()->AddComponent<engine::ui::Image>();
  auto* counter = under->gameObject()->AddComponent<PressCounter>();
  const int& underDowns = counter->downs;

  int presses = 0;
  Handle([&] {
    BareWindow("Buttons", 100, 100, 400, 200);
    // Button returns true in the one pass that sees the click completed, so the count tells a
    // single press from a held one.
    if (ImGui::Button("Press", ImVec2(300, 100))) ++presses;
    ImGui::End();
  });
  // One pass runs before Covers is asked, so that the window has been laid out by then.
  Frame();
  // Inside the button, in the engine's coordinates (y up).
  const Vector2 onButton{200, float(kHeight - 150)};
  EXPECT_TRUE(ImmediateGui::Get().Covers(onButton));
  Tap(onButton);
  // Another frame gives the GUI a pass in which to report the click before the count is read.
  Frame();
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(underDowns, 0) << "the touch on the window stays with the GUI";

  // In GUI terms this is (700, 1620), while the window spans x 100 to 500 and y 100 to 300, so it
  // misses on both axes.
  const Vector2 outside{700, 300};
  EXPECT_FALSE(ImmediateGui::Get().Covers(outside));
  Tap(outside);
  EXPECT_EQ(underDowns, 1);
  EXPECT_EQ(presses, 1);
}

TEST_F(ImmediateGuiTest, AThrowingHandlerIsLoggedAndTheNextPassIsSound) {
  engine::LogCapture log;
  bool fail = true;
  int drawn = 0;
  Handle([&] {
    ImGui::Begin("Half");
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, 0.5f);
    // The throw leaves both the window and the style variable open, since End and PopStyleVar are
    // skipped. The next pass can only be sound if those stacks are unwound in between.
    if (fail) throw std::runtime_error("broken pass");
    ImGui::PopStyleVar();
    ImGui::TextUnformatted("whole");
    ImGui::End();
    ++drawn;
  });
  Frame();
  EXPECT_TRUE(log.Contains(engine::LogType::Exception, "broken pass"));
  fail = false;
  Frame(2);
  // The counter is raised on the handler's last line, so the pass that threw adds nothing and the
  // two whole passes make exactly 2.
  EXPECT_EQ(drawn, 2);
  EXPECT_TRUE(ImmediateGui::Get().Drawn());
}

}  // namespace
}  // namespace ui_test
