/*
 * Keeps three things in step: the index of saved works, the record files it names and the cache of
 * live works. Init loads the index, takes up records it does not list and starts the writer loop.
 * A lookup tries the cache, then the entry's record, then makes a new work. Save writes the record
 * before its entry, and changes to the index only mark it for the loop to write. Other code can
 * run during a co_await, so the cache is looked up again after one.
 */
#include "works/saved_works_list.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "catalogue/data_manager.h"
#include "core/app_paths_config.h"
#include "core/core_hooks.h"
#include "core/ddebug.h"
#include "core/file_names.h"
#include "core/serialization/serializer.h"
#include "core/system_extends.h"
#include "engine/slots.h"
#include "engine/time.h"
#include "shell/main_manager.h"

namespace works {
namespace {

using core::DDebug;
using Serialization::Serializer;

bool AppControllerExists() { return core::CallHook(&core::CoreHooks::appControllerExists); }

// Kept in the engine's world and weak, so this slot alone does not keep a list alive; Instance
// gives null once the list is gone.
std::weak_ptr<SavedWorksList>& LastInitialised() {
  struct Slot {
    std::weak_ptr<SavedWorksList> list;
  };
  return engine::World().Get<Slot>().list;
}

// A file's last write, as a local date.
core::DateTime LastWriteLocal(const std::filesystem::path& file) {
  // An unreadable time falls back to the current date, so a recovered entry still gets one.
  std::error_code ec;
  const auto written = std::filesystem::last_write_time(file, ec);
  if (ec) return core::DateTime::Now();
  const auto system = std::chrono::file_clock::to_sys(written);
  // Ticks are 100 ns long: a file written 1.5 s after the Unix epoch gives 15,000,000, to which
  // the epoch's own tick count is added.
  const auto ticks = std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>>(
                         system.time_since_epoch())
                         .count();
  return core::DateTime{core::DateTime::UnixEpochTicks + ticks, core::DateTimeKind::Utc}.ToLocalTime();
}

// The catalogue record of a key from the data manager's catalogue (no server).
engine::Task<catalogue::ImageInfoPtr> CatalogueRecord(std::string key) {
  catalogue::DataManager* data = catalogue::DataManager::Instance();
  if (!data) co_return nullptr;
  // Holds the data manager while the catalogue is fetched.
  auto keep = engine::Ref(data);
  catalogue::ImagesInfoPtr images = co_await data->GetImages(false);
  if (!images) co_return nullptr;
  co_return images->GetImageInfoByID(key);
}

}  // namespace

SavedWorksList::SavedWorksList() = default;
SavedWorksList::~SavedWorksList() = default;

std::shared_ptr<SavedWorksList> SavedWorksList::Instance() {
  if (shell::MainManager* main = shell::MainManager::Instance(); main && main->SavedWorksList())
    return main->SavedWorksList();
  return LastInitialised().lock();
}

std::string SavedWorksList::GetPathToSave(const std::string& stem) {
  return core::AppPathsConfig::SavesPath() + stem + Ext;
}

// ---- start-up ----

engine::Task<void> SavedWorksList::Init() {
  auto self = shared_from_this();
  LastInitialised() = self;
  m_indexPath = core::AppPathsConfig::SavesPath() + s_filePath;
  std::shared_ptr<SavesMap> read;
  std::error_code ec;
  // A temporary file alone also counts, since a first index write cut off before its rename leaves
  // nothing else to load.
  if (std::filesystem::exists(m_indexPath, ec) || std::filesystem::exists(m_indexPath + Serializer::TemporarySuffix(), ec)) {
    std::shared_ptr<SavesMap> loaded = co_await Serializer::LoadFromFileAsync<SavesMap>(m_indexPath);
    read = std::move(loaded);
    if (!read) DDebug::Log("The saved-works index " + m_indexPath + " cannot be read; it is rebuilt from the works");
  }
  if (read) {
    // Entries that did not read are left out.
    std::vector<std::string> broken;
    for (const auto& [key, info] : *read)
      if (!info) broken.push_back(key);
    // The keys are gathered first because removing entries inside the loop would change the map
    // being walked.
    for (const auto& key : broken) read->Remove(key);
  }
  // From here on Saves is not null, even when nothing could be read; CheckSavedWorks relies on
  // that.
  Saves = read ? std::move(read) : std::make_shared<SavesMap>();

  if (catalogue::DataManager* data = catalogue::DataManager::Instance()) {
    // The list owns this subscription, so the callback holds it weakly and does nothing once it is
    // gone.
    std::weak_ptr<SavedWorksList> weak = self;
    m_imagesUpdated = data->OnImagesUpdated.Subscribe([weak] {
      auto list = weak.lock();
      if (!list) return;
      // Cached works carry the ImageInfo of the earlier catalogue; emptying the cache makes the
      // next lookup fetch it anew.
      list->m_cachedWorks.Clear();
      core::SystemExtends::SafeInvoke(list->OnWorksUpdated);
    });
  }
  // Without an app controller the index can be read, but no records are scanned and no writer loop
  // runs, so marked changes stay in memory.
  if (!AppControllerExists()) co_return;
  co_await CheckSavedWorks();
  engine::Forget(WriterLoop());
}

// Adds an entry for each readable record the index does not know, so works survive a lost or
// outdated index.
engine::Task<void> SavedWorksList::CheckSavedWorks() {
  auto self = shared_from_this();
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(core::AppPathsConfig::SavesPath(), ec), end; !ec && it != end;
       it.increment(ec)) {
    const auto& path = it->path();
    if (!it->is_regular_file(ec)) continue;
    if (path.extension() == Ext) {
      // For "abc.dat" plus the temporary suffix, the stem is "abc.dat" and its extension ".dat".
      // The file is listed as "abc.dat", so Load receives the stem "abc" and looks for the
      // temporary file itself.
      files.push_back(path);
    } else if (path.extension() == Serializer::TemporarySuffix() && path.stem().extension() == Ext &&
               !std::filesystem::exists(path.parent_path() / path.stem(), ec)) {
      // A first save killed before its rename left only its temporary file.
      files.push_back(path.parent_path() / path.stem());
    }
  }
  // A record that an entry names is listed already; only the others are read.
  std::unordered_set<std::string> listed;
  for (const auto& [key, info] : *Saves) listed.insert(info->Id);
  for (const auto& file : files) {
    const std::string stem = file.stem().string();
    if (listed.count(stem) != 0) continue;
    WorkDataPtr work = co_await Load(stem);
    if (!AppControllerExists()) co_return;
    // Checked after the load, as a Save may have added the picture meanwhile. When two unlisted
    // records hold the same picture, the first one the folder walk returned gets the entry.
    if (!work || work->ImageID.empty() || Saves->ContainsKey(work->ImageID)) continue;
    Saves->Add(work->ImageID, SavedWorkInfo::CreateNew(stem, LastWriteLocal(file), work->Completed, work->TotalCount()));
  }
  // Marked even when nothing was added, so the index is written once after every completed scan.
  MarkChanged();
}

// Init starts this loop once, and it awaits each write before the next, so its index writes do not
// overlap. It holds the list alive until the app controller is gone.
engine::Task<void> SavedWorksList::WriterLoop() {
  auto self = shared_from_this();
  for (;;) {
    while (!m_isNeedSave && AppControllerExists()) co_await engine::NextFrame();
    if (!AppControllerExists()) co_return;
    // The copy is serialised as the save starts, here on the main thread;
    // a change made while it is written marks the index again.
    m_isNeedSave = false;
    // The count separates what this write holds from later changes. If it starts at 5 and a work
    // is saved meanwhile, m_changes is 6 while m_writtenChanges becomes 5.
    const std::uint64_t changes = m_changes;
    const bool written = co_await Serializer::SaveToFileAsync(m_indexPath, Saves);
    m_lastWriteSucceeded = written;
    m_writtenChanges = changes;
    if (!written) {
      m_isNeedSave = true;
      DDebug::LogError("The saved-works index could not be written; it is tried again");
    }
    // Raised after failed writes too; the result and the count are set first so that listeners see
    // those of this write.
    core::SystemExtends::SafeInvoke(OnWorkListSaved);
    if (!written) {
      const double until = engine::Time::timeAsDouble() + kRetrySeconds;
      // A change made during the failed write already differs from the count, so the wait ends at
      // once; otherwise it lasts up to kRetrySeconds.
      while (m_changes == changes && engine::Time::timeAsDouble() < until && AppControllerExists())
        co_await engine::NextFrame();
    }
  }
}

void SavedWorksList::Save() { MarkChanged(); }

// The flag asks for a write and is cleared when one starts; the counter only grows, so the writer
// can tell whether anything changed since.
void SavedWorksList::MarkChanged() {
  m_isNeedSave = true;
  ++m_changes;
}

// ---- works ----

engine::Task<bool> SavedWorksList::Save(WorkDataPtr workData, bool updateDate, bool isForceSave) {
  auto self = shared_from_this();
  if (!workData) co_return false;
  if (updateDate) workData->Time = core::DateTime::Now();
  if (!isForceSave && !workData->IsBegined()) co_return false;
  // The stem is fixed at the first save, so later saves overwrite the same record.
  if (workData->ProgressPath.empty()) workData->ProgressPath = WorkData::NewGuid();
  // The record is serialised here, as the save starts; only its bytes go to the pool.
  const bool written = co_await Serializer::SaveToFileAsync(GetPathToSave(workData->ProgressPath), workData);
  // A failed write leaves the index untouched and raises no event.
  if (!written) co_return false;
  UpdateEntry(*workData, updateDate);
  MarkChanged();
  core::SystemExtends::SafeInvoke(OnWorkUpdated, workData);
  co_return true;
}

void SavedWorksList::UpdateEntry(const WorkData& work, bool updateDate) {
  // Saves is still null when a work is saved before Init has finished reading.
  if (!Saves) Saves = std::make_shared<SavesMap>();
  if (SavedWorkInfoPtr* entry = Saves->Find(work.ImageID); entry && *entry) {
    if (updateDate) (*entry)->DateTime = core::DateTime::Now();
    (*entry)->Completed = work.Completed;
    (*entry)->SetIsBegined(work.IsBegined());
    // A work made in place of an unreadable record writes under the entry's stem.
    (*entry)->Id = work.ProgressPath;
    return;
  }
  // A new entry is dated now whatever updateDate says, and its begun mark stays absent until it is
  // first asked for or saved again.
  Saves->Set(work.ImageID,
             SavedWorkInfo::CreateNew(work.ProgressPath, core::DateTime::Now(), work.Completed, work.TotalCount()));
}

WorkDataPtr SavedWorksList::Cached(const std::string& key) const {
  const WorkDataPtr* cached = m_cachedWorks.Find(key);
  return cached ? *cached : nullptr;
}

engine::Task<WorkDataPtr> SavedWorksList::WorkOfImageId(std::string key) {
  auto self = shared_from_this();
  if (m_cachedWorks.ContainsKey(key) && !Cached(key)) m_cachedWorks.Remove(key);
  if (WorkDataPtr cached = Cached(key)) co_return cached;
  std::string stem;
  if (SavedWorkInfoPtr entry = SaveOfImageId(key)) {
    WorkDataPtr saved = co_await WorkByFilename(entry->Id);
    if (saved) co_return saved;
    // The record is gone or unreadable: the new work takes over the entry's stem.
    stem = entry->Id;
  }
  catalogue::ImageInfoPtr info = co_await CatalogueRecord(key);
  WorkDataPtr created = WorkData::CreateNew(key, false, stem, nullptr, std::move(info));
  // Another caller may have cached a work of this picture during the awaits. Returning that one
  // keeps a single object per picture; replacing it would split later edits between two.
  if (WorkDataPtr cached = Cached(key)) co_return cached;
  m_cachedWorks.Set(key, created);
  co_return created;
}

engine::Task<WorkDataPtr> SavedWorksList::WorkByFilename(std::string stem) {
  auto self = shared_from_this();
  WorkDataPtr work = co_await Load(stem);
  if (!work) co_return nullptr;
  catalogue::ImageInfoPtr info = co_await CatalogueRecord(work->ImageID);
  work->ImageInfo = std::move(info);
  if (SavedWorkInfoPtr entry = SaveOfImageId(work->ImageID)) entry->SetIsBegined(work->IsBegined());
  // The cached object wins over the copy just read, because it may hold changes not yet saved.
  if (WorkDataPtr cached = Cached(work->ImageID)) co_return cached;
  m_cachedWorks.Set(work->ImageID, work);
  co_return work;
}

engine::Task<WorkDataPtr> SavedWorksList::Load(std::string stem) {
  // The stem can come from the stored index, so it must be a plain file name before it is joined
  // into a path.
  if (stem.empty() || !core::IsPlainFileName(stem)) co_return nullptr;
  const std::string path = GetPathToSave(stem);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec) && !std::filesystem::exists(path + Serializer::TemporarySuffix(), ec))
    co_return nullptr;
  WorkDataPtr work = co_await Serializer::LoadFromFileAsync<WorkData>(path);
  if (!work) co_return nullptr;
  // Gives callers a history map to use even when the record stored none.
  if (!work->History) work->History = std::make_shared<WorkData::HistoryMap>();
  // The work is saved where it was found.
  if (work->ProgressPath != stem) work->ProgressPath = stem;
  co_return work;
}

// ---- questions ----

SavedWorkInfoPtr SavedWorksList::SaveOfImageId(const std::string& key) const {
  if (!Saves) return nullptr;
  const SavedWorkInfoPtr* entry = Saves->Find(key);
  return entry ? *entry : nullptr;
}

bool SavedWorksList::IsHaveSaves(const std::string& key, bool isCheckFile) const {
  const SavedWorkInfoPtr entry = SaveOfImageId(key);
  if (!entry) return false;
  if (!isCheckFile) return true;
  std::error_code ec;
  return std::filesystem::exists(GetPathToSave(entry->Id), ec);
}

bool SavedWorksList::IsCompleted(const std::string& key) const {
  const SavedWorkInfoPtr entry = SaveOfImageId(key);
  return entry && entry->Completed;
}

engine::Task<bool> SavedWorksList::IsBegined(std::string key) {
  // The local pointer keeps the entry valid if its key is deleted during the await.
  SavedWorkInfoPtr entry = SaveOfImageId(key);
  if (!entry) co_return false;
  const bool begun = co_await entry->GetIsBegined();
  co_return begun;
}

// ---- deleting ----

void SavedWorksList::DeleteRecordFile(const std::string& stem) {
  if (!core::CheckedFileName(stem, "work record stem")) return;
  const std::string path = GetPathToSave(stem);
  std::error_code ec;
  std::filesystem::remove(path, ec);
  if (ec) DDebug::LogError("Cannot delete " + path + ": " + ec.message());
  // A temporary file left behind would be taken for a cut-off first save, and the next scan would
  // list the deleted work again.
  std::filesystem::remove(path + Serializer::TemporarySuffix(), ec);
}

void SavedWorksList::DeleteSaves(const std::vector<std::string>& keys) {
  for (const auto& key : keys) {
    m_cachedWorks.Remove(key);
    const SavedWorkInfoPtr entry = SaveOfImageId(key);
    if (!entry) continue;
    // The file goes before the entry. If the run ends before the index is written, the old entry
    // names a missing record and WorkOfImageId makes a new work under its stem.
    DeleteRecordFile(entry->Id);
    Saves->Remove(key);
  }
  MarkChanged();
}

void SavedWorksList::DeleteAll() {
  if (Saves) {
    // Only records named by an entry are deleted; the map is cleared after the walk, not during
    // it.
    for (const auto& [key, entry] : *Saves)
      if (entry) DeleteRecordFile(entry->Id);
    Saves->Clear();
  }
  m_cachedWorks.Clear();
  MarkChanged();
}

}  // namespace works
