/*
 * Decodes UTF-8 into ICU's UTF-16 strings, changes case under the rules of the parsed locale and
 * encodes the result again. Positions and lengths in between are UTF-16 units, not characters or
 * bytes, so code that steps by character uses U16_LENGTH. Title case works one word segment at a
 * time.
 */
#include "shell/unicode_case.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace shell {
namespace {

// "tr-TR", "tr_TR.UTF-8@euro" -> ICU's "tr_TR".
icu::Locale ToIcuLocale(std::string_view locale) {
  std::string id(locale.substr(0, locale.find_first_of(".@")));
  for (char& c : id)
    if (c == '-') c = '_';
  if (id.empty() || id == "C" || id == "POSIX") return icu::Locale::getRoot();
  icu::Locale result(id.c_str());
  return result.isBogus() ? icu::Locale::getRoot() : result;
}

icu::UnicodeString FromUtf8(std::string_view text) {
  // ICU puts U+FFFD in place of malformed bytes, so bad input does not fail here. The length must
  // fit in 32 bits.
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string ToUtf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// True when the text has a cased letter and no lower-case or title-case one.
bool AllCapitals(const icu::UnicodeString& word) {
  bool cased = false;
  for (int32_t i = 0; i < word.length();) {
    const UChar32 c = word.char32At(i);
    if (u_isULowercase(c) || u_istitle(c)) return false;
    if (u_isUUppercase(c)) cased = true;
    // A character outside the basic plane takes two units, and stepping by one would read half of
    // it.
    i += U16_LENGTH(c);
  }
  // Text without cased letters, such as a space or "42", gives false.
  return cased;
}

}  // namespace

std::string ToUpper(std::string_view text, std::string_view locale) {
  icu::UnicodeString s = FromUtf8(text);
  s.toUpper(ToIcuLocale(locale));
  return ToUtf8(s);
}

std::string ToLower(std::string_view text, std::string_view locale) {
  icu::UnicodeString s = FromUtf8(text);
  s.toLower(ToIcuLocale(locale));
  return ToUtf8(s);
}

std::string ToFirstUpper(std::string_view text, std::string_view locale) {
  const icu::Locale loc = ToIcuLocale(locale);
  icu::UnicodeString s = FromUtf8(text);
  if (s.isEmpty()) return {};
  // Takes a whole character, so a surrogate pair is not split between the two parts.
  const int32_t firstLength = U16_LENGTH(s.char32At(0));
  icu::UnicodeString first(s, 0, firstLength);
  icu::UnicodeString rest(s, firstLength);
  // Upper case can be longer than its source: "ß" becomes "SS". The text is therefore split before
  // this call, and firstLength is not used after it.
  first.toUpper(loc);
  rest.toLower(loc);
  return ToUtf8(first + rest);
}

std::string ToTitleCase(std::string_view text, std::string_view locale) {
  const icu::Locale loc = ToIcuLocale(locale);
  const icu::UnicodeString s = FromUtf8(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(loc, status));
  // Without a word iterator ICU titles the whole text by itself, and acronyms are then not kept:
  // "NASA" becomes "Nasa".
  if (U_FAILURE(status) || !words) {
    icu::UnicodeString t = s;
    t.toTitle(nullptr, loc);
    return ToUtf8(t);
  }
  words->setText(s);
  icu::UnicodeString out;
  int32_t start = words->first();
  // The segments include the spaces and punctuation between words, so joining them all rebuilds
  // the full text. "my NASA trip" splits into "my", " ", "NASA", " " and "trip" and gives "My NASA
  // Trip". The step moves start to the old end before end advances.
  for (int32_t end = words->next(); end != icu::BreakIterator::DONE; start = end, end = words->next()) {
    icu::UnicodeString word(s, start, end - start);
    if (!AllCapitals(word)) {
      // The word alone: its first letter in title case, the rest lower.
      word.toTitle(nullptr, loc);
    }
    out += word;
  }
  return ToUtf8(out);
}

}  // namespace shell
