/*
 * Reads the parsed "versions" and "rating" replies into plain records. Both readers take a root of
 * the wrong shape as no data, but throw when a number has the wrong type.
 */
#include "catalogue/versions_info.h"

#include <stdexcept>
#include <unordered_set>
#include <utility>

namespace catalogue {
namespace {

// Keeps the low 32 bits, so a value out of range wraps instead of failing: 4294967295 becomes -1
// and 4294967296 becomes 0.
std::int32_t Low32(const Json& v, const char* key) {
  if (v.is_number_unsigned()) return static_cast<std::int32_t>(static_cast<std::uint32_t>(v.get<std::uint64_t>()));
  if (!v.is_number_integer())
    throw std::runtime_error(std::string("versions: \"") + key + "\" is not an integer: " + v.dump());
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v.get<std::int64_t>())));
}

}  // namespace

void VersionsInfo::UpdateInfo(const Json* serObj) {
  // Cleared first and set again only after both numbers are read, so an early return or a throw
  // leaves it false.
  IsUpdated = false;
  if (!serObj || !serObj->is_object()) return;
  const auto it = serObj->find("versions");
  if (it == serObj->end() || !it->is_object()) return;
  const auto loc = it->find("localization");
  // A missing key reads as -1, whereas a key holding a non-integer throws.
  Localization = loc == it->end() ? -1 : Low32(*loc, "localization");
  const auto images = it->find("images");
  Images = images == it->end() ? -1 : Low32(*images, "images");
  IsUpdated = true;
}

ImagesRatingInfo::ImagesRatingInfo(const Json& root) {
  if (!root.is_object()) {
    Initialized = true;
    return;
  }
  std::unordered_set<std::string> seen;
  bool seenAbsent = false;
  for (const auto& [name, value] : root.items()) {
    if (!value.is_object() || !value.contains("popularity") || !value.contains("id")) continue;
    const auto& idValue = value["id"];
    std::optional<std::string> id;
    // An id that is not a string counts as absent, and its entry can still be kept.
    if (idValue.is_string()) id = idValue.get<std::string>();
    const auto& pop = value["popularity"];
    std::int64_t popularity = 0;
    if (pop.is_number_unsigned()) popularity = static_cast<std::int64_t>(pop.get<std::uint64_t>());
    else if (pop.is_number_integer()) popularity = pop.get<std::int64_t>();
    else throw std::runtime_error("rating: \"popularity\" is not an integer: " + pop.dump());
    // The first entry of an id wins; two absent ids are equal.
    const bool first = id ? seen.insert(*id).second : !std::exchange(seenAbsent, true);
    // Ids "a", "a", null, null give two records.
    if (first) ImagesRating.push_back({popularity, std::move(id)});
  }
  Initialized = true;
}

}  // namespace catalogue
