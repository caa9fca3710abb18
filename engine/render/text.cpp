/*
 * Breaks text into lines, places a textured quad for each glyph that has a picture, and draws the
 * quads page by page. Layout serves both LayoutText and MeasureText: it picks a face at the scaled
 * pixel size, wraps with BreakLines in pixels and converts the results back to the caller's units.
 * DrawText maps those quads to the screen, snapping them to whole pixels when they land at their
 * own size. TextRenderer::Render keeps its layout between frames and rebuilds it first when the
 * text is marked dirty or the screen scale shifts.
 */
#include "engine/render/text_layout.h"
#include "engine/render/text_renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/texture.h"

namespace engine {
namespace {

// Characters in these ranges allow a line break beside them without a space.
bool IsCjk(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FA1F) || (c >= 0x3000 && c <= 0x30FF);
}

// The no-break space U+00A0 is not listed, so it never offers a break.
bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

struct Run {
  // Carriage returns, newlines and spaces dropped at a wrap have no entry, so neighbours here may
  // not be neighbours in the text; kerning follows this list.
  std::vector<std::size_t> chars;  // indices into the text
};

// Pen width of a run of characters, pixels (kerning inside the face).
int RunWidth(FontFace& face, const std::u32string& text, const std::vector<std::size_t>& chars, std::size_t from,
             std::size_t to, bool trimTrailingSpaces) {
  // Trailing spaces would otherwise push centred and right-aligned lines to the left.
  if (trimTrailingSpaces)
    while (to > from && IsSpace(text[chars[to - 1]])) --to;
  int w = 0;
  for (std::size_t i = from; i < to; ++i) {
    const char32_t c = text[chars[i]];
    if (i > from) w += face.Kerning(text[chars[i - 1]], c);
    w += face.Advance(c);
  }
  return w;
}

// Splits the text into lines; wraps at maxWidth pixels when it is > 0.
std::vector<Run> BreakLines(FontFace& face, const std::u32string& text, int maxWidth) {
  // Starting with one line gives empty text the height of a line, and text ending in a newline
  // gets an empty last line.
  std::vector<Run> lines(1);
  int width = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c == U'\n') {
      lines.emplace_back();
      width = 0;
      continue;
    }
    if (c == U'\r') continue;
    Run& line = lines.back();
    int advance = face.Advance(c);
    if (!line.chars.empty()) advance += face.Kerning(text[line.chars.back()], c);
    // Spaces never trigger a wrap; they may hang past the edge. A line also takes at least one
    // character, however narrow the width, so the loop cannot produce endless empty lines.
    if (maxWidth > 0 && !line.chars.empty() && !IsSpace(c) && width + advance > maxWidth) {
      // Last break opportunity: after a space, or between CJK characters.
      std::size_t cut = line.chars.size();
      bool found = false;
      if (IsCjk(c)) {
        found = true;  // break right before this character
      } else {
        for (std::size_t k = line.chars.size(); k > 0; --k) {
          const char32_t before = text[line.chars[k - 1]];
          // At the end of the line the character still waiting to be placed is the neighbour. If
          // the "e" of "to be" overflows, the search passes "b", cuts after the space and carries
          // "b" down.
          const char32_t after = k < line.chars.size() ? text[line.chars[k]] : c;
          if (IsSpace(before) && !IsSpace(after)) {
            cut = k;
            found = true;
            break;
          }
          if (IsCjk(before) && k < line.chars.size() + 1) {
            cut = k;
            found = true;
            break;
          }
        }
      }
      if (!found) cut = line.chars.size();  // a word longer than the line: break here
      Run next;
      next.chars.assign(line.chars.begin() + static_cast<std::ptrdiff_t>(cut), line.chars.end());
      line.chars.resize(cut);
      // Spaces at the start of a wrapped line are dropped.
      while (!next.chars.empty() && IsSpace(text[next.chars.front()])) next.chars.erase(next.chars.begin());
      // This may move the vector's storage, so the reference "line" must not be used from here on.
      lines.push_back(std::move(next));
      Run& fresh = lines.back();
      // The carried characters now start a line, so the old running width no longer applies, and
      // the kerning before the waiting character may have a different partner or none.
      width = RunWidth(face, text, fresh.chars, 0, fresh.chars.size(), false);
      advance = face.Advance(c);
      if (!fresh.chars.empty()) advance += face.Kerning(text[fresh.chars.back()], c);
      fresh.chars.push_back(i);
      width += advance;
      continue;
    }
    line.chars.push_back(i);
    width += advance;
  }
  return lines;
}

}  // namespace

namespace {

TextLayout Layout(std::string_view utf8, const TextSettings& s, bool withQuads) {
  TextLayout out;
  const float scale = s.scaleFactor > 0 ? s.scaleFactor : 1.0f;
  const std::shared_ptr<Font> font = s.font ? s.font : Font::Default();
  // The face is chosen in real pixels: size 14 at scale 1.5 asks for 21. A size that is zero or
  // negative returns an empty layout with no face, which DrawText skips.
  const int pixelSize = static_cast<int>(std::lround(static_cast<float>(std::max(s.fontSize, 0)) * scale));
  if (pixelSize <= 0) return out;
  FontFace* face = FontCache::Instance().Get(*font, s.fontStyle, pixelSize);
  if (!face) return out;
  out.face = face;
  const float unit = 1.0f / scale;
  const std::u32string text = DecodeUtf8(utf8);

  // At least 1, because BreakLines reads 0 as "do not wrap".
  const int maxWidth = s.horizontalOverflow == HorizontalWrapMode::Wrap
                           ? std::max(1, static_cast<int>(std::floor(s.rect.width * scale + 0.5f)))
                           : 0;
  // The preferred width comes from lines broken only at newlines, so it does not depend on the
  // rectangle. It has to be measured before these lines are moved from below.
  std::vector<Run> unwrapped = BreakLines(*face, text, 0);
  for (const Run& r : unwrapped)
    out.preferredWidth = std::max(out.preferredWidth,
                                  static_cast<float>(RunWidth(*face, text, r.chars, 0, r.chars.size(), true)) * unit);
  std::vector<Run> lines = maxWidth > 0 ? BreakLines(*face, text, maxWidth) : std::move(unwrapped);

  const float lineHeightPx = static_cast<float>(face->lineHeight()) * s.lineSpacing;
  out.lineHeight = lineHeightPx * unit;
  std::size_t lineCount = lines.size();
  // Taken before truncation, so it reports the height that all the lines need.
  out.preferredHeight = static_cast<float>(lineCount) * out.lineHeight;
  if (s.verticalOverflow == VerticalWrapMode::Truncate) {
    // Half a pixel of tolerance keeps rounding from losing a line: at scale 1 a height of 59.8
    // with lines of 20 gives floor(60.3 / 20) = 3, not 2.
    const float fit = out.lineHeight > 0 ? std::floor((s.rect.height + 0.5f * unit) / out.lineHeight) : 0.0f;
    const std::size_t keep = static_cast<std::size_t>(std::max(0.0f, fit));
    if (keep < lineCount) {
      lineCount = keep;
      out.truncated = true;
    }
  }
  const float blockHeight = static_cast<float>(lineCount) * out.lineHeight;

  float top;
  switch (s.alignment) {
    case TextAnchor::UpperLeft:
    case TextAnchor::UpperCenter:
    case TextAnchor::UpperRight:
      top = s.rect.yMax();
      break;
    case TextAnchor::MiddleLeft:
    case TextAnchor::MiddleCenter:
    case TextAnchor::MiddleRight:
      top = s.rect.center().y + blockHeight * 0.5f;
      break;
    default:
      top = s.rect.yMin() + blockHeight;
      break;
  }
  // Relies on the TextAnchor values running left, centre, right in rows of three.
  const int column = static_cast<int>(s.alignment) % 3;  // 0 left, 1 centre, 2 right
  // The first line's ascent sits inside the line height, with the leading split above and below.
  const float ascentUnits = static_cast<float>(face->ascent()) * unit;
  // With a line height of 20, ascent 14 and descent 4 this is 1, putting the first baseline 15
  // below the top. Tight line spacing makes it negative, which is clamped to 0 below.
  const float leading = (out.lineHeight - static_cast<float>(face->ascent() + face->descent()) * unit) * 0.5f;

  for (std::size_t li = 0; li < lineCount; ++li) {
    const Run& run = lines[li];
    TextLine line;
    line.firstCharacter = run.chars.empty() ? 0 : run.chars.front();
    const int widthPx = RunWidth(*face, text, run.chars, 0, run.chars.size(), true);
    line.width = static_cast<float>(widthPx) * unit;
    line.baseline = top - static_cast<float>(li) * out.lineHeight - std::max(0.0f, leading) - ascentUnits;
    float x0 = s.rect.xMin();
    if (column == 1) x0 = s.rect.center().x - line.width * 0.5f;
    if (column == 2) x0 = s.rect.xMax() - line.width;
    // Lines start on whole pixels.
    x0 = std::round(x0 * scale) * unit;
    // Only glyph placement uses the rounded value; line.baseline keeps the exact one. At scale 2,
    // 10.3 becomes 20.6 pixels, rounds to 21 and returns as 10.5.
    const float baseline = std::round(line.baseline * scale) * unit;
    int pen = 0;
    for (std::size_t k = 0; k < run.chars.size(); ++k) {
      const char32_t c = text[run.chars[k]];
      if (k > 0) pen += face->Kerning(text[run.chars[k - 1]], c);
      // Measuring needs only advances and kerning, so it does not ask the face for glyph pictures.
      const Glyph& g = withQuads ? face->GetGlyph(c) : Glyph{};
      if (g.page >= 0) {
        TextQuad q;
        q.rect = Rect(x0 + static_cast<float>(pen + g.left) * unit, baseline + static_cast<float>(g.bottom) * unit,
                      static_cast<float>(g.width) * unit, static_cast<float>(g.height) * unit);
        const float page = static_cast<float>(g.pageSize);
        q.uvRect = Rect(static_cast<float>(g.x) / page, static_cast<float>(g.y) / page,
                        static_cast<float>(g.width) / page, static_cast<float>(g.height) / page);
        q.pixelSize = {static_cast<float>(g.width), static_cast<float>(g.height)};
        q.color = s.color;
        q.page = g.page;
        q.characterIndex = run.chars[k];
        out.quads.push_back(q);
      }
      // Applied to characters without a quad too, so spaces still take up room.
      pen += face->Advance(c);
    }
    out.lines.push_back(line);
  }
  return out;
}

}  // namespace

TextLayout LayoutText(std::string_view utf8, const TextSettings& settings) { return Layout(utf8, settings, true); }

Vector2 MeasureText(std::string_view utf8, const TextSettings& settings) {
  TextSettings s = settings;
  // Truncation would drop lines from the count, so the measured height ignores the rectangle's own
  // height.
  s.verticalOverflow = VerticalWrapMode::Overflow;
  const TextLayout layout = Layout(utf8, s, false);
  return {layout.preferredWidth, static_cast<float>(layout.lines.size()) * layout.lineHeight};
}

void DrawText(RenderContext& context, const TextLayout& layout, const Matrix4x4& localToWorld, const Color& tint) {
  if (layout.quads.empty() || !layout.face) return;
  const Matrix4x4 m = context.worldToPixel() * localToWorld;
  // Drawn at the glyphs' own pixel size, axis-aligned: snap and skip filtering.
  const TextQuad& first = layout.quads.front();
  const float glyphPx = first.pixelSize.x;
  const bool axisAligned = std::fabs(m.m[0][1]) < 1e-4f && std::fabs(m.m[1][0]) < 1e-4f && m.m[0][0] > 0 &&
                           m.m[1][1] > 0;
  // One quad stands for all, since a layout has a single scale. A 10 pixel glyph laid out at scale
  // 2 is 5 units wide: a matrix scale of 2 gives 10 and is exact, while 3 gives 15 and is
  // filtered.
  const bool pixelExact = axisAligned && glyphPx > 0 && std::fabs(m.m[0][0] * first.rect.width - glyphPx) < 0.01f &&
                          std::fabs(m.m[1][1] * first.rect.height - first.pixelSize.y) < 0.01f;
  FontFace* face = layout.face;
  std::vector<raster::Vertex>& verts = context.scratch();
  std::vector<std::uint32_t> indices;
  // A draw carries one texture, so each page of glyphs needs its own.
  for (std::size_t page = 0; page < face->pageCount(); ++page) {
    verts.clear();
    indices.clear();
    for (const TextQuad& q : layout.quads) {
      if (q.page != static_cast<int>(page)) continue;
      Vector3 p0 = m.MultiplyPoint3x4({q.rect.xMin(), q.rect.yMin(), 0});
      Vector3 p1 = m.MultiplyPoint3x4({q.rect.xMax(), q.rect.yMin(), 0});
      Vector3 p2 = m.MultiplyPoint3x4({q.rect.xMax(), q.rect.yMax(), 0});
      Vector3 p3 = m.MultiplyPoint3x4({q.rect.xMin(), q.rect.yMax(), 0});
      if (pixelExact) {
        // Only one corner is rounded and the glyph's size added; rounding every corner separately
        // could stretch a glyph by a pixel.
        const float x = std::round(p0.x), y = std::round(p0.y);
        const float w = q.pixelSize.x, h = q.pixelSize.y;
        p0 = {x, y, 0};
        p1 = {x + w, y, 0};
        p2 = {x + w, y + h, 0};
        p3 = {x, y + h, 0};
      }
      // Indices continue from the vertices already queued: the second quad uses 4, 5, 6, 4, 6, 7.
      const auto base = static_cast<std::uint32_t>(verts.size());
      const Color c = q.color;
      verts.push_back({p0.x, p0.y, q.uvRect.xMin(), q.uvRect.yMin(), c});
      verts.push_back({p1.x, p1.y, q.uvRect.xMax(), q.uvRect.yMin(), c});
      verts.push_back({p2.x, p2.y, q.uvRect.xMax(), q.uvRect.yMax(), c});
      verts.push_back({p3.x, p3.y, q.uvRect.xMin(), q.uvRect.yMax(), c});
      for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + k);
    }
    if (verts.empty()) continue;
    auto texture = face->Page(static_cast<int>(page));
    // Set before each draw because the page belongs to the face, and other text using that face
    // may have left the other mode.
    texture->SetFilterMode(pixelExact ? FilterMode::Point : FilterMode::Bilinear);
    ResolvedShading shading;
    shading.shader = ShaderKind::Text;
    shading.tint = tint;
    shading.texture = texture;
    context.DrawPixels(verts, indices, shading);
  }
}

void TextRenderer::Render(RenderContext& context) {
  const Matrix4x4 local = transform()->localToWorldMatrix() *
                          Matrix4x4::TRS(Vector3::zero(), Quaternion::identity(),
                                         Vector3(m_characterSize, m_characterSize, m_characterSize));
  // Screen pixels per font pixel, along x.
  const Matrix4x4 m = context.worldToPixel() * local;
  const float scale = std::sqrt(m.m[0][0] * m.m[0][0] + m.m[0][1] * m.m[0][1]);
  // Written this way round so that NaN is rejected as well as zero.
  if (!(scale > 0.0f)) return;
  // Small scale changes reuse the layout: one made at 20 survives 20.01 but is rebuilt at 20.03,
  // as the limit is 0.1 percent.
  if (m_dirty || std::fabs(scale - m_layoutScale) > 1e-3f * m_layoutScale) {
    TextSettings s = m_settings;
    s.scaleFactor = scale;
    m_layout = LayoutText(m_text, s);
    m_layoutScale = scale;
    m_dirty = false;
  }
  // Only the tint is passed on; DrawText chooses the shader and texture itself.
  const ResolvedShading shading = Shading();
  DrawText(context, m_layout, local, shading.tint);
}

}  // namespace engine
