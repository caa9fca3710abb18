#pragma once
// Arabic text for display, through ICU: letters take their contextual forms
// (isolated, initial, medial, final, from the presentation-form blocks), lam
// followed by alef becomes one ligature, the Tashkeel is dropped and digits
// stay Western (u_shapeArabic); each line is then put in display order by the
// bidirectional algorithm with a right-to-left paragraph (ubidi), brackets
// mirrored. Runs of left-to-right text (Latin words, numbers, URLs) keep their
// own order. Lines (split at line feeds, carriage returns and U+00B1, the
// table's line-break marker) keep their order.
//
// Rich-text tags are held out of the reordering. One in a right-to-left run
// is written turned around, as a reversal leaves it: "<b>" reads ">b<" and
// "</b>" reads ">/b<" (so the closing tag now opens the span); colour tags
// read ">color=#hex<" and ">/color<" and trade places, so the opening one
// still opens its span. The localisation's post-processing puts them back.

#include <string>
#include <string_view>

#include "engine/utf8.h"

namespace core {

class ArabicShaper {
 public:
  // UTF-8 in and out; invalid bytes become U+FFFD.
  static std::string Shape(std::string_view text);
  static std::u32string Shape(std::u32string_view text);
  // Contextual forms and ligatures only, in logical order.
  static std::u32string ShapeLogical(std::u32string_view text);
  // Display order of one line (no shaping).
  static std::u32string ReorderLine(std::u32string_view line);
};

// UTF-8 helpers shared by the localisation code.
inline std::u32string Utf8ToUtf32(std::string_view text) { return engine::utf8::Decode(text); }
inline std::string Utf32ToUtf8(std::u32string_view text) { return engine::utf8::Encode(text); }

}  // namespace core
