#pragma once
// Values that cross to the device side: the arguments of a call and its
// result. Each kind matches one device-side type (text, bool, int, long,
// float, a byte array, a text array, the current activity); Null is a null
// text, or no result.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace native {

using Bytes = std::vector<std::uint8_t>;
using Texts = std::vector<std::string>;

// Stands for the current activity when a method takes it as an argument.
struct Activity {
  bool operator==(const Activity&) const = default;
};

using Value = std::variant<std::monostate, std::string, bool, std::int32_t, std::int64_t, float, Bytes, Texts, Activity>;

// In the order of Value's alternatives.
enum class ValueType { Null, Text, Bool, Int, Long, Float, Bytes, Texts, Activity };

inline ValueType TypeOf(const Value& v) { return static_cast<ValueType>(v.index()); }
const char* TypeName(ValueType type);
// The kind's zero: "", false, 0, an empty array.
Value DefaultValue(ValueType type);
// A short form for logs: texts quoted, byte arrays by length.
std::string Describe(const Value& v);

// The value kind a C++ result type reads; nothing for void.
template <class R>
constexpr std::optional<ValueType> ResultType() {
  if constexpr (std::is_void_v<R>) return std::nullopt;
  else if constexpr (std::is_same_v<R, std::string>) return ValueType::Text;
  else if constexpr (std::is_same_v<R, bool>) return ValueType::Bool;
  else if constexpr (std::is_same_v<R, std::int32_t>) return ValueType::Int;
  else if constexpr (std::is_same_v<R, std::int64_t>) return ValueType::Long;
  else if constexpr (std::is_same_v<R, float>) return ValueType::Float;
  else if constexpr (std::is_same_v<R, Bytes>) return ValueType::Bytes;
  else if constexpr (std::is_same_v<R, Texts>) return ValueType::Texts;
  else static_assert(!sizeof(R), "results are void, text, bool, int32, int64, float, Bytes or Texts");
}

// An argument as the device side takes it. Integers keep their width (int
// is int, int64_t is long); a double passes as float; nullptr is a null text.
template <class T>
Value ToValue(T&& arg) {
  using D = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<D, Value>) return std::forward<T>(arg);
  else if constexpr (std::is_same_v<D, bool>) return Value(arg);
  else if constexpr (std::is_same_v<D, std::nullptr_t>) return Value();
  else if constexpr (std::is_same_v<D, float> || std::is_same_v<D, double>) return Value(static_cast<float>(arg));
  else if constexpr (std::is_integral_v<D> && std::is_signed_v<D> && sizeof(D) == 4)
    return Value(static_cast<std::int32_t>(arg));
  else if constexpr (std::is_integral_v<D> && std::is_signed_v<D> && sizeof(D) == 8)
    return Value(static_cast<std::int64_t>(arg));
  else if constexpr (std::is_convertible_v<T, std::string_view>) return Value(std::string(std::string_view(arg)));
  else if constexpr (std::is_same_v<D, Bytes> || std::is_same_v<D, Texts> || std::is_same_v<D, Activity>)
    return Value(std::forward<T>(arg));
  else static_assert(!sizeof(D), "arguments are bool, int32, int64, float, text, Bytes, Texts or Activity");
}

}  // namespace native
