// Dates: calendar arithmetic, local-time conversion, and the two binary forms.

#include <gtest/gtest.h>

#include <string>

#include "core/date_time.h"
#include "core/core_hooks.h"
#include "engine/log.h"
#include "settings_support.h"

namespace core {
namespace {

// A fresh App, so the clock a test puts into the hooks goes with it.
class LocalZone : public zelvo_test::AppTest {
 protected:
  settings_test::ScopedTimeZone zone_;
};

constexpr std::int64_t kTicks20240517 = 638515575300000000;  // 2024-05-17 15:45:30

TEST(DateTimeCalendar, PartsArithmeticAndFormatting) {
  const DateTime d = DateTime::Create(2024, 5, 17, 15, 45, 30, 0, DateTimeKind::Utc);
  EXPECT_EQ(d.ticks, kTicks20240517);
  EXPECT_EQ(d.kind, DateTimeKind::Utc);
  EXPECT_EQ(d.Year(), 2024);
  EXPECT_EQ(d.Month(), 5);
  EXPECT_EQ(d.Day(), 17);
  EXPECT_EQ(d.Hour(), 15);
  EXPECT_EQ(d.Minute(), 45);
  EXPECT_EQ(d.Second(), 30);
  EXPECT_EQ(d.DayOfWeek(), DayOfWeek::Friday);
  EXPECT_EQ(d.DayOfYear(), 138);
  EXPECT_EQ(DateTime::MinValue().DayOfWeek(), DayOfWeek::Monday);

  EXPECT_EQ(d.AddDays(15).Month(), 6);
  EXPECT_EQ(d.AddDays(15).kind, DateTimeKind::Utc);
  EXPECT_EQ(DateTime::Create(2024, 1, 31).AddMonths(1), DateTime::Create(2024, 2, 29));
  EXPECT_EQ(DateTime::Create(2023, 1, 31).AddMonths(1), DateTime::Create(2023, 2, 28));
  EXPECT_EQ(DateTime::Create(2024, 2, 29).AddYears(-1), DateTime::Create(2023, 2, 28));
  EXPECT_DOUBLE_EQ((d.AddHours(8) - d).TotalHours(), 8.0);
  EXPECT_DOUBLE_EQ((d.AddSeconds(10.5) - d).TotalSeconds(), 10.5);
  // Fractions round to the nearest millisecond.
  EXPECT_EQ((d.AddSeconds(0.0004) - d).ticks, 0);
  EXPECT_EQ((d.AddSeconds(0.0006) - d).ticks, TimeSpan::TicksPerMillisecond);

  EXPECT_THROW(DateTime::MaxValue().AddTicks(1), std::out_of_range);
  EXPECT_THROW(DateTime::MinValue().AddSeconds(-1), std::out_of_range);
  EXPECT_THROW(DateTime::Create(2023, 2, 29), std::out_of_range);

  // Comparisons look at the ticks only.
  // Ordering looks at the ticks only; equality also at the kind.
  EXPECT_TRUE((d <=> d.SpecifyKind(DateTimeKind::Local)) == 0);
  EXPECT_NE(d, d.SpecifyKind(DateTimeKind::Local));
  EXPECT_LT(d.SpecifyKind(DateTimeKind::Local), d.AddTicks(1));

  const DateTime f = DateTime::Create(2024, 5, 7, 9, 5, 3, 42);
  EXPECT_EQ(f.ToString(), "2024-05-07 09:05:03");
  EXPECT_EQ(f.ToString("yyyy-MM-dd HH:mm:ss:ffff"), "2024-05-07 09:05:03:0420");
  EXPECT_EQ(f.ToString("d/M/yy h'h'mm tt"), "7/5/24 9h05 AM");
}

TEST_F(LocalZone, RecordAndPrefsFormsDifferOnlyForLocalDates) {
  // Record files keep a local date's wall-clock ticks; the store keeps its UTC ticks.
  const DateTime local{kTicks20240517, DateTimeKind::Local};
  EXPECT_EQ(local.ToBinary(), static_cast<std::int64_t>(638515575300000000ull | (2ull << 62)));
  EXPECT_EQ(local.ToPrefsBinary(),
            static_cast<std::int64_t>(static_cast<std::uint64_t>(kTicks20240517 - 2 * TimeSpan::TicksPerHour) |
                                      (2ull << 62)));
  for (const DateTimeKind kind : {DateTimeKind::Unspecified, DateTimeKind::Utc}) {
    const DateTime d{kTicks20240517, kind};
    EXPECT_EQ(d.ToPrefsBinary(), d.ToBinary());
  }
  EXPECT_FALSE(DateTime::FromPrefsBinary(DateTime::MaxTicks + 1).has_value());
}

TEST_F(LocalZone, LocalConversionFollowsTheZone) {
  const DateTime summerUtc = DateTime::Create(2024, 7, 1, 12, 0, 0, 0, DateTimeKind::Utc);
  EXPECT_EQ(summerUtc.ToLocalTime().Hour(), 14);
  EXPECT_EQ(summerUtc.ToLocalTime().kind, DateTimeKind::Local);
  const DateTime winterUtc = DateTime::Create(2024, 1, 1, 12, 0, 0, 0, DateTimeKind::Utc);
  EXPECT_EQ(winterUtc.ToLocalTime().Hour(), 13);
  EXPECT_EQ(winterUtc.ToLocalTime().ToUniversalTime(), winterUtc);
  // Unspecified counts as UTC going to local time and as local time going to UTC.
  EXPECT_EQ(summerUtc.SpecifyKind(DateTimeKind::Unspecified).ToLocalTime().Hour(), 14);
  EXPECT_EQ(DateTime::Create(2024, 7, 1, 14).ToUniversalTime().Hour(), 12);

  // The repeated hour in autumn and the skipped hour in spring take standard time (+1).
  EXPECT_EQ(DateTime::Create(2024, 10, 27, 2, 30, 0, 0, DateTimeKind::Local).ToUniversalTime(),
            DateTime::Create(2024, 10, 27, 1, 30, 0, 0, DateTimeKind::Utc));
  EXPECT_EQ(DateTime::Create(2024, 3, 31, 2, 30, 0, 0, DateTimeKind::Local).ToUniversalTime(),
            DateTime::Create(2024, 3, 31, 1, 30, 0, 0, DateTimeKind::Utc));

  // Now and UtcNow read the hooks' clock.
  CoreHooks::Get().utcNowTicks = [t = summerUtc.ticks] { return t; };
  EXPECT_EQ(DateTime::UtcNow(), summerUtc);
  EXPECT_EQ(DateTime::UtcNow().kind, DateTimeKind::Utc);
  EXPECT_EQ(DateTime::Now().Hour(), 14);
  EXPECT_EQ(DateTime::Now().kind, DateTimeKind::Local);
  EXPECT_EQ(DateTime::Today(), DateTime::Create(2024, 7, 1, 0, 0, 0, 0, DateTimeKind::Local));
}

TEST(DatePrefsText, UnreadableTextsGiveTheMinimumDate) {
  engine::Log::SetStderr(false);
  engine::LogCapture log;
  for (const char* text : {"abc", "", "-", "12x", "1.5", "+-5", "9223372036854775808", "0x10"}) {
    SCOPED_TRACE(text);
    const DateTime d = DateFromPrefsText(text);
    EXPECT_EQ(d.ticks, 0);
    EXPECT_EQ(d.kind, DateTimeKind::Unspecified);
  }
  // Signs and surrounding blanks are accepted as a decimal reader does.
  EXPECT_EQ(DateFromPrefsText(" +5250201593727387904 ").ticks, kTicks20240517);
  EXPECT_EQ(log.Count(engine::LogType::Error), 0u);

  // A decimal that holds no valid date is logged and reads as the minimum date.
  EXPECT_EQ(DateFromPrefsText("4611686018427387903"), DateTime::MinValue());  // ticks past the range
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "4611686018427387903"));
}

TEST(DateTimeHelpers, SilenceHours) {
  struct Case {
    int hour, minute;
    bool silent;
  };
  for (const Case c : {Case{0, 0, true}, Case{9, 59, true}, Case{10, 0, false}, Case{19, 59, false},
                       Case{20, 0, true}, Case{23, 59, true}}) {
    SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute));
    EXPECT_EQ(DateTimeExtensions::Silence(DateTime::Create(2024, 3, 3, c.hour, c.minute)), c.silent);
  }
}

TEST_F(LocalZone, UnixMillisecondsToLocalTime) {
  const DateTime epoch = DateTimeUtils::UnixTimeStampMilisecondsToDateTime(0);
  EXPECT_EQ(epoch.kind, DateTimeKind::Local);
  EXPECT_EQ(epoch.ToUniversalTime(), DateTime::Create(1970, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc));
  EXPECT_EQ(epoch.Hour(), 1);
  // 2024-05-17 13:45:30.123 UTC, 15:45:30.123 in summer time; fractions round to the millisecond.
  const DateTime d = DateTimeUtils::UnixTimeStampMilisecondsToDateTime(1715953530123.4);
  EXPECT_EQ(d.ticks, kTicks20240517 + 123 * TimeSpan::TicksPerMillisecond);

  engine::Log::SetStderr(false);
  engine::LogCapture log;
  EXPECT_EQ(DateTimeUtils::UnixTimeStampMilisecondsToDateTime(1e300), DateTime::MinValue());
  EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
}

}  // namespace
}  // namespace core
