// Anchor links in a label: the text shown, the targets, one tap area per
// line the link covers, and taps.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_config.h"
#include "engine/log.h"
#include "platform/hyperlink_text.h"
#include "tests/engine/ui/ui_support.h"

namespace {

using platform::HyperlinkText;

// Labels are driven without a real pointer: the fixture lays one out at a known place, hands it
// release events directly, and collects the links it reports in clicked.
class HyperlinkTextTest : public ui_test::UITest {
 protected:
  void SetUp() override {
    ui_test::UITest::SetUp();
    config.SimpleDebug = true;  // the log lines are ordinary ones
    config.Init();
  }
  // A label centred on the screen (540, 960).
  HyperlinkText* MakeLabel(engine::Vector2 size) {
    auto* rt = MakeRect("Label", MakeCanvas()->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, size);
    auto* label = rt->gameObject()->AddComponent<HyperlinkText>();
    label->SetFontSize(40);
    label->HyperLinkColor = {1, 0, 0, 1};
    // The subscription is kept in a member so that it lasts beyond this call. A second MakeLabel
    // in the same test assigns over it.
    m_clicks = label->onHyperlinkClick().Subscribe([this](const std::string& link) { clicked.push_back(link); });
    return label;
  }
  void Release(HyperlinkText* label, engine::Vector2 local) {
    engine::ui::PointerEventData data(eventSystem());
    // Tap areas are in the label's own coordinates, with the origin at its centre, while events
    // carry screen positions. Adding the centre converts them: local (-30, 10) becomes (510, 970).
    // This holds only for labels placed by MakeLabel.
    data.position = {540 + local.x, 960 + local.y};
    label->OnPointerUp(data);
  }
  static engine::Vector2 Centre(const engine::Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

  std::vector<std::string> clicked;

 private:
  core::GameConfig config;
  engine::Subscription m_clicks;
};

TEST_F(HyperlinkTextTest, AnAnchorBecomesAColouredLinkWithOneTapArea) {
  auto* label = MakeLabel({800, 200});
  label->Init(R"(see <a href="x">terms</a>)");
  EXPECT_EQ(label->text(), "see <color=#FF0000FF>terms</color>");
  ASSERT_EQ(label->HyperLinks().size(), 1u);
  const auto& link = label->HyperLinks()[0];
  EXPECT_EQ(link.Link, "x");
  EXPECT_EQ(link.ClearTarget, "terms");
  ASSERT_EQ(link.Rects.size(), 1u);
  // The area begins at the cursor position of the link's first character, so StartIndex must be a
  // valid index into characters().
  EXPECT_NEAR(link.Rects[0].x, label->characters()[static_cast<std::size_t>(link.StartIndex)].cursorPos.x, 0.01);
  Release(label, Centre(link.Rects[0]));
  // This release lands 30 units left of the area, and clicked must still hold just the one entry.
  Release(label, {link.Rects[0].x - 30, Centre(link.Rects[0]).y});  // "see"
  EXPECT_EQ(clicked, std::vector<std::string>{"x"});
}

TEST_F(HyperlinkTextTest, ALinkOverALineBreakHasAnAreaPerLine) {
  auto* label = MakeLabel({800, 400});
  label->Init("one <a href=\"a\">two\nthree</a> and <a href=\"b\">four</a>");
  ASSERT_EQ(label->HyperLinks().size(), 2u);
  const auto& wrapped = label->HyperLinks()[0];
  ASSERT_EQ(wrapped.Rects.size(), 2u);
  EXPECT_GT(wrapped.Rects[0].y, wrapped.Rects[1].y) << "the second line is lower";
  Release(label, Centre(wrapped.Rects[1]));
  // Tapping the second line of the wrapped link reports "a" like its first line would, and the
  // link after it keeps its own target.
  Release(label, Centre(label->HyperLinks()[1].Rects.at(0)));
  EXPECT_EQ(clicked, (std::vector<std::string>{"a", "b"}));
}

TEST_F(HyperlinkTextTest, GivenTargetsReplaceTheHrefsAndTheAreasFollowLater) {
  auto* label = MakeLabel({800, 200});
  engine::LogCapture capture;
  // Targets are matched to anchors by position, so an anchor needs no href of its own here. The
  // areas are not ready on return and appear only as time advances.
  label->Init(R"(<a href="ignored">first</a> <a>second</a>)", {"https://one", "https://two"});
  EXPECT_TRUE(label->IsAutorebuild);
  ASSERT_EQ(label->HyperLinks().size(), 2u);
  EXPECT_EQ(label->HyperLinks()[1].Link, "https://two");
  EXPECT_TRUE(label->HyperLinks()[0].Rects.empty());
  frames().Advance(0.15);
  EXPECT_EQ(label->HyperLinks()[0].Rects.size(), 1u);
}

TEST_F(HyperlinkTextTest, WhatIsNoAnchorStaysTextAndACutLinkStopsTheAreas) {
  auto* label = MakeLabel({800, 400});
  label->Init("<a href=\"x\">one\ntwo\nthree</a> <b>bold</b>");
  EXPECT_TRUE(label->HyperLinks().empty()) << "two line breaks: no anchor";
  EXPECT_EQ(label->text(), "<a href=\"x\">one\ntwo\nthree</a> <b>bold</b>");
  EXPECT_EQ(HyperlinkText::GetLink(R"(<a href = "t">)"), "");
  EXPECT_EQ(HyperlinkText::GetLink(R"(<a href=  "t">x</a>)"), "t");

  auto* small = MakeLabel({800, 60});
  engine::LogCapture capture;
  // At font size 40 a height of 60 has room for one line, so the link on the second is cut off.
  // Its entry stays in the list with no areas, so Rects must be checked before it is indexed.
  small->Init("line one\nline two <a href=\"gone\">cut</a>");
  EXPECT_TRUE(capture.Contains(engine::LogType::Log, "Not all text visible (truncated) or empty text for link = gone"));
  EXPECT_TRUE(small->HyperLinks()[0].Rects.empty());
}

}  // namespace
