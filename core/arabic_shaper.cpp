/*
 * Turns text in logical order into the order and letter forms in which it is drawn from left to
 * right. Shape first has ICU replace Arabic letters with their joined presentation forms, then
 * cuts the result at line breaks and reorders each line with ICU's bidirectional algorithm.
 * Rich-text tags travel through the reordering as single placeholders, so their letters are not
 * scattered. ICU works on UTF-16 while the interface uses UTF-32, hence the conversions around
 * both steps. If ICU fails, the error is logged and the text goes on without that step.
 */
#include "core/arabic_shaper.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/ushape.h>

#include <cctype>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/ddebug.h"

namespace core {
namespace {

// Surrogate values and values above U+10FFFF become U+FFFD, since UTF-16 cannot encode them. Above
// U+FFFF a pair is written: U+1F600 less 0x10000 is 0xF600, giving 0xD83D and 0xDE00.
void AppendUtf16(std::u16string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
    return;
  }
  c -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

std::u32string ToUtf32(std::u16string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // Joins a high surrogate with the low one after it, undoing AppendUtf16; an unpaired surrogate
    // is copied as it is.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out.push_back(0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// The Tashkeel: marks of the Arabic blocks written over or under letters.
// u_shapeArabic keeps some of them (a shadda after a final letter), so they
// go before shaping; they are transparent to joining anyway.
bool IsTashkeel(char32_t c) {
  const auto code = static_cast<UChar32>(c);
  if (u_charType(code) != U_NON_SPACING_MARK) return false;
  const UBlockCode block = ublock_getCode(code);
  return block == UBLOCK_ARABIC || block == UBLOCK_ARABIC_SUPPLEMENT || block == UBLOCK_ARABIC_EXTENDED_A;
}

// U+00B1, the plus-minus sign, also ends a line here, and Shape writes it back like the other
// breaks.
bool IsLineBreak(char32_t c) { return c == U'\n' || c == U'\r' || c == 0x00B1; }

struct BidiCloser {
  void operator()(UBiDi* bidi) const { ubidi_close(bidi); }
};

// A rich-text tag of a line, held out of the reordering.
enum class Tag : std::uint8_t { None, Bold, ColourOpen, ColourClose };

// The tag at the start of `rest` and its length.
std::pair<Tag, std::size_t> TagAt(std::u32string_view rest) {
  if (rest.starts_with(U"<b>")) return {Tag::Bold, 3};
  if (rest.starts_with(U"</b>")) return {Tag::Bold, 4};
  if (rest.starts_with(U"</color>")) return {Tag::ColourClose, 8};
  if (!rest.starts_with(U"<color=")) return {Tag::None, 0};
  // Scanning starts after the 7 characters of "<color=". In "<color=#ff0000>" it stops at index
  // 14, giving length 15. An empty value or another character before the bracket makes it ordinary
  // text. The test against 0x80 keeps isalnum within its valid range.
  std::size_t k = 7;
  while (k < rest.size() && (rest[k] == U'#' || (rest[k] < 0x80 && std::isalnum(static_cast<int>(rest[k]))))) ++k;
  if (k == 7 || k >= rest.size() || rest[k] != U'>') return {Tag::None, 0};
  return {Tag::ColourOpen, k + 1};
}

// A tag as a right-to-left run leaves it: the brackets turned, the name not.
void AppendTurned(std::u32string& out, std::u32string_view tag) {
  // "</b>" comes out as ">/b<".
  out.push_back(U'>');
  out.append(tag.substr(1, tag.size() - 2));
  out.push_back(U'<');
}

}  // namespace

std::u32string ArabicShaper::ShapeLogical(std::u32string_view input) {
  std::u16string text;
  text.reserve(input.size());
  for (char32_t c : input)
    if (!IsTashkeel(c)) AppendUtf16(text, c);
  if (text.empty()) return {};

  // Logical order is kept because ReorderLine does the reordering later. The lam-alef option lets
  // a ligature take one place instead of two, so the result may be shorter; digits are left
  // unchanged.
  constexpr std::uint32_t kOptions = U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_LOGICAL | U_SHAPE_LAMALEF_RESIZE |
                                     U_SHAPE_TASHKEEL_RESIZE | U_SHAPE_DIGITS_NOOP;
  const auto length = static_cast<int32_t>(text.size());
  std::u16string shaped(text.size(), u'\0');  // the ligatures only shorten it
  UErrorCode status = U_ZERO_ERROR;
  int32_t written = u_shapeArabic(reinterpret_cast<const UChar*>(text.data()), length,
                                  reinterpret_cast<UChar*>(shaped.data()), length, kOptions, &status);
  // On overflow ICU reports the length it needs, so the second call gets a buffer of exactly that
  // size. The status must be reset first, as ICU functions do nothing when handed a failure.
  if (status == U_BUFFER_OVERFLOW_ERROR && written > 0) {
    shaped.assign(static_cast<std::size_t>(written), u'\0');
    status = U_ZERO_ERROR;
    written = u_shapeArabic(reinterpret_cast<const UChar*>(text.data()), length,
                            reinterpret_cast<UChar*>(shaped.data()), written, kOptions, &status);
  }
  if (U_FAILURE(status)) {
    DDebug::LogError(std::string("Arabic shaping failed: ") + u_errorName(status));
    return ToUtf32(text);
  }
  shaped.resize(static_cast<std::size_t>(written));
  // ICU keeps hamza, which never joins, in its base form: its one
  // presentation form is the isolated one.
  for (char16_t& c : shaped)
    if (c == u'\u0621') c = u'\uFE80';
  return ToUtf32(shaped);
}

std::u32string ArabicShaper::ReorderLine(std::u32string_view line) {
  // Each character, or each tag as one object replacement character (a
  // neutral that takes the direction around it), in UTF-16 for ubidi.
  struct Item {
    std::u32string_view text;
    Tag tag = Tag::None;
    std::ptrdiff_t partner = -1;  // the matching colour tag
    bool isTag = false;
    std::size_t unit = 0;  // its first code unit
  };
  std::vector<Item> items;
  std::u16string units;
  // Needed because ICU answers in code units, while a character above U+FFFF takes two and a tag
  // of any length takes one.
  std::vector<std::size_t> unitItem;  // the item of each code unit
  units.reserve(line.size());
  for (std::size_t i = 0; i < line.size();) {
    const auto [tag, length] = TagAt(line.substr(i));
    const std::size_t size = tag != Tag::None ? length : 1;
    const std::size_t before = units.size();
    items.push_back({line.substr(i, size), tag, -1, tag != Tag::None, before});
    AppendUtf16(units, tag != Tag::None ? U'\uFFFC' : line[i]);
    unitItem.insert(unitItem.end(), units.size() - before, items.size() - 1);
    i += size;
  }
  if (units.empty()) return {};
  // A stack pairs each closing colour tag with the nearest one still open, so nested colours match
  // correctly. A closing tag with none open keeps partner -1.
  std::vector<std::size_t> open;
  for (std::size_t t = 0; t < items.size(); ++t) {
    if (items[t].tag == Tag::ColourOpen) {
      open.push_back(t);
    } else if (items[t].tag == Tag::ColourClose && !open.empty()) {
      items[t].partner = static_cast<std::ptrdiff_t>(open.back());
      items[open.back()].partner = static_cast<std::ptrdiff_t>(t);
      open.pop_back();
    }
  }

  UErrorCode status = U_ZERO_ERROR;
  const auto length = static_cast<int32_t>(units.size());
  std::unique_ptr<UBiDi, BidiCloser> bidi(ubidi_openSized(length, 0, &status));
  // The base direction is fixed as right-to-left, even for a line that starts with Latin letters.
  // One status runs through all these calls, so the single check below catches a failure in any of
  // them.
  ubidi_setPara(bidi.get(), reinterpret_cast<const UChar*>(units.data()), length, UBIDI_RTL, nullptr, &status);
  const UBiDiLevel* levels = ubidi_getLevels(bidi.get(), &status);
  std::vector<int32_t> visual(units.size());
  ubidi_getVisualMap(bidi.get(), visual.data(), &status);
  if (U_FAILURE(status)) {
    DDebug::LogError(std::string("Bidirectional reordering failed: ") + u_errorName(status));
    return std::u32string(line);
  }

  // Odd levels run right to left, even ones left to right.
  const auto rightToLeft = [&](std::size_t item) { return (levels[items[item].unit] & 1) != 0; };
  std::u32string out;
  out.reserve(line.size() + 8);
  // Starts at a value that is no item's index, so the first item is not skipped.
  std::size_t previous = items.size();
  for (const int32_t logical : visual) {
    const std::size_t itemIndex = unitItem[static_cast<std::size_t>(logical)];
    if (itemIndex == previous) continue;  // the second half of a surrogate pair
    previous = itemIndex;
    const Item& item = items[itemIndex];
    const bool turned = (levels[logical] & 1) != 0;
    if (!item.isTag) {
      const char32_t c = item.text[0];
      // Brackets are swapped for their mirror images in right-to-left runs, so "(" still opens
      // towards its content.
      out.push_back(turned ? static_cast<char32_t>(u_charMirror(static_cast<UChar32>(c))) : c);
    } else if (!turned) {
      out.append(item.text);
    } else if (item.partner >= 0 && rightToLeft(static_cast<std::size_t>(item.partner))) {
      // Reversal puts the closing tag to the left of the opening one, so each writes its partner's
      // text to keep the opening name first: "<color=red>X</color>" becomes
      // ">color=red<X>/color<". Both ends must be right-to-left, or one name would appear twice.
      AppendTurned(out, items[static_cast<std::size_t>(item.partner)].text);
    } else {
      // Bold tags, which are not paired, and colour tags without a right-to-left partner keep
      // their own name.
      AppendTurned(out, item.text);
    }
  }
  return out;
}

std::u32string ArabicShaper::Shape(std::u32string_view text) {
  const std::u32string shaped = ShapeLogical(text);
  std::u32string out;
  out.reserve(shaped.size());
  std::size_t start = 0;
  // Runs one step past the end so that the last line is written too. For "ab", a newline and "cd",
  // the cuts fall at 2 and 5. Lines are reordered separately, so they keep their sequence.
  for (std::size_t i = 0; i <= shaped.size(); ++i) {
    if (i == shaped.size() || IsLineBreak(shaped[i])) {
      out += ReorderLine(std::u32string_view(shaped).substr(start, i - start));
      if (i < shaped.size()) out.push_back(shaped[i]);
      start = i + 1;
    }
  }
  return out;
}

std::string ArabicShaper::Shape(std::string_view text) { return Utf32ToUtf8(Shape(Utf8ToUtf32(text))); }

}  // namespace core
