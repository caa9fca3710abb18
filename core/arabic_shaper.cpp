#include "core/arabic_shaper.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

namespace core {
namespace {

enum class Joining : std::uint8_t {
  None,   // joins neither side (hamza, letters without forms, anything else)
  Right,  // joins the letter before it only (alef, dal, reh, waw, ...)
  Dual,   // joins both sides
  Causing,  // tatweel: joins both sides, keeps its own form
};

struct Letter {
  char32_t code;
  Joining joining;
  char32_t isolated, final, initial, medial;
};

// Letters with contextual forms, by code point.
constexpr Letter kLetters[] = {
    {0x0621, Joining::None, 0xFE80, 0, 0, 0},                 // hamza
    {0x0622, Joining::Right, 0xFE81, 0xFE82, 0, 0},           // alef with madda above
    {0x0623, Joining::Right, 0xFE83, 0xFE84, 0, 0},           // alef with hamza above
    {0x0624, Joining::Right, 0xFE85, 0xFE86, 0, 0},           // waw with hamza above
    {0x0625, Joining::Right, 0xFE87, 0xFE88, 0, 0},           // alef with hamza below
    {0x0626, Joining::Dual, 0xFE89, 0xFE8A, 0xFE8B, 0xFE8C},  // yeh with hamza above
    {0x0627, Joining::Right, 0xFE8D, 0xFE8E, 0, 0},           // alef
    {0x0628, Joining::Dual, 0xFE8F, 0xFE90, 0xFE91, 0xFE92},  // beh
    {0x0629, Joining::Right, 0xFE93, 0xFE94, 0, 0},           // teh marbuta
    {0x062A, Joining::Dual, 0xFE95, 0xFE96, 0xFE97, 0xFE98},  // teh
    {0x062B, Joining::Dual, 0xFE99, 0xFE9A, 0xFE9B, 0xFE9C},  // theh
    {0x062C, Joining::Dual, 0xFE9D, 0xFE9E, 0xFE9F, 0xFEA0},  // jeem
    {0x062D, Joining::Dual, 0xFEA1, 0xFEA2, 0xFEA3, 0xFEA4},  // hah
    {0x062E, Joining::Dual, 0xFEA5, 0xFEA6, 0xFEA7, 0xFEA8},  // khah
    {0x062F, Joining::Right, 0xFEA9, 0xFEAA, 0, 0},           // dal
    {0x0630, Joining::Right, 0xFEAB, 0xFEAC, 0, 0},           // thal
    {0x0631, Joining::Right, 0xFEAD, 0xFEAE, 0, 0},           // reh
    {0x0632, Joining::Right, 0xFEAF, 0xFEB0, 0, 0},           // zain
    {0x0633, Joining::Dual, 0xFEB1, 0xFEB2, 0xFEB3, 0xFEB4},  // seen
    {0x0634, Joining::Dual, 0xFEB5, 0xFEB6, 0xFEB7, 0xFEB8},  // sheen
    {0x0635, Joining::Dual, 0xFEB9, 0xFEBA, 0xFEBB, 0xFEBC},  // sad
    {0x0636, Joining::Dual, 0xFEBD, 0xFEBE, 0xFEBF, 0xFEC0},  // dad
    {0x0637, Joining::Dual, 0xFEC1, 0xFEC2, 0xFEC3, 0xFEC4},  // tah
    {0x0638, Joining::Dual, 0xFEC5, 0xFEC6, 0xFEC7, 0xFEC8},  // zah
    {0x0639, Joining::Dual, 0xFEC9, 0xFECA, 0xFECB, 0xFECC},  // ain
    {0x063A, Joining::Dual, 0xFECD, 0xFECE, 0xFECF, 0xFED0},  // ghain
    {0x0640, Joining::Causing, 0x0640, 0x0640, 0x0640, 0x0640},  // tatweel
    {0x0641, Joining::Dual, 0xFED1, 0xFED2, 0xFED3, 0xFED4},  // feh
    {0x0642, Joining::Dual, 0xFED5, 0xFED6, 0xFED7, 0xFED8},  // qaf
    {0x0643, Joining::Dual, 0xFED9, 0xFEDA, 0xFEDB, 0xFEDC},  // kaf
    {0x0644, Joining::Dual, 0xFEDD, 0xFEDE, 0xFEDF, 0xFEE0},  // lam
    {0x0645, Joining::Dual, 0xFEE1, 0xFEE2, 0xFEE3, 0xFEE4},  // meem
    {0x0646, Joining::Dual, 0xFEE5, 0xFEE6, 0xFEE7, 0xFEE8},  // noon
    {0x0647, Joining::Dual, 0xFEE9, 0xFEEA, 0xFEEB, 0xFEEC},  // heh
    {0x0648, Joining::Right, 0xFEED, 0xFEEE, 0, 0},           // waw
    {0x0649, Joining::Dual, 0xFEEF, 0xFEF0, 0xFBE8, 0xFBE9},  // alef maksura
    {0x064A, Joining::Dual, 0xFEF1, 0xFEF2, 0xFEF3, 0xFEF4},  // yeh
    {0x0671, Joining::Right, 0xFB50, 0xFB51, 0, 0},           // alef wasla
    {0x067E, Joining::Dual, 0xFB56, 0xFB57, 0xFB58, 0xFB59},  // peh
    {0x0686, Joining::Dual, 0xFB7A, 0xFB7B, 0xFB7C, 0xFB7D},  // tcheh
    {0x0698, Joining::Right, 0xFB8A, 0xFB8B, 0, 0},           // jeh
    {0x06A9, Joining::Dual, 0xFB8E, 0xFB8F, 0xFB90, 0xFB91},  // keheh
    {0x06AF, Joining::Dual, 0xFB92, 0xFB93, 0xFB94, 0xFB95},  // gaf
    {0x06CC, Joining::Dual, 0xFBFC, 0xFBFD, 0xFBFE, 0xFBFF},  // farsi yeh
};

const Letter* FindLetter(char32_t c) {
  const auto* it = std::lower_bound(std::begin(kLetters), std::end(kLetters), c,
                                    [](const Letter& l, char32_t code) { return l.code < code; });
  return (it != std::end(kLetters) && it->code == c) ? it : nullptr;
}

Joining JoiningOf(char32_t c) {
  const Letter* l = FindLetter(c);
  return l ? l->joining : Joining::None;
}

// Marks written over or under letters (tashkeel and Quranic marks).
bool IsDiacritic(char32_t c) {
  return (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || c == 0x0670 ||
         (c >= 0x06D6 && c <= 0x06DC) || (c >= 0x06DF && c <= 0x06E4) || c == 0x06E7 || c == 0x06E8 ||
         (c >= 0x06EA && c <= 0x06ED) || (c >= 0x08D3 && c <= 0x08FF && c != 0x08E2);
}

// The lam-alef ligature for an alef after lam, isolated and final; 0 for another letter.
std::pair<char32_t, char32_t> LamAlef(char32_t alef) {
  switch (alef) {
    case 0x0622: return {0xFEF5, 0xFEF6};
    case 0x0623: return {0xFEF7, 0xFEF8};
    case 0x0625: return {0xFEF9, 0xFEFA};
    case 0x0627: return {0xFEFB, 0xFEFC};
    default: return {0, 0};
  }
}

bool JoinsToNext(Joining j) { return j == Joining::Dual || j == Joining::Causing; }
bool JoinsToPrevious(Joining j) { return j != Joining::None; }

bool IsLineBreak(char32_t c) { return c == U'\n' || c == U'\r' || c == 0x00B1; }

enum class Class : std::uint8_t { Rtl, Ltr, Neutral };

Class ClassOf(char32_t c) {
  switch (u_charDirection(static_cast<UChar32>(c))) {
    case U_LEFT_TO_RIGHT:
    case U_EUROPEAN_NUMBER:
    case U_ARABIC_NUMBER:
      return Class::Ltr;
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC:
      return Class::Rtl;
    default:
      return Class::Neutral;
  }
}

// Neutral characters that stay inside a left-to-right run when more of the
// run follows them: word and number punctuation, URL and tag innards.
bool IsRunJoiner(char32_t c) {
  switch (c) {
    case U' ': case U'/': case U'=': case U'#': case U'.': case U',': case U':': case U'_':
    case U'-': case U'+': case U'%': case U'@': case U'&': case U'?': case U'\'': case U'}':
      return true;
    default:
      return false;
  }
}
// Neutral characters that may open a run when it follows at once.
bool IsRunStarter(char32_t c) { return c == U'/' || c == U'{' || c == U'#'; }

char32_t Mirrored(char32_t c) {
  switch (c) {
    case U'(': return U')';
    case U')': return U'(';
    case U'[': return U']';
    case U']': return U'[';
    case 0x00AB: return 0x00BB;
    case 0x00BB: return 0x00AB;
    default: return c;
  }
}

}  // namespace

std::u32string ArabicShaper::ShapeLogical(std::u32string_view input) {
  std::u32string text;
  text.reserve(input.size());
  for (char32_t c : input)
    if (!IsDiacritic(c)) text.push_back(c);

  std::u32string out;
  out.reserve(text.size());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char32_t c = text[i];
    const Letter* letter = FindLetter(c);
    if (!letter) {
      out.push_back(c);
      continue;
    }
    const bool joinsPrevious =
        i > 0 && JoinsToNext(JoiningOf(text[i - 1])) && JoinsToPrevious(letter->joining);
    // Lam and alef: one ligature that joins only the letter before.
    if (c == 0x0644 && i + 1 < n) {
      const auto [isolated, final] = LamAlef(text[i + 1]);
      if (isolated) {
        out.push_back(joinsPrevious ? final : isolated);
        ++i;
        continue;
      }
    }
    const bool joinsNext = i + 1 < n && JoinsToNext(letter->joining) && JoinsToPrevious(JoiningOf(text[i + 1]));
    char32_t form = letter->isolated;
    if (joinsPrevious && joinsNext && letter->medial) form = letter->medial;
    else if (joinsPrevious && letter->final) form = letter->final;
    else if (joinsNext && letter->initial) form = letter->initial;
    out.push_back(form);
  }
  return out;
}

std::u32string ArabicShaper::ReorderLine(std::u32string_view line) {
  // Cut the line into tokens: a left-to-right run stays whole, a colour tag
  // is one token, every other character is a token of its own. The tokens
  // then go in reverse order.
  struct Token {
    std::u32string_view text;
    bool run = false;
    int tag = 0;           // 1: "<color=...>", 2: "</color>"
    std::ptrdiff_t partner = -1;  // the matching colour tag
  };
  std::vector<Token> tokens;
  const std::size_t n = line.size();
  const auto runContinuesAt = [&](std::size_t at) {
    // Joiners from `at` on, followed by a run character.
    std::size_t k = at;
    while (k < n && IsRunJoiner(line[k])) ++k;
    return k > at && k < n && ClassOf(line[k]) == Class::Ltr ? k : std::size_t(0);
  };
  const auto colourTagAt = [&](std::size_t at) -> std::pair<int, std::size_t> {
    const std::u32string_view rest = line.substr(at);
    if (rest.starts_with(U"</color>")) return {2, 8};
    if (!rest.starts_with(U"<color=")) return {0, 0};
    std::size_t k = 7;
    while (k < rest.size() && (rest[k] == U'#' || (rest[k] < 0x80 && std::isalnum(static_cast<int>(rest[k]))))) ++k;
    if (k == 7 || k >= rest.size() || rest[k] != U'>') return {0, 0};
    return {1, k + 1};
  };
  std::size_t i = 0;
  while (i < n) {
    if (const auto [tag, length] = colourTagAt(i); tag) {
      tokens.push_back({line.substr(i, length), false, tag});
      i += length;
      continue;
    }
    const bool starts = ClassOf(line[i]) == Class::Ltr ||
                        (IsRunStarter(line[i]) && i + 1 < n && ClassOf(line[i + 1]) == Class::Ltr);
    if (!starts) {
      tokens.push_back({line.substr(i, 1)});
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    for (;;) {
      while (end < n && ClassOf(line[end]) == Class::Ltr) ++end;
      const std::size_t next = runContinuesAt(end);
      if (!next) break;
      end = next;
    }
    tokens.push_back({line.substr(i, end - i), true});
    i = end;
  }
  // Pair the colour tags: once reversed, a span's closing tag stands where
  // its opening one must go, so each takes its partner's place.
  std::vector<std::size_t> open;
  for (std::size_t t = 0; t < tokens.size(); ++t) {
    if (tokens[t].tag == 1) {
      open.push_back(t);
    } else if (tokens[t].tag == 2 && !open.empty()) {
      tokens[t].partner = static_cast<std::ptrdiff_t>(open.back());
      tokens[open.back()].partner = static_cast<std::ptrdiff_t>(t);
      open.pop_back();
    }
  }
  std::u32string out;
  out.reserve(n + 8);
  for (std::size_t t = tokens.size(); t-- > 0;) {
    const Token& token = tokens[t];
    if (token.tag) {
      // Written reversed, as the character reversal leaves a tag.
      const Token& shown = token.partner >= 0 ? tokens[static_cast<std::size_t>(token.partner)] : token;
      const std::u32string_view inner = shown.text.substr(1, shown.text.size() - 2);
      out.push_back(U'>');
      out.append(inner);
      out.push_back(U'<');
    } else if (token.run) {
      out.append(token.text);
    } else {
      out.push_back(Mirrored(token.text[0]));
    }
  }
  return out;
}

std::u32string ArabicShaper::Shape(std::u32string_view text) {
  const std::u32string shaped = ShapeLogical(text);
  std::u32string out;
  out.reserve(shaped.size());
  std::size_t start = 0;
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
