/*
 * Turns the bytes of one message into flat tables: nodes for objects, values for their slots,
 * metas for class layouts. Parse runs a one-pass Parser over the input, which stores offsets and
 * indexes instead of copying strings and primitive data. Class members may hold further records in
 * place, so Class and Value call each other, while arrays stand only at the top level. References
 * may point forward, so they are checked in Finish, after the last record. The largest tables pass
 * from one message to the next through a per-thread scratch.
 */
#include "core/serialization/nrbf_message.h"

#include <algorithm>
#include <limits>

#include "core/date_time.h"

namespace Serialization::nrbf {

bool ValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    const unsigned c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int extra;
    std::uint32_t cp;
    // The lead byte gives the sequence length. C0 and C1 could only start overlong forms and F5
    // upwards would pass 0x10FFFF, so they fall through to the rejection, as does a stray
    // continuation byte.
    if (c >= 0xC2 && c <= 0xDF) extra = 1, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) extra = 2, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) extra = 3, cp = c & 0x07;
    else return false;
    if (end - p <= extra) return false;
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Shapes that decode but are not legal: E0 80 80 gives 0, which is overlong below 0x800, and
    // ED A0 80 gives the surrogate 0xD800. Two-byte forms need no test here, since a lead of C2 or
    // more already means at least 0x80.
    if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    p += extra + 1;
  }
  return true;
}

// Seven bits per byte, lowest first, with the top bit meaning that more follow: AC 02 is 0x2C + (2
// << 7) = 300. On failure `pos` may already have moved, so a caller that reports an offset must
// save it first, as Parser::String does. The view points into `data`.
bool ReadLengthPrefixed(std::span<const std::uint8_t> data, std::size_t& pos, std::string_view& out) {
  std::uint32_t length = 0;
  for (int shift = 0;; shift += 7) {
    if (pos >= data.size() || shift > 28) return false;
    const std::uint8_t b = data[pos++];
    if (shift == 28 && (b & 0xF8) != 0) return false;  // more than 31 bits
    length |= static_cast<std::uint32_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) break;
  }
  // Written as a subtraction because `pos` is at most the size here, whereas adding `length` to
  // `pos` could wrap where size_t has 32 bits.
  if (length > data.size() - pos) return false;
  out = std::string_view(reinterpret_cast<const char*>(data.data()) + pos, length);
  pos += length;
  return ValidUtf8(out);
}

namespace {

// Tables kept from one message to the next on each thread, so that a series
// of reads neither allocates them again nor touches fresh memory. Up to
// kKeepBytes each; a larger one is freed.
struct Scratch {
  std::vector<Node> nodes;
  std::vector<Val> values;
  std::vector<std::uint32_t> denseIds;
  // Unlike the three tables above, this one is never moved into a message; Parser::Elements works
  // in it directly.
  std::vector<Val> elements;
};
thread_local Scratch t_scratch;
constexpr std::size_t kKeepBytes = 8u << 20;

template <class T>
void Keep(std::vector<T>& from, std::vector<T>& into) {
  // The larger of the two buffers survives. A moved-from message has empty tables, so its
  // destructor leaves the kept ones alone.
  if (from.capacity() * sizeof(T) > kKeepBytes || from.capacity() <= into.capacity()) return;
  from.clear();
  into = std::move(from);
}

// Takes the storage out of the scratch and leaves an empty vector there, so two messages alive on
// one thread never share a buffer.
template <class T>
std::vector<T> Reuse(std::vector<T>& kept) {
  std::vector<T> v = std::move(kept);
  kept = {};
  v.clear();
  return v;
}

}  // namespace

Message::~Message() {
  Keep(nodes, t_scratch.nodes);
  Keep(values, t_scratch.values);
  Keep(denseIds, t_scratch.denseIds);
}

// The dense table grows only as far as the ids seen, so an id past its end is absent, and an entry
// of 0 means no object. Ids outside the dense range are found only after Finish has had cause to
// fill and sort sparseIds; until then the answer for them is kNone.
std::uint32_t Message::Find(std::int32_t id) const {
  if (InDenseRange(id)) {
    if (static_cast<std::size_t>(id) >= denseIds.size()) return kNone;
    const std::uint32_t v = denseIds[static_cast<std::size_t>(id)];
    return v == 0 ? kNone : v - 1;
  }
  auto it = std::lower_bound(sparseIds.begin(), sparseIds.end(), id,
                             [](const auto& e, std::int32_t key) { return e.first < key; });
  return it != sparseIds.end() && it->first == id ? it->second : kNone;
}

namespace {

class Parser {
 public:
  Parser(std::span<const std::uint8_t> data, const ReadLimits& limits, Budget& budget, Message& msg)
      : m_data(data), m_limits(limits), m_budget(budget), m_msg(msg) {}

  void Run() {
    // This bound lets input offsets fit the 32-bit fields of Val and Node, and every dense id fit
    // an int32.
    if (m_data.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
      throw FormatError("the message is larger than 2 GiB");
    // Must be set before Finish, because InDenseRange measures ids against the size of this span.
    m_msg.data = m_data;
    m_msg.nodes = Reuse(t_scratch.nodes);
    m_msg.values = Reuse(t_scratch.values);
    m_msg.denseIds = Reuse(t_scratch.denseIds);
    // Room for a typical message's records and values, so that they are
    // seldom moved while growing.
    Grow(m_msg.nodes, m_data.size() / 16);
    Grow(m_msg.values, m_data.size() / 8);
    Header();
    while (true) {
      const std::size_t at = m_pos;
      const auto type = static_cast<RecordType>(U8());
      if (type == RecordType::MessageEnd) break;
      TopRecord(type, at);
    }
    m_msg.end = m_pos;
    // Without `strict`, trailing bytes are left alone and the caller can see from `end` where the
    // message stopped.
    if (m_limits.strict && m_pos != m_data.size())
      Fail(std::to_string(m_data.size() - m_pos) + " bytes follow MessageEnd", m_pos);
    Finish();
  }

 private:
  [[noreturn]] void Fail(const std::string& what, std::size_t at) const {
    throw FormatError(what, static_cast<std::int64_t>(at));
  }
  std::size_t Remaining() const { return m_data.size() - m_pos; }
  // Takes 64 bits so that callers can pass a count times an element size without overflow. Every
  // advance of m_pos is checked first, here or in ReadLengthPrefixed, which keeps m_pos within the
  // input and Remaining() from wrapping.
  void Need(std::uint64_t n) const {
    if (n > Remaining()) Fail("the message ends early", m_pos);
  }
  std::uint8_t U8() {
    Need(1);
    return m_data[m_pos++];
  }
  std::int32_t I32() {
    Need(4);
    std::int32_t v;
    // Fields lie at arbitrary offsets, so the value is copied out instead of being read through a
    // possibly misaligned pointer.
    std::memcpy(&v, m_data.data() + m_pos, 4);
    m_pos += 4;
    return v;
  }
  // Rejects only negative numbers. Comparing the count with the bytes that remain is left to the
  // caller, because the least size of an item differs, and a value array may be longer than its
  // bytes through null runs.
  std::int32_t Count(const char* what) {
    const std::size_t at = m_pos;
    const std::int32_t n = I32();
    if (n < 0) Fail(std::string("negative ") + what + " " + std::to_string(n), at);
    return n;
  }
  std::string_view String() {
    const std::size_t at = m_pos;
    std::string_view s;
    if (!ReadLengthPrefixed(m_data, m_pos, s)) Fail("a string that does not fit or is not UTF-8", at);
    return s;
  }

  template <class T>
  void Grow(std::vector<T>& v, std::size_t extra) {
    const std::size_t need = v.size() + extra;
    if (need > v.capacity()) {
      const std::size_t cap = std::max({need, v.capacity() * 2, std::size_t{8}});
      // Charged before reserving, so an exhausted budget throws before the memory is taken. Only
      // the added capacity counts: going from 8 to 16 elements charges 8, and room reused from an
      // earlier message is free.
      m_budget.Charge((cap - v.capacity()) * sizeof(T));
      v.reserve(cap);
    }
  }
  template <class T>
  void Push(std::vector<T>& v, T value) {
    Grow(v, 1);
    v.push_back(std::move(value));
  }

  void Header() {
    if (m_data.empty() || m_data[0] != static_cast<std::uint8_t>(RecordType::SerializedStreamHeader))
      Fail("the message does not start with SerializedStreamHeader", 0);
    m_pos = 1;
    m_msg.rootId = I32();
    I32();  // header id
    const std::int32_t major = I32();
    const std::int32_t minor = I32();
    // Offset 9 is where the major version starts: one byte of record type, then four each for the
    // root id and the header id.
    if (major != 1 || minor != 0)
      Fail("unsupported format version " + std::to_string(major) + "." + std::to_string(minor), 9);
  }

  // The node indexes that Class and StringRecord return are dropped here; top-level objects are
  // reached later through their ids. Nulls, references and typed primitives end in the default
  // case, since they mean something only inside a slot.
  void TopRecord(RecordType type, std::size_t at) {
    switch (type) {
      case RecordType::BinaryLibrary: Library(at); return;
      case RecordType::ClassWithId:
      case RecordType::SystemClassWithMembersAndTypes:
      case RecordType::ClassWithMembersAndTypes: Class(type, at); return;
      case RecordType::BinaryObjectString: StringRecord(at); return;
      case RecordType::BinaryArray: BinaryArrayRecord(at); return;
      case RecordType::ArraySinglePrimitive: ArraySinglePrimitive(at); return;
      case RecordType::ArraySingleObject:
      case RecordType::ArraySingleString: ArraySingleValues(type, at); return;
      case RecordType::SystemClassWithMembers:
      case RecordType::ClassWithMembers: Fail("class records without member types are not supported", at);
      default: Fail("record type " + std::to_string(static_cast<int>(type)) + " where a record belongs", at);
    }
  }

  // One value slot. Returns with `out` set; null runs only where `runs`.
  void Value(Val& out, bool runs) {
    // Loops because library declarations may stand before the value they belong to; each is
    // recorded and the next record is tried.
    while (true) {
      const std::size_t at = m_pos;
      const auto type = static_cast<RecordType>(U8());
      switch (type) {
        case RecordType::BinaryLibrary: Library(at); continue;
        case RecordType::ClassWithId:
        case RecordType::SystemClassWithMembersAndTypes:
        case RecordType::ClassWithMembersAndTypes:
          out = Val{Val::Kind::Node, PrimitiveType::None, Class(type, at)};
          return;
        case RecordType::BinaryObjectString:
          out = Val{Val::Kind::Node, PrimitiveType::None, StringRecord(at)};
          return;
        case RecordType::MemberPrimitiveTyped: {
          const auto prim = Primitive(U8(), at);
          // The offset is taken before SkipPrimitive moves m_pos, so it points at the first byte
          // of the value.
          out = Val{Val::Kind::Primitive, prim, static_cast<std::uint32_t>(m_pos)};
          SkipPrimitive(prim);
          return;
        }
        case RecordType::MemberReference: {
          const std::int32_t id = I32();
          // The id is stored unchecked, since its object may come later in the input; Finish looks
          // it up.
          out = Val{Val::Kind::Reference, PrimitiveType::None, static_cast<std::uint32_t>(id)};
          return;
        }
        case RecordType::ObjectNull: out = Val{}; return;
        case RecordType::ObjectNullMultiple256:
        case RecordType::ObjectNullMultiple: {
          if (!runs) Fail("a run of nulls as the value of a member", at);
          const std::int32_t n = type == RecordType::ObjectNullMultiple256 ? U8() : I32();
          if (n <= 0) Fail("a run of " + std::to_string(n) + " nulls", at);
          out = Val{Val::Kind::NullRun, PrimitiveType::None, static_cast<std::uint32_t>(n)};
          return;
        }
        // Elements relies on this refusal: it uses one shared list, which a nested array would
        // overwrite.
        case RecordType::BinaryArray:
        case RecordType::ArraySinglePrimitive:
        case RecordType::ArraySingleObject:
        case RecordType::ArraySingleString:
          Fail("an array in a value slot; arrays must be referenced", at);
        case RecordType::SystemClassWithMembers:
        case RecordType::ClassWithMembers: Fail("class records without member types are not supported", at);
        default:
          Fail("record type " + std::to_string(static_cast<int>(type)) + " where a value belongs", at);
      }
    }
  }

  PrimitiveType Primitive(std::uint8_t code, std::size_t at) const {
    const auto p = static_cast<PrimitiveType>(code);
    // Refuses 0 and the unassigned 4, and also 17 and 18: Null and String have enum names but no
    // primitive encoding here.
    if (code == 0 || code == 4 || code >= 17 || PrimitiveName(p) == nullptr)
      Fail("unknown primitive type " + std::to_string(code), at);
    return p;
  }

  // Moves past one value and checks it on the way, so that readers can later load it from its
  // stored offset without bounds checks. m_pos must be at the value's first byte.
  void SkipPrimitive(PrimitiveType p) {
    const std::size_t at = m_pos;
    if (const int size = PrimitiveSize(p)) {
      Need(static_cast<std::uint64_t>(size));
      if (p == PrimitiveType::Boolean && m_limits.strict && m_data[m_pos] > 1)
        Fail("Boolean byte " + std::to_string(m_data[m_pos]), at);
      if (p == PrimitiveType::DateTime) {
        std::uint64_t bits;
        std::memcpy(&bits, m_data.data() + m_pos, 8);
        // Only the bits under TicksMask are compared; the remaining bits of the eight bytes are
        // not judged.
        if ((bits & core::DateTime::TicksMask) > static_cast<std::uint64_t>(core::DateTime::MaxTicks))
          Fail("a date past the largest date", at);
      }
      m_pos += static_cast<std::size_t>(size);
      return;
    }
    if (p == PrimitiveType::Char) {
      Need(1);
      const std::uint8_t first = m_data[m_pos];
      // The lead byte only picks a length, with 0 for a continuation byte. Leads such as C0 or F8
      // still get a length here and are turned down by ValidUtf8.
      const std::size_t n = first < 0x80 ? 1 : first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 0;
      if (n == 0 || n > Remaining() ||
          !ValidUtf8({reinterpret_cast<const char*>(m_data.data()) + m_pos, n}))
        Fail("a Char that is not UTF-8", at);
      m_pos += n;
      return;
    }
    if (p == PrimitiveType::Decimal) {
      const std::string_view s = String();
      if (!DecimalText(s)) Fail("a Decimal that is not a number", at);
      return;
    }
    Fail("unknown primitive type", at);
  }

  // Accepts an optional minus, digits and at most one point, with 1 to 40 digits in total, leading
  // zeros included. "-12.50" counts 4 digits and passes, as do "5." and ".5"; "-", "+1" and "1e3"
  // fail.
  static bool DecimalText(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    std::size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
      ++i;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    return digits > 0 && digits <= 40 && i == s.size();
  }

  // Reads the extra data that follows some type codes: a primitive code, a class name, or a class
  // name and library id. The other codes have none, so m_pos stays put for them.
  TypeSpec TypeOf(BinaryType type, std::size_t at) {
    TypeSpec t;
    t.type = type;
    switch (type) {
      case BinaryType::Primitive:
      case BinaryType::PrimitiveArray: t.prim = Primitive(U8(), at); break;
      case BinaryType::SystemClass: t.className = String(); break;
      case BinaryType::Class:
        t.className = String();
        t.libraryId = I32();
        break;
      case BinaryType::String:
      case BinaryType::Object:
      case BinaryType::ObjectArray:
      case BinaryType::StringArray: break;
      default: Fail("unknown binary type " + std::to_string(static_cast<int>(type)), at);
    }
    m_budget.Charge(t.className.capacity());
    return t;
  }

  BinaryType BinaryTypeByte() {
    const std::size_t at = m_pos;
    const std::uint8_t b = U8();
    if (b > 7) Fail("unknown binary type " + std::to_string(b), at);
    return static_cast<BinaryType>(b);
  }

  // Returns an index, not a reference, because later pushes may move the table. Nodes are never
  // removed or reordered, so the index stays valid for the whole message.
  std::uint32_t AddNode(Node node, std::size_t at) {
    if (m_msg.nodes.size() >= m_limits.maxObjects) Fail("more objects than a record may hold", at);
    const auto index = static_cast<std::uint32_t>(m_msg.nodes.size());
    Push(m_msg.nodes, node);
    Register(node.id, index, at);
    return index;
  }

  void Register(std::int32_t id, std::uint32_t node, std::size_t at) {
    if (id == 0) Fail("object id 0", at);
    auto& dense = m_msg.denseIds;
    if (id > 0 && static_cast<std::size_t>(id) <= m_data.size()) {
      const auto i = static_cast<std::size_t>(id);
      if (i >= dense.size()) {
        // Grows by doubling, starting at an eighth of the input size. With 800 input bytes, id 1
        // sizes the table to 100 entries and id 150 then to 200. The cap of size + 1 still leaves
        // room for the highest dense id.
        const std::size_t size =
            std::min(std::max({i + 1, dense.size() * 2, m_data.size() / 8}), m_data.size() + 1);
        m_budget.Charge((size - dense.size()) * sizeof(std::uint32_t));
        dense.resize(size, 0);
      }
      if (dense[i] != 0) Fail("object id " + std::to_string(id) + " used twice", at);
      // Stored plus one, so that 0 can mean a free entry and node 0 stays distinguishable from it.
      dense[i] = node + 1;
      return;
    }
    ++m_sparseCount;  // listed at the end, if anything refers to one of them
  }

  // Bounds the recursion between Class and Value. With a limit of 64, the 64th level passes and
  // the 65th throws. A throwing constructor skips the destructor, so the count stays raised, which
  // does no harm as the parse ends there.
  struct DepthGuard {
    Parser& p;
    DepthGuard(Parser& parser, std::size_t at) : p(parser) {
      if (++p.m_depth > p.m_limits.maxDepth) p.Fail("records nest too deeply", at);
    }
    ~DepthGuard() { --p.m_depth; }
  };

  void Library(std::size_t at) {
    const std::int32_t id = I32();
    const std::string_view name = String();
    m_budget.Charge(name.size() + 64);
    // Classes may name a library id that is never declared; this is not checked in parsing, and
    // Message::LibraryName returns an empty view for it.
    if (!m_msg.libraries.emplace(id, std::string(name)).second)
      Fail("library id " + std::to_string(id) + " declared twice", at);
  }

  std::uint32_t Class(RecordType type, std::size_t at) {
    DepthGuard depth(*this, at);
    const std::int32_t id = I32();
    std::uint32_t metaIndex;
    if (type == RecordType::ClassWithId) {
      const std::int32_t metaId = I32();
      // Runs of objects of one class skip the map lookup. 0 is the starting value and means that
      // nothing is cached yet, so a record naming id 0 must go through the map and fail there.
      if (metaId == m_lastMetaId && m_lastMetaId != 0) {
        metaIndex = m_lastMetaIndex;
      } else {
        auto it = m_metaById.find(metaId);
        if (it == m_metaById.end()) Fail("ClassWithId refers to unknown metadata " + std::to_string(metaId), at);
        metaIndex = it->second;
        m_lastMetaId = metaId;
        m_lastMetaIndex = metaIndex;
      }
    } else {
      ClassMeta meta;
      meta.name = String();
      const std::int32_t count = Count("member count");
      Need(static_cast<std::uint64_t>(count) * 2);  // a name byte and a type byte each, at least
      m_budget.Charge(sizeof(ClassMeta) + meta.name.size() +
                      static_cast<std::size_t>(count) * (sizeof(std::string) + sizeof(TypeSpec)));
      meta.memberNames.reserve(static_cast<std::size_t>(count));
      for (std::int32_t i = 0; i < count; ++i) {
        const std::string_view name = String();
        m_budget.Charge(name.size());
        meta.memberNames.emplace_back(name);
      }
      // The type codes of all members come first and their extra data after them, so the codes
      // have to be collected before TypeOf can read the rest.
      std::vector<BinaryType> kinds(static_cast<std::size_t>(count));
      for (auto& k : kinds) k = BinaryTypeByte();
      meta.memberTypes.reserve(kinds.size());
      for (const BinaryType k : kinds) meta.memberTypes.push_back(TypeOf(k, m_pos));
      if (type == RecordType::ClassWithMembersAndTypes) meta.libraryId = I32();
      metaIndex = static_cast<std::uint32_t>(m_msg.metas.size());
      Push(m_msg.metas, std::move(meta));
    }
    const auto memberCount = static_cast<std::uint32_t>(m_msg.metas[metaIndex].memberNames.size());
    Node node;
    node.kind = Node::Kind::Class;
    node.id = id;
    node.meta = metaIndex;
    node.first = static_cast<std::uint32_t>(m_msg.values.size());
    node.count = memberCount;
    // Added before the members are read, so an object's index precedes those of the records nested
    // in it. The layout is registered early too, which lets a nested ClassWithId use the layout of
    // the object around it, as in a linked list.
    const std::uint32_t index = AddNode(node, at);
    // Later ClassWithId records name the layout by the id of the record that declared it.
    if (type != RecordType::ClassWithId) m_metaById[id] = metaIndex;
    // For ClassWithId the count comes from an earlier layout, not from this record: without this
    // check, nine bytes naming a 1000-member layout would claim 1000 slots.
    Need(memberCount);  // every member takes a byte at least
    Grow(m_msg.values, memberCount);
    // All slots are claimed up front so that the object's values lie side by side; nested records
    // append theirs behind them.
    m_msg.values.resize(m_msg.values.size() + memberCount);
    for (std::uint32_t i = 0; i < memberCount; ++i) {
      // Fetched anew on each turn, because a nested record can add a layout and move the table.
      // For the same reason `t` must not be used after the call to Value.
      const TypeSpec& t = m_msg.metas[metaIndex].memberTypes[i];
      Val v;
      if (t.type == BinaryType::Primitive) {
        v = Val{Val::Kind::Primitive, t.prim, static_cast<std::uint32_t>(m_pos)};
        SkipPrimitive(t.prim);
      } else {
        Value(v, false);
      }
      // Indexed afresh instead of through a saved pointer, since reading the member may have moved
      // the values.
      m_msg.values[node.first + i] = v;
    }
    return index;
  }

  std::uint32_t StringRecord(std::size_t at) {
    const std::int32_t id = I32();
    const std::string_view s = String();
    Node node;
    node.kind = Node::Kind::String;
    node.id = id;
    // m_pos is now just past the text, so stepping back by its length gives the offset of its
    // first byte, after the length prefix.
    node.first = static_cast<std::uint32_t>(m_pos - s.size());
    node.count = static_cast<std::uint32_t>(s.size());
    return AddNode(node, at);
  }

  // Primitive elements stored raw.
  void PrimitiveData(Node& node, PrimitiveType prim, std::uint32_t length, std::size_t at) {
    node.kind = Node::Kind::PrimitiveArray;
    node.prim = prim;
    node.length = length;
    node.first = static_cast<std::uint32_t>(m_pos);
    if (const int size = PrimitiveSize(prim)) {
      Need(static_cast<std::uint64_t>(length) * static_cast<std::uint64_t>(size));
      // These two have byte patterns that can be invalid, so each element is checked. For the
      // other fixed sizes one jump is enough.
      if (prim == PrimitiveType::Boolean || prim == PrimitiveType::DateTime) {
        for (std::uint32_t i = 0; i < length; ++i) SkipPrimitive(prim);
      } else {
        m_pos += static_cast<std::size_t>(length) * static_cast<std::size_t>(size);
      }
    } else if (prim == PrimitiveType::Char || prim == PrimitiveType::Decimal) {
      Need(length);  // a byte each, at least
      for (std::uint32_t i = 0; i < length; ++i) SkipPrimitive(prim);
    } else {
      Fail("an array of " + std::string(PrimitiveName(prim)), at);
    }
    // Bytes, not elements: three Int32 values give length 3 and count 12.
    node.count = static_cast<std::uint32_t>(m_pos - node.first);
  }

  void ArraySinglePrimitive(std::size_t at) {
    Node node;
    node.id = I32();
    const std::int32_t length = Count("array length");
    const PrimitiveType prim = Primitive(U8(), at);
    node.singleRecord = true;
    PrimitiveData(node, prim, static_cast<std::uint32_t>(length), at);
    AddNode(node, at);
  }

  // Equal element types share one entry, found by a linear scan, so many arrays of one type add
  // only one.
  std::uint32_t ElementType(TypeSpec typeSpec) {
    for (std::size_t i = 0; i < m_msg.elementTypes.size(); ++i)
      if (m_msg.elementTypes[i] == typeSpec) return static_cast<std::uint32_t>(i);
    Push(m_msg.elementTypes, std::move(typeSpec));
    return static_cast<std::uint32_t>(m_msg.elementTypes.size() - 1);
  }

  // Element values of a non-primitive array, kept together after the nested
  // records' own values.
  void Elements(std::uint32_t index, std::uint32_t length) {
    // Arrays never nest in place, so one list serves every array.
    std::vector<Val>& elements = t_scratch.elements;
    // An earlier parse that threw may have left values in the list.
    elements.clear();
    // Every element takes a byte at least; a run of nulls stands for many.
    Grow(elements, std::min<std::size_t>(length, Remaining()));
    // Counts elements, not stored values. For length 5, a reference, a run of 3 nulls and a string
    // take it through 1, 4 and 5, leaving count 3 and length 5. Anyone walking the values must
    // therefore expand the runs.
    std::uint64_t filled = 0;
    while (filled < length) {
      const std::size_t at = m_pos;
      Val v;
      Value(v, true);
      if (v.kind == Val::Kind::NullRun) {
        if (v.data > length - filled) Fail("a run of nulls passes the end of its array", at);
        filled += v.data;
      } else {
        ++filled;
      }
      Push(elements, v);
    }
    Grow(m_msg.values, elements.size());
    // Taken only now, because nested records may have moved the node table since the array's own
    // node was added.
    Node& node = m_msg.nodes[index];
    node.first = static_cast<std::uint32_t>(m_msg.values.size());
    node.count = static_cast<std::uint32_t>(elements.size());
    m_msg.values.insert(m_msg.values.end(), elements.begin(), elements.end());
    if (elements.capacity() * sizeof(Val) > kKeepBytes) elements = {};
  }

  void ArraySingleValues(RecordType type, std::size_t at) {
    DepthGuard depth(*this, at);
    Node node;
    node.kind = Node::Kind::ValueArray;
    node.id = I32();
    node.length = static_cast<std::uint32_t>(Count("array length"));
    node.singleRecord = true;
    TypeSpec typeSpec;
    // The declared type is only recorded; elements are not compared with it here.
    typeSpec.type = type == RecordType::ArraySingleString ? BinaryType::String : BinaryType::Object;
    node.meta = ElementType(typeSpec);
    const std::uint32_t index = AddNode(node, at);
    Elements(index, node.length);
  }

  void BinaryArrayRecord(std::size_t at) {
    DepthGuard depth(*this, at);
    Node node;
    node.id = I32();
    const std::uint8_t shape = U8();
    if (shape > 5) Fail("unknown array shape " + std::to_string(shape), at);
    const std::int32_t rank = I32();
    if (rank < 1 || rank > 32) Fail("array rank " + std::to_string(rank), at);
    node.rank = static_cast<std::uint8_t>(rank);
    Need(static_cast<std::uint64_t>(rank) * 4);
    std::vector<std::int32_t> lengths(static_cast<std::size_t>(rank));
    std::uint64_t total = 1;
    for (auto& l : lengths) {
      l = Count("array length");
      total *= static_cast<std::uint64_t>(l);
      // Checked after each factor, so the 64-bit product cannot overflow. Lengths 70000, 70000, 0
      // therefore fail at the second one, although the full product would be 0.
      if (total > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        Fail("array too large", at);
    }
    if (shape >= 3)
      for (std::int32_t i = 0; i < rank; ++i) I32();  // lower bounds
    node.length = static_cast<std::uint32_t>(total);
    const TypeSpec typeSpec = TypeOf(BinaryTypeByte(), at);
    std::uint32_t index;
    if (typeSpec.type == BinaryType::Primitive) {
      PrimitiveData(node, typeSpec.prim, node.length, at);
      index = AddNode(node, at);
    } else {
      node.kind = Node::Kind::ValueArray;
      node.meta = ElementType(typeSpec);
      index = AddNode(node, at);
      Elements(index, node.length);
    }
    if (rank > 1) {
      m_budget.Charge(64 + lengths.size() * 4);
      m_msg.dims.emplace(index, std::move(lengths));
    }
  }

  void Finish() {
    // Ids out of the dense range (values written in place have negative ids)
    // are sorted for lookup, and checked for repeats, only when something
    // refers to one of them.
    bool sorted = false;
    const auto sortSparse = [&] {
      if (sorted) return;
      sorted = true;
      auto& sparse = m_msg.sparseIds;
      // Register counted ids by the same test as InDenseRange, so m_sparseCount is exactly the
      // number of entries added below. The two tests must stay alike.
      m_budget.Charge(m_sparseCount * sizeof(sparse[0]));
      sparse.reserve(m_sparseCount);
      for (std::uint32_t n = 0; n < m_msg.nodes.size(); ++n)
        if (!m_msg.InDenseRange(m_msg.nodes[n].id)) sparse.emplace_back(m_msg.nodes[n].id, n);
      // Sorting serves Find's binary search and also brings repeated ids next to each other for
      // the check below.
      std::sort(sparse.begin(), sparse.end());
      for (std::size_t i = 1; i < sparse.size(); ++i)
        if (sparse[i].first == sparse[i - 1].first)
          throw FormatError("object id " + std::to_string(sparse[i].first) + " used twice");
    };
    const auto check = [&](std::int32_t id, const char* what) {
      // Has to come before Find, which would otherwise search an empty list and report the object
      // as missing.
      if (!m_msg.InDenseRange(id)) sortSparse();
      if (m_msg.Find(id) == Message::kNone) throw FormatError(std::string(what) + std::to_string(id));
    };
    // Class members and array elements share this table, so one pass covers every reference in the
    // message.
    for (const Val& v : m_msg.values)
      if (v.kind == Val::Kind::Reference) check(v.RefId(), "a reference to the missing object id ");
    check(m_msg.rootId, "the root object is missing: id ");
  }

  std::span<const std::uint8_t> m_data;
  const ReadLimits& m_limits;
  Budget& m_budget;
  Message& m_msg;
  std::size_t m_pos = 0;
  int m_depth = 0;
  // Maps the id of a record that declared a layout to its index in metas.
  std::unordered_map<std::int32_t, std::uint32_t> m_metaById;
  std::size_t m_sparseCount = 0;  // objects whose ids are out of the dense range
  std::int32_t m_lastMetaId = 0;  // the layout a ClassWithId named last, most often named again
  std::uint32_t m_lastMetaIndex = 0;
};

}  // namespace

// If parsing throws, the half-filled message is destroyed on the way out and its tables still go
// back to the scratch.
Message Parse(std::span<const std::uint8_t> data, const ReadLimits& limits, Budget& budget) {
  Message msg;
  Parser(data, limits, budget, msg).Run();
  return msg;
}

}  // namespace Serialization::nrbf
