/*
 * Holds the untemplated parts of the codecs: the class header writer, the Reader's checks and
 * bookkeeping, and the codec for object members. When reading, a codec checks a node's class,
 * finds its members by name and binds their values, charging the budget along the way. Class
 * matches and member positions are cached in the message's class metadata, so later records with
 * the same layout skip the string comparisons. Any mismatch ends in Fail, which throws, so no
 * caller has to handle a failed return.
 */
#include "core/serialization/record.h"

#include "core/serialization/type_name.h"

namespace Serialization::detail {

// The tag, not the name, decides whether a layout counts as declared, so one tag must stand for
// one fixed layout. The first record of a class spells out its names and types; each later one
// takes 9 bytes here: the record type, its own id and the declaring id. Dictionaries use two tags
// because their layout has two forms.
void WriteClassHeader(nrbf::MessageWriter& w, std::int32_t id, const std::string& className, bool app,
                      const Layout& layout, const void* layoutTag) {
  auto& out = w.out;
  if (const std::int32_t declared = w.LayoutId(layoutTag)) {
    out.U8(static_cast<std::uint8_t>(nrbf::RecordType::ClassWithId));
    out.I32(id);
    out.I32(declared);
    return;
  }
  // Fetched before the record's first byte, since the first call writes a library record into the
  // same stream.
  const std::int32_t library = app || layout.needsLibrary ? w.LibraryId() : 0;
  out.U8(static_cast<std::uint8_t>(app ? nrbf::RecordType::ClassWithMembersAndTypes
                                       : nrbf::RecordType::SystemClassWithMembersAndTypes));
  out.I32(id);
  out.LengthPrefixed(className);
  out.I32(static_cast<std::int32_t>(layout.names.size()));
  for (const auto& name : layout.names) out.LengthPrefixed(name);
  for (const auto& type : layout.types) out.U8(static_cast<std::uint8_t>(type.type));
  // A second pass, because the format puts all type codes first and their extra details after
  // them, in the same member order.
  for (const auto& type : layout.types) {
    switch (type.type) {
      case BinaryType::Primitive:
      case BinaryType::PrimitiveArray: out.U8(static_cast<std::uint8_t>(type.prim)); break;
      case BinaryType::SystemClass: out.LengthPrefixed(type.className); break;
      case BinaryType::Class:
        out.LengthPrefixed(type.className);
        out.I32(library);
        break;
      default: break;
    }
  }
  if (app) out.I32(library);
  w.LayoutDeclared(layoutTag, id);
}

Reader::Reader(const nrbf::Message& message, nrbf::Budget& b, const nrbf::ReadLimits& limits)
    : msg(message), budget(b), m_maxDepth(limits.maxDepth) {
  // Charged before the per-node flags are allocated, one byte for each node.
  budget.Charge(message.nodes.size());
  m_inProgress.assign(message.nodes.size(), 0);
}

void Reader::Fail(const std::string& what) const { throw nrbf::FormatError(what); }

std::string Reader::DescribeNode(std::uint32_t n) const {
  const nrbf::Node& node = msg.nodes[n];
  switch (node.kind) {
    case nrbf::Node::Kind::Class: return "a " + msg.metas[node.meta].name + " record";
    case nrbf::Node::Kind::String: return "a string";
    case nrbf::Node::Kind::PrimitiveArray:
      return std::string("an array of ") + nrbf::PrimitiveName(node.prim) + (node.rank > 1 ? " of rank " + std::to_string(node.rank) : "");
    case nrbf::Node::Kind::ValueArray: {
      // For a value array, meta indexes the element types; for a class node it indexes the class
      // metadata.
      const nrbf::TypeSpec& t = msg.elementTypes[node.meta];
      std::string element = t.className.empty() ? std::string(t.type == BinaryType::String ? "String" : "Object")
                                                : t.className;
      return "an array of " + element + (node.rank > 1 ? " of rank " + std::to_string(node.rank) : "");
    }
  }
  return "a record";
}

std::string Reader::Describe(const Val& v) const {
  switch (v.kind) {
    case Val::Kind::Null: return "null";
    case Val::Kind::NullRun: return "nulls";
    case Val::Kind::Primitive: return std::string("a ") + nrbf::PrimitiveName(v.prim);
    case Val::Kind::Reference:
    case Val::Kind::Node: {
      const std::uint32_t n = msg.Target(v);
      return n == nrbf::Message::kNone ? "a missing object" : DescribeNode(n);
    }
  }
  return "a value";
}

void Reader::FailExpected(const TypeInfo& expected, const Val& found) const {
  Fail("expected " + expected.fullName + ", found " + Describe(found));
}

void Reader::FailMissingMember(const nrbf::ClassMeta& meta, std::string_view name) const {
  Fail("a " + meta.name + " record without its member " + std::string(name));
}

void Reader::FailScope(std::uint32_t node) const {
  if (m_inProgress[node]) Fail("a " + DescribeNode(node).substr(2) + " that contains itself");
  Fail("records nest too deeply");
}

// The slow path behind CheckClass. Names are compared as they stand first and normalised only if
// that fails. The library is then compared by its simple name, the part before the first comma; a
// name without a comma is compared whole.
void Reader::MatchClass(std::uint32_t n, const TypeInfo& expected) const {
  const nrbf::Node& node = msg.nodes[n];
  if (node.kind != nrbf::Node::Kind::Class) Fail("expected " + expected.fullName + ", found " + DescribeNode(n));
  const nrbf::ClassMeta& meta = msg.metas[node.meta];
  bool same = meta.name == expected.fullName ||
              nrbf::NormalizeTypeName(meta.name) == nrbf::NormalizeTypeName(expected.fullName);
  if (same && expected.app) {
    // An app class must come from the app's library.
    const std::string_view library = msg.LibraryName(meta.libraryId);
    same = meta.libraryId >= 0 && library.substr(0, library.find(',')) == nrbf::kLibrarySimpleName;
  } else if (same && meta.libraryId >= 0) {
    const std::string_view library = msg.LibraryName(meta.libraryId);
    same = library.substr(0, library.find(',')) == "mscorlib";
  }
  if (!same) Fail("expected " + expected.fullName + ", found " + DescribeNode(n));
  // Reached only on a match. The address is what CheckClass compares later, so the expected type
  // must be an object that outlives the read, as the codecs' static Info() results do.
  meta.matchedType = &expected;
}

// Tries position i first, which hits at once when file and C++ type list their members in the same
// order, then searches by name. The result is cached per position, and a missing member is cached
// as -1, distinct from the -2 that means not looked up yet.
std::int32_t Reader::FindMember(const nrbf::ClassMeta& meta, const void* tag, std::size_t i,
                                std::string_view name) const {
  // The cached positions belong to one C++ type; another type reading the same metadata starts
  // afresh.
  if (meta.boundTag != tag) {
    meta.boundTag = tag;
    meta.boundIndex.clear();
  }
  std::int32_t found = -1;
  if (i < meta.memberNames.size() && meta.memberNames[i] == name) {
    found = static_cast<std::int32_t>(i);
  } else {
    for (std::size_t k = 0; k < meta.memberNames.size(); ++k)
      if (meta.memberNames[k] == name) {
        found = static_cast<std::int32_t>(k);
        break;
      }
  }
  if (i < 4096) {
    // Positions may be asked for out of order: a list asks for 1 before 0, so slot 0 is filled as
    // unknown until its turn.
    if (meta.boundIndex.size() <= i) meta.boundIndex.resize(i + 1, kUnknownMember);
    meta.boundIndex[i] = found;
  }
  return found;
}

// Returns an empty pointer on the first request for this node and type. The caller stores its new
// object there before reading the members, so that a reference back to the node is noticed as a
// cycle.
std::shared_ptr<void>& Reader::Shared(std::uint32_t n, const void* tag) {
  auto [it, inserted] = m_shared.try_emplace({n, tag});
  if (inserted) budget.Charge(96);
  return it->second;
}

// Keeps a raw address, so the object must not move before RunAfterRead. Record codecs register
// after visiting their members, so contained records run their hooks before the record that holds
// them.
void Reader::AfterRead(void* object, void (*fn)(void*)) {
  budget.Charge(sizeof(std::pair<void*, void (*)(void*)>));
  m_after.emplace_back(object, fn);
}

void Reader::RunAfterRead() {
  for (const auto& [object, fn] : m_after) fn(object);
  m_after.clear();
}

// ---- object ----

namespace {

// The type code precedes the value, as the slot itself declares no type: an Int32 takes 6 bytes,
// two of them codes.
template <class P>
void WriteBoxed(nrbf::MessageWriter& w, const P& v) {
  w.out.U8(static_cast<std::uint8_t>(nrbf::RecordType::MemberPrimitiveTyped));
  w.out.U8(static_cast<std::uint8_t>(Codec<P>::code));
  Codec<P>::WriteRaw(w.out, v);
}

// P selects the variant alternative, so a stored Byte comes back as std::uint8_t and is not
// widened.
template <class P>
void LoadBoxed(const nrbf::Message& m, const Val& v, Object& out) {
  out = Codec<P>::Load(m, v.data);
}

}  // namespace

void Codec<Object>::WriteSlot(nrbf::MessageWriter& w, const Object& v) {
  std::visit(
      [&w](const auto& x) {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, std::monostate>) w.Null();
        else if constexpr (std::is_same_v<X, std::string>) w.StringSlot(x);
        else if constexpr (std::is_same_v<X, std::vector<std::uint8_t>>) WriteOwned(w, x);
        else WriteBoxed(w, x);
      },
      v);
}

// The stored type code picks the alternative. Whatever the variant cannot hold, such as a class
// record or an array other than a one-dimensional byte array, is refused.
void Codec<Object>::Bind(Reader& r, const Val& v, Object& out) {
  using P = PrimitiveType;
  switch (v.kind) {
    case Val::Kind::Null: out = std::monostate{}; return;
    case Val::Kind::Primitive:
      switch (v.prim) {
        case P::Boolean: LoadBoxed<bool>(r.msg, v, out); return;
        case P::Byte: LoadBoxed<std::uint8_t>(r.msg, v, out); return;
        case P::SByte: LoadBoxed<std::int8_t>(r.msg, v, out); return;
        case P::Int16: LoadBoxed<std::int16_t>(r.msg, v, out); return;
        case P::UInt16: LoadBoxed<std::uint16_t>(r.msg, v, out); return;
        case P::Int32: LoadBoxed<std::int32_t>(r.msg, v, out); return;
        case P::UInt32: LoadBoxed<std::uint32_t>(r.msg, v, out); return;
        case P::Int64: LoadBoxed<std::int64_t>(r.msg, v, out); return;
        case P::UInt64: LoadBoxed<std::uint64_t>(r.msg, v, out); return;
        case P::Single: LoadBoxed<float>(r.msg, v, out); return;
        case P::Double: LoadBoxed<double>(r.msg, v, out); return;
        case P::DateTime: LoadBoxed<core::DateTime>(r.msg, v, out); return;
        default: r.Fail(std::string("an object holding a ") + nrbf::PrimitiveName(v.prim));
      }
    default: break;
  }
  const std::uint32_t n = r.NodeOf(v, Info());
  const nrbf::Node& node = r.NodeAt(n);
  if (node.kind == nrbf::Node::Kind::String) {
    // Charged before the copy is made, each time the string is read, even if several slots refer
    // to the same node.
    r.budget.Charge(node.count);
    out = std::string(r.msg.StringOf(node));
    return;
  }
  if (node.kind == nrbf::Node::Kind::PrimitiveArray && node.prim == P::Byte && node.rank == 1) {
    std::vector<std::uint8_t> bytes;
    Codec<std::vector<std::uint8_t>>::BindNode(r, n, bytes);
    out = std::move(bytes);
    return;
  }
  r.Fail("an object holding " + r.DescribeNode(n));
}

}  // namespace Serialization::detail
