// The tools' command lines: usage errors exit 2 with the reason once, and
// unreadable input exits 1 with a message.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/app_fixture.h"
#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;
using test_support::BuiltProgram;
using test_support::RunProgram;

// Starts the built command-line tools as child processes and checks exit codes and printed text: 2
// for wrong usage, 1 for input that cannot be read, 0 for help. Messages are counted rather than
// just found, so a reason printed by two layers fails the test. The fixture gives each test its
// own temporary folder, and the tools must be built beforehand.
std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class ToolsCli : public ::testing::Test {
 protected:
  zelvo_test::TempDir m_temp{"zelvo-tools"};
  // Members are initialised in the order they are declared, so this must stay below m_temp, whose
  // path it copies.
  const fs::path m_dir = m_temp.path();
};

TEST_F(ToolsCli, UsageErrorsExitTwoWithTheReasonOnce) {
  const std::string dir = m_dir.string();
  const struct {
    const char* tool;
    std::vector<std::string> args;
    const char* reason;
  } cases[] = {
      {"records", {}, "no command given"},
      {"records", {"load", "x"}, "unknown command 'load'"},
      {"records", {"dump"}, "dump takes one FILE"},
      {"picture-kit", {}, "no command given"},
      {"picture-kit", {"paint"}, "unknown command"},
      {"picture-kit", {"info"}, "needs a package file"},
      {"content-server", {}, "--root DIR is required"},
      {"content-server", {"--root", dir + "/missing"}, "is not a folder"},
      {"content-server", {"--root", dir, "--port", "http"}, "bad port 'http'"},
      {"content-server", {"--root", dir, "--port", "70000"}, "bad port"},
      {"content-server", {"--root"}, "--root needs a value"},
      {"content-server", {"--bogus"}, "unknown argument '--bogus'"},
  };
  for (const auto& c : cases) {
    const std::string program = BuiltProgram(c.tool);
    // Stops at a tool that is not built, which would otherwise look like a wrong exit code.
    ASSERT_TRUE(fs::exists(program)) << "build " << c.tool << " first";
    const auto result = RunProgram(program, c.args);
    const std::string what = std::string(c.tool) + " " + (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(result.exitCode, 2) << what << "\n" << result.err;
    EXPECT_EQ(Occurrences(result.err, c.reason), 1u) << what << "\n" << result.err;
    EXPECT_NE(result.err.find("usage"), std::string::npos) << what << ": the usage follows the reason";
  }
}

TEST_F(ToolsCli, HelpExitsZero) {
  for (const char* tool : {"records", "picture-kit", "content-server"}) {
    for (const char* flag : {"--help", "-h"}) {
      const auto result = RunProgram(BuiltProgram(tool), {flag});
      EXPECT_EQ(result.exitCode, 0) << tool << " " << flag;
      // Requested help belongs on standard output, whereas the usage after an error is looked for
      // in the error stream.
      EXPECT_NE(result.out.find("usage"), std::string::npos) << tool << " " << flag;
    }
  }
}

TEST_F(ToolsCli, RecordsDumpOfAFolderOrAMissingFileExitsOne) {
  // The folder exists but holds no bytes to read as a file, so checking for existence alone would
  // not catch it.
  for (const fs::path& path : {m_dir, m_dir / "missing.dat"}) {
    const auto result = RunProgram(BuiltProgram("records"), {"dump", path.string()});
    EXPECT_EQ(result.exitCode, 1) << path << "\n" << result.err;
    EXPECT_NE(result.err.find("records: "), std::string::npos) << result.err;
  }
}

TEST_F(ToolsCli, PictureKitPrintsEachErrorOnce) {
  const fs::path notAPackage = m_dir / "not-a-package.asc";
  // The unnamed stream closes at the end of this statement, so the text is on disk before the tool
  // starts.
  std::ofstream(notAPackage) << "plain text";
  const std::vector<std::string> cases[] = {
      {"build", (m_dir / "missing.svg").string(), "--key", "k", "--out", (m_dir / "out").string()},
      {"info", notAPackage.string()},
  };
  for (const auto& args : cases) {
    const auto result = RunProgram(BuiltProgram("picture-kit"), args);
    EXPECT_EQ(result.exitCode, 1) << args[0];
    // args[1] is the input path in both cases; finding it once shows that the message names the
    // file and is not repeated.
    EXPECT_EQ(Occurrences(result.err, args[1]), 1u) << result.err;
  }
}

}  // namespace
