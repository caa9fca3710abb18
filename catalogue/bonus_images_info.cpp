/*
 * Looks up opened bonus pictures by Id and unites two lists of them, skipping null entries.
 */
#include "catalogue/bonus_images_info.h"

#include <unordered_set>

namespace catalogue {

bool BonusImagesInfo::Contains(const std::string& id) const {
  for (const auto& e : Images)
    if (e && e->Id == id) return true;
  return false;
}

bool BonusImagesInfo::Merge(Serialization::List<BonusImageInfoPtr>* images) {
  if (!images) return false;
  bool grew = false;
  std::unordered_set<std::string> mine;
  for (const auto& e : Images)
    if (e) mine.insert(e->Id);
  // insert() doubles as the duplicate test, so an Id repeated in `images` is appended once. Images
  // then holds the union that the second pass copies back.
  for (const auto& e : *images)
    if (e && mine.insert(e->Id).second) {
      Images.push_back(e);
      grew = true;
    }
  std::unordered_set<std::string> theirs;
  for (const auto& e : *images)
    if (e) theirs.insert(e->Id);
  for (const auto& e : Images)
    if (e && theirs.insert(e->Id).second) {
      images->push_back(e);
      grew = true;
    }
  return grew;
}

}  // namespace catalogue
