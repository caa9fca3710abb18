/*
 * Formats times as UTC text and replaces files whole: WriteWhole fills a temporary file beside the
 * target and renames it over the target, so a reader finds the old content or the new, not a
 * half-written mix.
 */
#include "native/detail/files.h"

#include <unistd.h>

#include <atomic>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace native::detail {

std::string UtcText(std::chrono::system_clock::time_point time, const char* format) {
  const std::time_t t = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char buffer[64];
  // strftime returns 0 when the text does not fit the 64 bytes, and the result is then empty.
  const std::size_t n = std::strftime(buffer, sizeof buffer, format, &utc);
  return std::string(buffer, n);
}

void WriteWhole(const std::filesystem::path& path, std::string_view content) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  // Unique per process and call: two devices over one cloud folder may
  // write the same file at once.
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path tmp =
      path.string() + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.flush();
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
  }
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    // Taken before the clean-up, because remove overwrites ec.
    const std::string reason = ec.message();
    std::filesystem::remove(tmp, ec);
    throw std::runtime_error("cannot write " + path.string() + ": " + reason);
  }
}

}  // namespace native::detail
