/*
 * Reads downloaded backup records and looks works up in the container they form. Both readers
 * check the file's size before the serializer opens it, and a work record then has its screenshot
 * validated, so callers must expect a null result or a work without an image. The container's
 * lists may be absent in a record, which is why lookups go through getters that create them first.
 */
#include "works/cloud_records.h"

#include <filesystem>
#include <system_error>

#include "core/ddebug.h"
#include "core/file_names.h"
#include "core/serialization/serializer.h"

namespace works {

using core::DDebug;

std::shared_ptr<CloudWorkInfo> CloudWorkInfo::CreateNew(std::string id, core::DateTime dateTime, bool completed) {
  auto info = std::make_shared<CloudWorkInfo>();
  info->Id = std::move(id);
  info->DateTime = dateTime;
  info->Completed = completed;
  return info;
}

CloudWorkInfoList& CloudInfoContainer::GetSafeCloudWorkInfos() {
  if (!CloudWorkInfos) CloudWorkInfos = std::make_shared<CloudWorkInfoList>();
  return *CloudWorkInfos;
}

CloudWorkInfoList& CloudInfoContainer::GetSafeCloudDeletedWorks() {
  if (!CloudDeletedWorks) CloudDeletedWorks = std::make_shared<CloudWorkInfoList>();
  return *CloudDeletedWorks;
}

catalogue::BonusImagesInfo& CloudInfoContainer::GetSafeBonusWorksIds() {
  if (!BonusImagesInfo) BonusImagesInfo = std::make_shared<catalogue::BonusImagesInfo>();
  return *BonusImagesInfo;
}

CloudWorkInfoPtr CloudInfoContainer::FindWork(const std::string& id) {
  // Asking for a work creates the list when it was absent, so even a lookup can change the
  // container. Null entries are skipped.
  for (const auto& info : GetSafeCloudWorkInfos())
    if (info && info->Id == id) return info;
  return nullptr;
}

bool CloudInfoContainer::RemoveId(CloudWorkInfoList& list, const std::string& id) {
  const auto before = list.size();
  // Null entries don't match and stay in the list, so the size changes only when an entry with the
  // id went.
  std::erase_if(list, [&id](const CloudWorkInfoPtr& info) { return info && info->Id == id; });
  return list.size() != before;
}

namespace {

// The size check that comes before any read of a downloaded file.
bool WithinBound(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return true;  // the reader logs the missing file
  // A file of exactly 16777216 bytes still passes; one byte more is refused.
  if (size <= kMaxCloudRecordBytes) return true;
  DDebug::LogError("Cloud record " + path + " is " + std::to_string(size) + " bytes, above the limit of " +
                   std::to_string(kMaxCloudRecordBytes));
  return false;
}

}  // namespace

std::shared_ptr<CloudInfoContainer> ReadCloudContainer(const std::string& path) {
  if (!WithinBound(path)) return nullptr;
  return Serialization::Serializer::LoadFromFile<CloudInfoContainer>(path);
}

std::shared_ptr<CloudWork> ReadCloudWork(const std::string& path) {
  if (!WithinBound(path)) return nullptr;
  auto work = Serialization::Serializer::LoadFromFile<CloudWork>(path);
  // A bad screenshot costs only the image: the id and history are still returned.
  if (work && work->ImageMap) {
    std::string error;
    if (!work->ImageMap->Validate(&error)) {
      DDebug::LogError("Cloud record " + path + ": screenshot dropped: " + error);
      work->ImageMap.reset();
    }
  }
  return work;
}

std::string GetIdFromString(std::string_view value, std::string_view extention) {
  const auto slash = value.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? value : value.substr(slash + 1);
  if (!extention.empty()) {
    // The name must be longer than the extension: "saves/12.cld" with ".cld" gives "12", while
    // ".cld" alone gives an empty id.
    if (name.size() <= extention.size() || name.substr(name.size() - extention.size()) != extention) return {};
    name.remove_suffix(extention.size());
  }
  if (!core::IsPlainFileName(name)) return {};
  return std::string(name);
}

}  // namespace works
