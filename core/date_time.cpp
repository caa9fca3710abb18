/*
 * Turns 100 ns tick counts into calendar dates, local times, text and stored numbers, and back.
 * Calendar work goes through std::chrono in CivilDate and TicksOfDate; the system's time zone is
 * asked for in ZoneAtUtc alone, and the local conversions rest on it. The current time enters
 * through the utcNowTicks hook, from which UtcNow, Now and Today follow in turn. Arithmetic throws
 * when a result leaves the range of dates, while conversions between UTC and local time clamp to
 * it.
 */
#include "core/date_time.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <ctime>
#include <stdexcept>
#include <utility>

#include "core/ddebug.h"
#include "core/core_hooks.h"

namespace core {
namespace {

// One past the largest number bits 0-61 can hold; adding it to a small negative tick count wraps
// that count into those bits.
constexpr std::int64_t kTicksCeiling = 0x4000'0000'0000'0000;  // 2^62
constexpr std::uint64_t kTicksMask = DateTime::TicksMask;
constexpr std::uint64_t kLocalBit = DateTime::KindLocalBit;
constexpr std::int64_t kDaysTo1970 = 719'162;                  // 0001-01-01 to 1970-01-01

// Rounds value * scale to whole milliseconds and returns the ticks, as .NET does.
std::int64_t RoundedTicks(double value, double millisPerUnit) {
  // Half a unit away from zero, then the cast's truncation, rounds to nearest: 2.6 ms becomes 3.1,
  // then 3, so 30,000 ticks; -2.6 gives -30,000.
  const double millis = value * millisPerUnit + (value >= 0 ? 0.5 : -0.5);
  constexpr double limit = static_cast<double>(DateTime::MaxTicks / TimeSpan::TicksPerMillisecond);
  // Written as a negated range test so that NaN, which fails both comparisons, throws as well. It
  // must come before the cast, which is undefined for a double that does not fit.
  if (!(millis > -limit && millis < limit)) throw std::out_of_range("TimeSpan overflow");
  return static_cast<std::int64_t>(millis) * TimeSpan::TicksPerMillisecond;
}

// The division truncates, so ticks must not be negative. Tick 0 is day -719,162 from 1970, which
// is 0001-01-01.
std::chrono::year_month_day CivilDate(std::int64_t ticks) {
  const auto days = ticks / TimeSpan::TicksPerDay - kDaysTo1970;
  return std::chrono::year_month_day{std::chrono::sys_days{std::chrono::days{days}}};
}

// Does no checking of its own; callers pass a date that exists.
std::int64_t TicksOfDate(int year, int month, int day) {
  const std::chrono::year_month_day ymd{std::chrono::year{year},
                                        std::chrono::month{static_cast<unsigned>(month)},
                                        std::chrono::day{static_cast<unsigned>(day)}};
  const auto days = std::chrono::sys_days{ymd}.time_since_epoch().count() + kDaysTo1970;
  return days * TimeSpan::TicksPerDay;
}

// The offset is local time minus UTC, so it is positive east of Greenwich.
struct ZoneInfo {
  std::int64_t offsetTicks;
  bool dst;
};

ZoneInfo ZoneAtUtc(std::int64_t utcTicks) {
  std::int64_t seconds = (utcTicks - DateTime::UnixEpochTicks) / TimeSpan::TicksPerSecond;
  // Division truncates towards zero, so an instant before 1970 with a part second is moved down to
  // the second that contains it: one tick before the epoch gives -1, not 0.
  if ((utcTicks - DateTime::UnixEpochTicks) % TimeSpan::TicksPerSecond < 0) --seconds;
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  // When the system cannot convert the time, local time is taken to equal UTC.
  if (localtime_r(&t, &tm) == nullptr) return {0, false};
  return {static_cast<std::int64_t>(tm.tm_gmtoff) * TimeSpan::TicksPerSecond, tm.tm_isdst > 0};
}

std::int64_t Clamp(std::int64_t ticks) {
  if (ticks < DateTime::MinTicks) return DateTime::MinTicks;
  if (ticks > DateTime::MaxTicks) return DateTime::MaxTicks;
  return ticks;
}

// Pads with zeros on the left but never cuts: 7 at width 2 gives "07", 2024 at width 3 stays
// "2024".
void AppendNumber(std::string& out, int value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
  out += digits;
}

}  // namespace

// ---- TimeSpan ----

TimeSpan TimeSpan::FromMilliseconds(double value) { return TimeSpan{RoundedTicks(value, 1.0)}; }
TimeSpan TimeSpan::FromSeconds(double value) { return TimeSpan{RoundedTicks(value, 1000.0)}; }
TimeSpan TimeSpan::FromMinutes(double value) { return TimeSpan{RoundedTicks(value, 60'000.0)}; }
TimeSpan TimeSpan::FromHours(double value) { return TimeSpan{RoundedTicks(value, 3'600'000.0)}; }
TimeSpan TimeSpan::FromDays(double value) { return TimeSpan{RoundedTicks(value, 86'400'000.0)}; }

// ---- local time ----

std::int64_t LocalUtcOffsetAtUtc(std::int64_t utcTicks) { return ZoneAtUtc(utcTicks).offsetTicks; }

std::int64_t LocalUtcOffsetAtLocal(std::int64_t localTicks) {
  // The offsets in force a day either side; a wall-clock time matches an offset
  // when converting back with it gives that same offset. An ambiguous time (two
  // matches) and a skipped time (none) take the standard-time offset.
  const ZoneInfo before = ZoneAtUtc(localTicks - TimeSpan::TicksPerDay);
  const ZoneInfo after = ZoneAtUtc(localTicks + TimeSpan::TicksPerDay);
  // Goes to UTC with the candidate offset and asks which offset holds at that instant.
  const auto matches = [&](const ZoneInfo& z) {
    return ZoneAtUtc(localTicks - z.offsetTicks).offsetTicks == z.offsetTicks;
  };
  const bool b = matches(before);
  const bool a = matches(after);
  if (before.offsetTicks == after.offsetTicks) {
    if (b) return before.offsetTicks;
    // A change and its reverse within two days: take what the instant says.
    return ZoneAtUtc(localTicks - before.offsetTicks).offsetTicks;
  }
  // Close to a change exactly one side may fit, and that one is the answer. What falls through is
  // ambiguous or skipped. With +1 in winter and +2 in summer, 02:30 on the autumn night fits both
  // and takes +1 from the day after; 02:30 on the spring night fits neither and takes +1 from the
  // day before.
  if (b && !a) return before.offsetTicks;
  if (a && !b) return after.offsetTicks;
  if (!before.dst) return before.offsetTicks;
  if (!after.dst) return after.offsetTicks;
  // Both sides report daylight time, so there is no standard offset to prefer and the earlier one
  // stands.
  return before.offsetTicks;
}

// ---- DateTime ----

DateTime DateTime::Create(int year, int month, int day, int hour, int minute, int second,
                          int millisecond, DateTimeKind kind) {
  // The month is tested before DaysInMonth is called, and everything before TicksOfDate, which
  // relies on a real date.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59 || millisecond < 0 || millisecond > 999)
    throw std::out_of_range("DateTime: invalid date or time");
  const std::int64_t t = TicksOfDate(year, month, day) + hour * TimeSpan::TicksPerHour +
                         minute * TimeSpan::TicksPerMinute + second * TimeSpan::TicksPerSecond +
                         millisecond * TimeSpan::TicksPerMillisecond;
  return DateTime{t, kind};
}

std::int64_t DateTime::SystemUtcNowTicks() {
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  // One tick is 100 ns, hence the division.
  return UnixEpochTicks + since / 100;
}

// A hook may return any number, so it is clamped to keep the ticks within the range of dates.
DateTime DateTime::UtcNow() { return DateTime{Clamp(CallHook(&CoreHooks::utcNowTicks)), DateTimeKind::Utc}; }

// Built on UtcNow, so a replaced clock hook moves Now and Today as well.
DateTime DateTime::Now() { return UtcNow().ToLocalTime(); }

DateTime DateTime::Today() { return Now().Date(); }

std::int64_t DateTime::ToPrefsBinary() const {
  // Utc and Unspecified dates leave bit 63 clear, which is how FromPrefsBinary tells the two forms
  // apart.
  if (kind != DateTimeKind::Local) return ToBinary();
  std::int64_t stored = ticks - LocalUtcOffsetAtLocal(ticks);
  // Local midnight of year 1 at an offset of +1 hour lies an hour before tick 0. The wrap keeps
  // that negative count out of the kind bits, and FromPrefsBinary undoes it.
  if (stored < 0) stored += kTicksCeiling;
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(stored) | kLocalBit);
}

std::optional<DateTime> DateTime::FromPrefsBinary(std::int64_t value) {
  const auto bits = static_cast<std::uint64_t>(value);
  if ((bits & kLocalBit) == 0) return TryFromBinaryRaw(value);
  std::int64_t t = static_cast<std::int64_t>(bits & kTicksMask);
  // A UTC instant just before year 1 wraps round to the top of the range.
  if (t > kTicksCeiling - TimeSpan::TicksPerDay) t -= kTicksCeiling;
  // The offset is looked up anew, so a date saved in one time zone reads back as the same instant
  // in the device's present zone. An instant before year 1 uses the offset at the minimum.
  t += LocalUtcOffsetAtUtc(t < MinTicks ? MinTicks : t);
  // If the present offset is too small to bring the date back to year 1, it moves on by one day
  // and keeps its time of day.
  if (t < 0) t += TimeSpan::TicksPerDay;
  if (t < MinTicks || t > MaxTicks) return std::nullopt;
  return DateTime{t, DateTimeKind::Local};
}

DateTime DateTime::ToUniversalTime() const {
  if (kind == DateTimeKind::Utc) return *this;
  // Near either end of the range the offset can push the result outside it; the clamp then gives
  // the minimum or maximum date instead of throwing.
  return DateTime{Clamp(ticks - LocalUtcOffsetAtLocal(ticks)), DateTimeKind::Utc};
}

DateTime DateTime::ToLocalTime() const {
  if (kind == DateTimeKind::Local) return *this;
  return DateTime{Clamp(ticks + LocalUtcOffsetAtUtc(ticks)), DateTimeKind::Local};
}

int DateTime::Year() const { return static_cast<int>(CivilDate(ticks).year()); }
int DateTime::Month() const { return static_cast<int>(static_cast<unsigned>(CivilDate(ticks).month())); }
int DateTime::Day() const { return static_cast<int>(static_cast<unsigned>(CivilDate(ticks).day())); }

core::DayOfWeek DateTime::DayOfWeek() const {
  // 0001-01-01 was a Monday.
  return static_cast<core::DayOfWeek>((ticks / TimeSpan::TicksPerDay + 1) % 7);
}

int DateTime::DayOfYear() const {
  // Whole days since 1 January, plus one: 1 February is 31 days on, so day 32.
  return static_cast<int>((ticks - TicksOfDate(Year(), 1, 1)) / TimeSpan::TicksPerDay) + 1;
}

DateTime DateTime::AddTicks(std::int64_t value) const {
  // Compares against the room left on each side, because adding first could overflow 64 bits.
  if (value > MaxTicks - ticks || value < MinTicks - ticks)
    throw std::out_of_range("DateTime: result out of range");
  return DateTime{ticks + value, kind};
}

DateTime DateTime::AddMilliseconds(double value) const { return AddTicks(RoundedTicks(value, 1.0)); }
DateTime DateTime::AddSeconds(double value) const { return AddTicks(RoundedTicks(value, 1000.0)); }
DateTime DateTime::AddMinutes(double value) const { return AddTicks(RoundedTicks(value, 60'000.0)); }
DateTime DateTime::AddHours(double value) const { return AddTicks(RoundedTicks(value, 3'600'000.0)); }
DateTime DateTime::AddDays(double value) const { return AddTicks(RoundedTicks(value, 86'400'000.0)); }

DateTime DateTime::AddMonths(int months) const {
  // Bounds the input so that the month index below cannot overflow an int.
  if (months < -120'000 || months > 120'000) throw std::out_of_range("DateTime: months out of range");
  // Counts months from year 0. January 2024 plus one month is 2024 * 12 + 0 + 1 = 24,289, which
  // splits into year 2024 and remainder 1, February.
  const int index = Year() * 12 + (Month() - 1) + months;
  const int y = index / 12;
  const int m = index % 12 + 1;
  // An index below 12 means a year before 1. This has to precede DaysInMonth, since a negative
  // index can give a month below 1.
  if (index < 12 || y > 9999) throw std::out_of_range("DateTime: result out of range");
  // The day is cut to the length of the new month: 31 January 2024 plus one month is 29 February.
  // The time of day is carried over unchanged.
  const int d = std::min(Day(), DaysInMonth(y, m));
  return DateTime{TicksOfDate(y, m, d) + ticks % TimeSpan::TicksPerDay, kind};
}

DateTime DateTime::AddYears(int years) const {
  // 10,000 years are 120,000 months, exactly the limit AddMonths accepts. 29 February plus one
  // year becomes 28 February there.
  if (years < -10'000 || years > 10'000) throw std::out_of_range("DateTime: years out of range");
  return AddMonths(years * 12);
}

std::int64_t DateTime::ToUnixTimeSeconds() const {
  const std::int64_t rel = ticks - UnixEpochTicks;
  std::int64_t s = rel / TimeSpan::TicksPerSecond;
  // Rounds down, as ZoneAtUtc does, so times before 1970 do not round towards the epoch.
  if (rel % TimeSpan::TicksPerSecond < 0) --s;
  return s;
}

std::string DateTime::ToString() const { return ToString("yyyy-MM-dd HH:mm:ss"); }

// Reads the pattern as runs of one repeated character; the length of a run picks the width. The
// ticks are printed as they stand, whatever the kind.
std::string DateTime::ToString(std::string_view pattern) const {
  std::string out;
  const auto ymd = CivilDate(ticks);
  const int year = static_cast<int>(ymd.year());
  const int month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  const int day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  const int hour = Hour();
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    std::size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c) ++run;
    switch (c) {
      case 'y':
        // One or two letters print the year within its century, so 2005 gives "5" or "05"; longer
        // runs print the full year, padded to the run's length.
        if (run <= 2) AppendNumber(out, year % 100, static_cast<int>(run));
        else AppendNumber(out, year, static_cast<int>(run));
        break;
      case 'M': AppendNumber(out, month, run >= 2 ? 2 : 1); break;
      case 'd': AppendNumber(out, day, run >= 2 ? 2 : 1); break;
      case 'H': AppendNumber(out, hour, run >= 2 ? 2 : 1); break;
      // Hours 0 and 12 both print as 12, and 13 prints as 1.
      case 'h': AppendNumber(out, hour % 12 == 0 ? 12 : hour % 12, run >= 2 ? 2 : 1); break;
      case 'm': AppendNumber(out, Minute(), run >= 2 ? 2 : 1); break;
      case 's': AppendNumber(out, Second(), run >= 2 ? 2 : 1); break;
      case 'f': {
        const std::size_t digits = run > 7 ? 7 : run;
        std::int64_t fraction = ticks % TimeSpan::TicksPerSecond;  // seven digits
        // Drops the digits not asked for without rounding: a fraction of 1234567 with "fff" is
        // divided by 10 four times and prints 123. Runs longer than seven print seven digits.
        for (std::size_t k = digits; k < 7; ++k) fraction /= 10;
        AppendNumber(out, static_cast<int>(fraction), static_cast<int>(digits));
        break;
      }
      case 't': out += hour < 12 ? "AM" : "PM"; break;
      case '\'': {
        // An unclosed quote copies the rest of the pattern. This branch sets i itself, past the
        // closing quote, and so skips the step by run below.
        const std::size_t end = pattern.find('\'', i + 1);
        const std::size_t stop = end == std::string_view::npos ? pattern.size() : end;
        out.append(pattern.substr(i + 1, stop - i - 1));
        i = end == std::string_view::npos ? pattern.size() : end + 1;
        continue;
      }
      default: out.append(run, c); break;
    }
    i += run;
  }
  return out;
}

bool DateTime::IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DateTime::DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) throw std::out_of_range("DateTime: invalid month");
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// ---- helpers ----

std::string DateToPrefsText(const DateTime& date) { return std::to_string(date.ToPrefsBinary()); }

DateTime DateFromPrefsText(std::string_view text) {
  // A signed decimal with optional surrounding white space and a leading sign.
  std::string_view s = text;
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  // std::from_chars accepts a minus sign but no plus, so the plus is removed here. Without the
  // second test "+-5" would then read as -5.
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return DateTime::MinValue();
  }
  std::int64_t value = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), value);
  // The end pointer must reach the end of the text, so "12x" is refused as a whole. These failures
  // are not logged. The minimum date is also what "0" reads as, so a caller cannot tell the two
  // apart.
  if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size()) return DateTime::MinValue();
  if (auto date = DateTime::FromPrefsBinary(value)) return *date;
  DDebug::LogError("Stored date out of range: " + std::string(text));
  return DateTime::MinValue();
}

// Uses the hour as stored, without converting the kind, so the caller passes a local time.
bool DateTimeExtensions::Silence(const DateTime& date) {
  const int hour = date.Hour();
  return hour < 10 || hour >= 20;
}

DateTime DateTimeUtils::UnixTimeStampMilisecondsToDateTime(double milliseconds) {
  // AddSeconds throws both for a number too large to convert, NaN included, and for a sum outside
  // the range of dates; either ends in the handler below.
  try {
    const DateTime epoch{DateTime::UnixEpochTicks, DateTimeKind::Utc};
    return epoch.AddSeconds(milliseconds / 1000.0).ToLocalTime();
  } catch (const std::out_of_range&) {
    DDebug::LogError("UnixTimeStampMilisecondsToDateTime: time stamp out of range: " +
                     std::to_string(milliseconds));
    return DateTime::MinValue();
  }
}

}  // namespace core
