// records: the record inspector.
//   records dump FILE   prints a record file as its canonical JSON dump
//   records --help

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/serialization/nrbf_dump.h"

namespace {

const char* kUsage =
    "usage: records dump FILE\n"
    "       records --help\n"
    "\n"
    "dump FILE  reads FILE as a record file (an MS-NRBF message) and prints its\n"
    "           object graph and class layouts as canonical JSON. Exits 1 when\n"
    "           the file cannot be read or is not a well-formed record file.\n";

// Returns the process exit code. Failures around the file are reported here and give 1, while an
// exception from DumpBytes passes through to main, which reports the bytes as malformed and also
// returns 1.
int Dump(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    std::fprintf(stderr, "records: %s is not a readable file\n", path.c_str());
    return 1;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "records: cannot open %s\n", path.c_str());
    return 1;
  }
  // The stream is opened in binary so no newline translation alters the bytes; the empty braces
  // are the end-of-stream iterator. An empty file gives an empty vector, which still goes to
  // DumpBytes.
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  if (in.bad()) {
    std::fprintf(stderr, "records: cannot read %s\n", path.c_str());
    return 1;
  }
  const std::string json = Serialization::nrbf::DumpBytes(bytes);
  std::fwrite(json.data(), 1, json.size(), stdout);
  // Flushing here lets a failed write of buffered output reach the exit code, which it could not
  // do at process exit.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

// Exit code 2 keeps a wrong command line apart from the 1 used for file trouble.
int UsageError(const std::string& reason) {
  std::fprintf(stderr, "records: %s\n\n%s", reason.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // The empty check must come first, because the next test reads args[0].
  if (args.empty()) return UsageError("no command given");
  if (args[0] != "dump") return UsageError("unknown command '" + args[0] + "'");
  if (args.size() != 2) return UsageError("dump takes one FILE");
  try {
    return Dump(args[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "records: %s is not a well-formed record file: %s\n", args[1].c_str(), e.what());
    return 1;
  }
}
