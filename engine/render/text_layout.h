#pragma once
// Text layout and drawing: what the user interface's Text and world-space
// text draw with. Lines break at '\n', and (with wrapping) after spaces and
// between CJK characters; a word longer than the line breaks between
// characters. Coordinates are the caller's local units, y up; glyphs are
// rendered at fontSize × scaleFactor pixels and laid out in units of
// 1 / scaleFactor, so text stays sharp on a scaled canvas.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/render/color.h"
#include "engine/render/font.h"
#include "engine/render/rect.h"

namespace engine {

class RenderContext;

class Texture2D;

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

struct TextSettings {
  std::shared_ptr<Font> font;  // null: the default font
  int fontSize = 14;
  FontStyle fontStyle = FontStyle::Normal;
  Color color = Color::black();
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  float lineSpacing = 1.0f;
  // The box the text is laid out in (local units). Its size only matters for
  // alignment, wrapping and truncation.
  Rect rect;
  // Pixels per local unit.
  float scaleFactor = 1.0f;
};

struct TextQuad {
  Rect rect;     // local units
  Rect uvRect;   // texture coordinates in the atlas page
  Vector2 pixelSize;  // the glyph bitmap's size, pixels
  Color color;
  int page = 0;
  std::size_t characterIndex = 0;  // into the decoded text
};

struct TextLine {
  std::size_t firstCharacter = 0;
  float width = 0;     // local units, trailing spaces excluded
  float baseline = 0;  // local y of the baseline
};

class TextLayout {
 public:
  std::vector<TextQuad> quads;
  std::vector<TextLine> lines;
  // Size the text takes unwrapped (preferred width) and as laid out.
  float preferredWidth = 0;
  float preferredHeight = 0;
  float lineHeight = 0;  // local units
  bool truncated = false;  // lines were dropped by vertical truncation
  FontFace* face = nullptr;

  bool empty() const { return quads.empty(); }
};

TextLayout LayoutText(std::string_view utf8, const TextSettings& settings);

// Width and height the text needs: unwrapped width, and the height of the
// lines when wrapped at `settings.rect.width` (unwrapped when its horizontal
// overflow is Overflow).
Vector2 MeasureText(std::string_view utf8, const TextSettings& settings);

// Draws a layout placed by `localToWorld` into a camera pass or an overlay.
// Glyphs drawn at their own pixel size land on whole pixels and are sampled
// without filtering, so they stay crisp.
void DrawText(RenderContext& context, const TextLayout& layout, const Matrix4x4& localToWorld,
              const Color& tint = Color::white());

}  // namespace engine
