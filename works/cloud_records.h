#pragma once
// The cloud backup's records: the container that lists every backed-up work,
// the deleted works, the opened bonus pictures and five synced settings; and
// the record of one work (its filling history and its screenshot).
//
// Both come back from the cloud as downloaded bytes, so they are read with
// ReadCloudRecord: a size bound on the file, the record reader's own class
// and budget checks, and the screenshot's cells checked before any decode.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/bonus_images_info.h"
#include "core/date_time.h"
#include "core/image_map.h"
#include "core/ordered_map.h"
#include "core/serialization/record.h"

namespace works {

struct CloudWorkInfo {
  static constexpr auto RecordName = "CloudWorkInfo";
  std::string Id;
  core::DateTime DateTime;  // the uploading device's index date (its local wall clock)
  bool Completed = false;
  template <class V>
  void Members(V& v) {
    v("Id", Id);
    v("DateTime", DateTime);
    v("Completed", Completed);
  }
  static std::shared_ptr<CloudWorkInfo> CreateNew(std::string id, core::DateTime dateTime, bool completed);
};
using CloudWorkInfoPtr = std::shared_ptr<CloudWorkInfo>;
using CloudWorkInfoList = Serialization::List<CloudWorkInfoPtr>;

struct CloudInfoContainer {
  static constexpr auto RecordName = "CloudInfoContainer";
  std::int64_t Tics = 0;  // UTC ticks of the last upload
  bool VibroErrorEnabled = false;
  bool VibroEndColorEnabled = false;
  bool VibroColorEnabled = false;
  bool HideCompleted = false;
  bool IsHintContinueShown = false;
  bool OneRowPalette = false;  // kept in the format, never used
  std::shared_ptr<CloudWorkInfoList> CloudWorkInfos;
  std::shared_ptr<CloudWorkInfoList> CloudDeletedWorks;
  std::shared_ptr<catalogue::BonusImagesInfo> BonusImagesInfo;
  template <class V>
  void Members(V& v) {
    v("Tics", Tics);
    v("VibroErrorEnabled", VibroErrorEnabled);
    v("VibroEndColorEnabled", VibroEndColorEnabled);
    v("VibroColorEnabled", VibroColorEnabled);
    v("HideCompleted", HideCompleted);
    v("IsHintContinueShown", IsHintContinueShown);
    v("OneRowPalette", OneRowPalette);
    v("CloudWorkInfos", CloudWorkInfos);
    v("CloudDeletedWorks", CloudDeletedWorks);
    v("BonusImagesInfo", BonusImagesInfo);
  }

  // The list members, created empty (and kept) when absent.
  CloudWorkInfoList& GetSafeCloudWorkInfos();
  CloudWorkInfoList& GetSafeCloudDeletedWorks();
  catalogue::BonusImagesInfo& GetSafeBonusWorksIds();

  // The works entry of an id, or null.
  CloudWorkInfoPtr FindWork(const std::string& id);
  // Removes every entry with the id; true when one was there.
  static bool RemoveId(CloudWorkInfoList& list, const std::string& id);
};

struct CloudWork {
  static constexpr auto RecordName = "CloudWork";
  std::string Id;
  std::shared_ptr<core::ImageMap> ImageMap;
  core::OrderedMap<std::int32_t, std::vector<float>> History;
  template <class V>
  void Members(V& v) {
    v("Id", Id);
    v("ImageMap", ImageMap);
    v("History", History);
  }
};

// Largest cloud record file read at all: a screenshot of 3 x 3 JPEG cells
// and a history of a few thousand fills stay far below it.
inline constexpr std::uintmax_t kMaxCloudRecordBytes = 16u << 20;

// Reads a downloaded record file: null (logged) when it is missing, larger
// than kMaxCloudRecordBytes, malformed, of another class, or a work record
// whose screenshot does not pass ImageMap::Validate (the map is dropped and
// the history kept). Any thread.
std::shared_ptr<CloudInfoContainer> ReadCloudContainer(const std::string& path);
std::shared_ptr<CloudWork> ReadCloudWork(const std::string& path);

// The picture id held in a cloud record name or path: the file name with the
// extension taken off by a literal suffix match; empty when the file name
// does not end with it or what is left is not a plain file name. An empty
// extension gives the file name.
std::string GetIdFromString(std::string_view value, std::string_view extention);

}  // namespace works
