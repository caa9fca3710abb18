// Fuzz target for the record reader (built and run by scripts/fuzz-records).
//
// Any input: reading it as each of the app's record classes (and the bare
// collections some record files hold) and dumping it must end in a value or
// a FormatError, within the reader's budget. A graph that reads writes back
// to bytes that read again and write the same.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/api_url_info.h"
#include "catalogue/bonus_images_info.h"
#include "catalogue/images_info.h"
#include "catalogue/news_info.h"
#include "catalogue/versions_info.h"
#include "colouring/numbers_model.h"
#include "core/image_map.h"
#include "core/ordered_map.h"
#include "core/serialization/nrbf_dump.h"
#include "core/serialization/record.h"
#include "core/lockit_info.h"

namespace {

using Serialization::nrbf::FormatError;
using Bytes = std::vector<std::uint8_t>;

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
  Read<core::ImageMap>(bytes);
  Read<colouring::NumbersModel>(bytes);
  Read<core::LockitInfo>(bytes);
  Read<catalogue::VersionsInfo>(bytes);
  Read<catalogue::BonusImagesInfo>(bytes);
  Read<catalogue::ImagesInfo>(bytes);
  Read<catalogue::NewsInfo>(bytes);
  Read<catalogue::ApiUrlInfo>(bytes);
  // A work's history, and a store of named encoded images.
  Read<core::OrderedMap<std::int32_t, std::vector<float>>>(bytes);
  Read<Serialization::List<std::pair<std::string, Bytes>>>(bytes);
  try {
    Serialization::nrbf::DumpBytes(bytes);
  } catch (const FormatError&) {
  }
  return 0;
}
