// Text layout and drawing with the installed fonts.

#include <gtest/gtest.h>

#include "engine/render/text_layout.h"
#include "engine/render/text_renderer.h"
#include "render_support.h"

namespace {

using engine::Color;
using engine::Color32;
using engine::TextAnchor;
using engine::TextSettings;

// Checks text first as numbers, then as pixels. The layout tests call MeasureText and LayoutText
// and compare line counts, widths and glyph quads with the box; the TextScene tests draw onto a
// 200 × 60 screen and count the pixels that changed. Settings builds the input for direct layout
// calls, while the last test sets up a component and draws it through a camera. Many limits are
// loose because exact widths depend on the installed font.
TextSettings Settings(int size, engine::Rect rect, TextAnchor anchor = TextAnchor::UpperLeft) {
  TextSettings s;
  s.fontSize = size;
  s.rect = rect;
  s.alignment = anchor;
  s.color = Color::black();
  return s;
}

TEST(TextLayout, MeasuresAndWrapsAtSpaces) {
  const auto narrow = engine::MeasureText("iiii", Settings(20, {0, 0, 1000, 100}));
  const auto wide = engine::MeasureText("WWWW", Settings(20, {0, 0, 1000, 100}));
  ASSERT_GT(narrow.x, 0) << "no font: is fonts-dejavu-core installed?";
  EXPECT_GT(wide.x, narrow.x * 2);
  EXPECT_GT(narrow.y, 15);
  // Measuring reads metrics only: no glyph is rendered at a size only measured.
  engine::MeasureText("measure me", Settings(37, {0, 0, 1000, 100}));
  // The cache is asked for the very size just measured, so 37 must not be drawn elsewhere in this
  // process; a page made by drawing would break the zero below.
  auto* face = engine::FontCache::Instance().Get(*engine::Font::Default(), engine::FontStyle::Normal, 37);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->pageCount(), 0u);

  // Unwrapped width of the whole text, wrapped into lines no wider than the box.
  const std::string text = "the quick brown fox jumps over the lazy dog";
  auto s = Settings(20, {0, 0, 120, 1000});
  const auto layout = engine::LayoutText(text, s);
  EXPECT_GT(layout.lines.size(), 2u);
  for (const auto& line : layout.lines) EXPECT_LE(line.width, 120.0f);
  EXPECT_GT(layout.preferredWidth, 120.0f);
  // No word is split: every line starts at a word.
  for (const auto& line : layout.lines) {
    // firstCharacter serves as a byte index here, which works because the sentence is ASCII;
    // position 0 has no character before it and is tested first.
    const std::size_t i = line.firstCharacter;
    EXPECT_TRUE(i == 0 || text[i - 1] == ' ') << "line starts inside a word at " << i;
  }
  // Explicit line breaks; overflow keeps one line per paragraph.
  s.horizontalOverflow = engine::HorizontalWrapMode::Overflow;
  EXPECT_EQ(engine::LayoutText("one\ntwo\nthree", s).lines.size(), 3u);
  EXPECT_EQ(engine::LayoutText(text, s).lines.size(), 1u);
}

TEST(TextLayout, LongWordsAndCjkBreakBetweenCharacters) {
  auto s = Settings(20, {0, 0, 60, 1000});
  const auto word = engine::LayoutText("abcdefghijklmnopqrstuvwxyz", s);
  EXPECT_GT(word.lines.size(), 3u);
  for (const auto& line : word.lines) EXPECT_LE(line.width, 60.0f);
  // Six three-byte characters with no space between them, so a second line can only come from a
  // break between characters.
  const auto cjk = engine::LayoutText("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", s);
  EXPECT_GE(cjk.lines.size(), 2u);
  // Broken UTF-8 is drawn as replacement characters, never read past the end.
  EXPECT_EQ(engine::DecodeUtf8("a\xE6\x97").size(), 3u);
  // C0 80 is an overlong form of NUL: each of its bytes gives one U+FFFD, and decoding picks up
  // again at z.
  EXPECT_EQ(engine::DecodeUtf8("a\xC0\x80z"), std::u32string(U"a\uFFFD\uFFFDz"));
}

TEST(TextLayout, AlignmentAndTruncation) {
  const engine::Rect box{10, 10, 200, 100};
  auto right = engine::LayoutText("Hi", Settings(24, box, TextAnchor::UpperRight));
  auto left = engine::LayoutText("Hi", Settings(24, box, TextAnchor::LowerLeft));
  ASSERT_FALSE(right.quads.empty());
  float maxX = 0, minX = 1e9f, minY = 1e9f, maxY = 0;
  for (const auto& q : right.quads) {
    maxX = std::max(maxX, q.rect.xMax());
    maxY = std::max(maxY, q.rect.yMax());
  }
  for (const auto& q : left.quads) {
    minX = std::min(minX, q.rect.xMin());
    minY = std::min(minY, q.rect.yMin());
  }
  EXPECT_NEAR(maxX, box.xMax(), 3);
  EXPECT_LE(maxY, box.yMax());
  // y grows upwards, so upper text ends near 110; the 12 units leave room for the space above
  // capitals.
  EXPECT_GT(maxY, box.yMax() - 12);
  EXPECT_NEAR(minX, box.xMin(), 3);
  EXPECT_GE(minY, box.yMin() - 1);
  // Lines that do not fit the box's height are dropped.
  auto s = Settings(24, {0, 0, 300, 60});
  // Even at 24 per line a third would end at 72, past the height of 60.
  const auto layout = engine::LayoutText("a\nb\nc\nd", s);
  EXPECT_TRUE(layout.truncated);
  EXPECT_EQ(layout.lines.size(), 2u);
  s.verticalOverflow = engine::VerticalWrapMode::Overflow;
  EXPECT_EQ(engine::LayoutText("a\nb\nc\nd", s).lines.size(), 4u);
}

class TextScene : public render_test::SceneTest {
 protected:
  TextScene() : SceneTest(200, 60) {}
};

TEST_F(TextScene, DrawsCrispGlyphsInsideTheirBox) {
  const engine::Rect box{20, 10, 160, 40};
  auto settings = Settings(28, box, TextAnchor::MiddleCenter);
  settings.color = Color::white();  // the tint below makes it red
  auto layout = engine::LayoutText("Hello", settings);
  // On white, red ink of coverage a blends to (255, 255(1 - a), 255(1 - a)), so red stays 255 even
  // at soft edges and green 0 means full coverage.
  graphics.screen().Fill(Color32(255, 255, 255, 255));
  engine::RenderContext ctx(graphics.screen(), graphics.screen().Bounds(), engine::Matrix4x4::identity(), nullptr);
  engine::DrawText(ctx, layout, engine::Matrix4x4::identity(), Color(1, 0, 0, 1));
  int inside = 0, outside = 0, solid = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) {
      const Color32 c = graphics.screen().At(x, y);
      if (c == Color32(255, 255, 255, 255)) continue;
      EXPECT_EQ(c.r, 255) << "text is tinted: only green and blue drop";
      // The pixel's centre is tested, so column 20 counts as 20.5 and lies inside a box that
      // starts at 20.
      const bool in = box.Contains({x + 0.5f, y + 0.5f});
      (in ? inside : outside)++;
      if (c.g == 0) ++solid;
    }
  EXPECT_GT(inside, 150);
  EXPECT_EQ(outside, 0);
  EXPECT_GT(solid, 40) << "crisp glyphs have fully covered pixels";
}

TEST_F(TextScene, TextRendererDrawsThroughACamera) {
  PixelCamera(200, 60);
  auto obj = engine::GameObject::Create("label");
  // The middle of the 200 × 60 view, so centred text keeps clear of the corner tested last.
  obj->transform()->SetPosition({100, 30, 0});
  auto* text = obj->AddComponent<engine::TextRenderer>();
  text->SetText("Zelvo");
  text->settings().fontSize = 30;
  text->SetCharacterSize(1.0f);  // one world unit (one pixel here) per font pixel
  text->settings().alignment = TextAnchor::MiddleCenter;
  // The settings' rect is left as it is, so overflow keeps the line whatever height that rect has.
  text->settings().verticalOverflow = engine::VerticalWrapMode::Overflow;
  text->settings().color = Color::black();
  graphics.RenderFrame(false);
  int dark = 0, touched = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) {
      // A pixel under 100 counts in both totals: touched includes soft edges, dark only the
      // strokes' cores.
      if (ScreenAt(x, y).r < 100) ++dark;
      if (ScreenAt(x, y).r < 255) ++touched;
    }
  EXPECT_GT(dark, 50);
  EXPECT_GT(touched, 150);
  EXPECT_EQ(ScreenAt(2, 2), Color32(255, 255, 255, 255));
}

}  // namespace
