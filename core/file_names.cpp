/*
 * Checks names and relative paths against the engine's rule for one plain file name; only
 * CheckedFileName logs a refusal.
 */
#include "core/file_names.h"

#include "core/ddebug.h"
#include "engine/file_names.h"

namespace core {

bool IsPlainFileName(std::string_view name) { return engine::IsPlainFileName(name); }

std::optional<std::string> CheckedFileName(std::string_view name, std::string_view what) {
  if (IsPlainFileName(name)) return std::string(name);
  std::string shown;
  for (char ch : name.substr(0, 80)) {
    const auto c = static_cast<unsigned char>(ch);
    // Control characters become '?', so a line break in the name cannot split the log entry.
    shown += (c < 0x20 || c == 0x7F) ? '?' : ch;
  }
  DDebug::LogError("Rejected " + std::string(what) + " \"" + shown + "\": not a plain file name");
  return std::nullopt;
}

bool IsPlainRelativePath(std::string_view path) {
  if (path.empty()) return false;
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    const std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // "a/b" passes as "a", then "b"; in "a/" the last part is empty and fails.
    if (!IsPlainFileName(part)) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

}  // namespace core
