/*
 * Gives each kind of value its name, its zero and its log text. All three switch over ValueType,
 * and Describe gets that type from the variant's index, so a new kind needs an entry in the
 * variant, in the enum at the same position, and in each switch.
 */
#include "native/value.h"

#include <sstream>

namespace native {

const char* TypeName(ValueType type) {
  switch (type) {
    case ValueType::Null: return "null";
    case ValueType::Text: return "text";
    case ValueType::Bool: return "bool";
    case ValueType::Int: return "int";
    case ValueType::Long: return "long";
    case ValueType::Float: return "float";
    case ValueType::Bytes: return "bytes";
    case ValueType::Texts: return "text array";
    case ValueType::Activity: return "activity";
  }
  return "?";
}

Value DefaultValue(ValueType type) {
  switch (type) {
    case ValueType::Null: return Value();
    case ValueType::Text: return std::string();
    case ValueType::Bool: return false;
    // The exact width picks the variant alternative, so the returned value's TypeOf equals the
    // type asked for.
    case ValueType::Int: return std::int32_t{0};
    case ValueType::Long: return std::int64_t{0};
    case ValueType::Float: return 0.0f;
    case ValueType::Bytes: return Bytes();
    case ValueType::Texts: return Texts();
    case ValueType::Activity: return Activity();
  }
  return Value();
}

namespace {

// The limit counts bytes, not characters: 80 bytes are shown whole, while 81 are shown as the
// first 80 followed by three dots.
void Quote(std::ostringstream& out, const std::string& text) {
  constexpr std::size_t kShown = 80;
  out << '"' << text.substr(0, kShown) << (text.size() > kShown ? "..." : "") << '"';
}

}  // namespace

std::string Describe(const Value& v) {
  std::ostringstream out;
  // Each std::get relies on the enum and the variant sharing one order; a mismatch would throw
  // std::bad_variant_access.
  switch (TypeOf(v)) {
    case ValueType::Null: out << "null"; break;
    case ValueType::Text: Quote(out, std::get<std::string>(v)); break;
    case ValueType::Bool: out << (std::get<bool>(v) ? "true" : "false"); break;
    case ValueType::Int: out << std::get<std::int32_t>(v); break;
    // The suffix tells widths apart in a log: an int 5 prints as 5, a long 5 as 5L.
    case ValueType::Long: out << std::get<std::int64_t>(v) << 'L'; break;
    case ValueType::Float: out << std::get<float>(v) << 'f'; break;
    case ValueType::Bytes: out << '<' << std::get<Bytes>(v).size() << " bytes>"; break;
    case ValueType::Texts: {
      out << '[';
      const Texts& texts = std::get<Texts>(v);
      for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i) out << ", ";
        Quote(out, texts[i]);
      }
      out << ']';
      break;
    }
    case ValueType::Activity: out << "activity"; break;
  }
  return out.str();
}

}  // namespace native
