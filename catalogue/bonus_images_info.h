#pragma once
// The bonus pictures the player has opened ("bsaves.bin"; also part of the
// cloud container).

#include <cstdint>
#include <memory>
#include <string>

#include "core/serialization/record.h"

namespace catalogue {

struct BonusImageInfo {
  static constexpr auto RecordName = "BonusImageInfo";
  std::string Id;
  std::int64_t Timestamp = 0;  // UTC Unix time of the opening, whole seconds x 1000
  template <class V>
  void Members(V& v) {
    v("Id", Id);
    v("Timestamp", Timestamp);
  }
};

using BonusImageInfoPtr = std::shared_ptr<BonusImageInfo>;

struct BonusImagesInfo {
  static constexpr auto RecordName = "BonusImagesInfo";
  Serialization::List<BonusImageInfoPtr> Images;
  template <class V>
  void Members(V& v) {
    v("Images", Images);
  }

  bool Contains(const std::string& id) const;
  // Two-way union by Id: entries of `images` missing here are appended here,
  // then entries of this list missing there are appended there (shared, not
  // copied). True when either list grew.
  bool Merge(Serialization::List<BonusImageInfoPtr>* images);
};

}  // namespace catalogue
