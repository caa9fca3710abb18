#pragma once
// The news list the content server publishes ("news"), cached as "news.bin".

#include <cstdint>
#include <memory>
#include <string>

#include "catalogue/image_info.h"
#include "core/lockit_info.h"
#include "core/serialization/record.h"

namespace catalogue {

class NewsItemInfo {
 public:
  static constexpr auto RecordName = "NewsItemInfo";

  bool IsNew = false;
  bool IsValid = false;
  std::string Id;
  std::int32_t Priority = 0;
  std::string Date;
  std::string LinkUrl;
  std::string m_imageUrl;
  std::shared_ptr<core::LockitInfo> m_lockitInfo;

  template <class V>
  void Members(V& v) {
    v("IsNew", IsNew);
    v("<IsValid>k__BackingField", IsValid);
    v("<Id>k__BackingField", Id);
    v("<Priority>k__BackingField", Priority);
    v("Date", Date);
    v("<LinkUrl>k__BackingField", LinkUrl);
    v("m_imageUrl", m_imageUrl);
    v("m_lockitInfo", m_lockitInfo);
  }

  // One post of the server's file.
  static std::shared_ptr<NewsItemInfo> CreateNew(const Json& post);
  // A copy (the table shared).
  std::shared_ptr<NewsItemInfo> Copy() const;
  // Takes link, image path, table, date and priority; true when link, image
  // path, date or priority differed. A changed image path deletes the old
  // cached icon.
  bool UpdateInfo(const NewsItemInfo& newItem);

  const std::string& ImageUrl() const { return m_imageUrl; }
  void ImageUrl(std::string value);
  std::string ToString() const { return "NewsInfo " + Id; }
};

using NewsItemInfoPtr = std::shared_ptr<NewsItemInfo>;

class NewsInfo {
 public:
  static constexpr auto RecordName = "NewsInfo";

  Serialization::List<NewsItemInfoPtr> NewsList;

  template <class V>
  void Members(V& v) {
    v("NewsList", NewsList);
  }

  // The list from the parsed server file (null: an empty list); only valid
  // posts, sorted by priority, highest first.
  static std::shared_ptr<NewsInfo> CreateNew(const Json* root);
  // Merges a list from the server; true when anything was added, removed or changed.
  bool Merge(const std::shared_ptr<NewsInfo>& newsNew);
  // By Priority, highest first, stable.
  void Sort();
};

using NewsInfoPtr = std::shared_ptr<NewsInfo>;

}  // namespace catalogue
