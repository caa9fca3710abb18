/*
 * Turns values into log text in the .NET style and hands finished lines to the engine log. Single
 * values go through the ToText overloads, into which the header's templates funnel integers and
 * enums. Composite formats go through FormatComposite, which scans the format once, resolves a
 * placeholder to its FormatArg and lets that argument's Format pick the text, date or number path.
 * ParseNumericSpec decides whether a number has a usable specifier, and an unknown one falls back
 * to the plain text form instead of failing. Nothing is stored between calls.
 */
#include "core/ddebug.h"

#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "core/game_config.h"
#include "engine/log.h"

namespace core {
namespace {

// "1e+20" as .NET writes it: "1E+20".
std::string DotNetExponent(std::string text) {
  const auto e = text.find('e');
  if (e == std::string::npos) return text;
  text[e] = 'E';
  // Index of the first exponent digit, past the sign. A missing sign is added as '+', so "1e5"
  // leaves here as "1E+05".
  std::size_t digits = e + 1;
  if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) ++digits;
  else text.insert(digits++, 1, '+');
  // At least two exponent digits.
  if (text.size() - digits < 2) text.insert(digits, 2 - (text.size() - digits), '0');
  return text;
}

template <class F>
std::string Shortest(F value) {
  // to_chars would spell these "nan" and "inf", so the .NET names are chosen before it runs.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  // Without a precision, to_chars writes the fewest digits that read back as the same value. That
  // is at most 24 characters for a double, so the buffer cannot run out and the error code is not
  // checked.
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  return DotNetExponent(std::string(buf, res.ptr));
}

std::string GroupThousands(std::string digits) {
  // `digits` holds an optional '-', integer digits and an optional fraction.
  const std::size_t start = (!digits.empty() && digits[0] == '-') ? 1 : 0;
  std::size_t end = digits.find('.');
  if (end == std::string::npos) end = digits.size();
  // Commas go in from right to left, so an insertion does not move the positions still to visit.
  // For "1234567.89" the point is at 7: a comma goes in at 4, then at 1, giving "1,234,567.89".
  // The strict comparison with start keeps "-123" from becoming "-,123".
  for (std::ptrdiff_t pos = static_cast<std::ptrdiff_t>(end) - 3; pos > static_cast<std::ptrdiff_t>(start); pos -= 3)
    digits.insert(static_cast<std::size_t>(pos), 1, ',');
  return digits;
}

std::string Fixed(double value, int precision) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", precision, value);
  return buf;
}

// Parses a standard numeric specifier ("F2", "N", "D5", "X8", "E3").
struct NumericSpec {
  char letter;
  std::optional<int> precision;
};

std::optional<NumericSpec> ParseNumericSpec(std::string_view fmt) {
  // A longer text, or one that starts with another character, such as "0.00", is no numeric
  // specifier; the callers then use the plain text form.
  if (fmt.empty() || fmt.size() > 3) return std::nullopt;
  const char letter = fmt[0];
  if (std::string_view("DdFfNnXxEeGg").find(letter) == std::string_view::npos) return std::nullopt;
  NumericSpec out{letter, std::nullopt};
  if (fmt.size() > 1) {
    int p = 0;
    const auto res = std::from_chars(fmt.data() + 1, fmt.data() + fmt.size(), p);
    // The number must reach the end of the text, so "F2x" is rejected rather than read as F2.
    if (res.ec != std::errc() || res.ptr != fmt.data() + fmt.size()) return std::nullopt;
    out.precision = p;
  }
  return out;
}

std::string FormatDouble(double value, std::string_view fmt) {
  const auto ns = ParseNumericSpec(fmt);
  if (!ns || std::isnan(value) || std::isinf(value)) return ToText(value);
  const int p = ns->precision.value_or(2);
  switch (ns->letter) {
    case 'F': case 'f': return Fixed(value, p);
    case 'N': case 'n': return GroupThousands(Fixed(value, p));
    case 'E': case 'e': {
      char buf[64];
      // E defaults to six decimals, where F and N default to the two set above.
      std::snprintf(buf, sizeof buf, ns->letter == 'E' ? "%.*E" : "%.*e", ns->precision.value_or(6), value);
      std::string s(buf);
      // .NET writes three exponent digits.
      const auto e = s.find_first_of("Ee");
      // e + 2 skips the letter and the sign. 1500 with E2 prints as "1.50E+03"; two digits follow,
      // so one zero goes in and gives "1.50E+003". A three-digit exponent stays as it is.
      if (e != std::string::npos && s.size() - (e + 2) < 3) s.insert(e + 2, 3 - (s.size() - (e + 2)), '0');
      return s;
    }
    // D, X and G end here and give the same text as no specifier.
    default: return ToText(value);
  }
}

template <class I>
std::string FormatInteger(I value, std::string_view fmt) {
  const auto ns = ParseNumericSpec(fmt);
  if (!ns) return ToText(value);
  switch (ns->letter) {
    case 'D': case 'd': {
      const bool negative = value < 0;
      // The sign comes off before padding, so the width counts digits alone: -42 with D5 is
      // "-00042". Cutting it from the text also avoids negating the smallest long long, which
      // would overflow.
      std::string digits = negative ? ToText(value).substr(1) : ToText(value);
      const int width = ns->precision.value_or(0);
      if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
      return negative ? "-" + digits : digits;
    }
    case 'X': case 'x': {
      char buf[32];
      // The conversion gives a negative value its two's complement bits. 64 bits take at most 16
      // hex digits, which fit the buffer.
      const auto bits = static_cast<unsigned long long>(value);
      const auto res = std::to_chars(buf, buf + sizeof buf, bits, 16);
      std::string hex(buf, res.ptr);
      if (ns->letter == 'X')
        for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      const int width = ns->precision.value_or(0);
      if (static_cast<int>(hex.size()) < width) hex.insert(0, width - hex.size(), '0');
      return hex;
    }
    case 'F': case 'f': case 'N': case 'n': case 'E': case 'e':
      // The specifier is passed on unparsed, so defaults and rounding match those of doubles:
      // 1234567 with N0 gives "1,234,567".
      return FormatDouble(static_cast<double>(value), fmt);
    default: return ToText(value);
  }
}

}  // namespace

// ---- text forms ----

std::string ToText(std::string_view text) { return std::string(text); }
std::string ToText(bool value) { return value ? "True" : "False"; }
std::string ToText(char value) { return std::string(1, value); }
std::string ToText(long long value) { return std::to_string(value); }
std::string ToText(unsigned long long value) { return std::to_string(value); }
std::string ToText(double value) { return Shortest(value); }
// Kept apart from double because the shortest digits depend on the type: 0.1f gives "0.1" here,
// but "0.10000000149011612" once widened to double.
std::string ToText(float value) { return Shortest(value); }
std::string ToText(const DateTime& value) { return value.ToString(); }
std::string ToText(const std::exception& value) { return value.what(); }
std::string ToText(std::nullptr_t) { return "Null"; }

// Strings and booleans ignore the specifier. The last branch takes the two integer types, the only
// alternatives left in the variant.
std::string FormatArg::Format(std::string_view fmt) const {
  return std::visit(
      [&](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>)
          return v;
        else if constexpr (std::is_same_v<T, bool>)
          return ToText(v);
        else if constexpr (std::is_same_v<T, DateTime>)
          return fmt.empty() ? v.ToString() : v.ToString(fmt);
        else if constexpr (std::is_same_v<T, double>)
          return fmt.empty() ? ToText(v) : FormatDouble(v, fmt);
        else
          return fmt.empty() ? ToText(v) : FormatInteger(v, fmt);
      },
      m_value);
}

std::string FormatComposite(std::string_view format, std::initializer_list<FormatArg> args) {
  std::string out;
  out.reserve(format.size() + 16 * args.size());
  std::size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (c == '}') {
      if (i + 1 < format.size() && format[i + 1] == '}') ++i;
      out += '}';
      ++i;
      continue;
    }
    if (c != '{') {
      out += c;
      ++i;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '{') {
      out += '{';
      i += 2;
      continue;
    }
    // The first '}' ends the placeholder, so a format part cannot contain one. With no closing
    // brace the rest is copied as text and the scan ends.
    const std::size_t close = format.find('}', i + 1);
    if (close == std::string_view::npos) {
      out.append(format.substr(i));
      break;
    }
    const std::string_view item = format.substr(i + 1, close - i - 1);
    // The colon is looked for before the comma: a pattern such as "HH:mm" keeps its later colons,
    // and a comma inside a pattern is not taken for an alignment.
    const std::size_t colon = item.find(':');
    const std::string_view head = item.substr(0, colon);
    const std::string_view fmt = colon == std::string_view::npos ? std::string_view{} : item.substr(colon + 1);
    const std::size_t comma = head.find(',');
    auto trim = [](std::string_view s) {
      while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
      while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
      return s;
    };
    const std::string_view indexText = trim(head.substr(0, comma));
    const std::string_view alignText =
        comma == std::string_view::npos ? std::string_view{} : trim(head.substr(comma + 1));
    std::size_t index = 0;
    int align = 0;
    bool ok = !indexText.empty();
    if (ok) {
      // index is unsigned, so a minus sign fails to parse. The end check rejects "1x", and the
      // bound check keeps args.begin() + index inside the list.
      const auto r = std::from_chars(indexText.data(), indexText.data() + indexText.size(), index);
      ok = r.ec == std::errc() && r.ptr == indexText.data() + indexText.size() && index < args.size();
    }
    if (ok && comma != std::string_view::npos) {
      const auto r = std::from_chars(alignText.data(), alignText.data() + alignText.size(), align);
      // The range limits how much padding one placeholder can ask for and keeps abs() below from
      // meeting the smallest int, whose absolute value does not fit.
      ok = !alignText.empty() && r.ec == std::errc() && r.ptr == alignText.data() + alignText.size() &&
           align > -10000 && align < 10000;
    }
    if (!ok) {
      out.append(format.substr(i, close - i + 1));
      i = close + 1;
      continue;
    }
    std::string text = (args.begin() + index)->Format(fmt);
    // The alignment is a minimum width, so longer text is not cut. For 42, an alignment of 5 gives
    // three spaces and then "42"; -5 puts the spaces after it.
    const std::size_t width = static_cast<std::size_t>(std::abs(align));
    if (text.size() < width) {
      if (align > 0) text.insert(0, width - text.size(), ' ');
      else text.append(width - text.size(), ' ');
    }
    out += text;
    i = close + 1;
  }
  return out;
}

// ---- DDebug ----

bool DDebug::Enabled() {
  // Without a configuration the answer is no, so messages logged before one exists are dropped,
  // not held.
  const GameConfig* config = GameConfig::Instance();
  return config != nullptr && config->SimpleDebug;
}

void DDebug::WriteLog(const std::string& text) { engine::Log::Info(text); }
void DDebug::WriteWarning(const std::string& text) { engine::Log::Warning(text); }
void DDebug::WriteError(const std::string& text, const engine::GameObject*) { engine::Log::Error(text); }

}  // namespace core
