#pragma once
// The plain-file-name test shared by the game and the device side.
//
// A plain file name is a non-empty single path component: no '/' or '\',
// not "." or "..", no control characters (below 0x20 and 0x7F), no ':' (a
// drive or stream on some systems), and no more than 255 bytes.

#include <string_view>

namespace engine {

inline bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name.size() > 255) return false;
  if (name == "." || name == "..") return false;
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return false;
    if (c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

}  // namespace engine
