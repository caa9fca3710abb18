#pragma once
// File and time helpers of the desktop modules.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace native::detail {

// The time in UTC, formatted with strftime's `format`.
std::string UtcText(std::chrono::system_clock::time_point time, const char* format);
// "2024-05-01T10:15:00Z"
inline std::string UtcIso(std::chrono::system_clock::time_point time) { return UtcText(time, "%Y-%m-%dT%H:%M:%SZ"); }

// Writes the whole file through a temporary file and a rename, creating the
// folder; throws std::runtime_error on failure.
void WriteWhole(const std::filesystem::path& path, std::string_view content);

}  // namespace native::detail
