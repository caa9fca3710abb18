// The local-notification package on the desktop: a schedule file of the data
// folder, one record per reminder, with its picture beside it.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/log.h"
#include "tests/native/native_support.h"

namespace {

using native::classes::kLocalNotifications;
using Notifications = native_test::NativeTest;

// 2024-05-01T10:15:00Z
const auto kNow = std::chrono::system_clock::time_point(std::chrono::seconds(1714558500));

// Schedules and cancels reminders through the host's static calls, then reads them back through
// separately built modules over the same data folder, so the schedule file and the pictures carry
// the state between the two. Where times are checked the wall clock is pinned, which makes a
// record's time the fixed start plus its delay in seconds. Later tests feed bad arguments, bytes
// and files and check what is left.
const native::Bytes kPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2, 3};

// Only builds the call; nothing is stored until a host runs it. Arguments go by position, and the
// fixed ones come back from a record as vibrate, sound, extra and opens. The image may be picture
// bytes, empty Bytes or an empty Value.
native::Call Schedule(int id, const std::string& title, std::int64_t delay, native::Value image) {
  return native::Call::Static(kLocalNotifications, "Schedule", id, title, "body of " + title, delay, true, true,
                              R"({"subId":"1"})", std::move(image), "com.nuvelo.zelvo.ads.ConsentActivity");
}

TEST_F(Notifications, RecordsAreKeptByIdWithTheirTimeTextsAndPicture) {
  auto host = Desktop([](native::DesktopOptions& o) { o.wallClock = [] { return kNow; }; });
  ASSERT_TRUE(host->TryCall(Schedule(7101, "first", 86400, kPng)));
  ASSERT_TRUE(host->TryCall(Schedule(7103, "other", 3 * 86400, native::Value())));
  // Same id as the first call, now without picture bytes: 10:15:00 plus 3600 seconds gives
  // 11:15:00.
  ASSERT_TRUE(host->TryCall(Schedule(7101, "again", 3600, native::Bytes{})));

  // A later run reads the same file back.
  native::NotificationsModule reader(dataDir());
  const auto all = reader.Scheduled();
  ASSERT_EQ(all.size(), 2u) << "the second record of 7101 replaced the first";
  // Had the old record been dropped and the new one appended, 7103 would stand first.
  EXPECT_EQ(all[0].id, 7101) << "in place";
  EXPECT_EQ(all[0].title, "again");
  EXPECT_EQ(all[0].message, "body of again");
  EXPECT_EQ(all[0].time, "2024-05-01T11:15:00Z");
  EXPECT_EQ(all[0].delay, 3600);
  EXPECT_TRUE(all[0].image.empty()) << "the new record has no picture";
  EXPECT_FALSE(std::filesystem::exists(reader.Folder() / "reminder-7101.png")) << "the old picture went with it";
  EXPECT_EQ(all[1].time, "2024-05-04T10:15:00Z");
  EXPECT_EQ(all[1].extra, R"({"subId":"1"})");
  EXPECT_EQ(all[1].opens, "com.nuvelo.zelvo.ads.ConsentActivity");
  EXPECT_TRUE(all[1].vibrate && all[1].sound);

  ASSERT_TRUE(host->TryCall(Schedule(7108, "pic", 60, kPng)));
  const auto withPicture = reader.Find(7108);
  ASSERT_TRUE(withPicture);
  EXPECT_EQ(withPicture->image, reader.Folder() / "reminder-7108.png");
  const std::string bytes = Read(withPicture->image);
  EXPECT_EQ(native::Bytes(bytes.begin(), bytes.end()), kPng);

  // withPicture was found before the cancel and still names the path that must be gone afterwards.
  ASSERT_TRUE(host->TryCall(native::Call::Static(kLocalNotifications, "Cancel", 7108)));
  EXPECT_FALSE(reader.Find(7108));
  EXPECT_FALSE(std::filesystem::exists(withPicture->image));
}

TEST_F(Notifications, BadRecordsAndFilesAreRefusedOrStartedAgain) {
  auto host = Desktop([](native::DesktopOptions& o) { o.wallClock = [] { return kNow; }; });
  {
    engine::LogCapture capture;
    EXPECT_FALSE(host->TryCall(Schedule(7101, "past", -5, native::Value()))) << "a negative delay";
    // Ends after the title, so the call lacks its remaining arguments. Both refused calls use
    // 7101, and the empty schedule below shows that neither left a partial record.
    EXPECT_FALSE(host->TryCall(native::Call::Static(kLocalNotifications, "Schedule", 7101, "too few")));
  }
  EXPECT_TRUE(native::NotificationsModule(dataDir()).Scheduled().empty());

  {
    engine::LogCapture capture;
    ASSERT_TRUE(host->TryCall(Schedule(7105, "not a png", 10, native::Bytes{1, 2, 3})));
    EXPECT_TRUE(capture.Contains(engine::LogType::Error, "no PNG"));
  }
  const auto kept = native::NotificationsModule(dataDir()).Find(7105);
  ASSERT_TRUE(kept) << "the reminder goes without its picture";
  EXPECT_TRUE(kept->image.empty());

  // Unreadable content is dropped, not merged: the record of 7105 is lost with it, and only 7112
  // is found afterwards.
  Write(native::NotificationsModule(dataDir()).ScheduleFile(), "{ not json");
  engine::LogCapture capture;
  ASSERT_TRUE(host->TryCall(Schedule(7112, "fresh", 10, native::Value())));
  EXPECT_TRUE(capture.Contains(engine::LogType::Error, "no schedule"));
  const auto all = native::NotificationsModule(dataDir()).Scheduled();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].id, 7112);
}

TEST_F(Notifications, TheApiLevelIsTheOptionsOne) {
  auto host = Desktop([](native::DesktopOptions& o) { o.apiLevel = 22; });
  EXPECT_EQ(host->GetStatic<std::int32_t>(native::classes::kBuildVersion, "SDK_INT"), 22);
}

}  // namespace
