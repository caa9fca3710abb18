// records: the record inspector.
//   records dump FILE   prints a record file as its canonical JSON dump
//   records --help

#include <cstdio>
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

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 3 || std::string(argv[1]) != "dump") {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string path = argv[2];
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "records: cannot open %s\n", path.c_str());
    return 1;
  }
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  if (in.bad()) {
    std::fprintf(stderr, "records: cannot read %s\n", path.c_str());
    return 1;
  }
  try {
    const std::string json = Serialization::nrbf::DumpBytes(bytes);
    std::fwrite(json.data(), 1, json.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "records: %s is not a well-formed record file: %s\n", path.c_str(), e.what());
    return 1;
  }
}
