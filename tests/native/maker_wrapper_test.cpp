// The maker's wrapper on the desktop: analytics events as JSON lines in the
// data folder, A/B groups from a file there.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log.h"
#include "tests/native/native_support.h"

namespace {

using native::classes::kMakerWrapper;
using MakerWrapper = native_test::NativeTest;

// Drives the wrapper's static calls through a desktop host and checks the outcome from outside, by
// a separate reader module, the raw file and the getter's answers. Events pass from one host to
// the next only through the test's data folder, so a second host can stand for a later run.
// Refusals are checked twice over: by the failed call and by the error or the empty event list it
// leaves.
TEST_F(MakerWrapper, EventsAreAppendedAsJsonLinesInCallOrder) {
  auto host = Desktop();
  host->CallStatic(kMakerWrapper, "LogEvent", "app_start", R"({"loadType":"new","by":"icon"})");
  host->CallStatic(kMakerWrapper, "LogEvent", "push_opened", nullptr);
  // A second host over the same folder appends, as a later run does.
  auto later = Desktop();
  later->CallStatic(kMakerWrapper, "LogEvent", "news_shown", R"({"id":"7","text":"a \"b\"\n"})");

  native::MakerWrapperModule reader(nullptr, dataDir());
  const auto events = reader.Events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].event, "app_start");
  EXPECT_EQ(events[0].params, std::optional<std::string>(R"({"loadType":"new","by":"icon"})")) << "order kept";
  EXPECT_EQ(events[1].event, "push_opened");
  EXPECT_EQ(events[1].params, std::nullopt);
  EXPECT_EQ(events[2].params, std::optional<std::string>(R"({"id":"7","text":"a \"b\"\n"})"));
  const std::string file = Read(dataDir() / "analytics.jsonl");
  // The third event's text holds an escaped \n, two characters in the raw string, so it adds no
  // line break and three events give exactly three.
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 3) << "one line per event";
  EXPECT_NE(file.find(R"("params":null)"), std::string::npos);
}

TEST_F(MakerWrapper, MalformedEventsAreRefusedAndWriteNothing) {
  auto host = Desktop();
  // Three ways to miss an object: text that does not parse, a valid array, and an object that
  // breaks off.
  for (const char* params : {"not json", "[1,2]", R"({"a":)"}) {
    SCOPED_TRACE(params);
    engine::LogCapture capture;
    EXPECT_FALSE(host->TryCall(native::Call::Static(kMakerWrapper, "LogEvent", "app_start", params)));
    EXPECT_TRUE(capture.Contains(engine::LogType::Error, "no JSON object"));
  }
  EXPECT_FALSE(host->TryCall(native::Call::Static(kMakerWrapper, "LogEvent", "", nullptr))) << "an id is needed";
  EXPECT_TRUE(native::MakerWrapperModule(nullptr, dataDir()).Events().empty());
}

TEST_F(MakerWrapper, GroupsComeFromTheFileUnlessSetInTheRun) {
  auto host = Desktop();
  const auto group = [&](const char* test) { return host->CallStatic<std::string>(kMakerWrapper, "NvGetAbGroup", test); };
  EXPECT_EQ(group("ab_news_test"), "") << "no file: the SDK has not answered";
  // Written after the host has already answered once, so the lookup must notice a file that
  // appears during the run.
  Write(dataDir() / "abtests.json", R"({"ab_news_test":"ab_news_page_test","other":3})");
  EXPECT_EQ(group("ab_news_test"), "ab_news_page_test");
  EXPECT_EQ(group("missing"), "");
  {
    engine::LogCapture capture;
    EXPECT_EQ(group("other"), "");
    EXPECT_TRUE(capture.Contains(engine::LogType::Error, "no text"));
  }
  // The file still says ab_news_page_test here; the group set in the run wins over it.
  host->CallStatic(kMakerWrapper, "NvSetAbGroup", "ab_news_test", "ab_news_out");
  EXPECT_EQ(group("ab_news_test"), "ab_news_out");
  Write(dataDir() / "abtests.json", "{broken");
  engine::LogCapture capture;
  EXPECT_EQ(group("fresh"), "");
  EXPECT_TRUE(capture.Contains(engine::LogType::Error, "no JSON object of groups"));
}

}  // namespace
