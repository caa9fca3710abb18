// CloudManager: transfers of single work records and their result handlers.

#include <exception>
#include <filesystem>
#include <system_error>

#include "catalogue/data_manager.h"
#include "core/crash_reporter.h"
#include "core/ddebug.h"
#include "core/file_names.h"
#include "core/serialization/serializer.h"
#include "core/system_extends.h"
#include "engine/scheduler.h"
#include "works/cloud_manager.h"
#include "works/saved_works_list.h"

namespace works {

using core::DDebug;

namespace {

// The error_code overload keeps a missing file or a failed removal from throwing, so the transfer
// handlers can call this without checking first.
void RemoveFile(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

}  // namespace

// Sets the retry budget of one transfer. GetWorkFailed and UploadWorkFailed take one from it per
// retry, so a budget of 3 allows the first request plus three more, four in all.
void CloudManager::AddInDictionary(const std::string& id, int number) {
  if (!SignedIn()) return;
  m_updatedWorks.Set(id, number);
}

void CloudManager::LoadRecord(const std::string& id) {
  if (!SignedIn()) return;
  DDebug::Log("LoadRecord " + id);
  // Raised once per record, not per request: a retry leaves the count alone, and only
  // GetWorkSuccess or the last GetWorkFailed lowers it for this record.
  ++m_loadingCount;
  std::error_code ec;
  std::filesystem::create_directories(DownloadDir(), ec);
  m_cloudWrapper->GetRecord(DownloadDir(), id + cloudWorkExt, "GetWorkSuccess", "GetWorkFailed");
  AddInDictionary(id, maxNumberLoading);
  core::SystemExtends::SafeInvoke(OnUpdatedWork(), id);
  if (!IsUpdatedId(id)) UpdatedIds().push_back(id);
}

// The id is taken by value because the coroutine outlives the caller's string. The component can
// be destroyed during any wait, so each co_await is followed by an Alive check before members are
// touched.
engine::Task<void> CloudManager::UploadRecord(std::string id) {
  auto self = engine::Ref(this);
  if (!SignedIn()) co_return;
  // Counted before the record is built, so code waiting on m_uploadingCount also waits for the
  // file still being prepared.
  ++m_uploadingCount;
  DDebug::Log("UploadRecord " + id);
  auto index = Index();
  if (!index) co_return;  // written off by the watchdog
  WorkDataPtr work = co_await index->WorkOfImageId(id);
  if (!engine::Alive(self)) co_return;
  auto record = std::make_shared<CloudWork>();
  record->Id = id;
  if (work && work->History) record->History = *work->History;
  if (auto* data = catalogue::DataManager::Instance()) {
    std::shared_ptr<core::ImageMap> map = co_await data->GetScreenshotMap(id, "");
    if (!engine::Alive(self)) co_return;
    record->ImageMap = std::move(map);
  }
  std::error_code ec;
  std::filesystem::create_directories(UploadDir(), ec);
  const bool written = co_await Serialization::Serializer::SaveToFileAsync(UploadDir() + id + cloudWorkExt, record);
  if (!engine::Alive(self)) co_return;
  // Sign-in is tested again because the player may have signed out during the waits above.
  if (!written || !SignedIn()) {
    // A record that could not be written is a failed upload, not an empty one.
    if (!written) DDebug::LogError("UploadRecord: the record of " + id + " could not be written");
    // No request was sent, so no handler will answer; the count has to be lowered here.
    --m_uploadingCount;
    co_return;
  }
  m_cloudWrapper->UploadRecord(UploadDir(), id + cloudWorkExt, "UploadWorkSuccess", "UploadWorkFailed");
  AddInDictionary(id, maxNumberLoading);
}

// Applies a downloaded record to the device: the history and picture come from the record, the
// completed flag and date from the container's entry. Without a local work or an entry, the work
// itself is not saved.
engine::Task<void> CloudManager::GetWorkSuccess(std::string filePath) {
  auto self = engine::Ref(this);
  DDebug::Log("GetWorkSuccess " + filePath);
  std::shared_ptr<CloudWork> record;
  try {
    // Tries up to three times, a frame apart, while the read gives no record. A successful read
    // also yields one frame before going on.
    for (int read = 0; read < 3 && !record; ++read) {
      record = ReadCloudWork(filePath);
      co_await engine::NextFrame();
      if (!engine::Alive(self)) co_return;
    }
    // The open work of the colouring scene is never replaced under the player.
    if (record && core::IsPlainFileName(record->Id) && record->Id != OpenWorkId()) {
      auto index = Index();
      WorkDataPtr work;
      if (index) work = co_await index->WorkOfImageId(record->Id);
      if (!engine::Alive(self)) co_return;
      if (work && record->ImageMap) {
        if (auto* data = catalogue::DataManager::Instance()) {
          co_await data->SetScreenshotMap(record->Id, record->ImageMap);
          if (!engine::Alive(self)) co_return;
        }
      }
      CloudWorkInfoPtr entry = m_container->FindWork(record->Id);
      // The open work is checked again because the player may have opened this one during the
      // waits since the first check.
      if (work && entry && record->Id != OpenWorkId()) {
        work->History = std::make_shared<WorkData::HistoryMap>(record->History);
        work->Completed = entry->Completed;
        const bool saved = co_await index->Save(work, false, false);
        if (!engine::Alive(self)) co_return;
        // The container keeps UTC instants while the index keeps local time; UploadWorkSuccess
        // converts the other way.
        if (auto info = index->SaveOfImageId(work->ImageID)) info->DateTime = entry->DateTime.ToLocalTime();
        if (saved) m_changedByCloud = true;
      }
    }
    DDebug::Log("GetWorkSuccess end " + filePath);
  } catch (const std::exception& e) {
    DDebug::LogError(std::string("GetWorkSuccess exception ") + e.what());
    core::CrashReporter::RecordException(e.what());
  }
  // Reached after success, an unreadable record or an exception alike, so the file, the budget and
  // the count are settled in each case.
  RemoveFile(filePath);
  // An unreadable record has no Id to offer, so the id is then taken from the file name.
  const std::string id = record ? record->Id : GetIdFromString(filePath, cloudWorkExt);
  if (!id.empty()) {
    m_updatedWorks.Remove(id);
    std::erase(UpdatedIds(), id);
  }
  --m_loadingCount;
  // Tested after the countdown, so listeners hear at 20, 10 and 0 pending downloads rather than
  // after each one.
  if (m_loadingCount % 10 == 0) core::SystemExtends::SafeInvoke(OnUpdated());
}

void CloudManager::GetWorkFailed(const std::string& fileName) {
  DDebug::Log("GetWorkFailed " + fileName);
  // The name comes from the transport; only a plain file name is joined to the folder, so nothing
  // outside it can be removed. Clearing the old file also lets a retry start afresh.
  if (core::IsPlainFileName(fileName)) RemoveFile(DownloadDir() + fileName);
  const std::string id = GetIdFromString(fileName, cloudWorkExt);
  int* budget = id.empty() ? nullptr : m_updatedWorks.Find(id);
  // While budget is left, the same request is repeated and the method returns before the
  // countdown, since the transfer is still pending.
  if (budget && *budget > 0 && SignedIn()) {
    --*budget;
    m_cloudWrapper->GetRecord(DownloadDir(), fileName, "GetWorkSuccess", "GetWorkFailed");
    return;
  }
  --m_loadingCount;
}

engine::Task<void> CloudManager::UploadWorkSuccess(std::string filePath) {
  auto self = engine::Ref(this);
  DDebug::Log("UploadWorkSuccess " + filePath);
  RemoveFile(filePath);
  const std::string id = GetIdFromString(filePath, cloudWorkExt);
  DDebug::Log("UploadWorkSuccess id = " + id);
  bool uploadContainer = false;
  try {
    // The work was deleted while its upload was under way, so the record that just arrived is
    // deleted from the cloud again and its entry dropped.
    if (!id.empty() && IsTempDeleted(id)) {
      m_cloudWrapper->DeleteRecord(id + cloudWorkExt);
      CloudInfoContainer::RemoveId(m_container->GetSafeCloudWorkInfos(), id);
    } else if (!id.empty()) {
      auto index = Index();
      if (auto info = index ? index->SaveOfImageId(id) : nullptr) {
        // Stored as a UTC instant, so every device reads the same moment.
        const core::DateTime date = info->DateTime.ToUniversalTime();
        if (auto entry = m_container->FindWork(id)) {
          entry->DateTime = date;
          entry->Completed = info->Completed;
        } else {
          DDebug::Log("Write to cloudWorkInfos");
          m_container->GetSafeCloudWorkInfos().push_back(CloudWorkInfo::CreateNew(id, date, info->Completed));
        }
      }
      // The id is now listed as a stored work, so it must not stay in the deleted list as well.
      CloudInfoContainer::RemoveId(m_container->GetSafeCloudDeletedWorks(), id);
      m_updatedWorks.Remove(id);
      m_changedCloud = true;
      uploadContainer = m_uploadingCount % 10 == 0;
    }
  } catch (const std::exception& e) {
    DDebug::LogError(std::string("UploadWorkSuccess exception ") + e.what());
    core::CrashReporter::RecordException(e.what());
  }
  // Counted down first: the container upload below must not wait on this upload.
  --m_uploadingCount;
  if (uploadContainer) co_await UploadCloudContainer(true);
}

void CloudManager::UploadWorkFailed(const std::string& fileName) {
  DDebug::Log("UploadWorkFailed " + fileName);
  const std::string id = GetIdFromString(fileName, cloudWorkExt);
  int* budget = id.empty() ? nullptr : m_updatedWorks.Find(id);
  if (budget && *budget > 0 && SignedIn()) {
    --*budget;
    // The retry sends the file UploadRecord already wrote, which is why it is removed only once
    // the budget is spent.
    m_cloudWrapper->UploadRecord(UploadDir(), fileName, "UploadWorkSuccess", "UploadWorkFailed");
    return;
  }
  if (core::IsPlainFileName(fileName)) RemoveFile(UploadDir() + fileName);
  --m_uploadingCount;
}

// The flag keeps a second call from starting another loop beside the running one.
engine::Task<void> CloudManager::CheckForLongLoading() {
  if (m_checkForLongLoaiding) co_return;
  m_checkForLongLoaiding = true;
  for (;;) {
    const int loading = m_loadingCount, uploading = m_uploadingCount;
    co_await engine::Seconds(kWatchdogSeconds);
    // Unchanged, non-zero counts over a whole window mean nothing was answered: 5 downloads still
    // at 5 after 90 seconds are set to 0, while a drop to 4 earns a new window. An answer arriving
    // after the reset still counts down, to -1 for instance, which WaitForNoneCounted sets back to
    // 0.
    if (loading == m_loadingCount && uploading == m_uploadingCount && (loading != 0 || uploading != 0)) {
      DDebug::LogWarning("CloudManager: unanswered transfers written off");
      m_loadingCount = 0;
      m_uploadingCount = 0;
    }
  }
}

}  // namespace works
