#pragma once
// Identifiers that come from outside (a push's ticket id, a reminder's
// sub-id) are used only when they are plain: 1 to 64 ASCII letters, digits,
// '_' or '-'.

#include <string_view>

namespace platform {

inline bool IsPlainIdentifier(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (const char c : id) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == '-';
    if (!plain) return false;
  }
  return true;
}

}  // namespace platform
