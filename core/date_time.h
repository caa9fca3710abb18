#pragma once
// Dates as the class library keeps them: 100 ns ticks since 0001-01-01
// 00:00:00 and a kind. Two signed 64-bit forms, both with the ticks in bits
// 0-61 and the kind in bits 62-63 (0 Unspecified, 1 Utc, 2 Local):
//   ToBinary / FromBinary (also ToBinaryRaw / TryFromBinaryRaw): the ticks as
//     they stand; a Local date keeps its wall-clock ticks. Record files store
//     dates this way.
//   ToPrefsBinary / FromPrefsBinary: a Local date is stored as its UTC ticks
//     (so its value is negative) and read back as local time with the device's
//     current offset, as the class library's own binary form does. The
//     preference store keeps dates this way.
// Equality compares the whole value (ticks and kind); ordering compares the
// ticks only, whatever the kinds.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace core {

enum class DateTimeKind : std::uint8_t { Unspecified = 0, Utc = 1, Local = 2 };

enum class DayOfWeek { Sunday = 0, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

struct TimeSpan {
  static constexpr std::int64_t TicksPerMillisecond = 10'000;
  static constexpr std::int64_t TicksPerSecond = 10'000'000;
  static constexpr std::int64_t TicksPerMinute = 60 * TicksPerSecond;
  static constexpr std::int64_t TicksPerHour = 60 * TicksPerMinute;
  static constexpr std::int64_t TicksPerDay = 24 * TicksPerHour;

  std::int64_t ticks = 0;

  // The From* forms round to the nearest millisecond; they throw
  // std::out_of_range when the value does not fit.
  static constexpr TimeSpan FromTicks(std::int64_t t) { return TimeSpan{t}; }
  static TimeSpan FromMilliseconds(double value);
  static TimeSpan FromSeconds(double value);
  static TimeSpan FromMinutes(double value);
  static TimeSpan FromHours(double value);
  static TimeSpan FromDays(double value);

  double TotalMilliseconds() const { return static_cast<double>(ticks) / TicksPerMillisecond; }
  double TotalSeconds() const { return static_cast<double>(ticks) / TicksPerSecond; }
  double TotalMinutes() const { return static_cast<double>(ticks) / TicksPerMinute; }
  double TotalHours() const { return static_cast<double>(ticks) / TicksPerHour; }
  double TotalDays() const { return static_cast<double>(ticks) / TicksPerDay; }

  int Days() const { return static_cast<int>(ticks / TicksPerDay); }
  int Hours() const { return static_cast<int>(ticks / TicksPerHour % 24); }
  int Minutes() const { return static_cast<int>(ticks / TicksPerMinute % 60); }
  int Seconds() const { return static_cast<int>(ticks / TicksPerSecond % 60); }
  int Milliseconds() const { return static_cast<int>(ticks / TicksPerMillisecond % 1000); }

  constexpr TimeSpan operator-() const { return TimeSpan{-ticks}; }
  friend constexpr TimeSpan operator+(TimeSpan a, TimeSpan b) { return TimeSpan{a.ticks + b.ticks}; }
  friend constexpr TimeSpan operator-(TimeSpan a, TimeSpan b) { return TimeSpan{a.ticks - b.ticks}; }
  friend constexpr bool operator==(TimeSpan a, TimeSpan b) = default;
  friend constexpr auto operator<=>(TimeSpan a, TimeSpan b) = default;
};

struct DateTime {
  static constexpr std::int64_t MinTicks = 0;
  // 9999-12-31 23:59:59.9999999, the largest tick count a date may hold.
  static constexpr std::int64_t MaxTicks = 3155378975999999999LL;
  static constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000;  // 1970-01-01
  // Bits of the binary forms.
  static constexpr std::uint64_t TicksMask = 0x3FFF'FFFF'FFFF'FFFFull;
  static constexpr std::uint64_t KindUtcBit = 0x4000'0000'0000'0000ull;
  static constexpr std::uint64_t KindLocalBit = 0x8000'0000'0000'0000ull;

  std::int64_t ticks = 0;
  DateTimeKind kind = DateTimeKind::Unspecified;

  static constexpr DateTime MinValue() { return DateTime{MinTicks, DateTimeKind::Unspecified}; }
  static constexpr DateTime MaxValue() { return DateTime{MaxTicks, DateTimeKind::Unspecified}; }

  // A calendar date and time; throws std::out_of_range for an invalid one.
  static DateTime Create(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                         int millisecond = 0, DateTimeKind kind = DateTimeKind::Unspecified);

  // The wall clock of the current App's hooks (CoreHooks::utcNowTicks).
  static DateTime UtcNow();
  static DateTime Now();    // local
  static DateTime Today();  // local, midnight
  // The system clock as UTC ticks.
  static std::int64_t SystemUtcNowTicks();

  // The signed 64-bit form: ticks in bits 0-61, kind in bits 62-63.
  constexpr std::int64_t ToBinary() const {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(ticks) |
                                     (static_cast<std::uint64_t>(kind) << 62));
  }
  // The inverse of ToBinary. Kind bits 3 (the class library's "local, ambiguous
  // hour") read as Local. Ticks are not range-checked here; see Valid().
  static constexpr DateTime FromBinary(std::int64_t value) {
    const auto bits = static_cast<std::uint64_t>(value);
    const auto kindBits = static_cast<unsigned>(bits >> 62);
    return DateTime{static_cast<std::int64_t>(bits & TicksMask),
                    kindBits == 0   ? DateTimeKind::Unspecified
                    : kindBits == 1 ? DateTimeKind::Utc
                                    : DateTimeKind::Local};
  }
  constexpr bool Valid() const { return ticks >= 0 && ticks <= MaxTicks; }
  // The same record-file form under the names the serializer uses; the Try
  // form gives nothing for ticks past MaxTicks.
  constexpr std::int64_t ToBinaryRaw() const { return ToBinary(); }
  static constexpr std::optional<DateTime> TryFromBinaryRaw(std::int64_t value) {
    const DateTime d = FromBinary(value);
    if (!d.Valid()) return std::nullopt;
    return d;
  }

  // The preference-store form (see the top of this file). FromPrefsBinary
  // gives nothing when the value holds no valid date.
  std::int64_t ToPrefsBinary() const;
  static std::optional<DateTime> FromPrefsBinary(std::int64_t value);

  // Local and Unspecified dates are taken as local time; results are clamped
  // to the range of dates.
  DateTime ToUniversalTime() const;
  // Utc and Unspecified dates are taken as UTC.
  DateTime ToLocalTime() const;
  constexpr DateTime SpecifyKind(DateTimeKind k) const { return DateTime{ticks, k}; }

  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const { return static_cast<int>(ticks / TimeSpan::TicksPerHour % 24); }
  int Minute() const { return static_cast<int>(ticks / TimeSpan::TicksPerMinute % 60); }
  int Second() const { return static_cast<int>(ticks / TimeSpan::TicksPerSecond % 60); }
  int Millisecond() const { return static_cast<int>(ticks / TimeSpan::TicksPerMillisecond % 1000); }
  core::DayOfWeek DayOfWeek() const;
  int DayOfYear() const;
  DateTime Date() const { return DateTime{ticks - ticks % TimeSpan::TicksPerDay, kind}; }
  TimeSpan TimeOfDay() const { return TimeSpan{ticks % TimeSpan::TicksPerDay}; }

  // Arithmetic keeps the kind; throws std::out_of_range past the range of dates.
  // The fractional forms round to the nearest millisecond.
  DateTime AddTicks(std::int64_t value) const;
  DateTime Add(TimeSpan span) const { return AddTicks(span.ticks); }
  DateTime AddMilliseconds(double value) const;
  DateTime AddSeconds(double value) const;
  DateTime AddMinutes(double value) const;
  DateTime AddHours(double value) const;
  DateTime AddDays(double value) const;
  DateTime AddMonths(int months) const;
  DateTime AddYears(int years) const;

  // Whole seconds since 1970-01-01 of the ticks as they stand (no kind conversion).
  std::int64_t ToUnixTimeSeconds() const;

  // "yyyy-MM-dd HH:mm:ss".
  std::string ToString() const;
  // Custom pattern: yyyy, yy, MM, M, dd, d, HH, H, hh, h, mm, m, ss, s,
  // f to fffffff, tt; text in single quotes and any other character are copied.
  std::string ToString(std::string_view pattern) const;

  static bool IsLeapYear(int year);
  static int DaysInMonth(int year, int month);

  friend constexpr bool operator==(const DateTime&, const DateTime&) = default;
  friend constexpr std::strong_ordering operator<=>(const DateTime& a, const DateTime& b) {
    return a.ticks <=> b.ticks;
  }
  friend DateTime operator+(const DateTime& d, TimeSpan s) { return d.Add(s); }
  friend DateTime operator-(const DateTime& d, TimeSpan s) { return d.AddTicks(-s.ticks); }
  friend constexpr TimeSpan operator-(const DateTime& a, const DateTime& b) {
    return TimeSpan{a.ticks - b.ticks};
  }
};

// Offset of local time from UTC, in ticks, at a UTC instant / at a local wall-clock time.
std::int64_t LocalUtcOffsetAtUtc(std::int64_t utcTicks);
std::int64_t LocalUtcOffsetAtLocal(std::int64_t localTicks);

// The preference store's text of a date: the decimal text of ToPrefsBinary.
// A text that is not a signed 64-bit decimal reads as the minimum date; one
// that holds no valid date too, after an error log line.
std::string DateToPrefsText(const DateTime& date);
DateTime DateFromPrefsText(std::string_view text);

struct DateTimeExtensions {
  // True from 20:00 to 09:59: the quiet hours for reminders.
  static bool Silence(const DateTime& date);
};

struct DateTimeUtils {
  // 1970-01-01 UTC plus the milliseconds (rounded to the nearest millisecond),
  // as local time. A value outside the range of dates logs an error and gives
  // the minimum date.
  static DateTime UnixTimeStampMilisecondsToDateTime(double milliseconds);
};

}  // namespace core
