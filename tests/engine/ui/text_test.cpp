// Text: rich-text parsing, wrapping, alignment, best fit and the sizes it
// reports to layouts.

#include <gtest/gtest.h>

#include "engine/render/font.h"
#include "engine/ui/canvas.h"
#include "engine/ui/content_size_fitter.h"
#include "engine/ui/text.h"
#include "ui_support.h"

namespace ui_test {
namespace {

using namespace engine::ui;
using engine::Color;

// Checks text from markup to finished layout. The first tests call the parser directly, without an
// app: Parse turns code points into one styled entry each and marks tag characters as not visible.
// The TextTest cases build a real label through Label, change one setting at a time and read back
// lines, character positions, mesh quads or preferred sizes. Most of these reads follow a setter
// directly, while the content size fitter needs a frame to run before its result shows.
TEST(RichTextTest, TagsStyleTheirCharactersAndVanish) {
  const auto chars = textlayout::Parse(engine::DecodeUtf8("a<b>b</b><color=#ff0000>c</color><size=30>d</size>"),
                                       true, Color::white(), engine::FontStyle::Normal);
  std::u32string visible;
  for (const auto& c : chars)
    if (c.visible) visible.push_back(c.codePoint);
  EXPECT_EQ(visible, U"abcd");
  auto find = [&](char32_t cp) {
    for (const auto& c : chars)
      if (c.visible && c.codePoint == cp) return c;
    // A missing character yields a default entry, so the checks below fail on its values instead
    // of reading past the end.
    return textlayout::StyledChar{};
  };
  EXPECT_EQ(find(U'a').style, engine::FontStyle::Normal);
  EXPECT_EQ(find(U'b').style, engine::FontStyle::Bold);
  EXPECT_EQ(find(U'c').color, Color(1, 0, 0, 1));
  EXPECT_EQ(find(U'd').size, 30);
  EXPECT_EQ(find(U'd').color, Color::white());
  // One entry per code point written, tags included.
  EXPECT_EQ(chars.size(), engine::DecodeUtf8("a<b>b</b><color=#ff0000>c</color><size=30>d</size>").size());
}

TEST(RichTextTest, UnclosedOrUnknownTagsStayAsText) {
  // Collects only the visible characters: a tag that was accepted disappears from the result, and
  // one that was rejected shows up in full.
  auto visible = [](const char* text, bool rich = true) {
    std::u32string out;
    for (const auto& c : textlayout::Parse(engine::DecodeUtf8(text), rich, Color::white(), engine::FontStyle::Normal))
      if (c.visible) out.push_back(c.codePoint);
    return out;
  };
  EXPECT_EQ(visible("<b>bold"), U"<b>bold");
  EXPECT_EQ(visible("x</b>"), U"x</b>");
  EXPECT_EQ(visible("<u>x</u>"), U"<u>x</u>");
  // A colour that can't be parsed disqualifies the whole pair, so the closing tag stays as text
  // too.
  EXPECT_EQ(visible("<color=nope>x</color>"), U"<color=nope>x</color>");
  EXPECT_EQ(visible("<b>x</b>", false), U"<b>x</b>");
  // Nested and crossed tags of different kinds.
  EXPECT_EQ(visible("<b><color=red>x</color></b>"), U"x");
}

TEST(RichTextTest, ColoursInEveryForm) {
  // Short forms double each digit: in "#f80" the 8 becomes 0x88, which is 136, and in "#0F1" the 1
  // becomes 0x11, which is 17. Without alpha digits the colour is opaque. Hex digits and names
  // match in either case.
  struct Case {
    const char* text;
    Color expected;
  } cases[] = {
      {"#ff8000", {1, 128 / 255.0f, 0, 1}},
      {"#FF800080", {1, 128 / 255.0f, 0, 128 / 255.0f}},
      {"#f80", {1, 136 / 255.0f, 0, 1}},
      {"#0F1", {0, 1, 17 / 255.0f, 1}},
      {"red", {1, 0, 0, 1}},
      {"White", {1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    Color got;
    ASSERT_TRUE(textlayout::ParseColor(c.text, got)) << c.text;
    EXPECT_NEAR(got.r, c.expected.r, 1e-4f) << c.text;
    EXPECT_NEAR(got.g, c.expected.g, 1e-4f) << c.text;
    EXPECT_NEAR(got.b, c.expected.b, 1e-4f) << c.text;
    EXPECT_NEAR(got.a, c.expected.a, 1e-4f) << c.text;
  }
  Color ignored;
  // Five digits fit none of the accepted lengths, and "g" is not a hex digit.
  EXPECT_FALSE(textlayout::ParseColor("#12345", ignored));
  EXPECT_FALSE(textlayout::ParseColor("#gg0000", ignored));
}

class TextTest : public UITest {
 protected:
  // The anchors and pivot are all centred, so local coordinates run from minus half to plus half
  // of `size` on each axis. The position checks in the tests below rely on this.
  Text* Label(Vector2 size, const std::string& text, int fontSize = 30) {
    RectTransform* rt = MakeRect("Label", MakeCanvas()->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f},
                                 {0, 0}, size);
    auto* t = rt->gameObject()->AddComponent<Text>();
    t->SetFontSize(fontSize);
    t->SetText(text);
    return t;
  }
};

TEST_F(TextTest, WrapsAtSpacesAndKeepsNewLines) {
  Text* t = Label({200, 400}, "one two three four five six\nseven");
  ASSERT_GE(t->lines().size(), 3u);
  // Every line fits the width; the forced break starts "seven".
  const auto& chars = t->characters();
  // This text has no tags and is plain ASCII, so an index into `plain` is also an index into
  // `chars`. With markup or multi-byte characters the two would drift apart.
  const std::string plain = t->plainText();
  for (std::size_t i = 0; i < t->lines().size(); ++i) {
    const int start = t->lines()[i].startCharIdx;
    // A line ends where the next one starts, and the last line ends with the text.
    const int end = i + 1 < t->lines().size() ? t->lines()[i + 1].startCharIdx : static_cast<int>(chars.size());
    float right = 0;
    for (int k = start; k < end; ++k)
      if (plain[k] != ' ' && plain[k] != '\n') right = std::max(right, chars[k].cursorPos.x + chars[k].charWidth);
    EXPECT_LE(right, 100.5f) << "line " << i;  // the rectangle runs from -100 to 100
  }
  EXPECT_EQ(plain.substr(t->lines().back().startCharIdx), "seven");
  // Without wrapping only the written line break is left, which gives two lines.
  t->SetHorizontalOverflow(engine::HorizontalWrapMode::Overflow);
  EXPECT_EQ(t->lines().size(), 2u);
}

TEST_F(TextTest, AlignmentPlacesTheLines) {
  Text* t = Label({400, 200}, "Hi");
  // Both lambdas read the layout again on each call, because changing the alignment moves the
  // characters and lines.
  auto firstX = [&] { return t->characters()[0].cursorPos.x; };
  auto topY = [&] { return t->lines()[0].topY; };
  t->SetAlignment(engine::TextAnchor::UpperLeft);
  EXPECT_NEAR(firstX(), -200, 1.0f);
  EXPECT_NEAR(topY(), 100, 1.0f);
  const float width = t->preferredWidth();
  t->SetAlignment(engine::TextAnchor::MiddleRight);
  // Right-aligned text ends at x 200, so its first character starts one text width before that.
  // Centred vertically, a single line has its top half a line height above 0.
  EXPECT_NEAR(firstX(), 200 - width, 1.0f);
  EXPECT_NEAR(topY(), t->lines()[0].height / 2, 1.0f);
  t->SetAlignment(engine::TextAnchor::LowerCenter);
  EXPECT_NEAR(firstX(), -width / 2, 1.0f);
  EXPECT_NEAR(topY(), -100 + t->lines()[0].height, 1.0f);
}

TEST_F(TextTest, TruncatesLinesThatDoNotFit) {
  Text* t = Label({1000, 80}, "a\nb\nc\nd", 30);
  EXPECT_LT(t->lines().size() * t->lines()[0].height, 200.0f);
  // Each drawn character is one quad of four vertices, and line breaks draw none. The full text
  // therefore makes four quads, and the truncated one must make fewer.
  const int drawnQuads = t->mesh().currentVertCount() / 4;
  t->SetVerticalOverflow(engine::VerticalWrapMode::Overflow);
  EXPECT_GT(t->mesh().currentVertCount() / 4, drawnQuads);
  EXPECT_EQ(t->mesh().currentVertCount() / 4, 4);
}

TEST_F(TextTest, BestFitPicksTheLargestSizeThatFits) {
  Text* t = Label({300, 60}, "A fairly long caption here");
  t->SetResizeTextForBestFit(true);
  t->SetResizeTextMinSize(8);
  t->SetResizeTextMaxSize(80);
  const int size = t->resolvedFontSize();
  EXPECT_GE(size, 8);
  EXPECT_LT(size, 80);
  // Everything is drawn (nothing truncated) at that size ...
  EXPECT_EQ(t->mesh().currentVertCount() / 4, static_cast<int>(std::u32string(U"Afairlylongcaptionhere").size()));
  // The loop keeps the bottom of the last line. The box is 60 high around its centre, so the text
  // must end above -30, give or take half a unit.
  float bottom = 0;
  for (const auto& l : t->lines()) bottom = l.topY - l.height;
  EXPECT_GE(bottom, -30.5f);
  // ... and a roomier box takes a larger size.
  static_cast<RectTransform*>(t->transform())->SetSizeDelta({900, 200});
  EXPECT_GT(t->resolvedFontSize(), size);
  // One letter would fit at more than 80 in this box, so the maximum size decides.
  t->SetText("x");
  EXPECT_EQ(t->resolvedFontSize(), 80);
}

TEST_F(TextTest, ReportsPreferredSizesToLayouts) {
  Text* t = Label({100, 10}, "Hello world");
  // The preferred width is that of the unwrapped text, so it can exceed the label's own 100 units.
  const float oneLine = t->preferredWidth();
  EXPECT_GT(oneLine, 100);
  auto* fitter = t->gameObject()->AddComponent<ContentSizeFitter>();
  fitter->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
  Frame();
  auto* rt = static_cast<RectTransform*>(t->transform());
  // Wrapped in 100 units: two lines.
  EXPECT_NEAR(rt->rect().height, t->lines()[0].height * 2, 1.0f);
  // Once the width is fitted as well, the rectangle grows to the unwrapped width and the second
  // line is no longer needed.
  fitter->SetHorizontalFit(ContentSizeFitter::FitMode::PreferredSize);
  Frame();
  EXPECT_NEAR(rt->rect().width, oneLine, 0.01f);
  EXPECT_EQ(t->lines().size(), 1u);
}

TEST_F(TextTest, GlyphsFollowTheCanvasScale) {
  Text* t = Label({600, 100}, "Scale");
  const float w1 = t->preferredWidth();
  Canvas* canvas = t->canvas();
  ASSERT_NE(canvas, nullptr);
  canvas->SetScaleFactor(2.0f);
  // Same size in canvas units, drawn from twice the pixels.
  EXPECT_NEAR(t->preferredWidth(), w1, w1 * 0.05f);
  EXPECT_GT(t->mesh().vertices[2].position.x - t->mesh().vertices[0].position.x, 0);
}

}  // namespace
}  // namespace ui_test
