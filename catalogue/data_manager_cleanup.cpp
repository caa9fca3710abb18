// DataManager: restarting a work and the periodic clean-up of the files of
// completed pictures.

#include <filesystem>
#include <system_error>

#include "catalogue/data_manager.h"
#include "core/app_data.h"
#include "core/app_paths_config.h"
#include "core/ddebug.h"
#include "core/file_names.h"
#include "core/local_data_manager.h"
#include "core/system_extends.h"
#include "engine/scheduler.h"
#include "works/saved_works_list.h"

namespace catalogue {

namespace fs = std::filesystem;
using core::DDebug;

// ---- restarting a work ----

engine::Task<void> DataManager::ClearImageProgress(std::string id, std::function<void()> endCallback) {
  // Held through the whole coroutine. After each wait engine::Alive(self) is asked again before
  // members are touched, because the object may have gone in the meantime.
  auto self = engine::Ref(this);
  DeleteScreenshot(id, false);
  std::shared_ptr<works::SavedWorksList> index = works::SavedWorksList::Instance();
  if (!index) {
    DDebug::LogError("The work of " + id + " cannot be restarted: there is no saved-works index");
    // The callback is also called when the restart fails, so a caller waiting for it is not left
    // hanging. It carries no result; the failure shows only in the log.
    core::SystemExtends::SafeInvoke(endCallback);
    co_return;
  }
  works::WorkDataPtr work = co_await index->WorkOfImageId(id);
  if (!engine::Alive(self)) co_return;
  work->ClearHistory();
  const bool saved = co_await index->Save(work, false, true);
  if (!engine::Alive(self)) co_return;
  if (!saved) {
    DDebug::LogError("The restarted work of " + id + " could not be saved");
    core::SystemExtends::SafeInvoke(endCallback);
    co_return;
  }
  // Called once a write of the index holding this save has been made.
  m_onClearImageDataEndCallBack.push_back({std::move(endCallback), index->ChangeCount()});
  // One subscription serves all waiters. It is made when the first waiter arrives and dropped by
  // OnWorkListSaved when none is left.
  if (!m_workListSaved.Active()) {
    m_workListSaved = index->OnWorkListSaved.Subscribe([this] { OnWorkListSaved(); });
  }
}

// Compares the change number each waiter noted with the number the index has written. With waiters
// at 4 and 6 and a written count of 5, the first is called now and the second waits for a later
// write.
void DataManager::OnWorkListSaved() {
  std::shared_ptr<works::SavedWorksList> index = works::SavedWorksList::Instance();
  // Without an index no further write can be waited for, so the largest value makes every waiter
  // due.
  const std::uint64_t written = index ? index->WrittenChangeCount() : ~std::uint64_t{0};
  std::vector<ClearProgressWaiter> due;
  // Due waiters are moved out of the member list before any callback runs, since a callback may
  // restart another work and so add to that list.
  std::erase_if(m_onClearImageDataEndCallBack, [&](ClearProgressWaiter& w) {
    if (w.change > written) return false;
    due.push_back(std::move(w));
    return true;
  });
  if (m_onClearImageDataEndCallBack.empty()) m_workListSaved.Reset();
  for (const auto& w : due) core::SystemExtends::SafeInvoke(w.callback);
}

// ---- the periodic clean-up ----

engine::Task<void> DataManager::FirstClearUnnessaryImageAssets() {
  co_await engine::Seconds(kFirstClearDelaySeconds);
  ClearUnnessaryImageAssets();
}

// Starts a pass only if none is running, the interval since the last finished one has passed and
// the index exists. An age of exactly kClearIntervalHours is enough.
void DataManager::ClearUnnessaryImageAssets() {
  if (m_isClearingData) return;
  const core::TimeSpan since = core::DateTime::UtcNow() - core::AppData::LastClearUnnessary();
  if (since < core::TimeSpan::FromHours(kClearIntervalHours)) return;
  if (!works::SavedWorksList::Instance()) return;
  // Set before the task starts, because the pass waits many times and a call made in between must
  // return at the first check.
  m_isClearingData = true;
  StartTask(ClearUnnessaryImageAssetsPass());
}

void DataManager::RemoveUnnecessaryPhotoAndVideo() { RemoveUnnecessaryPhotoAndVideo(core::AppPathsConfig::SavesPath()); }

// Looks only at the top level of the directory, and the endings are compared with case, so a file
// ending in .JPG stays. Paths are gathered first so that nothing is deleted while the directory is
// being walked.
void DataManager::RemoveUnnecessaryPhotoAndVideo(const std::string& savesPath) {
  std::vector<fs::path> doomed;
  for (const auto& entry : fs::directory_iterator(savesPath)) {
    const auto extension = entry.path().extension();
    if (extension == ".jpg" || extension == ".mp4") doomed.push_back(entry.path());
  }
  for (const auto& file : doomed) fs::remove(file);
}

engine::Task<void> DataManager::ClearUnnessaryImageAssetsPass() {
  auto self = engine::Ref(this);
  try {
    std::shared_ptr<works::SavedWorksList> index = works::SavedWorksList::Instance();
    // A copy of the entries, since the loop below waits for each work and the map may change
    // during those waits.
    std::vector<std::pair<std::string, works::SavedWorkInfoPtr>> entries;
    if (index && index->Saves)
      for (const auto& [key, info] : *index->Saves)
        if (info) entries.emplace_back(key, info);
    const std::int64_t before =
        core::DateTime::Now().ticks - static_cast<std::int64_t>(kCompletedFilesKeepHours * core::TimeSpan::TicksPerHour);
    std::vector<std::string> files;
    for (const auto& [key, info] : entries) {
      // Only completed works older than the limit go on; one dated exactly at the limit is kept.
      if (!info->Completed || info->DateTime.ticks >= before) continue;
      works::WorkDataPtr work = co_await index->WorkByFilename(info->Id);
      if (!engine::Alive(self)) co_return;
      // ImageID becomes part of the paths to delete, so a work that is missing or whose id is not
      // a plain file name is passed over.
      if (!work || !core::IsPlainFileName(work->ImageID)) continue;
      for (const char* ending : {CONFIG_EXT, ".android.asc", NUMBERS_EXT, PREVIEW_EXT, PREVIEW_EXT_NEW})
        files.push_back(core::LocalDataManager::DownloadedPath(work->ImageID + ending));
    }
    // The deletes run on the pool over paths made here.
    auto remove = [files, saves = core::AppPathsConfig::SavesPath()] {
      // A file that does not exist is no error here. A real failure throws, which leaves the
      // remaining files and the photo and video step undone.
      for (const auto& file : files) fs::remove(file);
      RemoveUnnecessaryPhotoAndVideo(saves);
      return true;
    };
    const bool done = co_await engine::RunOnPool(std::move(remove));
    (void)done;
    if (!engine::Alive(self)) co_return;
    // The time is stamped only after the deletes have finished. A pass that stopped early leaves
    // the old time, so a later run finds the clean-up still due.
    core::AppData::LastClearUnnessary(core::DateTime::UtcNow());
    m_isClearingData = false;
  } catch (const std::exception& e) {
    // The pass ends here; no further pass runs in this run.
    DDebug::LogError(std::string("The clean-up of picture files stopped: ") + e.what());
  }
}

}  // namespace catalogue
