/*
 * Turns a string with optional rich-text tags into glyph quads, one submesh per atlas page. Parse
 * gives each source character a style and marks matched tags invisible; Layout measures, wraps and
 * places the result; OnPopulateMesh feeds both from the component's fields and stores the
 * character, line and drawn data that the queries read. Indexes stay those of the decoded source
 * text throughout, tags included, so links, vertex colours and cursor positions can be matched
 * without translation. Layout works in canvas units but measures glyphs at the scaled pixel size.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/utf8.h"

namespace engine::ui {

namespace textlayout {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Copies [from, to) with one byte per code point, so positions stay aligned; anything outside
// ASCII becomes '?', which is enough to recognise tag names.
std::string Narrow(const std::u32string& s, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) out.push_back(s[i] < 128 ? static_cast<char>(s[i]) : '?');
  return out;
}

enum class TagKind { None, Bold, Italic, Color, Size, Link };

struct TagInfo {
  TagKind kind = TagKind::None;
  bool closing = false;
  std::string value;
  std::size_t end = 0;  // index after '>'
};

// Reads the tag whose '<' is at index at. The result has kind None when the text there is not a
// known, well-formed tag, and the caller then leaves it as plain text.
TagInfo ReadTag(const std::u32string& s, std::size_t at) {
  TagInfo t;
  const std::size_t close = s.find(U'>', at);
  // The limit keeps a stray '<' from taking in a long stretch of text up to some distant '>'.
  if (close == std::u32string::npos || close - at > 64) return t;
  std::string body = Narrow(s, at + 1, close);
  t.end = close + 1;
  if (!body.empty() && body[0] == '/') {
    t.closing = true;
    body.erase(0, 1);
  }
  std::string name = body, value;
  if (const auto eq = body.find('='); eq != std::string::npos) {
    name = body.substr(0, eq);
    value = body.substr(eq + 1);
    // Quotes are removed only as a matching pair; the size test keeps a single quote character
    // from counting as both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
  }
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A closing tag carries no value, so </color=red> is not a tag.
  if (t.closing && !value.empty()) return {};
  if (name == "b") {
    t.kind = TagKind::Bold;
    if (!value.empty()) return {};
  } else if (name == "i") {
    t.kind = TagKind::Italic;
    if (!value.empty()) return {};
  } else if (name == "color" || name == "colour") {
    t.kind = TagKind::Color;
    Color ignored;
    // The colour is parsed here only to check it: with an unknown colour the tag stays visible
    // text, and Parse can later rely on the value.
    if (!t.closing && !ParseColor(value, ignored)) return {};
  } else if (name == "link") {
    t.kind = TagKind::Link;
  } else if (name == "size") {
    t.kind = TagKind::Size;
    if (!t.closing) {
      // Digits only, so <size=1.5> and <size=-3> stay visible text.
      if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return {};
    }
  } else {
    return {};
  }
  t.value = value;
  return t;
}

}  // namespace

// Accepts #rgb, #rgba, #rrggbb, #rrggbbaa or a name in any letter case. On failure it returns
// false and leaves out untouched.
bool ParseColor(std::string_view v, Color& out) {
  if (!v.empty() && v[0] == '#') {
    v.remove_prefix(1);
    // Checked up front because the lambdas below use HexDigit's result without looking for -1.
    for (char c : v)
      if (HexDigit(c) < 0) return false;
    auto byte = [&](std::size_t i) { return (HexDigit(v[i]) * 16 + HexDigit(v[i + 1])) / 255.0f; };
    // Times 17 repeats the digit, as in the short hex form: 8 becomes 0x88 = 136, and f becomes
    // 255.
    auto nib = [&](std::size_t i) { return HexDigit(v[i]) * 17 / 255.0f; };
    switch (v.size()) {
      case 3: out = {nib(0), nib(1), nib(2), 1}; return true;
      case 4: out = {nib(0), nib(1), nib(2), nib(3)}; return true;
      case 6: out = {byte(0), byte(2), byte(4), 1}; return true;
      case 8: out = {byte(0), byte(2), byte(4), byte(6)}; return true;
      default: return false;
    }
  }
  struct Named {
    const char* name;
    Color color;
  };
  static const Named names[] = {
      {"black", {0, 0, 0, 1}},          {"white", {1, 1, 1, 1}},        {"red", {1, 0, 0, 1}},
      {"green", {0, 0.5f, 0, 1}},       {"lime", {0, 1, 0, 1}},         {"blue", {0, 0, 1, 1}},
      {"yellow", {1, 1, 0, 1}},         {"cyan", {0, 1, 1, 1}},         {"aqua", {0, 1, 1, 1}},
      {"magenta", {1, 0, 1, 1}},        {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"gray", {0.5f, 0.5f, 0.5f, 1}},
      {"orange", {1, 0.647f, 0, 1}},    {"purple", {0.5f, 0, 0.5f, 1}}, {"brown", {0.647f, 0.165f, 0.165f, 1}},
      {"navy", {0, 0, 0.5f, 1}},        {"teal", {0, 0.5f, 0.5f, 1}},   {"silver", {0.75f, 0.75f, 0.75f, 1}},
      {"maroon", {0.5f, 0, 0, 1}},      {"olive", {0.5f, 0.5f, 0, 1}},
  };
  std::string lower(v);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& n : names)
    if (lower == n.name) {
      out = n.color;
      return true;
    }
  return false;
}

// Returns exactly one entry per source character. With rich text on, a first pass finds the tags
// that have a partner and a second applies them; a tag without a partner stays visible and changes
// nothing.
std::vector<StyledChar> Parse(const std::u32string& text, bool richText, const Color& baseColor, FontStyle baseStyle) {
  const std::size_t n = text.size();
  // Which '<' start a tag that is closed later (a pre-pass matching pairs).
  std::vector<int> tagAt(n, 0);  // 0: not a tag; else the tag's end index + 1
  if (richText) {
    struct Open {
      TagKind kind;
      std::size_t at;
      std::size_t end;
    };
    std::vector<Open> stack;
    for (std::size_t i = 0; i < n; ++i) {
      if (text[i] != U'<') continue;
      const TagInfo t = ReadTag(text, i);
      if (t.kind == TagKind::None) continue;
      if (!t.closing) {
        stack.push_back({t.kind, i, t.end});
        // Ends on the '>', so the loop's ++i continues just after the tag.
        i = t.end - 1;
        continue;
      }
      // A closing tag closes the innermost open tag of its kind.
      for (std::size_t k = stack.size(); k-- > 0;) {
        if (stack[k].kind != t.kind) continue;
        tagAt[stack[k].at] = static_cast<int>(stack[k].end) + 1;
        tagAt[i] = static_cast<int>(t.end) + 1;
        // Erases from the middle of the stack if need be, so overlapping tags work: in
        // <b><i>x</b></i> the </b> removes the lower entry and </i> still finds its own.
        stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(k));
        break;
      }
      i = t.end - 1;
    }
  }
  std::vector<StyledChar> out(n);
  // The bottom entry of each stack is the value outside any tag and is not popped. A size of 0
  // there means the component's own font size, which Layout fills in.
  std::vector<Color> colors{baseColor};
  std::vector<int> sizes{0};
  std::vector<int> linkStack;
  // Numbers links in order of opening; Links relies on the same order to index its list.
  int links = 0;
  int bold = 0, italic = 0;
  // Tags add to the base style, so text that is bold by default stays bold after </b>. Counters
  // rather than flags let nested tags of one kind close one by one.
  auto style = [&] {
    int s = static_cast<int>(baseStyle);
    if (bold > 0) s |= static_cast<int>(FontStyle::Bold);
    if (italic > 0) s |= static_cast<int>(FontStyle::Italic);
    return static_cast<FontStyle>(s);
  };
  for (std::size_t i = 0; i < n;) {
    if (tagAt[i]) {
      const TagInfo t = ReadTag(text, i);
      switch (t.kind) {
        case TagKind::Bold: bold += t.closing ? -1 : 1; break;
        case TagKind::Italic: italic += t.closing ? -1 : 1; break;
        case TagKind::Color:
          if (t.closing) {
            if (colors.size() > 1) colors.pop_back();
          } else {
            Color c;
            ParseColor(t.value, c);
            colors.push_back(c);
          }
          break;
        case TagKind::Size:
          if (t.closing) {
            if (sizes.size() > 1) sizes.pop_back();
          } else {
            // <size=0> becomes 1, since 0 would mean the component's size.
            sizes.push_back(std::max(1, std::atoi(t.value.c_str())));
          }
          break;
        case TagKind::Link:
          if (t.closing) {
            if (!linkStack.empty()) linkStack.pop_back();
          } else {
            linkStack.push_back(links++);
          }
          break;
        case TagKind::None: break;
      }
      const std::size_t end = static_cast<std::size_t>(tagAt[i] - 1);
      // The tag's own characters are kept as invisible entries, so later indexes don't shift.
      for (std::size_t k = i; k < end && k < n; ++k) out[k] = {text[k], colors.back(), 1.0f, sizes.back(), style(), false};
      i = end;
      continue;
    }
    out[i] = {text[i], colors.back(), 1.0f, sizes.back(), style(), true, linkStack.empty() ? -1 : linkStack.back()};
    ++i;
  }
  return out;
}

std::vector<UILinkInfo> Links(const std::u32string& text, bool richText) {
  std::vector<UILinkInfo> out;
  if (!richText) return out;
  const auto chars = Parse(text, richText, Color::white(), FontStyle::Normal);
  // Ids in order of opening: each closed <link=...> tag that Parse counted.
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only matched tags are invisible, so an unclosed <link> gets no entry and the numbering
    // agrees with Parse.
    if (text[i] != U'<' || chars[i].visible) continue;
    const TagInfo t = ReadTag(text, i);
    if (t.kind == TagKind::Link && !t.closing) {
      // Parse marks a tag invisible only when it is matched.
      UILinkInfo link;
      const std::size_t close = text.find(U'>', i);
      // The id is cut from the original text, not taken from t.value, where characters outside
      // ASCII have become '?'.
      std::u32string body = text.substr(i + 1, close - i - 1);
      const std::size_t eq = body.find(U'=');
      std::u32string value = eq == std::u32string::npos ? std::u32string() : body.substr(eq + 1);
      if (value.size() >= 2 && (value.front() == U'"' || value.front() == U'\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
      link.id = engine::utf8::Encode(value);
      link.firstCharIdx = static_cast<int>(t.end);
      // Starts as an empty range, last before first, so a link with no visible text covers no
      // characters. The loop below extends it.
      link.lastCharIdx = static_cast<int>(t.end) - 1;
      out.push_back(std::move(link));
    }
    if (t.end > i) i = t.end - 1;
  }
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const int l = chars[i].link;
    if (!chars[i].visible || l < 0 || l >= static_cast<int>(out.size())) continue;
    out[l].lastCharIdx = std::max(out[l].lastCharIdx, static_cast<int>(i));
  }
  return out;
}

}  // namespace textlayout

namespace {

using textlayout::StyledChar;

// Scripts written without spaces, such as Chinese and Japanese, along with Hangul and full-width
// forms: a line may break before these characters.
bool BreaksBefore(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x3000 && c <= 0x303F);
}

struct Params {
  const Font* font = nullptr;
  int size = 14;
  float scale = 1;
  Rect rect;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;
  bool truncate = true;
  float lineSpacing = 1;
  // Estimate from a reference face scaled (best-fit search): no glyphs.
  bool estimate = false;
};

struct Quad {
  std::size_t charIndex = 0;
  Rect rect;
  Rect uv;
  Color color;
  FontFace* face = nullptr;
  int pageIndex = 0;
  std::shared_ptr<Texture2D> page;
};

struct Result {
  std::vector<Quad> quads;
  std::vector<UICharInfo> chars;
  std::vector<UILineInfo> lines;
  float maxWidth = 0;   // widest line
  float height = 0;     // all lines
  bool fits = true;
};

// Pixel size of the one face per style that best-fit estimates are scaled from, so the search
// doesn't render glyphs at each size it tries.
constexpr int kReferencePx = 32;

// Measurements in canvas units, already divided by the scale. face and glyph stay null for
// estimates and for characters that were not measured, which also rules out kerning and quads for
// them.
struct Metric {
  float advance = 0, ascent = 0, descent = 0, lineHeight = 0;
  FontFace* face = nullptr;
  const Glyph* glyph = nullptr;
};

// Size 14 at scale 1.5 gives 21 pixels; the result is held to the sizes the font cache accepts.
int PixelSize(int size, float scale) {
  return std::clamp(static_cast<int>(std::lround(static_cast<float>(size) * scale)), FontCache::kMinSize,
                    FontCache::kMaxSize);
}

// Works in passes: measure, break into lines, find line heights, place glyphs, then look up their
// atlas pages. r.chars has one entry per input character, invisible ones included. p.scale must be
// above zero because it is divided by; Text::Scale sees to that.
Result Layout(const std::vector<StyledChar>& chars, const Params& p) {
  Result r;
  const std::size_t n = chars.size();
  r.chars.assign(n, {});
  if (!p.font) return r;
  const float inv = 1.0f / p.scale;
  FontCache& cache = FontCache::Instance();
  std::vector<Metric> m(n);
  auto metricFor = [&](FontStyle style, int size, char32_t cp, Metric& out) {
    const int px = PixelSize(size, p.scale);
    if (p.estimate) {
      FontFace* ref = cache.Get(*p.font, style, kReferencePx);
      if (!ref) return;
      // Scales from the reference size to the wanted pixels and back to canvas units: size 32 at
      // scale 2 is 64 pixels, so k = 64 / 32 * 0.5 = 1.
      const float k = static_cast<float>(px) / kReferencePx * inv;
      out = {ref->Advance(cp) * k, ref->ascent() * k, ref->descent() * k, ref->lineHeight() * k, nullptr, nullptr};
      return;
    }
    FontFace* face = cache.Get(*p.font, style, px);
    if (!face) return;
    const Glyph& g = face->GetGlyph(cp);
    // Keeps the glyph's address until the quads are built, so it must stay valid while further
    // glyphs are fetched.
    out = {g.advance * inv, face->ascent() * inv, face->descent() * inv, face->lineHeight() * inv, face, &g};
  };
  Metric base;
  // Stands in for the height of lines with nothing to measure, such as blank ones.
  metricFor(FontStyle::Normal, p.size, U' ', base);
  for (std::size_t i = 0; i < n; ++i) {
    if (!chars[i].visible || chars[i].codePoint == U'\n' || chars[i].codePoint == U'\r') continue;
    metricFor(chars[i].style, chars[i].size > 0 ? chars[i].size : p.size, chars[i].codePoint, m[i]);
  }

  // Line breaking.
  struct Line {
    std::size_t start, end;  // [start, end) of chars
    float width;
  };
  std::vector<Line> lines;
  // The small tolerance keeps rounding from wrapping text in a box exactly as wide as the text.
  const float limit = p.rect.width + 0.01f;
  std::size_t start = 0;
  float x = 0, xSolid = 0;  // pen; pen without trailing spaces
  std::size_t breakAt = 0;
  float widthAtBreak = 0;
  bool hasBreak = false;
  std::vector<float> kern(n, 0.0f);
  const StyledChar* prev = nullptr;
  std::size_t prevIndex = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const StyledChar& c = chars[i];
    if (!c.visible || c.codePoint == U'\r') continue;
    if (c.codePoint == U'\n') {
      // The line leaves out the newline itself, and its width leaves out trailing spaces, so these
      // don't push centred or right-aligned text aside.
      lines.push_back({start, i, xSolid});
      start = i + 1;
      x = xSolid = 0;
      hasBreak = false;
      prev = nullptr;
      continue;
    }
    float k = 0;
    // Kerning applies only within one face, so not across a change of size or style, nor after a
    // line start, where prev is null.
    if (prev && m[i].face && m[i].face == m[prevIndex].face && m[i].glyph && m[prevIndex].glyph)
      k = m[i].face->Kerning(prev->codePoint, c.codePoint) * inv;
    const float adv = m[i].advance + k;
    // Spaces may hang past the edge instead of wrapping. Requiring xSolid > 0 puts at least one
    // solid character on a line, so the loop moves on even when the box is narrower than a glyph.
    if (p.wrap && x + adv > limit && xSolid > 0 && c.codePoint != U' ') {
      // Goes back to the last break and measures the rest again. With advances of 10 and width 45,
      // "ab cd" overflows at d; the line becomes [0, 3) with width 20, and c starts the next one.
      if (hasBreak && breakAt > start) {
        lines.push_back({start, breakAt, widthAtBreak});
        i = breakAt - 1;
        start = breakAt;
      } else {
        lines.push_back({start, i, xSolid});
        start = i;
        // Cancels the loop's ++i, so the character that didn't fit is tried again at the start of
        // the new line.
        --i;
      }
      x = xSolid = 0;
      hasBreak = false;
      prev = nullptr;
      continue;
    }
    // The break goes in front of the character, and only once the line has something solid on it,
    // so it can't leave an empty line.
    if (c.codePoint != U' ' && BreaksBefore(c.codePoint) && xSolid > 0) {
      breakAt = i;
      widthAtBreak = xSolid;
      hasBreak = true;
    }
    kern[i] = k;
    x += adv;
    if (c.codePoint == U' ') {
      // A break after a space leaves the space on the old line but outside its width.
      breakAt = i + 1;
      widthAtBreak = xSolid;
      hasBreak = true;
    } else {
      xSolid = x;
    }
    prev = &c;
    prevIndex = i;
  }
  // Pushed even when empty, so text ending in a newline has a last blank line with a height.
  lines.push_back({start, n, xSolid});

  // Line heights.
  struct LineMetric {
    float ascent, lineHeight, height;
  };
  std::vector<LineMetric> lm;
  float total = 0;
  for (const Line& line : lines) {
    float ascent = 0, lineHeight = 0;
    for (std::size_t i = line.start; i < line.end; ++i) {
      // Tallest character wins, so a larger <size> raises the whole line.
      if (!chars[i].visible || m[i].lineHeight <= 0) continue;
      ascent = std::max(ascent, m[i].ascent);
      lineHeight = std::max(lineHeight, m[i].lineHeight);
    }
    if (lineHeight <= 0) {
      ascent = base.ascent;
      lineHeight = base.lineHeight;
    }
    const float h = lineHeight * p.lineSpacing;
    lm.push_back({ascent, lineHeight, h});
    total += h;
    r.maxWidth = std::max(r.maxWidth, line.width);
  }
  r.height = total;
  // Tests all the lines, including those truncation will hide, as best fit needs to know whether
  // the complete text has room.
  r.fits = r.maxWidth <= limit && total <= p.rect.height + 0.5f;

  // Lines that fit vertically.
  std::size_t shown = lines.size();
  float shownHeight = total;
  // Truncation drops whole lines: with height 50 and lines of 20, two are shown, since a third
  // would need 60.
  if (p.truncate) {
    shown = 0;
    shownHeight = 0;
    while (shown < lines.size() && shownHeight + lm[shown].height <= p.rect.height + 0.5f) shownHeight += lm[shown++].height;
  }
  // The anchor is read as a 3 by 3 grid, row by row: value 5 gives column 2 and row 1, the right
  // edge at middle height.
  const int col = static_cast<int>(p.alignment) % 3, row = static_cast<int>(p.alignment) / 3;
  float top = p.rect.yMax();
  if (row == 1) top = p.rect.center().y + shownHeight * 0.5f;
  if (row == 2) top = p.rect.yMin() + shownHeight;
  // Rounds to whole device pixels so that glyphs stay sharp: at scale 2, 10.3 becomes 20.6, then
  // 21, then 10.5.
  auto snap = [&](float v) { return std::round(v * p.scale) * inv; };
  top = snap(top);

  float y = top;
  for (std::size_t li = 0; li < lines.size(); ++li) {
    const Line& line = lines[li];
    const bool visibleLine = li < shown;
    // col * 0.5 is the share of the free space put on the left: none, half or all. A line of 60 in
    // a box of 100 starts at 20 when centred.
    const float lineX = snap(p.rect.xMin() + (p.rect.width - line.width) * 0.5f * static_cast<float>(col));
    const float baseline = snap(y - lm[li].ascent);
    // Lines and characters beyond the shown ones are recorded as well; only their quads are left
    // out.
    r.lines.push_back({static_cast<int>(line.start), lm[li].height, y});
    float pen = lineX;
    for (std::size_t i = line.start; i < line.end; ++i) {
      const StyledChar& c = chars[i];
      // Set before the visibility test, so a tag's characters get the pen position too, with no
      // advance.
      r.chars[i].cursorPos = {pen, y};
      if (!c.visible) continue;
      pen += kern[i];
      r.chars[i].cursorPos = {pen, y};
      r.chars[i].charWidth = m[i].advance;
      // Characters without ink, such as spaces, take up room but need no quad.
      if (visibleLine && !p.estimate && m[i].glyph && m[i].glyph->page >= 0 && m[i].glyph->width > 0) {
        const Glyph& g = *m[i].glyph;
        Quad q;
        q.charIndex = i;
        q.rect = {pen + g.left * inv, baseline + g.bottom * inv, g.width * inv, g.height * inv};
        q.uv = {static_cast<float>(g.x), static_cast<float>(g.y), static_cast<float>(g.width),
                static_cast<float>(g.height)};  // pixels until the page is known
        q.color = c.color;
        q.face = m[i].face;
        q.pageIndex = g.page;
        r.quads.push_back(std::move(q));
      }
      pen += m[i].advance;
    }
    // The line break character sits at the end of its line.
    if (line.end < n) r.chars[line.end].cursorPos = {pen, y};
    y -= lm[li].height;
  }
  // Pages are taken (and brought up to date) once every glyph is rendered.
  struct PageKey {
    FontFace* face;
    int index;
    std::shared_ptr<Texture2D> page;
  };
  std::vector<PageKey> pages;
  for (Quad& q : r.quads) {
    auto it = std::find_if(pages.begin(), pages.end(),
                           [&](const PageKey& k) { return k.face == q.face && k.index == q.pageIndex; });
    if (it == pages.end()) {
      // Each face and index pair is asked for once, so its quads share one texture pointer;
      // OnPopulateMesh groups them by that pointer.
      pages.push_back({q.face, q.pageIndex, q.face->Page(q.pageIndex)});
      it = pages.end() - 1;
    }
    q.page = it->page;
    if (!q.page) continue;
    const float pw = static_cast<float>(q.page->width()), ph = static_cast<float>(q.page->height());
    // Pixel coordinates become fractions of the page: x = 64 on a page 256 wide is 0.25.
    q.uv = {q.uv.x / pw, q.uv.y / ph, q.uv.width / pw, q.uv.height / ph};
  }
  std::erase_if(r.quads, [](const Quad& q) { return !q.page; });
  return r;
}

}  // namespace

Text::Text() { m_font = Font::Default(); }

void Text::Changed() {
  SetVerticesDirty();
  SetLayoutDirty();
}

void Text::SetText(std::string text) {
  if (text == m_text) return;
  m_text = std::move(text);
  // The overrides are keyed by character index and would land on other letters in the new text.
  m_vertexColors.clear();
  Changed();
}
void Text::SetFont(std::shared_ptr<Font> font) {
  if (font == m_font) return;
  m_font = std::move(font);
  Changed();
}
void Text::SetFontSize(int size) {
  size = std::clamp(size, 0, 300);
  if (size == m_fontSize) return;
  m_fontSize = size;
  Changed();
}
void Text::SetFontStyle(FontStyle style) {
  if (style == m_fontStyle) return;
  m_fontStyle = style;
  Changed();
}
void Text::SetAlignment(TextAnchor a) {
  if (a == m_alignment) return;
  m_alignment = a;
  // Alignment doesn't enter the preferred sizes, so the layout needn't be marked dirty as in
  // Changed.
  SetVerticesDirty();
}
void Text::SetHorizontalOverflow(HorizontalWrapMode m) {
  if (m == m_horizontalOverflow) return;
  m_horizontalOverflow = m;
  Changed();
}
void Text::SetVerticalOverflow(VerticalWrapMode m) {
  if (m == m_verticalOverflow) return;
  m_verticalOverflow = m;
  Changed();
}
void Text::SetLineSpacing(float s) {
  if (s == m_lineSpacing) return;
  m_lineSpacing = s;
  Changed();
}
void Text::SetSupportRichText(bool v) {
  if (v == m_richText) return;
  m_richText = v;
  Changed();
}
void Text::SetResizeTextForBestFit(bool v) {
  if (v == m_bestFit) return;
  m_bestFit = v;
  Changed();
}
void Text::SetResizeTextMinSize(int v) {
  v = std::clamp(v, 0, 300);
  if (v == m_minSize) return;
  m_minSize = v;
  Changed();
}
void Text::SetResizeTextMaxSize(int v) {
  v = std::clamp(v, 1, 300);
  if (v == m_maxSize) return;
  m_maxSize = v;
  Changed();
}

float Text::Scale() const {
  const Canvas* c = canvas();
  const float s = c ? c->scaleFactor() : 1.0f;
  return s > 0 ? s : 1.0f;
}

// Glyphs are rendered for one scale, so a mesh built at another no longer matches the pixels.
bool Text::MeshOutdated() { return m_builtScale != Scale(); }

std::shared_ptr<Texture> Text::mainTexture() const { return m_firstPage; }

int Text::resolvedFontSize() {
  // OnPopulateMesh writes the resolved size, the characters and the lines, so this getter and the
  // two below ask for the mesh before reading.
  mesh();
  return m_resolvedSize;
}

const std::vector<UICharInfo>& Text::characters() {
  mesh();
  return m_characters;
}

const std::vector<UILineInfo>& Text::lines() {
  mesh();
  return m_lines;
}

std::string Text::plainText() const {
  const std::u32string text = DecodeUtf8(m_text);
  const auto chars = textlayout::Parse(text, m_richText, m_color, m_fontStyle);
  std::u32string out;
  for (const auto& c : chars)
    if (c.visible) out.push_back(c.codePoint);
  return engine::utf8::Encode(out);
}

// The widest line without wrapping, at the set font size; newlines still split lines, and best fit
// plays no part.
float Text::preferredWidth() const {
  if (!m_font || m_text.empty()) return 0;
  Params p;
  p.font = m_font.get();
  p.size = m_fontSize;
  p.scale = Scale();
  p.rect = {0, 0, 0, 0};
  p.wrap = false;
  p.truncate = false;
  p.lineSpacing = m_lineSpacing;
  const auto chars = textlayout::Parse(DecodeUtf8(m_text), m_richText, m_color, m_fontStyle);
  return Layout(chars, p).maxWidth;
}

float Text::preferredHeight() const {
  if (!m_font || m_text.empty()) return 0;
  Params p;
  p.font = m_font.get();
  p.size = m_fontSize;
  p.scale = Scale();
  RectTransform* rt = rectTransform();
  // With wrapping on, the height depends on the current width, so the width has to be settled
  // before this is read.
  p.rect = {0, 0, rt ? rt->rect().width : 0, 0};
  p.wrap = m_horizontalOverflow == HorizontalWrapMode::Wrap;
  p.truncate = false;
  p.lineSpacing = m_lineSpacing;
  const auto chars = textlayout::Parse(DecodeUtf8(m_text), m_richText, m_color, m_fontStyle);
  return Layout(chars, p).height;
}

void Text::OnPopulateMesh(VertexHelper& vh) {
  vh.Clear();
  m_characters.clear();
  m_lines.clear();
  m_drawn.clear();
  m_firstPage.reset();
  // Stored before the early return, so that empty text doesn't keep looking outdated to
  // MeshOutdated.
  m_builtScale = Scale();
  m_resolvedSize = m_fontSize;
  if (!m_font || m_text.empty()) return;
  const auto chars = textlayout::Parse(DecodeUtf8(m_text), m_richText, m_color, m_fontStyle);
  Params p;
  p.font = m_font.get();
  p.size = m_fontSize;
  p.scale = m_builtScale;
  p.rect = GetPixelAdjustedRect();
  p.alignment = m_alignment;
  p.wrap = m_horizontalOverflow == HorizontalWrapMode::Wrap;
  p.truncate = m_verticalOverflow == VerticalWrapMode::Truncate;
  p.lineSpacing = m_lineSpacing;
  if (m_bestFit) {
    // Search on estimated metrics, then check the choice for real.
    Params e = p;
    e.estimate = true;
    // Binary search for the largest size that fits, accepting the two limits in either order. With
    // 10 to 40 it tries 25 first; if that fits it goes on with 26 to 40. If none fits, the
    // smallest is kept.
    int lo = std::max(1, std::min(m_minSize, m_maxSize)), hi = std::max(m_minSize, m_maxSize);
    int best = lo;
    while (lo <= hi) {
      const int mid = (lo + hi) / 2;
      e.size = mid;
      if (Layout(chars, e).fits) {
        best = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    p.size = best;
    // Scaled estimates can differ a little from real metrics, so the size is lowered by at most
    // four steps and not below the smaller limit.
    for (int tries = 0; tries < 4 && p.size > std::min(m_minSize, m_maxSize); ++tries) {
      Params check = p;
      check.truncate = false;
      if (Layout(chars, check).fits) break;
      --p.size;
    }
    m_resolvedSize = p.size;
  }
  Result r = Layout(chars, p);
  m_characters = std::move(r.chars);
  m_lines = std::move(r.lines);
  // True only for characters that got a quad: spaces, tags and truncated lines stay false, which
  // is what IsCharacterVisible reports.
  m_drawn.assign(m_characters.size(), false);
  for (const Quad& q : r.quads)
    if (q.charIndex < m_drawn.size()) m_drawn[q.charIndex] = true;
  // One part per glyph page, in order of first use.
  std::vector<std::shared_ptr<Texture2D>> pages;
  for (const Quad& q : r.quads)
    if (std::find(pages.begin(), pages.end(), q.page) == pages.end()) pages.push_back(q.page);
  // Quads are gathered by page so that a submesh covers one unbroken run of indices with a single
  // texture.
  for (const auto& page : pages) {
    VertexHelper::SubMesh sm;
    sm.texture = page;
    sm.firstIndex = static_cast<std::uint32_t>(vh.indices.size());
    for (const Quad& q : r.quads)
      if (q.page == page) {
        vh.AddRect(q.rect, q.uv, q.color);
        // Must directly follow AddRect, because it recolours the last four vertices.
        ApplyVertexColors(vh, static_cast<int>(q.charIndex));
      }
    sm.indexCount = static_cast<std::uint32_t>(vh.indices.size()) - sm.firstIndex;
    vh.submeshes.push_back(std::move(sm));
  }
  if (!pages.empty()) m_firstPage = pages.front();
}

std::vector<UILinkInfo> Text::links() const { return textlayout::Links(DecodeUtf8(m_text), m_richText); }

// Returns the position in links() of the first link with a character box around the point, or -1.
// Testing each character lets a link that wraps over several lines be hit on any of them, but not
// in the gaps beside them.
int Text::FindLinkAt(Vector2 localPoint) {
  const auto& chars = characters();
  const auto& lineInfos = lines();
  const auto all = links();
  for (std::size_t l = 0; l < all.size(); ++l) {
    for (int i = all[l].firstCharIdx; i <= all[l].lastCharIdx && i < static_cast<int>(chars.size()); ++i) {
      const UICharInfo& c = chars[static_cast<std::size_t>(i)];
      // Skips tags inside the link, which have no width.
      if (c.charWidth <= 0) continue;
      float height = 0;
      // The last line starting at or before the character is the one it is on, so later matches
      // overwrite earlier ones.
      for (const UILineInfo& line : lineInfos)
        if (line.startCharIdx <= i) height = line.height;
      // cursorPos.y is the top of the line and y points up, so the box begins one line height
      // lower.
      const Rect box{c.cursorPos.x, c.cursorPos.y - height, c.charWidth, height};
      if (box.Contains(localPoint)) return static_cast<int>(l);
    }
  }
  return -1;
}

bool Text::IsCharacterVisible(int charIdx) {
  // Called for its effect: it brings m_drawn up to date before the lookup.
  characters();
  return charIdx >= 0 && charIdx < static_cast<int>(m_drawn.size()) && m_drawn[static_cast<std::size_t>(charIdx)];
}

VertexColors Text::CharacterVertexColors(int charIdx) {
  if (const auto it = m_vertexColors.find(charIdx); it != m_vertexColors.end()) return it->second;
  // Without an override the colour comes from the tags around the character, or from the
  // component's colour when the index is out of range.
  const auto chars = textlayout::Parse(DecodeUtf8(m_text), m_richText, m_color, m_fontStyle);
  const Color c = charIdx >= 0 && charIdx < static_cast<int>(chars.size()) ? chars[static_cast<std::size_t>(charIdx)].color
                                                                            : m_color;
  return {c, c, c, c};
}

void Text::SetCharacterVertexColors(int charIdx, const VertexColors& colors) {
  // The index counts source characters, tags included. The override lasts until SetText changes
  // the text, and colours don't affect size, so only the vertices are marked dirty.
  m_vertexColors[charIdx] = colors;
  SetVerticesDirty();
}

void Text::ApplyVertexColors(VertexHelper& vh, int charIdx) const {
  const auto it = m_vertexColors.find(charIdx);
  if (it == m_vertexColors.end() || vh.vertices.size() < 4) return;
  // Takes the quad's corners in the order AddRect appended them.
  for (std::size_t k = 0; k < 4; ++k) vh.vertices[vh.vertices.size() - 4 + k].color = it->second[k];
}

}  // namespace engine::ui
