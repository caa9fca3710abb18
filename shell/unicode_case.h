#pragma once
// Unicode casing of UTF-8 text by a locale's rules (ICU): Turkish and
// Azerbaijani dotted and dotless i, the German sharp s, final sigma. The
// locale is a code such as "tr", "tr-TR", "tr_TR.UTF-8" or "de"; an empty or
// unknown one uses the root rules.

#include <string>
#include <string_view>

namespace shell {

std::string ToUpper(std::string_view text, std::string_view locale = {});
std::string ToLower(std::string_view text, std::string_view locale = {});
// The first character in upper case, the rest in lower case.
std::string ToFirstUpper(std::string_view text, std::string_view locale = {});
// Each word's first letter in title case and the rest in lower case; a word
// already all in capitals (an acronym) is left as it is.
std::string ToTitleCase(std::string_view text, std::string_view locale = {});

}  // namespace shell
