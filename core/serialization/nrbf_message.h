#pragma once
// A parsed record-file message: every record of an MS-NRBF message, checked
// and indexed, not yet tied to any C++ type. The typed reader binds record
// classes from it and the dump prints it.
//
// Parsing never allocates more than the budget allows (a multiple of the
// input size): every declared length and count is checked against the bytes
// that remain before anything is sized by it, and null runs are kept as runs.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/serialization/nrbf_format.h"

namespace Serialization::nrbf {

struct ReadLimits {
  int maxDepth = 64;                    // nesting of records and bound values
  std::size_t maxObjects = 4'000'000;   // records with an object id
  std::size_t budgetPerInputByte = 32;  // allocation budget: a multiple of the input...
  std::size_t budgetBase = 1 << 20;     // ...plus this
  // The dump's reading: booleans must be 0 or 1 and nothing may follow the end.
  bool strict = false;
};

// Counts what a read allocates; throws FormatError past its limit.
class Budget {
 public:
  explicit Budget(std::size_t limit) : m_limit(limit) {}
  void Charge(std::size_t bytes) {
    if (bytes > m_limit - m_used)
      throw FormatError("the record needs more memory than its size allows (" +
                        std::to_string(m_limit) + " bytes)");
    m_used += bytes;
  }
  std::size_t Used() const { return m_used; }
  std::size_t Limit() const { return m_limit; }

 private:
  std::size_t m_limit;
  std::size_t m_used = 0;
};

// The declared type of a member or of array elements.
struct TypeSpec {
  BinaryType type = BinaryType::Object;
  PrimitiveType prim = PrimitiveType::None;  // Primitive, PrimitiveArray
  std::string className;                     // SystemClass, Class
  std::int32_t libraryId = 0;                // Class
  friend bool operator==(const TypeSpec&, const TypeSpec&) = default;
};

struct ClassMeta {
  std::string name;
  std::int32_t libraryId = -1;  // -1: a class of the system library
  std::vector<std::string> memberNames;
  std::vector<TypeSpec> memberTypes;
  // Reader caches: the C++ type this class last matched; the C++ type this
  // layout last bound to, and the member index of each of that type's members.
  mutable const void* matchedType = nullptr;
  mutable const void* boundTag = nullptr;
  mutable std::vector<std::int32_t> boundIndex;
};

// One value slot: a member of a class record or an element of an array.
struct Val {
  enum class Kind : std::uint8_t { Null, NullRun, Primitive, Reference, Node };
  Kind kind = Kind::Null;
  PrimitiveType prim = PrimitiveType::None;  // Primitive
  std::uint32_t data = 0;  // Primitive: input offset; Reference: object id; Node: node index; NullRun: count
  std::int32_t RefId() const { return static_cast<std::int32_t>(data); }
};

struct Node {
  enum class Kind : std::uint8_t { Class, String, PrimitiveArray, ValueArray };
  Kind kind = Kind::Class;
  PrimitiveType prim = PrimitiveType::None;  // PrimitiveArray
  bool singleRecord = false;                 // arrays: an ArraySingle* record, not a BinaryArray
  std::uint8_t rank = 1;                     // arrays; the lengths of rank > 1 are in Message::dims
  std::int32_t id = 0;
  std::uint32_t meta = 0;    // Class: index into metas; ValueArray: index into elementTypes
  std::uint32_t first = 0;   // Class, ValueArray: first value; String, PrimitiveArray: input offset
  std::uint32_t count = 0;   // Class, ValueArray: values; String: bytes; PrimitiveArray: data bytes
  std::uint32_t length = 0;  // arrays: elements (null runs counted out)
};

class Message {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  Message() = default;
  Message(Message&&) = default;
  Message& operator=(Message&&) = default;
  // Leaves its largest tables to the next message parsed on this thread.
  ~Message();

  std::span<const std::uint8_t> data;  // the input; not owned
  std::int32_t rootId = 0;
  std::size_t end = 0;  // offset just after MessageEnd
  std::vector<ClassMeta> metas;
  std::vector<Node> nodes;
  std::vector<Val> values;
  std::vector<TypeSpec> elementTypes;
  // The lengths of each array of rank > 1, by node index.
  std::unordered_map<std::uint32_t, std::vector<std::int32_t>> dims;
  std::unordered_map<std::int32_t, std::string> libraries;

  // Node index of an object id, or kNone.
  std::uint32_t Find(std::int32_t id) const;
  std::uint32_t Root() const { return Find(rootId); }
  // The node a value stands for (a reference or an inline record), or kNone.
  std::uint32_t Target(const Val& v) const {
    if (v.kind == Val::Kind::Node) return v.data;
    if (v.kind == Val::Kind::Reference) return Find(v.RefId());
    return kNone;
  }

  const Val* ValuesOf(const Node& n) const { return values.data() + n.first; }
  std::string_view StringOf(const Node& n) const {
    return {reinterpret_cast<const char*>(data.data()) + n.first, n.count};
  }
  const std::uint8_t* Bytes(std::uint32_t offset) const { return data.data() + offset; }
  template <class T>
  T Load(std::uint32_t offset) const {
    T v;
    std::memcpy(&v, data.data() + offset, sizeof(T));
    return v;
  }
  // The name of a library id, or empty when it was never declared.
  std::string_view LibraryName(std::int32_t id) const {
    auto it = libraries.find(id);
    return it == libraries.end() ? std::string_view{} : std::string_view{it->second};
  }

  // Id index, filled by the parser: ids from 1 to the input's size in a
  // table, the others in a sorted list.
  bool InDenseRange(std::int32_t id) const { return id > 0 && static_cast<std::size_t>(id) <= data.size(); }
  std::vector<std::uint32_t> denseIds;  // id -> node index + 1
  std::vector<std::pair<std::int32_t, std::uint32_t>> sparseIds;  // the others, sorted
};

// Parses one message. Throws FormatError when it is malformed or needs more
// than `limits` and `budget` allow. `data` must outlive the message.
Message Parse(std::span<const std::uint8_t> data, const ReadLimits& limits, Budget& budget);

// Reads a length-prefixed string at `pos` (7-bit encoded length, then UTF-8).
// Returns false when it does not fit in `data` or is not valid UTF-8.
bool ReadLengthPrefixed(std::span<const std::uint8_t> data, std::size_t& pos, std::string_view& out);
bool ValidUtf8(std::string_view s);

}  // namespace Serialization::nrbf
