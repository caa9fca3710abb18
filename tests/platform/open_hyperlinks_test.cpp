// Tappable links: the link under the pointer is painted and restored, a
// tapped link is reported (and opened as a URL when asked).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input_injector.h"
#include "engine/ui/text.h"
#include "native/class_names.h"
#include "native/testing/fake_host.h"
#include "platform/open_hyperlinks.h"
#include "tests/engine/ui/ui_support.h"

namespace {

using engine::Color;
using engine::Vector2;

// Puts one line of text with two links on a canvas and drives it with simulated taps and mouse
// moves. At turns a link's character into a screen point, so the tests follow the real layout
// instead of fixed coordinates. Reported ids are collected in a list, while opened URLs are read
// from the fake host's browser calls, which keeps reporting and opening apart. Colours are read
// from the label's vertices.
class OpenHyperlinksTest : public ui_test::UITest {
 protected:
  void SetUp() override {
    ui_test::UITest::SetUp();
    host = native::testing::FakeHost::Install();
    auto* canvas = MakeCanvas();
    // The label's rectangle is centred on the screen (540, 960), 800 × 200.
    auto* rt = MakeRect("Message", canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 200});
    label = rt->gameObject()->AddComponent<engine::ui::Text>();
    label->SetFontSize(40);
    label->SetText(R"(read <link="https://example.org/terms">terms</link> and <link="privacy">privacy</link>)");
    links = rt->gameObject()->AddComponent<platform::OpenHyperlinks>();
    m_clicked = links->OnHyperlinkClicked.Subscribe([this](const std::string& id) { clicked.push_back(id); });
    // The text has to be laid out before a test can read its characters and links.
    Frame();
  }
  // The screen point of a link's character.
  Vector2 At(int link, int charInLink = 0) {
    const auto info = label->links()[static_cast<std::size_t>(link)];
    const auto& c = label->characters()[static_cast<std::size_t>(info.firstCharIdx + charInLink)];
    const float h = label->lines().front().height;
    // Character positions are relative to the label's centre, which lies at (540, 960). A
    // character at x -100 that is 20 wide gives 540 - 100 + 10 = 450; half the line height is
    // taken off to reach the middle of the line.
    return {540 + c.cursorPos.x + c.charWidth / 2, 960 + c.cursorPos.y - h / 2};
  }
  // The first vertex of the link's first character stands for the whole link.
  Color FirstColour(int link) { return label->CharacterVertexColors(label->links()[link].firstCharIdx)[0]; }
  std::vector<std::string> Opened() const {
    std::vector<std::string> urls;
    for (const auto& call : host->CallsTo(native::classes::kBrowser, "OpenURL"))
      urls.push_back(std::get<std::string>(call.args.at(0)));
    return urls;
  }

  std::shared_ptr<native::testing::FakeHost> host;
  engine::ui::Text* label = nullptr;
  platform::OpenHyperlinks* links = nullptr;
  std::vector<std::string> clicked;

 private:
  engine::Subscription m_clicked;
};

TEST_F(OpenHyperlinksTest, ATappedLinkIsReportedAndOpenedAndATapElsewhereIsNot) {
  Tap(At(0, 2));
  EXPECT_EQ(clicked, std::vector<std::string>{"https://example.org/terms"});
  EXPECT_EQ(Opened(), std::vector<std::string>{"https://example.org/terms"});
  Tap({540 + label->characters()[1].cursorPos.x + 2, At(0).y});  // "read"
  // The label covers x 140 to 940 and y 860 to 1060, so this point misses it altogether, whereas
  // the tap before it hit plain text inside it.
  Tap({50, 50});
  EXPECT_EQ(clicked.size(), 1u);
  // With opening switched off the id is still reported, but the browser gets no second call.
  links->IsOpenHyperLink = false;
  Tap(At(1));
  EXPECT_EQ(clicked.back(), "privacy");
  EXPECT_EQ(Opened().size(), 1u) << "only reported";
}

TEST_F(OpenHyperlinksTest, HoverPaintsOneLinkAtATimeAndRestoresTheLast) {
  // Taken before the pointer moves, as the colour that has to come back.
  const Color plain = FirstColour(0);
  engine::testing::InputInjector::MouseMove(At(0));
  Frame();
  EXPECT_TRUE(links->isLinkHighlighted());
  EXPECT_EQ(links->CurrentLink(), 0);
  EXPECT_EQ(FirstColour(0), links->hoverColor);
  engine::testing::InputInjector::MouseMove(At(1, 3));  // straight onto the other link
  Frame();
  EXPECT_EQ(links->CurrentLink(), 1);
  EXPECT_EQ(FirstColour(0), plain) << "the first link's colours are back";
  EXPECT_EQ(FirstColour(1), links->hoverColor);
  engine::testing::InputInjector::MouseMove({10, 10});
  Frame();
  EXPECT_FALSE(links->isLinkHighlighted());
  EXPECT_EQ(FirstColour(1), plain);
  // With the colour change off, the link under the pointer is still tracked, but its vertices stay
  // as they were.
  links->doesColorChangeOnHover = false;
  engine::testing::InputInjector::MouseMove(At(0));
  Frame();
  EXPECT_EQ(links->CurrentLink(), 0);
  EXPECT_EQ(FirstColour(0), plain);
}

TEST_F(OpenHyperlinksTest, SetLinkToColorPaintsByPositionAndReturnsTheOldColours) {
  const auto saved = links->SetLinkToColor(1, [](int inLink, int vertex) {
    return Color(static_cast<float>(inLink) / 10, static_cast<float>(vertex) / 10, 0, 1);
  });
  ASSERT_EQ(saved.size(), 7u) << "one entry per character of \"privacy\"";
  const int first = label->links()[1].firstCharIdx;
  // The painter is given the place in the link and the vertex, so character 2 and vertex 3 give
  // 0.2 and 0.3. The returned colours were read before painting and still hold the label's own.
  EXPECT_EQ(label->CharacterVertexColors(first + 2)[3], Color(0.2f, 0.3f, 0, 1));
  EXPECT_EQ(saved[2][3], label->color());
  EXPECT_TRUE(links->SetLinkToColor(5, [](int, int) { return Color(); }).empty()) << "no such link";
}

}  // namespace
