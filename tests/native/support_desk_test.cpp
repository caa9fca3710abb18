// The support desk and the cross-promotion badge on the desktop: what the
// app asked is recorded; the unread count and the badge's tap come from
// files of the data folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/testing/frame_driver.h"
#include "tests/native/native_support.h"

namespace {

using native::classes::kMakerWrapper;
using native::classes::kZendeskWrapper;
using SupportDesk = native_test::NativeTest;
using Badge = native_test::NativeTest;

// Checks a log of support requests, an unread count and a badge, all through static calls on a
// desktop host. The test writes the files that stand for outside events, and answers come back to
// a listener in a later frame. The badge keeps state between calls, so the order of touch, start
// and end matters.
TEST_F(SupportDesk, RequestsAreRecordedInOrder) {
  auto host = Desktop();
  host->CallStatic(kZendeskWrapper, "ShowZendeskSupport");
  host->CallStatic(kZendeskWrapper, "ShowZendeskTicket", "4711");
  // Refused without a trace: only the two calls before it are found in the record.
  EXPECT_FALSE(host->TryCall(native::Call::Static(kZendeskWrapper, "ShowZendeskTicket", ""))) << "no id";
  const auto requests = native::SupportDeskModule(dataDir()).Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].call, "ShowZendeskSupport");
  EXPECT_EQ(requests[1].call, "ShowZendeskTicket");
  EXPECT_EQ(requests[1].ticket, "4711");
}

TEST_F(SupportDesk, TheUnreadCountIsAnsweredFromItsFile) {
  auto host = Desktop();
  auto* listener = Listen("NuveloZendesk", {"OnRequestUnreadMessagesCount"});
  const auto unread = native::SupportDeskModule(dataDir()).UnreadFile();
  // Write does not create folders, so this must come before the first case that has a file.
  std::filesystem::create_directories(unread.parent_path());
  // The case without a file has to stay first, because the loop never deletes what an earlier case
  // wrote.
  const struct {
    const char* file;  // nullptr: none
    const char* answer;
  } cases[] = {
      {nullptr, "0"},
      {R"({"unread":3})", "3"},
      {R"({"unread":"abc"})", "abc"},  // played as it stands
      {"garbage", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "no file");
    if (c.file) Write(unread, c.file);
    listener->got.clear();
    engine::LogCapture capture;
    // The call names the object and the method to answer, so both must match the listener made
    // above.
    host->CallStatic(kZendeskWrapper, "RequestZendeskUpdate", "NuveloZendesk", "OnRequestUnreadMessagesCount");
    frames().RunFrames(1);
    EXPECT_EQ(listener->got, std::vector<std::string>{std::string("OnRequestUnreadMessagesCount:") + c.answer});
  }
}

TEST_F(Badge, ATouchWhileShownTapsItOnceWhenAClickIsWaiting) {
  auto host = Desktop();
  auto* listener = Listen("NuveloBadge", {"NuveBadgeClick"});
  native::BadgeModule& badge = host->Badge();
  std::filesystem::create_directories(badge.ClickFile().parent_path());
  Write(badge.ClickFile(), R"({"reward":3})");

  // This touch must also leave the click file alone, since the touches after the start still need
  // it.
  host->CallStatic(kMakerWrapper, "onUserInteraction");
  frames().RunFrames(1);
  EXPECT_TRUE(listener->got.empty()) << "a hidden badge cannot be tapped";

  host->CallStatic(kMakerWrapper, "onGameStart", 831, 192);
  EXPECT_EQ(Read(badge.StateFile()), R"({"shown":true,"x":831,"y":192})");
  host->CallStatic(kMakerWrapper, "onUserInteraction");
  host->CallStatic(kMakerWrapper, "onUserInteraction");
  frames().RunFrames(1);
  // The first touch uses up the click file, so the second finds nothing to play.
  EXPECT_EQ(listener->got, std::vector<std::string>{R"(NuveBadgeClick:{"reward":3})"}) << "played once";
  EXPECT_FALSE(std::filesystem::exists(badge.ClickFile()));
  // Three touches were sent in all; the one made while the badge was hidden is not in the count.
  EXPECT_EQ(badge.Current().interactions, 2);

  host->CallStatic(kMakerWrapper, "onGameEnd");
  EXPECT_FALSE(badge.Current().shown);
  // Hiding changes only the flag; the last position stays.
  EXPECT_EQ(Read(badge.StateFile()), R"({"shown":false,"x":831,"y":192})");
  // The wrapper's other calls still reach the analytics module of the same class.
  host->CallStatic(kMakerWrapper, "LogEvent", "app_start", nullptr);
  EXPECT_EQ(native::MakerWrapperModule(nullptr, dataDir()).Events().size(), 1u);
}

}  // namespace
