// Fuzz target for the record reader (built and run by scripts/fuzz-records).
//
// Any input: reading it as each of several record types and dumping it must
// end in a value or a FormatError, within the reader's budget. A graph that
// reads writes back to bytes that read again and write the same.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/serialization/nrbf_dump.h"
#include "core/serialization/record.h"
#include "tests/core/serialization_records.h"

namespace {

using Serialization::nrbf::FormatError;

template <class T>
void Read(std::span<const std::uint8_t> bytes) {
  std::shared_ptr<T> graph;
  try {
    graph = Serialization::Deserialize<T>(bytes);
  } catch (const FormatError&) {
    return;
  }
  // What we read, we can write; what we write, we read; and it is stable.
  const auto once = Serialization::Serialize(*graph);
  const auto again = Serialization::Serialize(*Serialization::Deserialize<T>(once));
  if (once != again) std::abort();
  Serialization::nrbf::DumpBytes(once);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  using namespace records_test;
  Read<WorkData>(bytes);
  Read<CloudWork>(bytes);
  Read<CloudInfoContainer>(bytes);
  Read<SavedWorksIndex>(bytes);
  Read<LockitInfo>(bytes);
  Read<ListsSample>(bytes);
  Read<ArraysSample>(bytes);
  Read<SharedSample>(bytes);
  Read<PrimitiveSample>(bytes);
  Read<NumbersModel>(bytes);
  Read<ScreenshotStore>(bytes);
  try {
    Serialization::nrbf::DumpBytes(bytes);
  } catch (const FormatError&) {
  }
  return 0;
}
