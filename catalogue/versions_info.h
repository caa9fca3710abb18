#pragma once
// Content versions the server publishes ("versions"), cached as "ver.bin";
// and the popularity ratings of pictures ("rating").

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/image_info.h"

namespace catalogue {

class VersionsInfo {
 public:
  static constexpr auto RecordName = "VersionsInfo";

  std::int32_t Localization = 0;
  std::int32_t Images = 0;
  // True in memory once refreshed from the server in this run; saved false.
  bool IsUpdated = false;

  template <class V>
  void Members(V& v) {
    v("Localization", Localization);
    v("Images", Images);
    v("IsUpdated", IsUpdated);
  }

  // Fills the record from the parsed root of a "versions" reply. A value
  // inside "versions" that is not an integer throws std::runtime_error.
  void UpdateInfo(const Json* serObj);
  void UpdateInfo(const Json& serObj) { UpdateInfo(&serObj); }
};

struct ImageRatingInfo {
  std::int64_t Popularity = 0;
  std::optional<std::string> Id;
};

class ImagesRatingInfo {
 public:
  ImagesRatingInfo() = default;
  // Built from the parsed root of a "rating" reply; a "popularity" that is
  // not an integer throws std::runtime_error.
  explicit ImagesRatingInfo(const Json& root);

  std::vector<ImageRatingInfo> ImagesRating;
  bool Initialized = false;
};

}  // namespace catalogue
