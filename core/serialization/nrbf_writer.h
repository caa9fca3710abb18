#pragma once
// The untyped half of the record writer: bytes, object ids, the library
// record, class layouts already declared, and the queue of objects still to
// be written. The typed half (record.h) drives it.
//
// Ids are handed out as the class library's own writer does, so an object
// graph gives the same bytes here as there: one counter for objects, values
// and the library; a lookup of an object already written uses up an id too,
// unless it is the object the previous lookup returned; values written in
// place (enums, key-value pairs) take the counter's next value negated.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/serialization/nrbf_format.h"

namespace Serialization::nrbf {

static_assert(std::endian::native == std::endian::little, "record files are little-endian");

// The message bytes, in one buffer that doubles as it fills. The buffer is
// kept across Clear, so a sink used for one message after another stops
// allocating (and touching fresh pages) once it has held the largest.
class ByteSink {
 public:
  // Room for `n` contiguous bytes at the end.
  std::uint8_t* Extend(std::size_t n) {
    if (n > m_capacity - m_size) Grow(n);
    std::uint8_t* p = m_buffer.get() + m_size;
    m_size += n;
    return p;
  }
  void U8(std::uint8_t v) { *Extend(1) = v; }
  void I32(std::int32_t v) { std::memcpy(Extend(4), &v, 4); }
  void Bytes(const void* data, std::size_t n) {
    if (n) std::memcpy(Extend(n), data, n);
  }
  template <class T>
  void Raw(const T& v) {
    std::memcpy(Extend(sizeof(T)), &v, sizeof(T));
  }
  void Zeros(std::size_t n) {
    if (n) std::memset(Extend(n), 0, n);
  }
  // 7-bit encoded length, then the bytes.
  void LengthPrefixed(std::string_view s);

  std::size_t Size() const { return m_size; }
  std::size_t Capacity() const { return m_capacity; }
  // A copy of the bytes written.
  std::vector<std::uint8_t> Copy() const { return {m_buffer.get(), m_buffer.get() + m_size}; }
  // Empties the sink; with `keepUpTo` the buffer stays when it is no larger.
  void Clear(std::size_t keepUpTo = SIZE_MAX) {
    m_size = 0;
    if (m_capacity > keepUpTo) {
      m_buffer.reset();
      m_capacity = 0;
    }
  }

 private:
  void Grow(std::size_t n);
  std::unique_ptr<std::uint8_t[]> m_buffer;  // not zeroed: only written bytes are read
  std::size_t m_capacity = 0;
  std::size_t m_size = 0;
};

class MessageWriter {
 public:
  // Writes the record of an object; `object` is what Enqueue was given.
  using WriteFn = void (*)(MessageWriter&, const void* object, std::int32_t id);

  ByteSink out;

  // A reset writer keeps a byte buffer up to this size.
  static constexpr std::size_t kKeptBytes = std::size_t{64} << 20;

  // Forgets the previous message (ids, strings, layouts, queue) and keeps
  // the storage for the next one.
  void Reset();

  void Header(std::int32_t rootId);
  // Writes what the queue holds, then MessageEnd.
  void Finish();

  struct Lookup {
    std::int32_t id;
    bool isNew;
  };
  // An object that may be met again (a shared pointer), known by address and type.
  Lookup Identity(const void* object, const void* type);
  // An object met once only (held by value).
  Lookup Fresh();
  // The id of a value written in place.
  std::int32_t ValueId() { return -(m_nextId++); }
  // Queues an object to be written as a record of its own, after those queued before.
  void Enqueue(const void* object, WriteFn fn, std::int32_t id) { m_queue.push_back({object, fn, id}); }

  // A string in a value slot: written at its first use, referenced after.
  // Equal strings count as one string.
  void StringSlot(std::string_view s);
  void Null() { out.U8(static_cast<std::uint8_t>(RecordType::ObjectNull)); }
  void NullRun(std::uint32_t count);
  void Reference(std::int32_t id) {
    out.U8(static_cast<std::uint8_t>(RecordType::MemberReference));
    out.I32(id);
  }

  // The id of the app's library, declaring it (a BinaryLibrary record) on first use.
  std::int32_t LibraryId();

  // The id of the record that declared a class layout, or 0 if none did yet.
  std::int32_t LayoutId(const void* layout) {
    if (layout == m_lastLayout) return m_lastLayoutId;
    auto it = m_layouts.find(layout);
    if (it == m_layouts.end()) return 0;
    m_lastLayout = layout;
    m_lastLayoutId = it->second;
    return it->second;
  }
  void LayoutDeclared(const void* layout, std::int32_t id) { m_layouts.emplace(layout, id); }

 private:
  // Ids of the objects written, by address and type: open addressing in one
  // array that is kept from message to message (a slot of an older message
  // counts as empty), so a save allocates nothing here once warm.
  class IdTable {
   public:
    // The id stored for the key, or a new slot (id 0) for it.
    std::int32_t& FindOrAdd(const void* object, const void* type, bool& added);
    void Clear();

   private:
    struct Slot {
      const void* object;
      const void* type;
      std::int32_t id;
      std::uint32_t generation;
    };
    void Grow();
    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
    std::uint32_t m_generation = 1;
  };
  struct Pending {
    const void* object;
    WriteFn fn;
    std::int32_t id;
  };
  Lookup Known(std::int32_t id);

  std::int32_t m_nextId = 1;
  std::int32_t m_previousId = 0;
  std::int32_t m_libraryId = 0;
  IdTable m_ids;
  std::unordered_map<std::string_view, std::int32_t> m_strings;
  std::unordered_map<const void*, std::int32_t> m_layouts;
  const void* m_lastLayout = nullptr;  // the layout asked for last, most often asked for again
  std::int32_t m_lastLayoutId = 0;
  std::vector<Pending> m_queue;  // first in, first out: m_next is the next to write
  std::size_t m_next = 0;
};

// A writer kept by the calling thread for one message after another (record
// saves run one at a time on a thread). A lease taken while the thread's
// writer is in use gets a writer of its own.
class WriterLease {
 public:
  WriterLease();
  ~WriterLease();
  WriterLease(const WriterLease&) = delete;
  WriterLease& operator=(const WriterLease&) = delete;
  MessageWriter& operator*() { return *m_writer; }
  MessageWriter* operator->() { return m_writer; }

 private:
  MessageWriter* m_writer;
  std::unique_ptr<MessageWriter> m_own;  // when the thread's writer was taken
};

}  // namespace Serialization::nrbf
