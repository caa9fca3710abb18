/*
 * Keeps crash messages in an append-only text file, one escaped line each, and reads the newest
 * back from the file's end. Record and Last take the same mutex, so a reader never meets a line
 * half written by this module. The three query calls each read the file afresh through Last.
 */
#include <fstream>
#include <system_error>

#include "engine/log.h"
#include "native/desktop_modules.h"
#include "native/detail/files.h"

namespace native {

namespace {

// A longer message is cut; the last crash is read from the file's tail.
constexpr std::size_t kMaxMessage = 8 * 1024;
// Escaping at most doubles a message, so a line takes up to 16384 bytes plus stamp, space and line
// break, 16406 in all. The 32768 bytes read therefore hold the whole last line.
constexpr std::size_t kTail = 4 * kMaxMessage;
constexpr std::size_t kStampLength = 20;  // "2024-05-01T10:15:00Z"

// The cut comes before the escaping, so it cannot split an escape pair. Line breaks must not stay
// raw, as Last takes each one for the end of an entry.
std::string Escape(std::string_view text) {
  std::string out;
  for (char c : text.substr(0, kMaxMessage)) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash that ends the text has nothing to escape and is kept as it is.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return out;
}

}  // namespace

CrashReporterModule::CrashReporterModule(std::filesystem::path file)
    : Module(classes::kCrashReporter), m_file(std::move(file)) {
  AddStatic("RecordException", [this](const Args& a) {
    a.Expect(1);
    Record(a.Text(0));
    return Value();
  });
  AddStatic("HasLastCrash", [this](const Args& a) {
    a.Expect(0);
    return Value(Last().has_value());
  });
  AddStatic("GetLastCrashReport", [this](const Args& a) {
    a.Expect(0);
    // Without a crash the answer is an empty text, as it is for a crash recorded with an empty
    // message; HasLastCrash tells the two apart.
    auto last = Last();
    return Value(last ? last->text : std::string());
  });
  AddStatic("GetLastCrashTime", [this](const Args& a) {
    a.Expect(0);
    auto last = Last();
    return Value(last ? last->time : std::string());
  });
}

void CrashReporterModule::Record(std::string_view message) {
  const std::string line = detail::UtcIso(std::chrono::system_clock::now()) + " " + Escape(message) + "\n";
  std::lock_guard lock(m_mutex);
  std::error_code ec;
  std::filesystem::create_directories(m_file.parent_path(), ec);
  std::ofstream out(m_file, std::ios::binary | std::ios::app);
  out << line;
  out.flush();
  if (!out) engine::Log::Error("CrashReporter: cannot append to " + m_file.string());
}

std::optional<CrashReporterModule::Entry> CrashReporterModule::Last() const {
  std::lock_guard lock(m_mutex);
  std::ifstream in(m_file, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff size = in.tellg();
  // A file of 40000 bytes is read from 7232 on; one of 32768 or less from its start.
  const std::streamoff start = size > static_cast<std::streamoff>(kTail) ? size - static_cast<std::streamoff>(kTail) : 0;
  std::string tail(static_cast<std::size_t>(size - start), '\0');
  in.seekg(start);
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r')) tail.pop_back();
  // The closing line breaks are gone by now, so this finds the break before the last line. None at
  // all means that the tail is a single line.
  const std::size_t lineStart = tail.rfind('\n');
  if (lineStart == std::string::npos && start > 0) return std::nullopt;  // a line longer than any written
  const std::string_view line = std::string_view(tail).substr(lineStart == std::string::npos ? 0 : lineStart + 1);
  if (line.empty()) return std::nullopt;
  const std::size_t space = line.find(' ');
  // The length is tested first: a space at index 20 proves that characters 10 and 19 exist.
  if (space != kStampLength || line[10] != 'T' || line[kStampLength - 1] != 'Z') {
    engine::Log::Error("CrashReporter: the last line of " + m_file.string() + " has no time");
    return std::nullopt;
  }
  return Entry{std::string(line.substr(0, space)), Unescape(line.substr(space + 1))};
}

}  // namespace native
