/*
 * Turns an object graph into record bytes: a sink that grows as needed, a writer that hands out
 * ids and drains a queue, and a lease that reuses one writer per thread. An object reached through
 * a slot is only referenced there; its record is queued and written by Finish, whose callbacks may
 * queue more. Records and ids therefore follow the order of discovery. Queue and string table hold
 * pointers into the caller's graph, so it must stay alive and unchanged until Finish returns.
 */
#include "core/serialization/nrbf_writer.h"

#include <algorithm>
#include <stdexcept>

namespace Serialization::nrbf {

// Length goes out seven bits at a time, lowest first, with the high bit set while more follow: 300
// becomes AC 02. An empty string still writes one zero byte.
void ByteSink::LengthPrefixed(std::string_view s) {
  if (s.size() > 0x7FFFFFFF) throw std::length_error("a string longer than 2 GiB");
  auto n = static_cast<std::uint32_t>(s.size());
  do {
    std::uint8_t b = n & 0x7F;
    n >>= 7;
    if (n) b |= 0x80;
    U8(b);
  } while (n);
  Bytes(s.data(), s.size());
}

// Moves the bytes to a new buffer, so a pointer obtained from Extend earlier is dead afterwards.
void ByteSink::Grow(std::size_t n) {
  const std::size_t capacity = std::max({m_size + n, m_capacity * 2, std::size_t{64} << 10});
  auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
  if (m_size) std::memcpy(buffer.get(), m_buffer.get(), m_size);
  m_buffer = std::move(buffer);
  m_capacity = capacity;
}

void MessageWriter::Reset() {
  out.Clear(kKeptBytes);
  m_nextId = 1;
  m_previousId = 0;
  m_libraryId = 0;
  m_ids.Clear();
  m_strings.clear();
  m_layouts.clear();
  m_lastLayout = nullptr;
  m_lastLayoutId = 0;
  m_queue.clear();
  m_next = 0;
}

namespace {

struct ThreadWriter {
  MessageWriter writer;
  bool busy = false;
};

ThreadWriter& ThisThreadsWriter() {
  thread_local ThreadWriter w;
  return w;
}

}  // namespace

WriterLease::WriterLease() {
  ThreadWriter& t = ThisThreadsWriter();
  if (t.busy) {
    m_own = std::make_unique<MessageWriter>();
    m_writer = m_own.get();
    return;
  }
  t.busy = true;
  t.writer.Reset();
  m_writer = &t.writer;
}

WriterLease::~WriterLease() {
  // The thread's writer and its busy flag belong to an outer lease here and must stay untouched.
  if (m_own) return;
  ThreadWriter& t = ThisThreadsWriter();
  t.writer.Reset();  // drops what the message pointed at; keeps the storage
  t.busy = false;
}

void MessageWriter::Header(std::int32_t rootId) {
  out.U8(static_cast<std::uint8_t>(RecordType::SerializedStreamHeader));
  out.I32(rootId);
  out.I32(-1);
  out.I32(1);
  out.I32(0);
}

void MessageWriter::Finish() {
  while (m_next < m_queue.size()) {
    // Copied out, because the callback may enqueue and reallocate the queue.
    const Pending p = m_queue[m_next++];
    p.fn(*this, p.object, p.id);
  }
  m_queue.clear();
  m_next = 0;
  out.U8(static_cast<std::uint8_t>(RecordType::MessageEnd));
}

// With 5 just handed out and 6 next, looking up 5 again changes nothing, while looking up 3 skips
// 6 and makes 7 next.
MessageWriter::Lookup MessageWriter::Known(std::int32_t id) {
  if (id != m_previousId) {
    ++m_nextId;
    m_previousId = id;
  }
  return {id, false};
}

namespace {

std::size_t HashPair(const void* object, const void* type) {
  const auto a = reinterpret_cast<std::uintptr_t>(object);
  const auto b = reinterpret_cast<std::uintptr_t>(type);
  const std::uint64_t h = (a ^ (b * 0x9E3779B97F4A7C15ULL)) * 0xBF58476D1CE4E5B9ULL;
  return static_cast<std::size_t>(h ^ (h >> 31));
}

}  // namespace

std::int32_t& MessageWriter::IdTable::FindOrAdd(const void* object, const void* type, bool& added) {
  // Keeps the table at most half full, so probing always meets an empty slot: with 64 slots, the
  // 33rd key triggers growth. Sizes stay powers of two, as the mask requires.
  if ((m_count + 1) * 2 > m_slots.size()) Grow();
  const std::size_t mask = m_slots.size() - 1;
  for (std::size_t h = HashPair(object, type) & mask;; h = (h + 1) & mask) {
    Slot& slot = m_slots[h];
    if (slot.generation != m_generation) {
      slot = {object, type, 0, m_generation};
      ++m_count;
      added = true;
      return slot.id;
    }
    if (slot.object == object && slot.type == type) {
      added = false;
      return slot.id;
    }
  }
}

void MessageWriter::IdTable::Grow() {
  std::vector<Slot> old = std::move(m_slots);
  // Saved first because the new table restarts at generation 1; only entries of the current
  // message are carried over.
  const std::uint32_t generation = m_generation;
  m_slots.assign(std::max<std::size_t>(64, old.size() * 2), Slot{nullptr, nullptr, 0, 0});
  m_generation = 1;
  m_count = 0;
  bool added = false;
  for (const Slot& slot : old)
    if (slot.generation == generation) FindOrAdd(slot.object, slot.type, added) = slot.id;
}

void MessageWriter::IdTable::Clear() {
  m_count = 0;
  if (++m_generation == 0) {  // wrapped: every slot is empty again
    for (Slot& slot : m_slots) slot.generation = 0;
    m_generation = 1;
  }
}

// The type is part of the key because an object and its first member can share an address.
MessageWriter::Lookup MessageWriter::Identity(const void* object, const void* type) {
  bool added = false;
  std::int32_t& id = m_ids.FindOrAdd(object, type, added);
  if (!added) return Known(id);
  id = m_nextId++;
  m_previousId = id;
  return {id, true};
}

MessageWriter::Lookup MessageWriter::Fresh() {
  m_previousId = m_nextId++;
  return {m_previousId, true};
}

void MessageWriter::StringSlot(std::string_view s) {
  auto [it, inserted] = m_strings.try_emplace(s, 0);
  if (!inserted) {
    Reference(Known(it->second).id);
    return;
  }
  it->second = m_nextId++;
  m_previousId = it->second;
  out.U8(static_cast<std::uint8_t>(RecordType::BinaryObjectString));
  out.I32(it->second);
  out.LengthPrefixed(s);
}

void MessageWriter::NullRun(std::uint32_t count) {
  if (count == 0) return;
  if (count == 1) {
    Null();
  } else if (count < 256) {
    out.U8(static_cast<std::uint8_t>(RecordType::ObjectNullMultiple256));
    out.U8(static_cast<std::uint8_t>(count));
  } else {
    out.U8(static_cast<std::uint8_t>(RecordType::ObjectNullMultiple));
    out.I32(static_cast<std::int32_t>(count));
  }
}

// May write a whole record, so call it before the first byte of the record that needs the id.
std::int32_t MessageWriter::LibraryId() {
  if (m_libraryId == 0) {
    m_libraryId = m_nextId++;
    m_previousId = m_libraryId;
    out.U8(static_cast<std::uint8_t>(RecordType::BinaryLibrary));
    out.I32(m_libraryId);
    out.LengthPrefixed(kLibraryName);
  }
  return m_libraryId;
}

}  // namespace Serialization::nrbf
