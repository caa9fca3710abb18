// The crash reporter: one line per caught exception in the data folder's
// crash log, with a UTC time stamp; the last one is the last crash report.

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/native/native_support.h"

namespace {

using native::classes::kCrashReporter;
using NativeCrashLog = native_test::NativeTest;

// "<UTC time> <message>"
bool IsCrashLine(const std::string& line) {
  // The stamp takes characters 0 to 19 and the space is number 20, so a line needs at least 22
  // characters to carry a message. The length is tested first, which keeps line[20] in range.
  return line.size() > 21 && native_test::HasShape(line.substr(0, 20), native_test::kUtcShape) && line[20] == ' ';
}

// A newline at the end of the text adds no empty last line, but an empty line in the middle is
// kept and would fail the shape check.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(NativeCrashLog, AppendsOneStampedLineEachAndReadsTheLastBack) {
  auto host = Desktop();
  EXPECT_FALSE(host->CallStatic<bool>(kCrashReporter, "HasLastCrash"));
  EXPECT_EQ(host->CallStatic<std::string>(kCrashReporter, "GetLastCrashReport"), "");

  host->CallStatic(kCrashReporter, "RecordException", "first");
  // Has a bare newline, a carriage return with newline, and a path in which a real backslash is
  // followed by n. The last must not come back as a newline.
  const std::string tricky = "IOException: disk full\n  at Save()\r\n  path C:\\saves\\n.dat";
  host->CallStatic(kCrashReporter, "RecordException", tricky);

  const auto lines = Lines(Read(dataDir() / "crash.log"));
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& line : lines) EXPECT_TRUE(IsCrashLine(line)) << line;
  EXPECT_TRUE(lines[0].ends_with(" first"));
  // In the file a newline becomes a backslash and n, and a backslash is doubled. So "\n" stands
  // for a line break, while "\\n.dat" reads back as a backslash and "n.dat".
  EXPECT_TRUE(lines[1].ends_with(R"( IOException: disk full\n  at Save()\r\n  path C:\\saves\\n.dat)"));

  EXPECT_TRUE(host->CallStatic<bool>(kCrashReporter, "HasLastCrash"));
  EXPECT_EQ(host->CallStatic<std::string>(kCrashReporter, "GetLastCrashReport"), tricky);
  // The time is the first 20 characters of the last line, just as they stand in the log.
  EXPECT_EQ(host->CallStatic<std::string>(kCrashReporter, "GetLastCrashTime"), lines[1].substr(0, 20));

  // The next run reads what this one wrote.
  native::CrashReporterModule nextRun(dataDir() / "crash.log");
  ASSERT_TRUE(nextRun.Last().has_value());
  EXPECT_EQ(nextRun.Last()->text, tricky);
}

TEST_F(NativeCrashLog, RecordsFromManyThreadsStayWholeLines) {
  auto host = Desktop();
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t)
    workers.emplace_back([t] {
      // Four workers with 50 messages each give 200 lines. Each message names its worker and
      // number, so no two are alike.
      for (int n = 0; n < 50; ++n)
        native::GetHost()->CallStatic(kCrashReporter, "RecordException",
                                      "worker " + std::to_string(t) + " failure " + std::to_string(n));
    });
  // All writers must be done before the file is read.
  for (auto& w : workers) w.join();
  const auto lines = Lines(Read(dataDir() / "crash.log"));
  ASSERT_EQ(lines.size(), 200u);
  std::set<std::string> seen;
  for (const auto& line : lines) {
    EXPECT_TRUE(IsCrashLine(line)) << line;
    // Cuts off the stamp and its space, so that the set compares messages alone; equal times do
    // not matter.
    seen.insert(line.substr(21));
  }
  EXPECT_EQ(seen.size(), 200u) << "every message once, none torn";
  EXPECT_TRUE(seen.count("worker 3 failure 49"));
}

TEST_F(NativeCrashLog, LongLogsAndMessagesAreReadFromTheTail) {
  native::CrashReporterModule reporter(dataDir() / "crash.log");
  // Each record is over 500 characters, so the 200 of them put more than 100,000 bytes in front of
  // the one looked for.
  for (int n = 0; n < 200; ++n) reporter.Record("old failure " + std::to_string(n) + std::string(500, '.'));
  const std::string huge(100 * 1024, 'x');
  reporter.Record(huge);
  const auto last = reporter.Last();
  ASSERT_TRUE(last.has_value());
  EXPECT_LT(last->text.size(), huge.size()) << "a huge message is cut";
  // What is left of a message that was cut is its beginning, unchanged.
  EXPECT_EQ(last->text, huge.substr(0, last->text.size()));

  // The long line just before must not get in the way of finding a short last one.
  reporter.Record("after");
  EXPECT_EQ(reporter.Last()->text, "after");
}

TEST_F(NativeCrashLog, ALastLineWithoutATimeIsNoReport) {
  native::CrashReporterModule reporter(dataDir() / "crash.log");
  for (const char* content : {"garbage\n", "not a time stamp at all\n", "\n\n"}) {
    SCOPED_TRACE(content);
    // The reporter already exists when the file is replaced, so Last() has to read the file anew
    // each time.
    Write(dataDir() / "crash.log", content);
    EXPECT_FALSE(reporter.Last().has_value());
  }
}

}  // namespace
