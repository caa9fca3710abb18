#pragma once
// The app's logging facade. Messages, warnings and formatted messages reach
// the engine log only while GameConfig::Instance()->SimpleDebug is set (read at
// every call; nothing is formatted otherwise); errors always do.

#include <concepts>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "core/date_time.h"

namespace engine {
class GameObject;
}

namespace core {

// The text form of a value as the log writes it: text as it is, True/False,
// numbers in the invariant form, dates as "yyyy-MM-dd HH:mm:ss", exceptions
// as their message; types with a ToString() member or an operator<< use those.
std::string ToText(std::string_view text);
inline std::string ToText(const std::string& text) { return text; }
inline std::string ToText(const char* text) { return text ? std::string(text) : std::string(); }
std::string ToText(bool value);
std::string ToText(char value);
std::string ToText(long long value);
std::string ToText(unsigned long long value);
std::string ToText(double value);
std::string ToText(float value);
std::string ToText(const DateTime& value);
std::string ToText(const std::exception& value);
std::string ToText(std::nullptr_t);

template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
std::string ToText(T value) {
  if constexpr (std::is_signed_v<T>)
    return ToText(static_cast<long long>(value));
  else
    return ToText(static_cast<unsigned long long>(value));
}

template <class T>
  requires std::is_enum_v<T>
std::string ToText(T value) {
  return ToText(static_cast<std::underlying_type_t<T>>(value));
}

template <class T>
  requires(!std::is_arithmetic_v<T> && !std::is_enum_v<T> && !std::is_convertible_v<const T&, std::string_view> &&
           !std::is_base_of_v<std::exception, T> && requires(const T& t) {
             { t.ToString() } -> std::convertible_to<std::string>;
           })
std::string ToText(const T& value) {
  return value.ToString();
}

template <class T>
  requires(!std::is_arithmetic_v<T> && !std::is_enum_v<T> && !std::is_convertible_v<const T&, std::string_view> &&
           !std::is_base_of_v<std::exception, T> && !std::is_pointer_v<T> &&
           !requires(const T& t) { t.ToString(); } && requires(std::ostream& os, const T& t) { os << t; })
std::string ToText(const T& value) {
  std::ostringstream os;
  os << value;
  return os.str();
}

// One argument of a composite format.
class FormatArg {
 public:
  template <class T>
  FormatArg(const T& value) : m_value(Convert(value)) {}  // NOLINT: implicit by design

  // The argument formatted with a format specifier (the part after ':').
  std::string Format(std::string_view fmt) const;

 private:
  using Value = std::variant<std::string, long long, unsigned long long, double, DateTime, bool>;
  template <class T>
  static Value Convert(const T& value) {
    if constexpr (std::is_same_v<T, bool>)
      return value;
    else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, char> && std::is_signed_v<T>)
      return static_cast<long long>(value);
    else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, char>)
      return static_cast<unsigned long long>(value);
    else if constexpr (std::is_floating_point_v<T>)
      return static_cast<double>(value);
    else if constexpr (std::is_same_v<T, DateTime>)
      return value;
    else
      return ToText(value);
  }
  Value m_value;
};

// .NET-style composite formatting: "{index[,alignment][:format]}", with "{{"
// and "}}" for braces. Numbers take D, F, N, X and E with a precision; dates
// take a custom pattern. A placeholder that is malformed or names a missing
// argument is copied as it stands.
std::string FormatComposite(std::string_view format, std::initializer_list<FormatArg> args);

class DDebug {
 public:
  // Whether the gated operations write (the configuration's SimpleDebug).
  static bool Enabled();

  template <class T>
  static void Log(const T& message) {
    if (Enabled()) WriteLog(ToText(message));
  }
  template <class T>
  static void LogWarning(const T& message) {
    if (Enabled()) WriteWarning(ToText(message));
  }
  template <class... Args>
  static void LogFormat(std::string_view format, const Args&... args) {
    if (Enabled()) WriteLog(FormatComposite(format, {FormatArg(args)...}));
  }
  // Always written. The engine log has no object links; the context is
  // accepted for callers that name the object concerned.
  template <class T>
  static void LogError(const T& message, const engine::GameObject* context = nullptr) {
    WriteError(ToText(message), context);
  }

 private:
  static void WriteLog(const std::string& text);
  static void WriteWarning(const std::string& text);
  static void WriteError(const std::string& text, const engine::GameObject* context);
};

}  // namespace core
