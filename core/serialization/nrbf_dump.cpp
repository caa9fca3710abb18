/*
 * Turns a parsed message of serialized records into indented JSON text with two parts: "root", the
 * object graph, and "layouts", the member lists of its classes. DumpBytes parses the input and
 * hands the message to Dump, which has a Dumper build a tree of Json values and then prints that
 * tree. Dumper walks the graph twice over the same code: the first walk counts how often each node
 * is reached, and the second writes an id on shared nodes and a reference where they come up
 * again. One Budget is charged along the way for the memory taken, and content that does not fit
 * together ends the dump with a FormatError.
 */
#include "core/serialization/nrbf_dump.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "core/date_time.h"
#include "core/serialization/type_name.h"

namespace Serialization::nrbf {
namespace {

// ---- JSON ----

struct Json {
  enum class Kind : std::uint8_t { Raw, Str, Arr, Obj };
  Kind kind = Kind::Raw;
  std::string text;                                  // Raw: as printed; Str: the UTF-8 value
  std::vector<Json> items;         // Arr; Obj: the member values
  // Parallel to items in an Obj: keys[i] names items[i], so both must grow together, as Add makes
  // them do. Members print in the order they were added, and a repeated name is not looked for.
  std::vector<std::string> keys;   // Obj: the member names

  static Json Raw(std::string t);
  static Json Str(std::string t);
  static Json Null();
  static Json Arr();
  static Json Obj();
  // Print uses this to choose between a one-line and a multi-line array, and DictionaryBody to
  // decide whether a key has text it can compare.
  bool Scalar() const { return kind == Kind::Raw || kind == Kind::Str; }
  Json& Add(std::string key, Json value);
};

Json Json::Raw(std::string t) {
  Json j;
  j.text = std::move(t);
  return j;
}
Json Json::Str(std::string t) {
  Json j;
  j.kind = Kind::Str;
  j.text = std::move(t);
  return j;
}
Json Json::Null() { return Raw("null"); }
Json Json::Arr() {
  Json j;
  j.kind = Kind::Arr;
  return j;
}
Json Json::Obj() {
  Json j;
  j.kind = Kind::Obj;
  return j;
}
Json& Json::Add(std::string key, Json value) {
  keys.push_back(std::move(key));
  items.push_back(std::move(value));
  return *this;
}

// Decodes one UTF-8 sequence (already validated) at `p`.
std::uint32_t NextCodePoint(const unsigned char*& p) {
  const unsigned c = *p;
  if (c < 0x80) return *p++;
  const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
  // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
  // bytes to follow. E2 82 AC has extra = 2, so cp starts at 2, becomes 0x82 and ends as 0x20AC,
  // and p moves on by three.
  std::uint32_t cp = c & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) cp = (cp << 6) | (p[i] & 0x3F);
  p += extra + 1;
  return cp;
}

// Where printed text goes: a string, or a count of its length.
struct TextSink {
  std::string& out;
  void Put(char c) { out += c; }
  void Put(std::string_view t) { out.append(t); }
};
// Has the same Put calls as TextSink, so the one Print template can measure a document without
// storing it, and the measured length cannot drift from the printed one.
struct CountSink {
  std::size_t n = 0;
  void Put(char) { ++n; }
  void Put(std::string_view t) { n += t.size(); }
};

// Writes a JSON string made of printable ASCII alone; the rest becomes escapes, so the output does
// not depend on how a reader decodes it. The input must be valid UTF-8, since NextCodePoint reads
// on by what the lead byte says, without looking at the end.
template <class Sink>
void Quote(Sink& out, const std::string& s) {
  static const char* hex = "0123456789abcdef";
  out.Put('"');
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  const auto unit = [&](std::uint32_t c) {
    switch (c) {
      case '"': out.Put("\\\""); return;
      case '\\': out.Put("\\\\"); return;
      case '\n': out.Put("\\n"); return;
      case '\r': out.Put("\\r"); return;
      case '\t': out.Put("\\t"); return;
      default: break;
    }
    if (c < 0x20 || c > 0x7E) {
      out.Put("\\u");
      // Highest four bits first, with leading zeros kept: 0xE9 comes out as 00e9.
      for (int shift = 12; shift >= 0; shift -= 4) out.Put(hex[(c >> shift) & 0xF]);
    } else {
      out.Put(static_cast<char>(c));
    }
  };
  while (p < end) {
    const std::uint32_t cp = NextCodePoint(p);
    // Code points past 0xFFFF need a surrogate pair. For 0x1F600 the remainder is 0xF600, whose
    // upper bits give 0xD83D and whose low ten bits give 0xDE00.
    if (cp >= 0x10000) {
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
  }
  out.Put('"');
}

template <class Sink>
void Indent(Sink& out, int n) {
  for (int i = 0; i < n; ++i) out.Put("  ");
}

// Recursive printer. The value starts wherever the caller left the line, and `indent` is the level
// of its closing bracket; children go one level deeper.
template <class Sink>
void Print(Sink& out, const Json& j, int indent) {
  switch (j.kind) {
    case Json::Kind::Raw: out.Put(j.text); return;
    case Json::Kind::Str: Quote(out, j.text); return;
    case Json::Kind::Arr: {
      // One line is used when no item is an array or object, as for a member's name and type pair.
      // An empty array counts as flat too, so it prints as [].
      const bool flat = std::all_of(j.items.begin(), j.items.end(), [](const Json& i) { return i.Scalar(); });
      if (flat) {
        out.Put('[');
        for (std::size_t i = 0; i < j.items.size(); ++i) {
          if (i > 0) out.Put(", ");
          Print(out, j.items[i], indent);
        }
        out.Put(']');
        return;
      }
      out.Put("[\n");
      for (std::size_t i = 0; i < j.items.size(); ++i) {
        Indent(out, indent + 1);
        Print(out, j.items[i], indent + 1);
        out.Put(i + 1 < j.items.size() ? ",\n" : "\n");
      }
      Indent(out, indent);
      out.Put(']');
      return;
    }
    case Json::Kind::Obj: {
      if (j.keys.empty()) {
        out.Put("{}");
        return;
      }
      out.Put("{\n");
      for (std::size_t i = 0; i < j.keys.size(); ++i) {
        Indent(out, indent + 1);
        Quote(out, j.keys[i]);
        out.Put(": ");
        Print(out, j.items[i], indent + 1);
        out.Put(i + 1 < j.keys.size() ? ",\n" : "\n");
      }
      Indent(out, indent);
      out.Put('}');
      return;
    }
  }
}

// Prints twice, first to learn the length and then into a string reserved to that size, so large
// output is not copied again and again as it grows. The extra one is the final newline.
std::string PrintTop(const Json& j) {
  CountSink count;
  Print(count, j, 0);
  std::string out;
  out.reserve(count.n + 1);
  TextSink sink{out};
  Print(sink, j, 0);
  out += '\n';
  return out;
}

// Gives Layouts a sort key in UTF-16 order, which differs from UTF-8 byte order: U+10000 starts
// with the unit 0xD800 and so sorts before U+FFFD, while its UTF-8 bytes would sort after.
std::u16string Utf16(const std::string& s) {
  std::u16string out;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    const std::uint32_t cp = NextCodePoint(p);
    if (cp >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

// ---- numbers ----

// The significant digits of |v| printed to `count` of them, and the decimal exponent.
std::string PrintedDigits(double v, int count, int& exponent) {
  // Large enough for the longest request made here, 1000 digits, plus the point and exponent. With
  // v = 1234.5 and count = 6 the buffer holds 1.23450e+03, which yields the digits 123450 and the
  // exponent 3.
  char buf[1100];
  std::snprintf(buf, sizeof buf, "%.*e", count - 1, std::fabs(v));
  const char* e = std::strchr(buf, 'e');
  exponent = std::atoi(e + 1);
  std::string digits;
  for (const char* p = buf; p < e; ++p)
    if (*p != '.') digits += *p;
  return digits;
}

// The first `precision` significant digits of |v| (not zero), rounded half
// away from zero from its exact decimal expansion, and its decimal exponent.
void RoundedDigits(double v, int precision, std::string& digits, int& exponent) {
  const auto n = static_cast<std::size_t>(precision);
  // The extra digits show which way to round and guarantee that `rest` is not empty below.
  std::string all = PrintedDigits(v, precision + 24, exponent);
  const std::string_view rest = std::string_view(all).substr(n);
  // The printed tail has itself been rounded, so 5000... may be a true half or a value just below
  // it that was carried up. Such cases are printed again with enough digits to be exact.
  const bool nearHalf = (rest[0] == '5' && rest.find_first_not_of('0', 1) == std::string_view::npos) ||
                        rest.starts_with("4999999999");
  // Near a tie the expansion decides; a double's has at most 767 significant digits.
  if (nearHalf) all = PrintedDigits(v, 1000, exponent);
  digits = all.substr(0, n);
  // The next digit alone settles it from here on: 5 or more means at least half. With precision 2,
  // 0.125 has the digits 125 and becomes 13, not the 12 that rounding half to even would give.
  if (all[n] < '5') return;
  // Carries the increment leftwards: trailing nines turn to zeros until a digit that can take the
  // one is found, so 1299 becomes 1300.
  std::size_t i = n;
  while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
  if (i > 0) {
    ++digits[i - 1];
  } else {
    // All digits were nines. 9.996 at precision 3 has left 000; the new leading 1 makes 1000,
    // dropping the last digit keeps three, and the exponent rises from 0 to 1, giving 10.
    digits.insert(digits.begin(), '1');
    digits.pop_back();
    ++exponent;
  }
}

// The class library's "G" form with `precision` significant digits.
std::string FormatG(double v, int precision) {
  // RoundedDigits needs a nonzero value. Negative zero compares equal to zero as well, so it
  // prints without a sign.
  if (v == 0) return "0";
  const bool negative = v < 0;
  std::string digits;
  int exponent = 0;
  RoundedDigits(v, precision, digits, exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = negative ? "-" : "";
  // Plain notation covers exponents from -4 up to precision - 1; the others get the E form. So
  // 0.0001 stays as it is, while 0.00001 becomes 1E-05.
  if (exponent > -5 && exponent < precision) {
    if (exponent >= 0) {
      const auto whole = static_cast<std::size_t>(exponent) + 1;
      // Trailing zeros were stripped above, so whole numbers may need them back: 1200 has the
      // digits 12 and four whole places, hence two zeros. For 12.5 the digits 125 are split after
      // the second instead.
      if (digits.size() <= whole) {
        out += digits + std::string(whole - digits.size(), '0');
      } else {
        out += digits.substr(0, whole) + "." + digits.substr(whole);
      }
    } else {
      // An exponent of -3 puts two zeros after the point, so the digits 25 become 0.0025.
      out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    return out;
  }
  out += digits.substr(0, 1);
  if (digits.size() > 1) out += "." + digits.substr(1);
  char exp[16];
  // The sign is written for positive exponents too, and the exponent has at least two digits:
  // 1E+20, 2.5E-07, 1E+100.
  std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return out + exp;
}

// JSON has no number tokens for NaN and the infinities, so they become strings. Catching them here
// also keeps them from the digit code, which expects a printed exponent. Narrowing to float loses
// nothing, as a single was widened from one.
Json Real(double v, bool single) {
  if (std::isnan(v)) return Json::Str("NaN");
  if (std::isinf(v)) return Json::Str(v > 0 ? "Infinity" : "-Infinity");
  return Json::Raw(single ? FormatSingle(static_cast<float>(v)) : FormatDouble(v));
}

// ---- the graph ----

class Dumper {
 public:
  Dumper(const Message& m, Budget& budget, const ReadLimits& limits)
      : m_msg(m), m_budget(budget), m_limits(limits), m_visits(m.nodes.size(), 0), m_ids(m.nodes.size(), 0) {
    // Pays for one four-byte entry per node in each of m_visits and m_ids.
    m_budget.Charge(m.nodes.size() * 8);
    // The class library reads every empty byte[] as one and the same array.
    for (std::uint32_t n = 0; n < m.nodes.size(); ++n) {
      const Node& node = m.nodes[n];
      if (node.kind == Node::Kind::PrimitiveArray && node.singleRecord && node.prim == PrimitiveType::Byte &&
          node.length == 0) {
        // The first empty byte[] stands for all of them: NodeValue counts and numbers the others
        // under this index.
        m_emptyBytes = n;
        break;
      }
    }
  }

  // The second walk depends on the counts of the first, because a node must show its id at its
  // first appearance, before the later ones have been seen. The tree of the counting walk is
  // thrown away, though building it is charged as well. Both walks must reach the same nodes, so a
  // branch on m_counting must not skip part of the graph.
  Json Graph() {
    const Val root{Val::Kind::Node, PrimitiveType::None, m_msg.Root()};
    m_counting = true;
    Value(root, false);
    m_counting = false;
    return Value(root, false);
  }

  Json Layouts() {
    // Sorts the layouts and drops repeats at once. The printed layout is part of the key, so two
    // classes of the same name are both listed if their members or libraries differ, while
    // identical ones fall together.
    std::map<std::u16string, Json> sorted;
    for (const ClassMeta& meta : m_msg.metas) {
      Json o = Json::Obj();
      o.Add("class", Json::Str(meta.name));
      if (meta.libraryId >= 0) o.Add("library", Json::Str(Library(meta.libraryId)));
      Json members = Json::Arr();
      for (std::size_t i = 0; i < meta.memberNames.size(); ++i) {
        Json pair = Json::Arr();
        pair.items.push_back(Json::Str(meta.memberNames[i]));
        pair.items.push_back(Json::Str(TypeText(meta.memberTypes[i])));
        members.items.push_back(std::move(pair));
      }
      o.Add("members", std::move(members));
      // The separator sorts below printable characters, so a name comes before a longer name that
      // begins with it, whatever the layout text after it says.
      std::string key = meta.name + '\x01' + PrintTop(o);
      // Three times the size covers the key and its UTF-16 copy, which takes at most two bytes for
      // each byte of UTF-8.
      m_budget.Charge(key.size() * 3 + 256);
      sorted.emplace(Utf16(key), std::move(o));
    }
    Json arr = Json::Arr();
    for (auto& [key, o] : sorted) arr.items.push_back(std::move(o));
    return arr;
  }

 private:
  // Marked noreturn so that a branch ending in Fail needs no return value, and the code after a
  // check may rely on what was checked.
  [[noreturn]] void Fail(const std::string& what) const { throw FormatError(what); }

  void Charge(std::size_t bytes = 0) { m_budget.Charge(sizeof(Json) + bytes); }
  // Room for `n` items or members, charged before it is taken.
  void Reserve(Json& j, std::size_t n) {
    if (j.kind == Json::Kind::Arr) {
      m_budget.Charge(n * sizeof(Json));
      j.items.reserve(n);
    } else {
      m_budget.Charge(n * (sizeof(std::string) + sizeof(Json)));
      j.keys.reserve(n);
      j.items.reserve(n);
    }
  }

  std::string Library(std::int32_t id) const {
    const std::string_view name = m_msg.LibraryName(id);
    // An empty name alone does not prove a library missing; it may be declared with an empty name,
    // which is then shown as such. An undeclared id 7 prints as (undeclared library 7).
    return name.empty() && !m_msg.libraries.count(id) ? "(undeclared library " + std::to_string(id) + ")"
                                                      : std::string(name);
  }

  // Describes a declared slot for the layouts and for error messages. Unlike TypeOf, which
  // describes an actual node, it keeps class names as stored and adds their library.
  std::string TypeText(const TypeSpec& t) const {
    switch (t.type) {
      case BinaryType::Primitive: return PrimitiveName(t.prim);
      case BinaryType::String: return "String";
      case BinaryType::Object: return "Object";
      case BinaryType::SystemClass: return "SystemClass " + t.className;
      case BinaryType::Class: return "Class " + t.className + " @ " + Library(t.libraryId);
      case BinaryType::ObjectArray: return "Object[]";
      case BinaryType::StringArray: return "String[]";
      case BinaryType::PrimitiveArray: return std::string(PrimitiveName(t.prim)) + "[]";
    }
    return "?";
  }

  // A primitive value stored at `offset`; `size` gets the bytes it took.
  Json Primitive(PrimitiveType p, std::uint32_t offset, bool objectSlot, std::size_t* size = nullptr) {
    Charge(32);
    return PrimitiveJson(p, offset, objectSlot, size);
  }
  // The same, charging nothing (the caller charges what it keeps).
  Json PrimitiveJson(PrimitiveType p, std::uint32_t offset, bool objectSlot, std::size_t* size = nullptr) {
    Json j;
    // Char and Decimal replace this further down, because their stored length depends on the
    // value. PrimitiveItems steps through packed arrays by the reported size, so a path that
    // returns early has to set it too.
    std::size_t n = static_cast<std::size_t>(PrimitiveSize(p));
    switch (p) {
      case PrimitiveType::Boolean: j = Json::Raw(m_msg.data[offset] != 0 ? "true" : "false"); break;
      case PrimitiveType::Byte: j = Json::Raw(std::to_string(m_msg.data[offset])); break;
      case PrimitiveType::SByte: j = Json::Raw(std::to_string(m_msg.Load<std::int8_t>(offset))); break;
      case PrimitiveType::Int16: j = Json::Raw(std::to_string(m_msg.Load<std::int16_t>(offset))); break;
      case PrimitiveType::UInt16: j = Json::Raw(std::to_string(m_msg.Load<std::uint16_t>(offset))); break;
      case PrimitiveType::Int32: j = Json::Raw(std::to_string(m_msg.Load<std::int32_t>(offset))); break;
      case PrimitiveType::UInt32: j = Json::Raw(std::to_string(m_msg.Load<std::uint32_t>(offset))); break;
      case PrimitiveType::Int64: j = Json::Raw(std::to_string(m_msg.Load<std::int64_t>(offset))); break;
      case PrimitiveType::UInt64: j = Json::Raw(std::to_string(m_msg.Load<std::uint64_t>(offset))); break;
      case PrimitiveType::Single: j = Real(m_msg.Load<float>(offset), true); break;
      case PrimitiveType::Double: j = Real(m_msg.Load<double>(offset), false); break;
      case PrimitiveType::DateTime: {
        if (size) *size = n;
        const auto bits = m_msg.Load<std::uint64_t>(offset);
        // The top two bits carry the kind: 0 is Unspecified, 1 is Utc, and both 2 and 3 print as
        // Local. The mask takes the ticks out of the same word.
        const unsigned kind = static_cast<unsigned>(bits >> 62);
        j = Json::Obj();
        j.Add("$type", Json::Str("DateTime"));
        j.Add("ticks", Json::Raw(std::to_string(bits & core::DateTime::TicksMask)));
        j.Add("kind", Json::Str(kind == 0 ? "Unspecified" : kind == 1 ? "Utc" : "Local"));
        return j;  // not a primitive of the class library: never shows its type
      }
      case PrimitiveType::TimeSpan:
        if (size) *size = n;
        j = Json::Obj();
        j.Add("$type", Json::Str("TimeSpan"));
        j.Add("ticks", Json::Raw(std::to_string(m_msg.Load<std::int64_t>(offset))));
        return j;
      case PrimitiveType::Char: {
        const std::uint8_t first = m_msg.data[offset];
        // The lead byte tells the length of the UTF-8 sequence: 0x41 takes one byte, 0xC3 two,
        // 0xE2 three and 0xF0 four.
        n = first < 0x80 ? 1 : first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
        j = Json::Str(std::string(reinterpret_cast<const char*>(m_msg.Bytes(offset)), n));
        break;
      }
      case PrimitiveType::Decimal: {
        // Decimals are stored as length-prefixed text. Reading moves `pos` past the prefix and the
        // text, so the difference is the full stored size. The text is printed unquoted as it
        // stands, with no trip through a double that could lose digits.
        std::size_t pos = offset;
        std::string_view text;
        ReadLengthPrefixed(m_msg.data, pos, text);
        n = pos - offset;
        j = Json::Raw(std::string(text));
        break;
      }
      default: Fail("a primitive of an unknown type");
    }
    if (size) *size = n;
    // A slot declared Object does not say what it holds, so the value names its own type: an Int32
    // of 5 becomes an object with $type Int32 and value 5. Elsewhere the layout already tells the
    // type.
    if (objectSlot) {
      Json boxed = Json::Obj();
      boxed.Add("$type", Json::Str(PrimitiveName(p)));
      boxed.Add("value", std::move(j));
      return boxed;
    }
    return j;
  }

  // `objectSlot` affects primitives alone; class and array nodes state their $type in any slot. A
  // run of nulls is refused because one Val would stand for several values here, and Elements is
  // the place that expands it.
  Json Value(const Val& v, bool objectSlot) {
    switch (v.kind) {
      case Val::Kind::Null: Charge(); return Json::Null();
      case Val::Kind::Primitive: return Primitive(v.prim, v.data, objectSlot);
      case Val::Kind::NullRun: Fail("a run of nulls outside an array");
      case Val::Kind::Reference:
      case Val::Kind::Node: {
        const std::uint32_t n = m_msg.Target(v);
        if (n == Message::kNone) Fail("a reference to the missing object id " + std::to_string(v.RefId()));
        return NodeValue(n);
      }
    }
    return Json::Null();
  }

  struct DepthGuard {
    // Bounds the recursion of NodeValue through class and array bodies, so that deeply nested
    // input ends in an error before it can use up the stack.
    Dumper& d;
    explicit DepthGuard(Dumper& dumper) : d(dumper) {
      if (++d.m_depth > d.m_limits.maxDepth) {
        // The destructor does not run when a constructor throws, so the count has to be put back
        // by hand.
        --d.m_depth;
        d.Fail("records nest too deeply");
      }
    }
    ~DepthGuard() { --d.m_depth; }
  };

  // Returns the slot itself, inside the message's value table, or null when there is no such
  // member. The node must be a class: for an array of values, `meta` is an index into elementTypes
  // instead.
  const Val* Member(const Node& node, std::string_view name) const {
    const ClassMeta& meta = m_msg.metas[node.meta];
    for (std::size_t i = 0; i < meta.memberNames.size(); ++i)
      if (meta.memberNames[i] == name) return m_msg.ValuesOf(node) + i;
    return nullptr;
  }
  // Finds the member's index from the distance between pointers, so `slot` must come from Member
  // called on the same node.
  bool ObjectMember(const Node& node, const Val* slot) const {
    const ClassMeta& meta = m_msg.metas[node.meta];
    return meta.memberTypes[static_cast<std::size_t>(slot - m_msg.ValuesOf(node))].type == BinaryType::Object;
  }

  // An enum is stored as a class whose one member is the primitive value__. NodeValue prints just
  // that number, without $type or id.
  static bool IsEnum(const ClassMeta& meta) {
    return meta.memberNames.size() == 1 && meta.memberNames[0] == "value__" &&
           meta.memberTypes[0].type == BinaryType::Primitive;
  }

  // Strings and enums return before the depth guard and the identity steps, so they are written
  // out in full each time, even when shared. For the rest, the identity check has to come before
  // the body, since that is what ends cycles.
  Json NodeValue(std::uint32_t n) {
    const Node& node = m_msg.nodes[n];
    if (node.kind == Node::Kind::String) {
      Charge(node.count);
      return Json::Str(std::string(m_msg.StringOf(node)));
    }
    if (node.kind == Node::Kind::Class && IsEnum(m_msg.metas[node.meta])) {
      const Val& v = m_msg.ValuesOf(node)[0];
      return Primitive(v.prim, v.data, false);
    }
    DepthGuard depth(*this);
    Charge();
    Json obj = Json::Obj();
    // Four covers $type and $id plus the two members the longest special bodies add, such as
    // lengths and items; plain classes need one more for each member.
    Reserve(obj, 4 + (node.kind == Node::Kind::Class ? m_msg.metas[node.meta].memberNames.size() : 0));
    obj.Add("$type", Json::Str(TypeOf(node)));
    // Value types (negative ids) have no identity.
    const bool identity = node.kind != Node::Kind::Class || node.id > 0;
    // Only the index is redirected; `node` still refers to this array, which is just as empty, so
    // the body is the same.
    if (node.kind == Node::Kind::PrimitiveArray && node.singleRecord && node.prim == PrimitiveType::Byte &&
        node.length == 0)
      n = m_emptyBytes;
    if (identity) {
      // The first visit goes on into the body, while later ones just add to the count and stop, so
      // a cycle ends here. The null goes into a tree that is discarded.
      if (m_counting) {
        if (m_visits[n]++ > 0) return Json::Null();
      } else if (m_visits[n] > 1) {
        if (m_ids[n] != 0) {
          Json ref = Json::Obj();
          ref.Add("$ref", Json::Raw(std::to_string(m_ids[n])));
          return ref;
        }
        // Set before the body is walked, so that a path leading back here finds it. If A holds B
        // and B holds A, then A was counted twice and gets $id 1, B was counted once and gets
        // none, and the inner A becomes a $ref to 1.
        m_ids[n] = m_nextId++;
        obj.Add("$id", Json::Raw(std::to_string(m_ids[n])));
      }
    }
    if (node.kind == Node::Kind::Class) ClassBody(node, obj);
    else ArrayBody(node, obj);
    return obj;
  }

  std::string TypeOf(const Node& node) const {
    if (node.kind == Node::Kind::Class) return DisplayName(m_msg.metas[node.meta].name);
    std::string element;
    if (node.kind == Node::Kind::PrimitiveArray) {
      element = PrimitiveName(node.prim);
    } else {
      const TypeSpec& t = m_msg.elementTypes[node.meta];
      switch (t.type) {
        case BinaryType::Primitive: element = PrimitiveName(t.prim); break;
        case BinaryType::String: element = "String"; break;
        case BinaryType::Object: element = "Object"; break;
        case BinaryType::SystemClass:
        case BinaryType::Class: element = DisplayName(t.className); break;
        case BinaryType::ObjectArray: element = "Object[]"; break;
        case BinaryType::StringArray: element = "String[]"; break;
        case BinaryType::PrimitiveArray: element = std::string(PrimitiveName(t.prim)) + "[]"; break;
      }
    }
    // One comma fewer than the rank: [] for one dimension, [,,] for three.
    return element + "[" + std::string(static_cast<std::size_t>(node.rank - 1), ',') + "]";
  }

  // Cuts off the type arguments, so List`1 is recognised whatever it holds. Without a bracket,
  // find gives npos and the whole name is kept.
  static std::string_view GenericName(std::string_view name) { return name.substr(0, name.find('[')); }

  // A value must be of the kind its slot declares; the class library refuses
  // a file where it is not (a string where an Int32[] belongs).
  bool SlotHolds(const TypeSpec& declared, const Val& v) const {
    // Just nodes and references are checked against the declaration; nulls and inline primitives
    // pass here.
    if (v.kind == Val::Kind::Null || v.kind == Val::Kind::NullRun || v.kind == Val::Kind::Primitive) return true;
    const std::uint32_t n = m_msg.Target(v);
    if (n == Message::kNone) return true;  // reported where it is printed
    const Node& node = m_msg.nodes[n];
    const auto elements = [&](BinaryType t) {
      return node.kind == Node::Kind::ValueArray && node.rank == 1 && m_msg.elementTypes[node.meta].type == t;
    };
    bool ok = true;
    switch (declared.type) {
      case BinaryType::String: ok = node.kind == Node::Kind::String; break;
      case BinaryType::StringArray: ok = elements(BinaryType::String); break;
      case BinaryType::ObjectArray: ok = elements(BinaryType::Object); break;
      case BinaryType::PrimitiveArray:
        ok = node.kind == Node::Kind::PrimitiveArray && node.rank == 1 && node.prim == declared.prim;
        break;
      case BinaryType::SystemClass:
      // The class itself is not compared: a string is refused, while class instances and arrays
      // are let through.
      case BinaryType::Class: ok = node.kind != Node::Kind::String; break;
      case BinaryType::Primitive:
      case BinaryType::Object: break;
    }
    return ok;
  }
  [[noreturn]] void BadSlot(const std::string& where, const TypeSpec& declared) const {
    Fail(where + " declared " + TypeText(declared) + " holds another kind of value");
  }

  void ClassBody(const Node& node, Json& obj) {
    const ClassMeta& meta = m_msg.metas[node.meta];
    // All members are checked before the first is printed, so a bad slot is reported ahead of
    // errors deeper in the graph, and the special bodies below share the check.
    for (std::size_t i = 0; i < meta.memberNames.size(); ++i)
      if (!SlotHolds(meta.memberTypes[i], m_msg.ValuesOf(node)[i]))
        BadSlot("the member " + meta.name + "." + meta.memberNames[i], meta.memberTypes[i]);
    const std::string_view generic = GenericName(meta.name);
    // The short forms apply when the class has no library id. A class of the same name that comes
    // from a library is printed member by member.
    if (meta.libraryId < 0 && generic == "System.Collections.Generic.List`1") return ListBody(node, obj);
    if (meta.libraryId < 0 && generic == "System.Collections.Generic.Dictionary`2") return DictionaryBody(node, obj);
    if (meta.libraryId < 0 && generic == "System.Collections.Generic.KeyValuePair`2") {
      const Val* key = Member(node, "key");
      const Val* value = Member(node, "value");
      if (!key || !value) Fail("a KeyValuePair without its key or value");
      obj.Add("key", Value(*key, ObjectMember(node, key)));
      obj.Add("value", Value(*value, ObjectMember(node, value)));
      return;
    }
    const Val* vals = m_msg.ValuesOf(node);
    for (std::size_t i = 0; i < meta.memberNames.size(); ++i)
      obj.Add(meta.memberNames[i], Value(vals[i], meta.memberTypes[i].type == BinaryType::Object));
  }

  // The elements of an array node, null runs spelled out, up to `limit`.
  template <class Fn>
  void Elements(const Node& array, std::size_t limit, Fn&& fn) {
    const Val* vals = m_msg.ValuesOf(array);
    const TypeSpec& declared = m_msg.elementTypes[array.meta];
    // `i` counts elements while `k` counts stored values, as one stored run may stand for many
    // nulls. With a limit of 4, one value followed by a run of five nulls gives the value and
    // three nulls.
    std::size_t i = 0;
    const Val null{};
    for (std::uint32_t k = 0; k < array.count && i < limit; ++k) {
      if (!SlotHolds(declared, vals[k])) BadSlot("an element of an array of " + TypeText(declared), declared);
      if (vals[k].kind == Val::Kind::NullRun) {
        for (std::uint32_t r = 0; r < vals[k].data && i < limit; ++r, ++i) fn(null);
      } else {
        fn(vals[k]);
        ++i;
      }
    }
  }

  // Prints the first _size elements of _items and leaves out the spare capacity behind them, along
  // with the list's other members.
  void ListBody(const Node& node, Json& obj) {
    const Val* items = Member(node, "_items");
    const Val* size = Member(node, "_size");
    if (!items || !size || size->kind != Val::Kind::Primitive || size->prim != PrimitiveType::Int32)
      Fail("a List without _items or _size");
    const std::int32_t count = m_msg.Load<std::int32_t>(size->data);
    Json arr = Json::Arr();
    // A negative count would turn into a huge size here. It is skipped, and both branches below
    // then reject it.
    if (count > 0) Reserve(arr, static_cast<std::size_t>(count));
    if (items->kind == Val::Kind::Null) {
      if (count != 0) Fail("a List of " + std::to_string(count) + " items without items");
    } else {
      const std::uint32_t an = m_msg.Target(*items);
      if (an == Message::kNone) Fail("a List whose _items is not an array");
      const Node& array = m_msg.nodes[an];
      const bool isArray = array.kind == Node::Kind::PrimitiveArray || array.kind == Node::Kind::ValueArray;
      // The sign is tested before the cast, so a negative count cannot pass as a large unsigned
      // one.
      if (!isArray || array.rank != 1 || count < 0 || static_cast<std::uint32_t>(count) > array.length)
        Fail("a List of " + std::to_string(count) + " items in an array that cannot hold them");
      if (array.kind == Node::Kind::PrimitiveArray) {
        PrimitiveItems(array, static_cast<std::size_t>(count), arr);
      } else {
        const bool objects = m_msg.elementTypes[array.meta].type == BinaryType::Object;
        Elements(array, static_cast<std::size_t>(count), [&](const Val& v) { arr.items.push_back(Value(v, objects)); });
      }
    }
    obj.Add("items", std::move(arr));
  }

  void DictionaryBody(const Node& node, Json& obj) {
    std::string comparer;
    const Val* c = Member(node, "Comparer");
    const std::uint32_t cn = c ? m_msg.Target(*c) : Message::kNone;
    // The comparer is only named, not walked, so it gets no visit count or id from here. Without a
    // comparer object the name is made from the first type argument, the key type.
    if (cn != Message::kNone && m_msg.nodes[cn].kind == Node::Kind::Class) {
      comparer = DisplayName(m_msg.metas[m_msg.nodes[cn].meta].name);
    } else {
      const auto type = ParseTypeName(m_msg.metas[node.meta].name);
      comparer = "GenericEqualityComparer<" + (type && !type->args.empty() ? DisplayName(type->args[0]) : "?") + ">";
    }
    obj.Add("comparer", Json::Str(comparer));
    Json entries = Json::Arr();
    const Val* pairs = Member(node, "KeyValuePairs");
    // A missing or null KeyValuePairs gives an empty list of entries, not an error.
    if (pairs && pairs->kind != Val::Kind::Null) {
      const std::uint32_t an = m_msg.Target(*pairs);
      if (an == Message::kNone || m_msg.nodes[an].kind != Node::Kind::ValueArray)
        Fail("a Dictionary whose KeyValuePairs is not an array");
      std::set<std::string> keys;
      Reserve(entries, m_msg.nodes[an].length);
      Elements(m_msg.nodes[an], m_msg.nodes[an].length, [&](const Val& v) {
        const std::uint32_t pn = m_msg.Target(v);
        if (pn == Message::kNone || m_msg.nodes[pn].kind != Node::Kind::Class) Fail("a Dictionary entry that is null");
        const Node& pair = m_msg.nodes[pn];
        const Val* key = Member(pair, "key");
        const Val* value = Member(pair, "value");
        if (!key || !value) Fail("a Dictionary entry without its key or value");
        if (key->kind == Val::Kind::Null) Fail("a Dictionary key that is null");
        Json entry = Json::Arr();
        Reserve(entry, 2);
        entry.items.push_back(Value(*key, ObjectMember(pair, key)));
        // Duplicates are looked for in the second walk alone: while counting, a key object met
        // before comes back as null, and two of those would look like the same key. Keys that
        // print as objects or arrays are not compared.
        if (!m_counting && entry.items[0].Scalar()) {
          m_budget.Charge(entry.items[0].text.size() + 64);
          if (!keys.insert(entry.items[0].text).second) Fail("a Dictionary key that is there twice");
        }
        entry.items.push_back(Value(*value, ObjectMember(pair, value)));
        entries.items.push_back(std::move(entry));
      });
    }
    obj.Add("entries", std::move(entries));
  }

  // Items that print inline (numbers, booleans, characters) are kept as one
  // run of printed text, so a large array costs its text, not a node per item.
  static bool PrintsInline(PrimitiveType p) { return p != PrimitiveType::DateTime && p != PrimitiveType::TimeSpan; }

  // Values lie packed from array.first on, and each one's reported size leads to the next, as Char
  // and Decimal vary in length. The caller must make sure that `count` does not exceed the array's
  // length.
  void PrimitiveItems(const Node& array, std::size_t count, Json& arr) {
    std::uint32_t offset = array.first;
    if (count > 0 && PrintsInline(array.prim)) {
      std::string text;
      TextSink sink{text};
      for (std::size_t i = 0; i < count; ++i) {
        std::size_t size = 0;
        const std::size_t before = text.size();
        if (i > 0) sink.Put(", ");
        Print(sink, PrimitiveJson(array.prim, offset, false, &size), 0);
        m_budget.Charge(2 * (text.size() - before));  // the text and its growth room
        offset += static_cast<std::uint32_t>(size);
      }
      Charge();
      // The whole run is one Raw item, such as 1, 2, 3 for three numbers. Raw is scalar, so Print
      // keeps the array on one line and adds just the brackets.
      arr.items.push_back(Json::Raw(std::move(text)));
      return;
    }
    for (std::size_t i = 0; i < count; ++i) {
      std::size_t size = 0;
      arr.items.push_back(Primitive(array.prim, offset, false, &size));
      offset += static_cast<std::uint32_t>(size);
    }
  }

  void ArrayBody(const Node& array, Json& obj) {
    // Applies to byte arrays met as nodes; the bytes of a List go through PrimitiveItems and print
    // as numbers.
    if (array.kind == Node::Kind::PrimitiveArray && array.prim == PrimitiveType::Byte) {
      obj.Add("base64", Json::Str(Base64(m_msg.Bytes(array.first), array.length)));
      return;
    }
    if (array.rank > 1) {
      // The dimensions are filed under the node's index, worked out from its address, so `array`
      // must be the element inside m_msg.nodes and not a copy.
      const std::vector<std::int32_t>& dims = m_msg.dims.at(static_cast<std::uint32_t>(&array - m_msg.nodes.data()));
      Json lengths = Json::Arr();
      Reserve(lengths, array.rank);
      for (std::uint32_t d = 0; d < array.rank; ++d) {
        Charge();
        lengths.items.push_back(Json::Raw(std::to_string(dims[d])));
      }
      obj.Add("lengths", std::move(lengths));
    }
    Json items = Json::Arr();
    // Inline primitives are left out because PrimitiveItems makes a single item of them and
    // charges for its text. Items of a multi-dimensional array stay one flat list in stored order,
    // with `lengths` giving the shape.
    if (array.kind != Node::Kind::PrimitiveArray || !PrintsInline(array.prim)) Reserve(items, array.length);
    if (array.kind == Node::Kind::PrimitiveArray) {
      PrimitiveItems(array, array.length, items);
    } else {
      const bool objects = m_msg.elementTypes[array.meta].type == BinaryType::Object;
      Elements(array, array.length, [&](const Val& v) { items.items.push_back(Value(v, objects)); });
    }
    obj.Add("items", std::move(items));
  }

  std::string Base64(const std::uint8_t* p, std::size_t n) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Dividing first rounds down, and the added eight bytes more than cover the padded last group.
    m_budget.Charge(n / 3 * 4 + 8);
    std::string out;
    out.reserve((n + 2) / 3 * 4);
    std::size_t i = 0;
    // Stops while one or two bytes may be left for the padded endings. Three bytes make 24 bits,
    // read as four groups of six: 4D 61 6E gives TWFu.
    for (; i + 2 < n; i += 3) {
      const std::uint32_t v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
      out += table[v >> 18];
      out += table[(v >> 12) & 63];
      out += table[(v >> 6) & 63];
      out += table[v & 63];
    }
    // A lone last byte fills two characters, the second padded with zero bits: 4D gives TQ==. Two
    // bytes, 4D 61, fill three: TWE=.
    if (i + 1 == n) {
      const std::uint32_t v = p[i] << 16;
      out += table[v >> 18];
      out += table[(v >> 12) & 63];
      out += "==";
    } else if (i + 2 == n) {
      const std::uint32_t v = (p[i] << 16) | (p[i + 1] << 8);
      out += table[v >> 18];
      out += table[(v >> 12) & 63];
      out += table[(v >> 6) & 63];
      out += '=';
    }
    return out;
  }

  // The message, budget and limits are held by reference and must outlive the Dumper.
  const Message& m_msg;
  Budget& m_budget;
  const ReadLimits& m_limits;
  // How often the counting walk reached each node, by node index; the second walk just reads it.
  std::vector<std::uint32_t> m_visits;
  // The printed id of each node, by node index. Zero means none given yet, which is why m_nextId
  // starts at 1.
  std::vector<std::int32_t> m_ids;
  std::int32_t m_nextId = 1;
  bool m_counting = false;
  int m_depth = 0;
  // Stays kNone if there is no empty byte[]. NodeValue reads it just for such an array, and by
  // then the constructor has found one.
  std::uint32_t m_emptyBytes = Message::kNone;
};

}  // namespace

// Seven digits are tried first and kept if they read back as the same float; otherwise nine are
// used, which are enough for any finite one. 0.1f stays 0.1, but a third needs 0.333333343.
std::string FormatSingle(float value) {
  std::string s = FormatG(value, 7);
  if (std::strtof(s.c_str(), nullptr) != value) s = FormatG(value, 9);
  return s;
}

// The same scheme with 15 and 17 digits: 0.1 + 0.2 would print as 0.3, which reads back as another
// double, so it becomes 0.30000000000000004.
std::string FormatDouble(double value) {
  std::string s = FormatG(value, 15);
  if (std::strtod(s.c_str(), nullptr) != value) s = FormatG(value, 17);
  return s;
}

std::string Dump(const Message& message, Budget& budget, const ReadLimits& limits) {
  Dumper d(message, budget, limits);
  Json doc = Json::Obj();
  doc.Add("root", d.Graph());
  doc.Add("layouts", d.Layouts());
  // The length is measured first so that the text is charged before PrintTop allocates it; the
  // extra one is the newline PrintTop adds.
  CountSink count;
  Print(count, doc, 0);
  budget.Charge(count.n + 1);
  return PrintTop(doc);
}

std::string DumpBytes(std::span<const std::uint8_t> data) {
  ReadLimits limits;
  limits.strict = true;
  // The allowance grows with the input on top of a fixed base, and parsing and dumping draw on the
  // same one.
  Budget budget(data.size() * limits.budgetPerInputByte + limits.budgetBase);
  const Message message = Parse(data, limits, budget);
  return Dump(message, budget, limits);
}

}  // namespace Serialization::nrbf
