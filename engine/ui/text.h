#pragma once
// Text: a label on a canvas.
//
// Rich text (when supportRichText): <b>…</b>, <i>…</i>, <color=#rrggbb>…
// </color> (also #rgb, #rrggbbaa and common colour names), <size=n>…
// </size> and links, <link="id">…</link> (links(), FindLinkAt). Only tags that are closed count as tags; anything else is shown
// as written. Glyphs are rendered at fontSize × the canvas scale factor, so
// text is sharp on any screen. Right-to-left text arrives in display order
// (the localisation shapes and orders it) and draws as given.
//
// Best fit picks the largest size between resizeTextMinSize and
// resizeTextMaxSize at which the text fits its rectangle.

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/render/font.h"
#include "engine/render/text_layout.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_interfaces.h"

namespace engine::ui {

// Per character of the text as written (tags included, with width 0).
struct UICharInfo {
  Vector2 cursorPos;  // left edge, top of its line (local units)
  float charWidth = 0;
};
struct UILineInfo {
  int startCharIdx = 0;
  float height = 0;
  float topY = 0;
};
// A link of rich text: its id and the characters inside its tags (indices
// as in characters(); lastCharIdx < firstCharIdx for an empty link).
struct UILinkInfo {
  std::string id;
  int firstCharIdx = 0;
  int lastCharIdx = -1;
};
using VertexColors = std::array<Color, 4>;

class Text : public Graphic, public ILayoutElement {
 public:
  Text();

  const std::string& text() const { return m_text; }
  void SetText(std::string text);
  const std::shared_ptr<Font>& font() const { return m_font; }
  void SetFont(std::shared_ptr<Font> font);
  int fontSize() const { return m_fontSize; }
  void SetFontSize(int size);
  FontStyle fontStyle() const { return m_fontStyle; }
  void SetFontStyle(FontStyle style);
  TextAnchor alignment() const { return m_alignment; }
  void SetAlignment(TextAnchor a);
  HorizontalWrapMode horizontalOverflow() const { return m_horizontalOverflow; }
  void SetHorizontalOverflow(HorizontalWrapMode m);
  VerticalWrapMode verticalOverflow() const { return m_verticalOverflow; }
  void SetVerticalOverflow(VerticalWrapMode m);
  float lineSpacing() const { return m_lineSpacing; }
  void SetLineSpacing(float s);
  bool supportRichText() const { return m_richText; }
  void SetSupportRichText(bool v);
  bool resizeTextForBestFit() const { return m_bestFit; }
  void SetResizeTextForBestFit(bool v);
  int resizeTextMinSize() const { return m_minSize; }
  void SetResizeTextMinSize(int v);
  int resizeTextMaxSize() const { return m_maxSize; }
  void SetResizeTextMaxSize(int v);

  // The size drawn (best fit's choice, or fontSize).
  int resolvedFontSize();
  // Layout of the current text (rebuilt first when needed).
  const std::vector<UICharInfo>& characters();
  const std::vector<UILineInfo>& lines();
  // The text without its rich-text tags.
  std::string plainText() const;

  // The links of the text, in order.
  std::vector<UILinkInfo> links() const;
  // The index (in links()) of the link whose drawn character holds
  // `localPoint` (the rectangle's local units), or -1.
  int FindLinkAt(Vector2 localPoint);
  // Whether the character (index as in characters()) is drawn.
  bool IsCharacterVisible(int charIdx);
  // The colours of the character's four vertices (its text colour until
  // set); set ones stay until the text changes.
  VertexColors CharacterVertexColors(int charIdx);
  void SetCharacterVertexColors(int charIdx, const VertexColors& colors);

  std::shared_ptr<Texture> mainTexture() const override;
  bool drawsGlyphs() const override { return true; }

  void CalculateLayoutInputHorizontal() override {}
  void CalculateLayoutInputVertical() override {}
  float minWidth() const override { return 0; }
  float preferredWidth() const override;
  float flexibleWidth() const override { return -1; }
  float minHeight() const override { return 0; }
  float preferredHeight() const override;
  float flexibleHeight() const override { return -1; }
  int layoutPriority() const override { return 0; }

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;
  bool MeshOutdated() override;

 private:
  float Scale() const;
  void Changed();
  // Gives the last quad added the character's set vertex colours.
  void ApplyVertexColors(VertexHelper& vh, int charIdx) const;

  std::string m_text;
  std::shared_ptr<Font> m_font;
  int m_fontSize = 14;
  FontStyle m_fontStyle = FontStyle::Normal;
  TextAnchor m_alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode m_horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode m_verticalOverflow = VerticalWrapMode::Truncate;
  float m_lineSpacing = 1.0f;
  bool m_richText = true;
  bool m_bestFit = false;
  int m_minSize = 10;
  int m_maxSize = 40;

  float m_builtScale = 0;
  int m_resolvedSize = 0;
  std::vector<UICharInfo> m_characters;
  std::vector<UILineInfo> m_lines;
  std::vector<bool> m_drawn;  // per character: it has a quad
  std::map<int, VertexColors> m_vertexColors;
  std::shared_ptr<Texture> m_firstPage;
};

// Rich-text parsing and layout, shared with tests.
namespace textlayout {

struct StyledChar {
  char32_t codePoint = 0;
  Color color;
  float sizeScale = 1.0f;  // of the base size (<size> is absolute: size / base)
  int size = 0;            // 0: the base size
  FontStyle style = FontStyle::Normal;
  bool visible = true;     // false for tag characters
  int link = -1;           // the link it belongs to, in order of opening
};

// The links of rich text (empty without rich text).
std::vector<UILinkInfo> Links(const std::u32string& text, bool richText);

// Splits rich text into characters with their styles (one per code point
// of the input, tags included but not visible).
std::vector<StyledChar> Parse(const std::u32string& text, bool richText, const Color& baseColor, FontStyle baseStyle);
// Parses a colour as rich text writes it (#rgb, #rgba, #rrggbb, #rrggbbaa, names).
bool ParseColor(std::string_view value, Color& out);

}  // namespace textlayout

}  // namespace engine::ui
