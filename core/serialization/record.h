#pragma once
// Record classes and how their members are stored in record files.
//
// A record class names itself and lists its stored members once, in
// declaration order; nothing else describes its layout:
//
//   struct SavedWorkInfo {
//     static constexpr auto RecordName = "SavedWorkInfo";
//     std::string Id;
//     core::DateTime DateTime;
//     bool Completed = false;
//     std::int32_t m_totalCountElements = -1;
//     std::optional<bool> m_isBegined;
//     template <class V> void Members(V& v) {
//       v("Id", Id); v("DateTime", DateTime); v("Completed", Completed);
//       v("m_totalCountElements", m_totalCountElements); v("m_isBegined", m_isBegined);
//     }
//   };
//
// A nested class is named "Outer+Inner"; an auto-property's member is
// "<Name>k__BackingField". A record may define `void OnDeserialized()`: it
// runs once the whole graph has been read.
//
// Member types and what they store as:
//   bool, std::uint8_t, std::int8_t, std::int16_t, std::uint16_t, std::int32_t,
//   std::uint32_t, std::int64_t, std::uint64_t, float, double   the primitives
//   core::DateTime                 DateTime (ticks and kind, raw)
//   std::optional<P>, P primitive  a nullable primitive (P? in C#)
//   std::string                    string; reads null as ""
//   std::optional<std::string>     string that may be null
//   an enum with RecordEnumName    the enum (found by ADL:
//                                  `constexpr const char* RecordEnumName(Kind) { return "Kind"; }`)
//   a record class R               R, never null (a null reads as a default R)
//   std::shared_ptr<R>             R that may be null and may be shared: the
//                                  same pointer twice is stored once and referenced
//   std::vector<X>                 X[] (byte[], float[], string[], R[], jagged X[][])
//   Serialization::List<X>         List<X>
//   core::OrderedMap<K, V>         Dictionary<K, V> (insertion order kept)
//   std::pair<K, V>                KeyValuePair<K, V>
//   Serialization::Object          object: null, a primitive, a string or byte[]
// std::optional<X> of any of the reference kinds (string, record, array,
// list, dictionary) stores X or null without sharing; std::shared_ptr<X> does
// the same with sharing.
//
// Strings: a string is stored at its first use and referenced after, and
// equal strings count as one (the class library shares one string object
// between equal literals; here every equal value is shared).

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/date_time.h"
#include "core/ordered_map.h"
#include "core/serialization/nrbf_format.h"
#include "core/serialization/nrbf_message.h"
#include "core/serialization/nrbf_writer.h"

namespace Serialization {

// C#'s List<T>: the items, plus the capacity and change count that the class
// library stores with them.
template <class T>
class List : public std::vector<T> {
 public:
  using std::vector<T>::vector;
  List() = default;
  List(const std::vector<T>& items) : std::vector<T>(items) {}
  List(std::vector<T>&& items) : std::vector<T>(std::move(items)) {}

  // The capacity the list was given (new List<T>(300)) or had when it was
  // read; the stored items array is this long, or longer if the list grew
  // past it (doubling, from 4 for an empty list, as C# grows).
  std::int32_t reservedCapacity = 0;
  // The change count; stored as at least the item count.
  std::int32_t version = 0;
};

// A member of static type object.
using Object = std::variant<std::monostate, bool, std::uint8_t, std::int8_t, std::int16_t, std::uint16_t,
                            std::int32_t, std::uint32_t, std::int64_t, std::uint64_t, float, double,
                            core::DateTime, std::string, std::vector<std::uint8_t>>;

// What a read used of its allocation budget.
struct ReadStats {
  std::size_t budgetUsed = 0;
  std::size_t budgetLimit = 0;
  std::size_t end = 0;  // where the message ended; the class library ignores what follows
};

namespace detail {

using nrbf::BinaryType;
using nrbf::PrimitiveType;
using nrbf::Val;

template <class T>
inline constexpr char kTag = 0;
template <class T>
constexpr const void* Tag() {
  return &kTag<T>;
}

struct TypeInfo {
  std::string fullName;  // "System.Int32", "CloudWorkInfo", "System.Byte[][]"
  bool app = false;      // in the app's library
  nrbf::TypeSpec member;  // how a member of this type is declared (library id set when written)
  std::string Qualified() const {
    return fullName + ", " + (app ? nrbf::kLibraryName : nrbf::kSystemLibraryName);
  }
};

struct Layout {
  std::vector<std::string> names;
  std::vector<nrbf::TypeSpec> types;
  bool needsLibrary = false;
  void Add(std::string name, const nrbf::TypeSpec& type) {
    names.push_back(std::move(name));
    types.push_back(type);
    if (type.type == BinaryType::Class) needsLibrary = true;
  }
};

// Writes a class record's header: ClassWithId when the layout was declared
// before, else the full layout (after the library record, when it needs one).
void WriteClassHeader(nrbf::MessageWriter& w, std::int32_t id, const std::string& className, bool app,
                      const Layout& layout, const void* layoutTag);

enum class Kind {
  Primitive,  // raw bytes in a member or a primitive array
  Inline,     // written in the slot itself (strings, nullable primitives, enums, pairs, objects)
  Reference,  // a record of its own, referenced from the slot (records, arrays, lists, dictionaries)
};

class Reader {
 public:
  Reader(const nrbf::Message& message, nrbf::Budget& budget, const nrbf::ReadLimits& limits);

  const nrbf::Message& msg;
  nrbf::Budget& budget;

  [[noreturn]] void Fail(const std::string& what) const;
  // The node an object value stands for; fails for null and primitives.
  std::uint32_t NodeOf(const Val& v, const TypeInfo& expected) const {
    const std::uint32_t n = msg.Target(v);
    if (n == nrbf::Message::kNone) FailExpected(expected, v);
    return n;
  }
  const nrbf::Node& NodeAt(std::uint32_t n) const { return msg.nodes[n]; }
  std::string Describe(const Val& v) const;
  std::string DescribeNode(std::uint32_t n) const;
  // Fails unless node `n` is a class record of the expected class.
  void CheckClass(std::uint32_t n, const TypeInfo& expected) const {
    const nrbf::Node& node = msg.nodes[n];
    if (node.kind == nrbf::Node::Kind::Class && msg.metas[node.meta].matchedType == &expected) return;
    MatchClass(n, expected);
  }
  // Index of a member among the record's members, or -1. `i` counts the
  // members the C++ type has visited so far; `tag` names the C++ type.
  std::int32_t MemberIndex(const nrbf::ClassMeta& meta, const void* tag, std::size_t i,
                           std::string_view name) const {
    if (meta.boundTag == tag && i < meta.boundIndex.size() && meta.boundIndex[i] != kUnknownMember)
      return meta.boundIndex[i];
    return FindMember(meta, tag, i, name);
  }
  std::int32_t RequiredMember(std::uint32_t n, const void* tag, std::size_t i, std::string_view name) const {
    const nrbf::ClassMeta& meta = msg.metas[msg.nodes[n].meta];
    const std::int32_t j = MemberIndex(meta, tag, i, name);
    if (j < 0) FailMissingMember(meta, name);
    return j;
  }

  // Marks a node as being read, for the depth limit and to refuse cycles.
  class Scope {
   public:
    Scope(Reader& r, std::uint32_t node) : m_r(r), m_node(node) {
      if (r.m_inProgress[node] || r.m_depth >= r.m_maxDepth) r.FailScope(node);
      ++r.m_depth;
      r.m_inProgress[node] = 1;
    }
    ~Scope() {
      m_r.m_inProgress[m_node] = 0;
      --m_r.m_depth;
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Reader& m_r;
    std::uint32_t m_node;
  };
  bool InProgress(std::uint32_t n) const { return m_inProgress[n] != 0; }

  // The object already read for a node as the C++ type `tag`.
  std::shared_ptr<void>& Shared(std::uint32_t n, const void* tag);

  void AfterRead(void* object, void (*fn)(void*));
  void RunAfterRead();

 private:
  static constexpr std::int32_t kUnknownMember = -2;
  [[noreturn]] void FailExpected(const TypeInfo& expected, const Val& found) const;
  [[noreturn]] void FailMissingMember(const nrbf::ClassMeta& meta, std::string_view name) const;
  [[noreturn]] void FailScope(std::uint32_t node) const;
  void MatchClass(std::uint32_t n, const TypeInfo& expected) const;
  std::int32_t FindMember(const nrbf::ClassMeta& meta, const void* tag, std::size_t i, std::string_view name) const;

  int m_maxDepth;
  int m_depth = 0;
  std::vector<std::uint8_t> m_inProgress;
  std::map<std::pair<std::uint32_t, const void*>, std::shared_ptr<void>> m_shared;
  std::vector<std::pair<void*, void (*)(void*)>> m_after;
};

template <class T>
struct Codec;  // see the specialisations below

template <class T>
concept Storable = requires { Codec<T>::Info(); };

template <class T>
concept RecordClass = requires {
  { T::RecordName } -> std::convertible_to<const char*>;
};

template <class E>
concept RecordEnum = std::is_enum_v<E> && requires(E e) {
  { RecordEnumName(e) } -> std::convertible_to<const char*>;
};

// ---- helpers shared by the codecs ----

template <class T>
void WriteObjectThunk(nrbf::MessageWriter& w, const void* object, std::int32_t id) {
  Codec<T>::WriteObject(w, *static_cast<const T*>(object), id);
}

// A reference-kind value held by value: its own record, met once.
template <class T>
void WriteOwned(nrbf::MessageWriter& w, const T& v) {
  const std::int32_t id = w.Fresh().id;
  w.Reference(id);
  w.Enqueue(&v, &WriteObjectThunk<T>, id);
}

template <class T>
void WriteMember(nrbf::MessageWriter& w, const T& v) {
  if constexpr (Codec<T>::kind == Kind::Primitive) Codec<T>::WriteRaw(w.out, v);
  else Codec<T>::WriteSlot(w, v);
}

// C#'s default value of T in a slot (what unused List slots hold).
template <class T>
void WriteDefaultMember(nrbf::MessageWriter& w) {
  if constexpr (Codec<T>::kind == Kind::Primitive) Codec<T>::WriteRaw(w.out, T{});
  else if constexpr (Codec<T>::defaultIsNull) w.Null();
  else Codec<T>::WriteDefault(w);
}

struct LayoutCollector {
  Layout layout;
  template <class F>
  void operator()(const char* name, F&) {
    static_assert(Storable<F>, "a record member of a type that records cannot store");
    layout.Add(name, Codec<F>::Info().member);
  }
};

struct MemberWriter {
  nrbf::MessageWriter& w;
  template <class F>
  void operator()(const char*, const F& field) {
    WriteMember(w, field);
  }
};

struct MemberReader {
  Reader& r;
  std::uint32_t node;
  const void* tag;
  std::size_t i = 0;
  template <class F>
  void operator()(const char* name, F& field) {
    const nrbf::Node& n = r.NodeAt(node);
    const std::int32_t j = r.MemberIndex(r.msg.metas[n.meta], tag, i++, name);
    if (j >= 0) Codec<F>::Bind(r, r.msg.ValuesOf(n)[j], field);
  }
};

// ---- primitives ----

template <class P>
struct PrimitiveTraits;
#define ZELVO_RECORD_PRIMITIVE(Type, Code, Name)          \
  template <>                                             \
  struct PrimitiveTraits<Type> {                          \
    static constexpr PrimitiveType code = PrimitiveType::Code; \
    static constexpr const char* name = Name;             \
  };
ZELVO_RECORD_PRIMITIVE(bool, Boolean, "System.Boolean")
ZELVO_RECORD_PRIMITIVE(std::uint8_t, Byte, "System.Byte")
ZELVO_RECORD_PRIMITIVE(std::int8_t, SByte, "System.SByte")
ZELVO_RECORD_PRIMITIVE(std::int16_t, Int16, "System.Int16")
ZELVO_RECORD_PRIMITIVE(std::uint16_t, UInt16, "System.UInt16")
ZELVO_RECORD_PRIMITIVE(std::int32_t, Int32, "System.Int32")
ZELVO_RECORD_PRIMITIVE(std::uint32_t, UInt32, "System.UInt32")
ZELVO_RECORD_PRIMITIVE(std::int64_t, Int64, "System.Int64")
ZELVO_RECORD_PRIMITIVE(std::uint64_t, UInt64, "System.UInt64")
ZELVO_RECORD_PRIMITIVE(float, Single, "System.Single")
ZELVO_RECORD_PRIMITIVE(double, Double, "System.Double")
ZELVO_RECORD_PRIMITIVE(core::DateTime, DateTime, "System.DateTime")
#undef ZELVO_RECORD_PRIMITIVE

template <class P>
concept PrimitiveValue = requires { PrimitiveTraits<P>::code; };

template <PrimitiveValue P>
struct Codec<P> {
  static constexpr Kind kind = Kind::Primitive;
  static constexpr PrimitiveType code = PrimitiveTraits<P>::code;
  static constexpr bool isArray = false, isString = false, isObject = false, defaultIsNull = false;
  static constexpr std::size_t size = code == PrimitiveType::Boolean || code == PrimitiveType::Byte ||
                                              code == PrimitiveType::SByte
                                          ? 1
                                          : sizeof(P) == 2 ? 2
                                          : code == PrimitiveType::DateTime ? 8
                                                                            : sizeof(P);
  // Stored exactly as it lies in memory.
  static constexpr bool raw = std::is_arithmetic_v<P> && !std::is_same_v<P, bool>;

  static const TypeInfo& Info() {
    static const TypeInfo info{PrimitiveTraits<P>::name, false, {BinaryType::Primitive, code, {}, 0}};
    return info;
  }
  static bool IsNull(const P&) { return false; }
  // A date as stored: ticks in bits 0-61, kind in bits 62-63.
  static std::int64_t DateBits(const core::DateTime& d) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(d.ticks) & core::DateTime::TicksMask) |
                                     (static_cast<std::uint64_t>(d.kind) << 62));
  }
  static void WriteRaw(nrbf::ByteSink& s, const P& v) {
    if constexpr (std::is_same_v<P, core::DateTime>) s.Raw(DateBits(v));
    else if constexpr (std::is_same_v<P, bool>) s.U8(v ? 1 : 0);
    else s.Raw(v);
  }
  static P Load(const nrbf::Message& m, std::uint32_t offset) {
    if constexpr (std::is_same_v<P, core::DateTime>) {
      // The parser has checked the ticks; kind bits 3 (local, ambiguous hour) read as local.
      const auto bits = m.Load<std::uint64_t>(offset);
      const auto kind = static_cast<unsigned>(bits >> 62);
      return core::DateTime{static_cast<std::int64_t>(bits & core::DateTime::TicksMask),
                            kind == 0   ? core::DateTimeKind::Unspecified
                            : kind == 1 ? core::DateTimeKind::Utc
                                        : core::DateTimeKind::Local};
    } else if constexpr (std::is_same_v<P, bool>) {
      return m.data[offset] != 0;
    } else {
      return m.Load<P>(offset);
    }
  }
  static void Bind(Reader& r, const Val& v, P& out) {
    if (v.kind != Val::Kind::Primitive || v.prim != code)
      r.Fail(std::string("expected ") + nrbf::PrimitiveName(code) + ", found " + r.Describe(v));
    out = Load(r.msg, v.data);
  }
};

// ---- strings ----

template <>
struct Codec<std::string> {
  static constexpr Kind kind = Kind::Inline;
  static constexpr bool isArray = false, isString = true, isObject = false, defaultIsNull = true;
  static const TypeInfo& Info() {
    static const TypeInfo info{"System.String", false, {BinaryType::String, PrimitiveType::None, {}, 0}};
    return info;
  }
  static bool IsNull(const std::string&) { return false; }
  static void WriteSlot(nrbf::MessageWriter& w, const std::string& v) { w.StringSlot(v); }
  static void WriteDefault(nrbf::MessageWriter& w) { w.Null(); }
  static void Bind(Reader& r, const Val& v, std::string& out) {
    if (v.kind == Val::Kind::Null) {
      out.clear();
      return;
    }
    const std::uint32_t n = r.NodeOf(v, Info());
    const nrbf::Node& node = r.NodeAt(n);
    if (node.kind != nrbf::Node::Kind::String) r.Fail("expected a string, found " + r.DescribeNode(n));
    r.budget.Charge(node.count);
    out.assign(r.msg.StringOf(node));
  }
};

// ---- nullable: std::optional ----

template <class X>
struct Codec<std::optional<X>> {
  using Inner = Codec<X>;
  static constexpr bool nullablePrimitive = Inner::kind == Kind::Primitive;
  static constexpr Kind kind = nullablePrimitive ? Kind::Inline : Inner::kind;
  static constexpr bool isArray = Inner::isArray, isString = Inner::isString, isObject = false,
                        defaultIsNull = true;
  static const TypeInfo& Info() {
    if constexpr (nullablePrimitive) {
      // The member names the underlying type: a boxed nullable is a boxed value.
      static const TypeInfo info{"System.Nullable`1[[" + Inner::Info().Qualified() + "]]", false,
                                 {BinaryType::SystemClass, PrimitiveType::None, Inner::Info().fullName, 0}};
      return info;
    } else {
      return Inner::Info();
    }
  }
  static bool IsNull(const std::optional<X>& v) {
    if constexpr (nullablePrimitive) return !v;
    else return !v || Inner::IsNull(*v);
  }
  static void WriteSlot(nrbf::MessageWriter& w, const std::optional<X>& v) {
    if (!v) {
      w.Null();
    } else if constexpr (nullablePrimitive) {
      w.out.U8(static_cast<std::uint8_t>(nrbf::RecordType::MemberPrimitiveTyped));
      w.out.U8(static_cast<std::uint8_t>(Inner::code));
      Inner::WriteRaw(w.out, *v);
    } else {
      Inner::WriteSlot(w, *v);
    }
  }
  static void WriteDefault(nrbf::MessageWriter& w) { w.Null(); }
  static void Bind(Reader& r, const Val& v, std::optional<X>& out) {
    if (v.kind == Val::Kind::Null) {
      out.reset();
      return;
    }
    Inner::Bind(r, v, out.emplace());
  }
};

// ---- shared: std::shared_ptr ----

template <class X>
struct Codec<std::shared_ptr<X>> {
  using Inner = Codec<X>;
  static_assert(Inner::kind != Kind::Primitive, "use std::optional for a nullable primitive");
  static constexpr Kind kind = Inner::kind;
  static constexpr bool isArray = Inner::isArray, isString = Inner::isString, isObject = false,
                        defaultIsNull = true;
  static const TypeInfo& Info() { return Inner::Info(); }
  static bool IsNull(const std::shared_ptr<X>& v) { return !v; }
  static void WriteSlot(nrbf::MessageWriter& w, const std::shared_ptr<X>& v) {
    if (!v) {
      w.Null();
    } else if constexpr (Inner::kind == Kind::Reference) {
      const auto [id, isNew] = w.Identity(v.get(), Tag<X>());
      w.Reference(id);
      if (isNew) w.Enqueue(v.get(), &WriteObjectThunk<X>, id);
    } else {
      Inner::WriteSlot(w, *v);
    }
  }
  static void WriteDefault(nrbf::MessageWriter& w) { w.Null(); }
  static void Bind(Reader& r, const Val& v, std::shared_ptr<X>& out) {
    if (v.kind == Val::Kind::Null) {
      out.reset();
      return;
    }
    if constexpr (Inner::kind == Kind::Reference) {
      const std::uint32_t n = r.NodeOf(v, Info());
      std::shared_ptr<void>& known = r.Shared(n, Tag<X>());
      if (known) {
        if (r.InProgress(n)) r.Fail("a " + Info().fullName + " that contains itself");
        out = std::static_pointer_cast<X>(known);
        return;
      }
      r.budget.Charge(sizeof(X) + 32);
      auto p = std::make_shared<X>();
      known = p;
      Inner::BindNode(r, n, *p);
      out = std::move(p);
    } else {
      r.budget.Charge(sizeof(X) + 32);
      auto p = std::make_shared<X>();
      Inner::Bind(r, v, *p);
      out = std::move(p);
    }
  }
};

// ---- record classes ----

template <RecordClass T>
struct Codec<T> {
  static constexpr Kind kind = Kind::Reference;
  static constexpr bool isArray = false, isString = false, isObject = false, defaultIsNull = true;
  static const TypeInfo& Info() {
    static const TypeInfo info{T::RecordName, true, {BinaryType::Class, PrimitiveType::None, T::RecordName, 0}};
    return info;
  }
  static const Layout& GetLayout() {
    static const Layout layout = [] {
      T sample{};
      LayoutCollector c;
      sample.Members(c);
      return c.layout;
    }();
    return layout;
  }
  static bool IsNull(const T&) { return false; }
  static void WriteSlot(nrbf::MessageWriter& w, const T& v) { WriteOwned(w, v); }
  static void WriteObject(nrbf::MessageWriter& w, const T& v, std::int32_t id) {
    WriteClassHeader(w, id, Info().fullName, true, GetLayout(), Tag<T>());
    MemberWriter mw{w};
    // Members() visits for reading and writing alike; the writer only reads.
    const_cast<T&>(v).Members(mw);
  }
  static void Bind(Reader& r, const Val& v, T& out) {
    if (v.kind == Val::Kind::Null) return;
    BindNode(r, r.NodeOf(v, Info()), out);
  }
  static void BindNode(Reader& r, std::uint32_t n, T& out) {
    r.CheckClass(n, Info());
    Reader::Scope scope(r, n);
    MemberReader mr{r, n, Tag<T>()};
    out.Members(mr);
    if constexpr (requires { out.OnDeserialized(); })
      r.AfterRead(&out, [](void* p) { static_cast<T*>(p)->OnDeserialized(); });
  }
};

// ---- enums ----

template <RecordEnum E>
struct Codec<E> {
  using U = std::underlying_type_t<E>;
  static_assert(PrimitiveValue<U>, "an enum of an underlying type records cannot store");
  static constexpr Kind kind = Kind::Inline;
  static constexpr bool isArray = false, isString = false, isObject = false, defaultIsNull = false;
  static const TypeInfo& Info() {
    static const TypeInfo info{RecordEnumName(E{}), true,
                               {BinaryType::Class, PrimitiveType::None, RecordEnumName(E{}), 0}};
    return info;
  }
  static const Layout& GetLayout() {
    static const Layout layout = [] {
      Layout l;
      l.Add("value__", Codec<U>::Info().member);
      return l;
    }();
    return layout;
  }
  static bool IsNull(const E&) { return false; }
  static void WriteSlot(nrbf::MessageWriter& w, const E& v) {
    const std::int32_t id = w.ValueId();
    WriteClassHeader(w, id, Info().fullName, true, GetLayout(), Tag<E>());
    Codec<U>::WriteRaw(w.out, static_cast<U>(v));
  }
  static void WriteDefault(nrbf::MessageWriter& w) { WriteSlot(w, E{}); }
  static void Bind(Reader& r, const Val& v, E& out) {
    U u{};
    if (v.kind == Val::Kind::Primitive) {  // also accepted: the plain underlying value
      Codec<U>::Bind(r, v, u);
    } else {
      const std::uint32_t n = r.NodeOf(v, Info());
      r.CheckClass(n, Info());
      const std::int32_t j = r.RequiredMember(n, Tag<E>(), 0, "value__");
      Codec<U>::Bind(r, r.msg.ValuesOf(r.NodeAt(n))[j], u);
    }
    out = static_cast<E>(u);
  }
};

// ---- object ----

template <>
struct Codec<Object> {
  static constexpr Kind kind = Kind::Inline;
  static constexpr bool isArray = false, isString = false, isObject = true, defaultIsNull = true;
  static const TypeInfo& Info() {
    static const TypeInfo info{"System.Object", false, {BinaryType::Object, PrimitiveType::None, {}, 0}};
    return info;
  }
  static bool IsNull(const Object& v) { return std::holds_alternative<std::monostate>(v); }
  static void WriteSlot(nrbf::MessageWriter& w, const Object& v);
  static void WriteDefault(nrbf::MessageWriter& w) { w.Null(); }
  static void Bind(Reader& r, const Val& v, Object& out);
};

// ---- arrays ----

template <class X>
struct IsNullablePrimitive : std::false_type {};
template <PrimitiveValue P>
struct IsNullablePrimitive<std::optional<P>> : std::true_type {};

template <class X>
struct Codec<std::vector<X>> {
  using E = Codec<X>;
  // The class library stores these in a form of its own; records do not use them.
  static_assert(!IsNullablePrimitive<X>::value, "arrays and lists of nullable primitives are not supported");
  static constexpr Kind kind = Kind::Reference;
  static constexpr bool isArray = true, isString = false, isObject = false, defaultIsNull = true;

  static const TypeInfo& Info() {
    static const TypeInfo info = [] {
      const TypeInfo& e = E::Info();
      TypeInfo t{e.fullName + "[]", e.app, {}};
      if constexpr (E::kind == Kind::Primitive) t.member = {BinaryType::PrimitiveArray, E::code, {}, 0};
      else if constexpr (E::isString) t.member = {BinaryType::StringArray, PrimitiveType::None, {}, 0};
      else if constexpr (E::isObject) t.member = {BinaryType::ObjectArray, PrimitiveType::None, {}, 0};
      else t.member = {e.app ? BinaryType::Class : BinaryType::SystemClass, PrimitiveType::None, t.fullName, 0};
      return t;
    }();
    return info;
  }
  static bool IsNull(const std::vector<X>&) { return false; }
  static void WriteSlot(nrbf::MessageWriter& w, const std::vector<X>& v) { WriteOwned(w, v); }
  static void WriteObject(nrbf::MessageWriter& w, const std::vector<X>& v, std::int32_t id) {
    WriteArray(w, id, v, v.size());
  }

  // The array record, `capacity` long: the items, then C# default values.
  static void WriteArray(nrbf::MessageWriter& w, std::int32_t id, const std::vector<X>& v, std::size_t capacity) {
    using nrbf::RecordType;
    auto& out = w.out;
    const std::size_t n = v.size();
    if constexpr (E::kind == Kind::Primitive) {
      out.U8(static_cast<std::uint8_t>(RecordType::ArraySinglePrimitive));
      out.I32(id);
      out.I32(static_cast<std::int32_t>(capacity));
      out.U8(static_cast<std::uint8_t>(E::code));
      if constexpr (E::raw) {
        out.Bytes(v.data(), n * sizeof(X));
      } else {
        for (const X& x : v) E::WriteRaw(out, x);
      }
      out.Zeros((capacity - n) * E::size);
      return;
    } else {
      if constexpr (E::isString) {
        out.U8(static_cast<std::uint8_t>(RecordType::ArraySingleString));
        out.I32(id);
        out.I32(static_cast<std::int32_t>(capacity));
      } else if constexpr (E::isObject) {
        out.U8(static_cast<std::uint8_t>(RecordType::ArraySingleObject));
        out.I32(id);
        out.I32(static_cast<std::int32_t>(capacity));
      } else {
        const nrbf::TypeSpec& typeSpec = E::Info().member;
        const std::int32_t library = typeSpec.type == BinaryType::Class ? w.LibraryId() : 0;
        out.U8(static_cast<std::uint8_t>(RecordType::BinaryArray));
        out.I32(id);
        out.U8(static_cast<std::uint8_t>(E::isArray ? nrbf::ArrayShape::Jagged : nrbf::ArrayShape::Single));
        out.I32(1);
        out.I32(static_cast<std::int32_t>(capacity));
        out.U8(static_cast<std::uint8_t>(typeSpec.type));
        switch (typeSpec.type) {
          case BinaryType::Primitive:
          case BinaryType::PrimitiveArray: out.U8(static_cast<std::uint8_t>(typeSpec.prim)); break;
          case BinaryType::SystemClass: out.LengthPrefixed(typeSpec.className); break;
          case BinaryType::Class:
            out.LengthPrefixed(typeSpec.className);
            out.I32(library);
            break;
          default: break;
        }
      }
      std::uint32_t nulls = 0;
      for (const X& x : v) {
        if (E::IsNull(x)) {
          ++nulls;
          continue;
        }
        w.NullRun(nulls);
        nulls = 0;
        E::WriteSlot(w, x);
      }
      if constexpr (E::defaultIsNull) {
        nulls += static_cast<std::uint32_t>(capacity - n);
      } else {
        w.NullRun(nulls);
        nulls = 0;
        for (std::size_t i = n; i < capacity; ++i) E::WriteDefault(w);
      }
      w.NullRun(nulls);
    }
  }

  static void Bind(Reader& r, const Val& v, std::vector<X>& out) {
    if (v.kind == Val::Kind::Null) {
      out.clear();
      return;
    }
    BindNode(r, r.NodeOf(v, Info()), out);
  }
  static void BindNode(Reader& r, std::uint32_t n, std::vector<X>& out) { BindItems(r, n, out, -1); }

  // Reads the first `count` elements (all when negative) of array node `n`.
  static void BindItems(Reader& r, std::uint32_t n, std::vector<X>& out, std::int64_t count) {
    const nrbf::Node& node = r.NodeAt(n);
    const bool array = node.kind == nrbf::Node::Kind::PrimitiveArray || node.kind == nrbf::Node::Kind::ValueArray;
    if (!array || node.rank != 1) r.Fail("expected " + Info().fullName + ", found " + r.DescribeNode(n));
    const std::size_t want = count < 0 ? node.length : static_cast<std::size_t>(count);
    Reader::Scope scope(r, n);
    if constexpr (E::kind == Kind::Primitive) {
      if (node.kind != nrbf::Node::Kind::PrimitiveArray || node.prim != E::code)
        r.Fail("expected " + Info().fullName + ", found " + r.DescribeNode(n));
      r.budget.Charge(want * sizeof(X));
      out.resize(want);
      if constexpr (E::raw) {
        if (want) std::memcpy(out.data(), r.msg.Bytes(node.first), want * sizeof(X));
      } else {
        for (std::size_t i = 0; i < want; ++i)
          out[i] = E::Load(r.msg, node.first + static_cast<std::uint32_t>(i * E::size));
      }
    } else {
      if (node.kind != nrbf::Node::Kind::ValueArray)
        r.Fail("expected " + Info().fullName + ", found " + r.DescribeNode(n));
      r.budget.Charge(want * sizeof(X));
      out.clear();
      out.resize(want);
      const Val* vals = r.msg.ValuesOf(node);
      std::size_t i = 0;
      for (std::uint32_t k = 0; k < node.count && i < want; ++k) {
        if (vals[k].kind == Val::Kind::NullRun) {
          i += vals[k].data;
          continue;
        }
        E::Bind(r, vals[k], out[i]);
        ++i;
      }
    }
  }
};

// A generic class of the system library, "Name`N[[arg],...]", declared as a
// class member.
template <class... Args>
TypeInfo SystemGenericClass(const std::string& name) {
  std::string full = name + "`" + std::to_string(sizeof...(Args)) + "[";
  const std::string args[] = {("[" + Codec<Args>::Info().Qualified() + "]")...};
  for (std::size_t i = 0; i < sizeof...(Args); ++i) full += (i ? "," : "") + args[i];
  TypeInfo t{full + "]", false, {}};
  t.member = {BinaryType::SystemClass, PrimitiveType::None, t.fullName, 0};
  return t;
}

// ---- List<T> ----

template <class X>
struct Codec<List<X>> {
  using Items = Codec<std::vector<X>>;
  static constexpr Kind kind = Kind::Reference;
  static constexpr bool isArray = false, isString = false, isObject = false, defaultIsNull = true;
  static const TypeInfo& Info() {
    static const TypeInfo info = SystemGenericClass<X>("System.Collections.Generic.List");
    return info;
  }
  static const Layout& GetLayout() {
    static const Layout layout = [] {
      Layout l;
      l.Add("_items", Items::Info().member);
      l.Add("_size", Codec<std::int32_t>::Info().member);
      l.Add("_version", Codec<std::int32_t>::Info().member);
      return l;
    }();
    return layout;
  }
  // The stored items array length: the reserved capacity, doubled (from 4)
  // until the items fit.
  static std::size_t Capacity(const List<X>& list) {
    std::size_t capacity = list.reservedCapacity > 0 ? static_cast<std::size_t>(list.reservedCapacity) : 0;
    if (list.size() > capacity) {
      if (capacity == 0) capacity = 4;
      while (capacity < list.size()) capacity *= 2;
    }
    return capacity;
  }
  // All empty lists of one item type share one empty array, as in C#.
  static const std::vector<X>& EmptyItems() {
    static const std::vector<X> empty;
    return empty;
  }
  static void WriteItems(nrbf::MessageWriter& w, const void* object, std::int32_t id) {
    const auto& list = *static_cast<const List<X>*>(object);
    Items::WriteArray(w, id, list, Capacity(list));
  }
  static bool IsNull(const List<X>&) { return false; }
  static void WriteSlot(nrbf::MessageWriter& w, const List<X>& v) { WriteOwned(w, v); }
  static void WriteObject(nrbf::MessageWriter& w, const List<X>& v, std::int32_t id) {
    WriteClassHeader(w, id, Info().fullName, false, GetLayout(), Tag<List<X>>());
    const std::size_t capacity = Capacity(v);
    if (capacity == 0) {
      const auto [items, isNew] = w.Identity(&EmptyItems(), Tag<std::vector<X>>());
      w.Reference(items);
      if (isNew) w.Enqueue(&EmptyItems(), &WriteObjectThunk<std::vector<X>>, items);
    } else {
      const std::int32_t items = w.Fresh().id;
      w.Reference(items);
      w.Enqueue(&v, &WriteItems, items);
    }
    const auto size = static_cast<std::int32_t>(v.size());
    w.out.I32(size);
    w.out.I32(std::max(v.version, size));
  }
  static void Bind(Reader& r, const Val& v, List<X>& out) {
    if (v.kind == Val::Kind::Null) {
      out.clear();
      return;
    }
    BindNode(r, r.NodeOf(v, Info()), out);
  }
  static void BindNode(Reader& r, std::uint32_t n, List<X>& out) {
    r.CheckClass(n, Info());
    Reader::Scope scope(r, n);
    const Val* vals = r.msg.ValuesOf(r.NodeAt(n));
    std::int32_t size = 0, version = 0;
    Codec<std::int32_t>::Bind(r, vals[r.RequiredMember(n, Tag<List<X>>(), 1, "_size")], size);
    const std::int32_t versionIndex = r.MemberIndex(r.msg.metas[r.NodeAt(n).meta], Tag<List<X>>(), 2, "_version");
    if (versionIndex >= 0) Codec<std::int32_t>::Bind(r, vals[versionIndex], version);
    const Val& items = vals[r.RequiredMember(n, Tag<List<X>>(), 0, "_items")];
    out.clear();
    if (items.kind == Val::Kind::Null) {
      if (size != 0) r.Fail("a list of " + std::to_string(size) + " items without items");
    } else {
      const std::uint32_t an = r.NodeOf(items, Items::Info());
      const std::uint32_t length = r.NodeAt(an).length;
      if (size < 0 || static_cast<std::uint32_t>(size) > length)
        r.Fail("a list of " + std::to_string(size) + " items in an array of " + std::to_string(length));
      Items::BindItems(r, an, out, size);
      out.reservedCapacity = static_cast<std::int32_t>(length);
    }
    out.version = version;
  }
};

// ---- KeyValuePair ----

template <class K, class V>
struct Codec<std::pair<K, V>> {
  static constexpr Kind kind = Kind::Inline;
  static constexpr bool isArray = false, isString = false, isObject = false, defaultIsNull = false;
  static const TypeInfo& Info() {
    static const TypeInfo info = SystemGenericClass<K, V>("System.Collections.Generic.KeyValuePair");
    return info;
  }
  static const Layout& GetLayout() {
    static const Layout layout = [] {
      Layout l;
      l.Add("key", Codec<K>::Info().member);
      l.Add("value", Codec<V>::Info().member);
      return l;
    }();
    return layout;
  }
  static bool IsNull(const std::pair<K, V>&) { return false; }
  static void WriteSlot(nrbf::MessageWriter& w, const std::pair<K, V>& v) {
    WriteClassHeader(w, w.ValueId(), Info().fullName, false, GetLayout(), Tag<std::pair<K, V>>());
    WriteMember(w, v.first);
    WriteMember(w, v.second);
  }
  static void WriteDefault(nrbf::MessageWriter& w) {
    WriteClassHeader(w, w.ValueId(), Info().fullName, false, GetLayout(), Tag<std::pair<K, V>>());
    WriteDefaultMember<K>(w);
    WriteDefaultMember<V>(w);
  }
  // The key and value slots of pair node `n`.
  static std::pair<const Val*, const Val*> Slots(Reader& r, std::uint32_t n) {
    r.CheckClass(n, Info());
    const Val* vals = r.msg.ValuesOf(r.NodeAt(n));
    return {&vals[r.RequiredMember(n, Tag<std::pair<K, V>>(), 0, "key")],
            &vals[r.RequiredMember(n, Tag<std::pair<K, V>>(), 1, "value")]};
  }
  static void Bind(Reader& r, const Val& v, std::pair<K, V>& out) {
    const std::uint32_t n = r.NodeOf(v, Info());
    const auto [key, value] = Slots(r, n);
    Reader::Scope scope(r, n);
    Codec<K>::Bind(r, *key, out.first);
    Codec<V>::Bind(r, *value, out.second);
  }
};

// ---- Dictionary ----

template <class K>
struct EqualityComparer {
  static const TypeInfo& Info() {
    static const TypeInfo info = SystemGenericClass<K>("System.Collections.Generic.GenericEqualityComparer");
    return info;
  }
  // One comparer object per key type, shared by every dictionary of a message.
  static const EqualityComparer& Instance() {
    static const EqualityComparer instance;
    return instance;
  }
  static void Write(nrbf::MessageWriter& w, const void*, std::int32_t id) {
    static const Layout empty;
    WriteClassHeader(w, id, Info().fullName, false, empty, Tag<EqualityComparer>());
  }
};

template <class K, class V, class H>
struct Codec<core::OrderedMap<K, V, H>> {
  using Map = core::OrderedMap<K, V, H>;
  using Pair = Codec<std::pair<K, V>>;
  using Pairs = Codec<std::vector<std::pair<K, V>>>;
  struct WithPairs {};
  static constexpr Kind kind = Kind::Reference;
  static constexpr bool isArray = false, isString = false, isObject = false, defaultIsNull = true;
  static const TypeInfo& Info() {
    static const TypeInfo info = SystemGenericClass<K, V>("System.Collections.Generic.Dictionary");
    return info;
  }
  // A dictionary that never held an entry has no KeyValuePairs member.
  static const Layout& GetLayout(bool withPairs) {
    static const Layout layouts[2] = {MakeLayout(false), MakeLayout(true)};
    return layouts[withPairs ? 1 : 0];
  }
  static Layout MakeLayout(bool withPairs) {
    Layout l;
    l.Add("Version", Codec<std::int32_t>::Info().member);
    l.Add("Comparer", EqualityComparer<K>::Info().member);
    l.Add("HashSize", Codec<std::int32_t>::Info().member);
    if (withPairs) l.Add("KeyValuePairs", Pairs::Info().member);
    return l;
  }
  static void WritePairs(nrbf::MessageWriter& w, const void* object, std::int32_t id) {
    const Map& map = *static_cast<const Map*>(object);
    auto& out = w.out;
    out.U8(static_cast<std::uint8_t>(nrbf::RecordType::BinaryArray));
    out.I32(id);
    out.U8(static_cast<std::uint8_t>(nrbf::ArrayShape::Single));
    out.I32(1);
    out.I32(static_cast<std::int32_t>(map.size()));
    out.U8(static_cast<std::uint8_t>(BinaryType::SystemClass));
    out.LengthPrefixed(Pair::Info().fullName);
    for (const auto& entry : map) Pair::WriteSlot(w, entry);
  }
  static bool IsNull(const Map&) { return false; }
  static void WriteSlot(nrbf::MessageWriter& w, const Map& v) { WriteOwned(w, v); }
  static void WriteObject(nrbf::MessageWriter& w, const Map& v, std::int32_t id) {
    std::int32_t hashSize = v.HashSize();
    if (hashSize < static_cast<std::int64_t>(v.size())) hashSize = core::detail::HashPrime(static_cast<std::int32_t>(v.size()));
    const bool withPairs = hashSize > 0;
    WriteClassHeader(w, id, Info().fullName, false, GetLayout(withPairs),
                     withPairs ? Tag<WithPairs>() : Tag<Map>());
    w.out.I32(v.Version());
    const auto& comparer = EqualityComparer<K>::Instance();
    const auto [cid, isNew] = w.Identity(&comparer, Tag<EqualityComparer<K>>());
    w.Reference(cid);
    if (isNew) w.Enqueue(&comparer, &EqualityComparer<K>::Write, cid);
    w.out.I32(hashSize);
    if (withPairs) {
      const std::int32_t pairs = w.Fresh().id;
      w.Reference(pairs);
      w.Enqueue(&v, &WritePairs, pairs);
    }
  }
  static void Bind(Reader& r, const Val& v, Map& out) {
    if (v.kind == Val::Kind::Null) {
      out = Map{};
      return;
    }
    BindNode(r, r.NodeOf(v, Info()), out);
  }
  static void BindNode(Reader& r, std::uint32_t n, Map& out) {
    r.CheckClass(n, Info());
    Reader::Scope scope(r, n);
    const nrbf::ClassMeta& meta = r.msg.metas[r.NodeAt(n).meta];
    const Val* vals = r.msg.ValuesOf(r.NodeAt(n));
    std::int32_t version = 0, hashSize = 0;
    if (const auto j = r.MemberIndex(meta, Tag<Map>(), 0, "Version"); j >= 0)
      Codec<std::int32_t>::Bind(r, vals[j], version);
    if (const auto j = r.MemberIndex(meta, Tag<Map>(), 2, "HashSize"); j >= 0)
      Codec<std::int32_t>::Bind(r, vals[j], hashSize);
    out = Map{};
    out.SetStoredState(0, hashSize);
    const auto j = r.MemberIndex(meta, Tag<Map>(), 3, "KeyValuePairs");
    if (j >= 0 && vals[j].kind != Val::Kind::Null) {
      const std::uint32_t an = r.NodeOf(vals[j], Pairs::Info());
      const nrbf::Node& array = r.NodeAt(an);
      if (array.kind != nrbf::Node::Kind::ValueArray || array.rank != 1)
        r.Fail("expected " + Pairs::Info().fullName + ", found " + r.DescribeNode(an));
      Reader::Scope arrayScope(r, an);
      // The entries are bound in place; the room made here keeps them where they are.
      r.budget.Charge(array.length * (sizeof(std::pair<K, V>) + 48));
      out.reserve(array.length);
      const Val* entries = r.msg.ValuesOf(array);
      std::uint32_t checkedMeta = nrbf::Message::kNone;  // the pair layout checked last
      std::int32_t keyIndex = 0, valueIndex = 0;
      for (std::uint32_t k = 0; k < array.count; ++k) {
        if (entries[k].kind == Val::Kind::NullRun || entries[k].kind == Val::Kind::Null)
          r.Fail("a dictionary entry that is null");
        const std::uint32_t pn = r.NodeOf(entries[k], Pair::Info());
        const nrbf::Node& pair = r.NodeAt(pn);
        if (pair.kind != nrbf::Node::Kind::Class || pair.meta != checkedMeta) {
          const auto [keyAt, valueAt] = Pair::Slots(r, pn);
          keyIndex = static_cast<std::int32_t>(keyAt - r.msg.ValuesOf(pair));
          valueIndex = static_cast<std::int32_t>(valueAt - r.msg.ValuesOf(pair));
          checkedMeta = pair.meta;
        }
        const Val* keySlot = r.msg.ValuesOf(pair) + keyIndex;
        const Val* valueSlot = r.msg.ValuesOf(pair) + valueIndex;
        Reader::Scope pairScope(r, pn);
        if (keySlot->kind == Val::Kind::Null) r.Fail("a dictionary key that is null");
        K key{};
        Codec<K>::Bind(r, *keySlot, key);
        const auto [value, added] = out.TryEmplace(key);
        if (!added) r.Fail("a dictionary key that is there twice");
        Codec<V>::Bind(r, *valueSlot, *value);
      }
    }
    out.SetStoredState(version, out.HashSize());
  }
};

}  // namespace detail

// Serialises an object graph whose root is a record, an array or a collection.
template <class T>
std::vector<std::uint8_t> Serialize(const T& root) {
  static_assert(detail::Codec<T>::kind == detail::Kind::Reference,
                "the root of a record file is a record, an array or a collection");
  nrbf::WriterLease w;
  w->Header(1);
  const std::int32_t id = w->Fresh().id;
  w->Enqueue(&root, &detail::WriteObjectThunk<T>, id);
  w->Finish();
  return w->out.Copy();
}

// Reads a message whose root is a T. Throws nrbf::FormatError when the
// message is malformed, holds another class at any place, or needs more than
// the limits allow.
template <class T>
std::shared_ptr<T> Deserialize(std::span<const std::uint8_t> data, const nrbf::ReadLimits& limits = {},
                               ReadStats* stats = nullptr) {
  static_assert(detail::Codec<T>::kind == detail::Kind::Reference,
                "the root of a record file is a record, an array or a collection");
  const std::size_t limit = data.size() * limits.budgetPerInputByte + limits.budgetBase;
  nrbf::Budget budget(limit);
  struct Report {
    nrbf::Budget& b;
    ReadStats* s;
    ~Report() {
      if (s) {
        s->budgetUsed = b.Used();
        s->budgetLimit = b.Limit();
      }
    }
  } report{budget, stats};
  const nrbf::Message message = nrbf::Parse(data, limits, budget);
  if (stats) stats->end = message.end;
  detail::Reader reader(message, budget, limits);
  budget.Charge(sizeof(T) + 32);
  auto root = std::make_shared<T>();
  detail::Codec<T>::BindNode(reader, message.Root(), *root);
  reader.RunAfterRead();
  return root;
}

}  // namespace Serialization
