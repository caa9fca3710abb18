/*
 * Turns anchors in a string into coloured links and finds which one a pointer release hits. Parse
 * rewrites the text and records each link, RebuildRects then measures the laid-out characters to
 * give each link its tap rectangles, and OnPointerUp tests the pointer against them. Parse must
 * come first, because it clears the old links and a link has no rectangles until the rebuild.
 * Positions are counted in code points of the shown text, colour tags included.
 */
#include "platform/hyperlink_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/ddebug.h"
#include "engine/scheduler.h"
#include "engine/ui/rect_transform.h"
#include "engine/utf8.h"

namespace platform {

namespace {

// The next anchor element at or after `from`: "<a" up to the first '>' on its
// line, then up to the first "</a>" with at most one line break before it.
// Returns [begin, end) or npos.
std::pair<std::size_t, std::size_t> NextAnchor(const std::string& s, std::size_t from) {
  for (std::size_t at = s.find("<a", from); at != std::string::npos; at = s.find("<a", at + 1)) {
    const std::size_t open = s.find_first_of(">\n", at + 2);
    // An opening tag that is broken by a line end is not an anchor; the search goes on from the
    // next "<a".
    if (open == std::string::npos || s[open] == '\n') continue;
    const std::size_t close = s.find("</a>", open + 1);
    // With no "</a>" after this point, no later anchor can be closed either, so the search ends.
    if (close == std::string::npos) return {std::string::npos, std::string::npos};
    if (std::count(s.begin() + static_cast<std::ptrdiff_t>(open), s.begin() + static_cast<std::ptrdiff_t>(close), '\n') > 1)
      continue;
    // The 4 is the length of "</a>", so the end lies just past the closing tag.
    return {at, close + 4};
  }
  return {std::string::npos, std::string::npos};
}

// The text with every tag ("<" to the next ">" on its line) removed.
std::string RemoveTags(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '<') {
      const std::size_t end = s.find_first_of(">\n", i + 1);
      // A "<" with no ">" on its line is ordinary text and is kept, as in "a < b".
      if (end != std::string::npos && s[end] == '>') {
        i = end + 1;
        continue;
      }
    }
    out += s[i++];
  }
  return out;
}

// Rounds to the nearest step: 0.682 * 255 = 173.91 gives 174, hex AE. The clamp keeps each channel
// to two hex digits.
int Channel(float v) { return std::clamp(static_cast<int>(std::lround(v * 255)), 0, 255); }

// Layout indices count characters, not bytes: "é" takes two bytes in UTF-8 but is one code point.
int CodePoints(const std::string& s) { return static_cast<int>(engine::utf8::Decode(s).size()); }

}  // namespace

std::string HyperlinkText::GetLink(const std::string& anchor) {
  const std::size_t href = anchor.find("href=");
  if (href == std::string::npos) return {};
  // Skips the 5 characters of "href=" and any blanks after it. Only a double-quoted target is
  // accepted; other forms give an empty string.
  std::size_t quote = anchor.find_first_not_of(" \t", href + 5);
  if (quote == std::string::npos || anchor[quote] != '"') return {};
  const std::size_t close = anchor.find('"', quote + 1);
  if (close == std::string::npos) return {};
  return anchor.substr(quote + 1, close - quote - 1);
}

void HyperlinkText::Parse(const std::string& inputString, const std::vector<std::string>* links) {
  _inputString = inputString;
  _hyperLinks.clear();
  // Holds eight hex digits and the terminating zero; the default link colour becomes 00AEEFFF.
  char color[16];
  std::snprintf(color, sizeof color, "%02X%02X%02X%02X", Channel(HyperLinkColor.r), Channel(HyperLinkColor.g),
                Channel(HyperLinkColor.b), Channel(HyperLinkColor.a));
  std::string built;
  std::size_t from = 0;
  for (auto [begin, end] = NextAnchor(inputString, 0); begin != std::string::npos;
       std::tie(begin, end) = NextAnchor(inputString, from)) {
    built += inputString.substr(from, begin - from);
    const std::string match = inputString.substr(begin, end - begin);
    HyperLinkData link;
    link.ClearTarget = RemoveTags(match);
    link.TargetString = std::string("<color=#") + color + ">" + link.ClearTarget + "</color>";
    // Must be taken before the link text is appended. For "Hi " followed by a link, StartIndex is
    // 3, the place where the colour tag begins.
    link.StartIndex = CodePoints(built);
    built += link.TargetString;
    const std::size_t index = _hyperLinks.size();
    // A given list replaces the href targets completely, matched by position; anchors beyond its
    // end get an empty target.
    link.Link = links ? (index < links->size() ? (*links)[index] : std::string()) : GetLink(match);
    _hyperLinks.push_back(std::move(link));
    from = end;
  }
  // Adds the text after the last anchor, or the whole input when there was none.
  built += inputString.substr(from);
  SetText(built);
}

void HyperlinkText::Init(const std::string& inputString) {
  Parse(inputString, nullptr);
  RebuildRects();
}

void HyperlinkText::Init(const std::string& inputString, const std::vector<std::string>& links) {
  Parse(inputString, &links);
  for (const std::string& link : links) core::DDebug::Log("LINKS " + link);
  IsAutorebuild = true;
  // Until this task has run the links have no rectangles, so taps on them do nothing.
  StartTask(RebuildLater());
}

engine::Task<void> HyperlinkText::RebuildLater() {
  co_await engine::Seconds(0.1f);
  RebuildRects();
}

void HyperlinkText::RebuildRects() {
  const auto& chars = characters();
  const auto& lineInfos = lines();
  const int count = static_cast<int>(chars.size());
  // The last line that starts at or before the character; the lines are expected in text order.
  const auto lineOf = [&](int i) {
    std::size_t line = 0;
    for (std::size_t l = 0; l < lineInfos.size(); ++l)
      if (lineInfos[l].startCharIdx <= i) line = l;
    return line;
  };
  // Here 0 means that no line follows, since a following line starts after character 0.
  const auto nextLineStart = [&](std::size_t line) {
    return line + 1 < lineInfos.size() ? lineInfos[line + 1].startCharIdx : 0;
  };
  for (HyperLinkData& link : _hyperLinks) {
    link.Rects.clear();
    int first = -1;
    // The layout may hold fewer characters than the text, so the range is cut to what exists.
    const int limit = std::min(count, link.StartIndex + CodePoints(link.TargetString));
    for (int i = link.StartIndex; i < limit; ++i)
      if (chars[static_cast<std::size_t>(i)].charWidth > 0 && IsCharacterVisible(i)) {  // drawn, not cut off
        // Skips the zero-width colour tag. With StartIndex 3 and a 17-character tag such as
        // <color=#00AEEFFF>, the first drawn character is 20.
        first = i;
        break;
      }
    if (first < 0 || lineInfos.empty()) {
      core::DDebug::LogFormat("Not all text visible (truncated) or empty text for link = {0}", link.Link);
      // Ends the whole pass and not just this link, so the links after it are not measured.
      return;
    }
    link.StartIndex = first;
    std::size_t line = lineOf(first);
    float height = lineInfos[line].height;
    float x = chars[static_cast<std::size_t>(first)].cursorPos.x;
    // The rectangle starts one line height below the cursor position and reaches up to it.
    float y = chars[static_cast<std::size_t>(first)].cursorPos.y - height;
    int next = nextLineStart(line);
    float width = 0;
    // Counts the text without tags, because the colour tag already lies behind first.
    const int end = std::min(count, first + CodePoints(link.ClearTarget));
    for (int i = first; i < end; ++i) {
      const auto& c = chars[static_cast<std::size_t>(i)];
      // The link runs on into the next line: its rectangle so far is stored and a new one begins.
      // For characters 20 to 25 with a line starting at 23, the first covers 20 to 22 and the
      // second 23 to 25.
      if (i == next && next != 0) {
        link.Rects.push_back({x, y, width, height});
        line = lineOf(i);
        height = lineInfos[line].height;
        next = nextLineStart(line);
        y = c.cursorPos.y - height;
        x = c.cursorPos.x;
        // Starts with this character's own width, because the continue skips the addition below.
        width = c.charWidth;
        continue;
      }
      width += c.charWidth;
    }
    // Stores the rectangle of the last line, which is the only one for a link on a single line.
    link.Rects.push_back({x, y, width, height});
  }
}

engine::Vector2 HyperlinkText::TextSize() {
  const auto* rt = rectTransform();
  return rt ? engine::Vector2{rt->rect().width, rt->rect().height} : engine::Vector2{};
}

void HyperlinkText::OnPointerUp(engine::ui::PointerEventData& eventData) {
  const engine::Vector3 p = transform()->position();
  const engine::Vector2 q = eventData.position;
  for (const HyperLinkData& link : _hyperLinks)
    for (const engine::Rect& r : link.Rects) {
      // The stored rectangles are local, so they are moved by the label's position before the
      // comparison with the pointer.
      const engine::Rect moved{r.x + p.x, r.y + p.y, r.width, r.height};
      if (moved.Contains(q)) {
        _linkClickEvent.Invoke(link.Link);
        // Leaves only the inner loop, so a link is raised at most once per release even if two of
        // its rectangles contain the point.
        break;
      }
    }
}

}  // namespace platform
