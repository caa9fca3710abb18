#include "core/serialization/nrbf_writer.h"

#include <algorithm>
#include <stdexcept>

namespace Serialization::nrbf {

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

void ByteSink::Grow(std::size_t n) {
  m_buffer.resize(std::max({m_size + n, m_buffer.size() * 2, std::size_t{64} << 10}));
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
    const Pending p = m_queue[m_next++];
    p.fn(*this, p.object, p.id);
  }
  m_queue.clear();
  m_next = 0;
  out.U8(static_cast<std::uint8_t>(RecordType::MessageEnd));
}

MessageWriter::Lookup MessageWriter::Known(std::int32_t id) {
  if (id != m_previousId) {
    ++m_nextId;
    m_previousId = id;
  }
  return {id, false};
}

MessageWriter::Lookup MessageWriter::Identity(const void* object, const void* type) {
  auto [it, inserted] = m_ids.try_emplace({object, type}, 0);
  if (!inserted) return Known(it->second);
  it->second = m_nextId++;
  m_previousId = it->second;
  return {it->second, true};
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
