#pragma once
// The picture catalogue: an ordered list of ImageInfo records with lookup by
// key, sorting, and the merge of a list from the content server (or the list
// shipped with the app) into the stored one. Stored as "image_list.bin"
// (an ImagesInfo+ImageList record); the older "images.bin" held the whole
// ImagesInfo with its map.
//
// Server refreshes merge on the pool over a working copy (Clone) and the
// result is committed to the live catalogue on the main thread
// (CommitMerged), so main-thread readers never see a half-merged list and
// the records they hold keep their identity.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "catalogue/image_info.h"
#include "core/ordered_map.h"
#include "core/serialization/record.h"

namespace catalogue {

class ReplyBuffer;

// What the merge needs to know of the rest of the app. It is gathered on the
// main thread before a merge and only read during it, so the merge may run on
// the pool.
struct MergeEnvironment {
  // Key of the picture open in the colouring scene, if any.
  std::optional<std::string> openImageKey;
  // Keys that have a saved work (the file checked). Only keys of stored
  // pictures that the incoming list lacks are ever looked up.
  std::unordered_set<std::string> savedWorkKeys;
};

// A delete of a picture's cached files that a merge asks for.
struct ImageDataDeletion {
  std::string key;
  bool withPreview = false;
  bool withScreenshots = false;
};

class ImagesInfo {
 public:
  static constexpr auto RecordName = "ImagesInfo";

  struct ImageList {
    static constexpr auto RecordName = "ImagesInfo+ImageList";
    Serialization::List<ImageInfoPtr> Images;
    template <class V>
    void Members(V& v) {
      v("Images", Images);
    }
  };

  std::shared_ptr<ImageList> SerializedList;
  std::optional<core::OrderedMap<std::string, ImageInfoPtr>> m_images;
  // Keys of reply records that were skipped as malformed (not stored): the
  // server still lists these pictures, so a merge keeps them.
  std::unordered_set<std::string> SkippedKeys;

  template <class V>
  void Members(V& v) {
    v("SerializedList", SerializedList);
    v("m_images", m_images);
  }

  static std::shared_ptr<ImagesInfo> CreateNew();
  static std::shared_ptr<ImagesInfo> CreateNew(std::shared_ptr<ImageList> imageList);

  // The catalogue from a parsed reply of "images" or "bonusimages". Throws
  // std::runtime_error when the root is not an object. A record with a value
  // of the wrong JSON type, and one whose key is not a plain file name, is
  // skipped and logged. Null when there is no records object or no record
  // was usable.
  static std::shared_ptr<ImagesInfo> CreateFromReply(const Json& root);
  // The same from the reply's text; a parse error throws.
  static std::shared_ptr<ImagesInfo> CreateFromReplyText(std::string_view text);
  // The same, reading the reply where it is.
  static std::shared_ptr<ImagesInfo> CreateFromReplyText(const ReplyBuffer& reply);
  // The reply form {"images": {key: record, ...}}.
  Json ToReplyJson() const;

  // The list; made (empty) first when missing. Sort, TakeSmallImages,
  // ConvertFromOld and Merge replace it: read it again after them.
  Serialization::List<ImageInfoPtr>& Images();
  const Serialization::List<ImageInfoPtr>& Images() const;
  std::size_t Count() const { return SerializedList ? SerializedList->Images.size() : 0; }

  void Add(ImageInfoPtr imageInfo);
  // The first record with that key, or null.
  ImageInfoPtr GetImageInfoByID(std::string_view id) const;
  // Stable, by GetOrder(), largest first.
  void Sort();
  void TakeSmallImages(std::size_t count);
  void ConvertFromOld();

  // Merges `other` into this catalogue; true when this one changed (it is
  // then sorted). Deletes of cached files are collected in `deletions` (in
  // the order the merge asks for them) for the caller to carry out.
  bool Merge(const std::shared_ptr<ImagesInfo>& other, bool isUseDelete, const MergeEnvironment& env,
             std::vector<ImageDataDeletion>* deletions = nullptr);

  // ---- merging over a working copy ----

  // A working copy for a merge: its records carry what a merge reads (key,
  // dates, marks, daily date, popularity), each pointing at its original.
  // Only for Merge and CommitMerged.
  std::shared_ptr<ImagesInfo> Clone() const;
  // Takes the result of a merge run on a Clone of this catalogue: the
  // originals that stay take the members a merge writes and keep their
  // identity; records from the incoming list come in as they are. `changed`
  // is what the merge returned: the list is then sorted again. The working
  // copy hands its records' texts over and is of no use after.
  void CommitMerged(const ImagesInfo& merged, bool changed);

  // The keys of stored pictures that `incoming` lacks (the ones whose saved
  // works a merge asks about).
  std::vector<std::string> KeysMissingFrom(const ImagesInfo& incoming) const;
};

using ImagesInfoPtr = std::shared_ptr<ImagesInfo>;

}  // namespace catalogue
