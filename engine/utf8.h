#pragma once
// UTF-8 to and from code points.

#include <string>
#include <string_view>

namespace engine::utf8 {

// Invalid, truncated, overlong or surrogate sequences become U+FFFD, one per
// byte that cannot start a sequence.
std::u32string Decode(std::string_view text);
// Whether the text is sound UTF-8 (by the rules above).
bool Valid(std::string_view text);
// Code points beyond U+10FFFF and surrogates are written as U+FFFD.
std::string Encode(std::u32string_view text);

}  // namespace engine::utf8
