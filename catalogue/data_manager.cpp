/*
 * Loads, refreshes and saves the picture catalogue, version numbers, texts, news and opened bonus
 * pictures. Init first works from stored and shipped files, then repeats the round with the
 * server; versions come before pictures each time, because the picture refresh waits for a fresh
 * version record. Server lists are merged into a clone on the thread pool and then committed to
 * the held catalogue. The loads are coroutines that can outlive the manager, so they keep a handle
 * and check it after a wait before using members again. Flags cleared by FlightGuard keep
 * overlapping loads of one kind from running twice.
 */
#include "catalogue/data_manager.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "catalogue/catalogue_hooks.h"
#include "catalogue/internet_connection.h"
#include "core/app_data.h"
#include "core/app_paths_config.h"
#include "core/ddebug.h"
#include "core/file_names.h"
#include "core/game_config.h"
#include "core/local_data_manager.h"
#include "core/system_extends.h"
#include "core/world_value.h"
#include "engine/application.h"
#include "engine/scheduler.h"
#include "engine/time.h"

namespace catalogue {
namespace {

using core::AppData;
using core::AppPathsConfig;
using core::DDebug;
using core::LocalDataManager;

// Single-flight getters: a flag is set while the first caller loads; a later
// caller waits until it clears (or the manager goes), then one more frame.
engine::Task<bool> WaitForFlight(engine::Handle<DataManager> self, bool DataManager::*flag) {
  // The manager is looked up through the handle on every poll, as it may be destroyed during the
  // wait; that ends the wait too, and the result is then false.
  auto done = [self, flag] {
    const DataManager* d = self.get();
    return !d || !(d->*flag);
  };
  co_await engine::Until(done);
  co_await engine::NextFrame();
  co_return engine::Alive(self);
}

// Clears a flight flag when the loading call ends, however it ends.
struct FlightGuard {
  // As a local of the coroutine it runs on co_return and on a throw alike. The handle is tested
  // because the coroutine may end after the manager has gone.
  engine::Handle<DataManager> self;
  bool DataManager::*flag;
  ~FlightGuard() {
    if (DataManager* d = self.get()) d->*flag = false;
  }
};

engine::Handle<DataManager>& InstanceSlot() { return core::WorldInstance<DataManager>(); }

// Whole seconds in milliseconds, so calls within the same second return the same number.
std::int64_t NowUnixMilliseconds() { return core::DateTime::UtcNow().ToUnixTimeSeconds() * 1000; }

// Falls back to a default-constructed configuration when there is no instance, so callers need no
// null test.
const core::GameConfig& Config() {
  static const core::GameConfig fallback;
  const auto* c = core::GameConfig::Instance();
  return c ? *c : fallback;
}

}  // namespace

DataManager::DataManager() = default;
DataManager::~DataManager() = default;

DataManager* DataManager::Instance() { return InstanceSlot().get(); }

void DataManager::Awake() { InstanceSlot() = engine::Ref(this); }

void DataManager::OnDestroy() {
  // A newer manager may already hold the slot; the old one's end must not empty it.
  if (InstanceSlot() == this) InstanceSlot().reset();
}

// ---- start-up ----

engine::Task<void> DataManager::Init() {
  // Taken before the first wait: after each co_await below, `this` may be used only if the handle
  // is still alive.
  auto self = engine::Ref(this);
  co_await UpdateVersions(false);
  if (!engine::Alive(self)) co_return;
  ImagesInfoPtr local = co_await GetImages(false);
  (void)local;
  if (!engine::Alive(self)) co_return;
  NewsInfoPtr localNews = co_await GetNews(false);
  (void)localNews;
  if (!engine::Alive(self)) co_return;
  // Not awaited, so m_inited can be true while the bonus list is still null; the bonus methods
  // below handle that state.
  StartTask(InitBonusList());
  // Set before the server round, so being ready does not depend on how long that round takes.
  m_inited = true;
  StartTask(FirstClearUnnessaryImageAssets());
  co_await UpdateVersions(true);
  if (!engine::Alive(self)) co_return;
  ImagesInfoPtr refreshed = co_await GetImages(true);
  (void)refreshed;
  if (!engine::Alive(self)) co_return;
  NewsInfoPtr news = co_await GetNews(true);
  (void)news;
}

// ---- versions ----

engine::Task<void> DataManager::UpdateVersions(bool isServer) {
  // Takes the downloaded record, else the shipped one, and then applies the server's reply to it.
  // IsUpdated on the record is the signal the IsNeedUpdate methods wait for.
  auto self = engine::Ref(this);
  try {
    std::shared_ptr<VersionsInfo> downloaded =
        co_await LocalDataManager::GetDownloadedFileAsync<VersionsInfo>(AppPathsConfig::VersionsFile);
    if (!engine::Alive(self)) co_return;
    m_versionsInfo = downloaded;
    std::shared_ptr<VersionsInfo> shipped =
        co_await LocalDataManager::GetEmbeddedFile<VersionsInfo>(AppPathsConfig::VersionsFile);
    if (!engine::Alive(self)) co_return;
    // The shipped texts are newer than those in use. With 12 shipped and 10 recorded, the recorded
    // version becomes 12 and the downloaded table is deleted. A locale noted at 15 goes down to
    // 12, while one at 11 stays.
    if (shipped && shipped->Localization > AppData::VersionLocalization()) {
      const bool shippedLockit = co_await LocalDataManager::ExistsEmbeddedFile(AppPathsConfig::LockitFile);
      if (!engine::Alive(self)) co_return;
      if (shippedLockit) {
        AppData::VersionLocalization(shipped->Localization);
        if (m_versionsInfo) m_versionsInfo->Localization = shipped->Localization;
        if (LocalDataManager::ExistsDownloadedFile(AppPathsConfig::LockitFile)) {
          // The shipped texts replace the downloaded ones: a locale's own
          // version follows, so a newer download of it is fetched again.
          std::shared_ptr<core::LockitInfo> dropped =
              co_await LocalDataManager::GetDownloadedFileAsync<core::LockitInfo>(AppPathsConfig::LockitFile);
          if (!engine::Alive(self)) co_return;
          if (dropped)
            for (const auto& [locale, texts] : dropped->m_dict)
              if (AppData::GetVersionLocalizationByLocal(locale) > shipped->Localization)
                AppData::SetVersionLocalizationByLocal(locale, shipped->Localization);
          LocalDataManager::DeleteLocalFile(AppPathsConfig::LockitFile);
        }
      }
    }
    if (!m_versionsInfo) m_versionsInfo = shipped;
  } catch (const std::exception& e) {
    // A failed read is only logged; the steps below go on with whatever record is held.
    DDebug::LogError(std::string(e.what()));
  }
  // A local call ends here once there is a record. With neither a downloaded nor a shipped one,
  // even a local call goes on to ask the server.
  if (!engine::Alive(self) || (!isServer && m_versionsInfo)) co_return;
  std::optional<Json> reply;
  if (m_serverConnector) {
    std::optional<Json> fetched = co_await m_serverConnector->GetVersions();
    if (!engine::Alive(self)) co_return;
    reply = std::move(fetched);
  }
  // From here on a record exists even without a reply, but in that case IsUpdated is left alone.
  if (!m_versionsInfo) m_versionsInfo = std::make_shared<VersionsInfo>();
  if (!reply) co_return;
  auto record = m_versionsInfo;
  // UpdateInfo works on the shared record and may throw halfway; this copy undoes a partial
  // update.
  const VersionsInfo held = *record;
  try {
    record->UpdateInfo(*reply);
  } catch (const std::exception& e) {
    // Unchanged versions: go on with what is held; the next refresh asks again.
    DDebug::LogError(std::string("Versions reply not usable, versions kept: ") + e.what());
    *record = held;
    // Lets the methods waiting for the versions go on at once instead of running into their
    // 30-second limit.
    record->IsUpdated = true;
    co_return;
  }
  // Held false until the write has ended, so waiting methods go on only afterwards. The write's
  // result is not used: the record counts as updated even if saving failed.
  record->IsUpdated = false;
  const bool saved = co_await LocalDataManager::SaveToLocalFileAsync(AppPathsConfig::VersionsFile, record);
  (void)saved;
  if (!engine::Alive(self)) co_return;
  record->IsUpdated = true;
}

// ---- catalogue ----

ImagesInfoPtr DataManager::AddEmbedded(ImagesInfoPtr images, std::int64_t modifyTime) {
  // Adds the built-in pictures without looking for existing keys; GetImages calls this only after
  // finding the marker key absent.
  for (const auto& e : Config().EmbedIds)
    images->Add(ImageInfo::CreateNew(e.Key, modifyTime, e.IsFullscreen, e.Popularity));
  images->Sort();
  return images;
}

// Returns false both when there is no list to write and when the write reports failure.
engine::Task<bool> DataManager::SaveImages() {
  if (!m_imagesInfo) co_return false;
  auto list = m_imagesInfo->SerializedList;
  if (!list) co_return false;
  const bool saved = co_await LocalDataManager::SaveToLocalFileAsync(AppPathsConfig::ImagesFile, list);
  co_return saved;
}

// Returns the held catalogue at once unless a server refresh is asked for. Otherwise one caller
// does the work: load the stored list, complete it from the shipped and built-in ones, then
// refresh from the server if wanted. A caller that arrives meanwhile gets that run's result, even
// if it asked for the server and the run is a local one. Null when the manager has gone.
engine::Task<ImagesInfoPtr> DataManager::GetImages(bool server) {
  auto self = engine::Ref(this);
  if (m_imagesInfo && !server) co_return m_imagesInfo;
  if (m_isImagesLoading) {
    const bool alive = co_await WaitForFlight(self, &DataManager::m_isImagesLoading);
    if (!alive) co_return nullptr;
    co_return m_imagesInfo;
  }
  // No co_await lies between the test above and this line, so a second caller cannot slip in
  // between.
  m_isImagesLoading = true;
  FlightGuard clear{self, &DataManager::m_isImagesLoading};
  const auto& config = Config();
  try {
    if (!m_imagesInfo) {
      ImagesInfoPtr downloaded = co_await LocalDataManager::GetDownloadedImages();
      if (!engine::Alive(self)) co_return nullptr;
      m_imagesInfo = downloaded;
    }
    // The first built-in key stands for the whole built-in set: if it is missing, the shipped list
    // is brought in. Without built-in pictures the marker is empty and counts as present.
    const std::string marker = config.EmbedIds.empty() ? std::string() : config.EmbedIds.front().Key;
    // Captures by reference and reads m_imagesInfo anew, so the second call below sees the result
    // of the merge.
    const auto hasMarker = [&] {
      return marker.empty() || (m_imagesInfo && m_imagesInfo->SerializedList && m_imagesInfo->GetImageInfoByID(marker));
    };
    if (!hasMarker()) {
      ImagesInfoPtr shipped = co_await LocalDataManager::GetEmbeddedImages();
      if (!engine::Alive(self)) co_return nullptr;
      if (m_imagesInfo && m_imagesInfo->SerializedList) {
        // With TestServer set the shipped list is neither merged nor adopted; only the built-in
        // entries can be added below.
        if (!config.TestServer && shipped) {
          std::vector<ImageDataDeletion> deletions;
          // Deletion is off: pictures that the shipped list lacks may have come from the server
          // and must stay.
          m_imagesInfo->Merge(shipped, false, MakeMergeEnvironment(*shipped, false), &deletions);
          for (const auto& d : deletions) DeleteImageData(d.key, d.withPreview, d.withScreenshots);
        }
      } else if (!config.TestServer) {
        m_imagesInfo = shipped;
      }
      // Covers a start with neither a stored nor a usable shipped list, so that AddEmbedded has a
      // catalogue to add to.
      if (!m_imagesInfo || !m_imagesInfo->SerializedList) m_imagesInfo = ImagesInfo::CreateNew();
      if (!hasMarker()) AddEmbedded(m_imagesInfo, NowUnixMilliseconds());
      const bool saved = co_await SaveImages();
      (void)saved;
      if (!engine::Alive(self)) co_return nullptr;
      // Makes IsNeedUpdateImagesAsync ask for the server list even if the version numbers match,
      // until a refresh has succeeded.
      m_needServerRefresh = true;
    }
    // Runs until its flag is set, which happens after the save; if the manager goes during the
    // save, the step is repeated next time.
    if (!AppData::IsNewEmbeddedImagesUpdated_v2()) {
      // Nothing stored and no built-in list to look for: start an empty one.
      if (!m_imagesInfo) m_imagesInfo = ImagesInfo::CreateNew();
      // Counts down so that earlier entries get later times: three pictures stamped within one
      // second get now+3, now+2 and now+1, in configuration order.
      std::int64_t n = static_cast<std::int64_t>(config.EmbedIds.size());
      std::vector<ImageInfoPtr> added;
      for (const auto& e : config.EmbedIds) {
        const std::int64_t t = NowUnixMilliseconds() + n;
        if (auto info = m_imagesInfo->GetImageInfoByID(e.Key)) {
          info->Order = t;
          info->ModifyTime = t;
          info->IsFullscreen = e.IsFullscreen;
        } else {
          added.push_back(ImageInfo::CreateNew(e.Key, t, e.IsFullscreen, e.Popularity));
        }
        --n;
      }
      for (auto& info : added) m_imagesInfo->Add(std::move(info));
      m_imagesInfo->Sort();
      const bool saved = co_await SaveImages();
      (void)saved;
      if (!engine::Alive(self)) co_return nullptr;
      AppData::IsNewEmbeddedImagesUpdated_v2(true);
    }
    if (server) {
      bool isUpdated = false;
      const bool need = co_await IsNeedUpdateImagesAsync();
      if (!engine::Alive(self)) co_return nullptr;
      // The preview flag forces a refresh even when the versions match, until one has succeeded.
      // ServerEnable switches both reasons off.
      if (config.ServerEnable && (need || !AppData::IsFirstUpdateToPreviewV2())) {
        const bool changed = co_await GetImagesFromServer();
        if (!engine::Alive(self)) co_return nullptr;
        const bool received = m_serverListReceived;
        // If no list arrived and nothing changed, no version is recorded, so the next refresh
        // tries again.
        if (m_imagesInfo && m_imagesInfo->Count() > 0 && (changed || received)) {
          // A refresh that changed nothing still records the version, the
          // full-catalogue flag (and the members a merge copies without
          // counting a change), so the next refresh does not fetch the whole
          // catalogue again.
          isUpdated = changed;
          const bool saved = co_await SaveImages();
          (void)saved;
          if (!engine::Alive(self)) co_return nullptr;
          // The recorded version only rises here: 7 becomes 9 when the server says 9, but 9 stays
          // when it says 7.
          if (m_versionsInfo && AppData::VersionImages() < m_versionsInfo->Images)
            AppData::VersionImages(m_versionsInfo->Images);
          AppData::IsFirstUpdateToPreviewV2(true);
          m_needServerRefresh = false;
        }
      }
      // Raised after the save, but with the loading flag still set: a handler calling
      // GetImages(false) gets the new list at once, while one calling GetImages(true) waits for
      // this run to end.
      if (isUpdated) core::SystemExtends::SafeInvoke(OnImagesUpdated);
    }
  } catch (const std::exception& e) {
    // An error does not reach the caller, who gets the catalogue as far as it was built.
    DDebug::LogError(std::string("DataManager.GetImages error: ") + e.what());
  } catch (...) {
    DDebug::LogError("DataManager.GetImages error");
  }
  if (!engine::Alive(self)) co_return nullptr;
  if (config.TestLowImages && m_imagesInfo) m_imagesInfo->TakeSmallImages(50);
  co_return m_imagesInfo;
}

// Waits for a fresh version record, but no longer than 30 seconds and not while the application is
// paused. Without a fresh record the answer is false. With one, a refresh is due when it was
// flagged, when the server's version is higher or when the stored list file is missing.
engine::Task<bool> DataManager::IsNeedUpdateImagesAsync() {
  auto self = engine::Ref(this);
  const double start = engine::Time::timeAsDouble();
  auto ready = [this, self, start] {
    if (!engine::Alive(self)) return true;
    return (m_versionsInfo && m_versionsInfo->IsUpdated) || engine::Application::isPaused() ||
           engine::Time::timeAsDouble() - start >= 30.0;
  };
  co_await engine::Until(ready);
  if (!engine::Alive(self) || !m_versionsInfo || !m_versionsInfo->IsUpdated) co_return false;
  co_return m_needServerRefresh || AppData::VersionImages() < VersionImages() ||
      !LocalDataManager::ExistsDownloadedFile(AppPathsConfig::ImagesFile);
}

// Asks the hooks beforehand for what the merge needs to know, since they may be called on the main
// thread only and the merge may run on the pool.
MergeEnvironment DataManager::MakeMergeEnvironment(const ImagesInfo& incoming, bool isUseDelete) const {
  MergeEnvironment env;
  env.openImageKey = core::CallHook(&CatalogueHooks::CurrentWorkImageKey);
  if (!m_imagesInfo) return env;
  std::vector<std::string> missing = m_imagesInfo->KeysMissingFrom(incoming);
  if (!CatalogueHooks::Get().HasSavedWorksCheck()) {
    // Whether a picture has a saved work cannot be told: none is deleted.
    if (isUseDelete && !missing.empty())
      DDebug::LogWarning("No saved-works check: " + std::to_string(missing.size()) +
                         " pictures missing from the new list are kept");
    // Listing every missing key as having a saved work is what keeps those pictures.
    env.savedWorkKeys.insert(std::make_move_iterator(missing.begin()), std::make_move_iterator(missing.end()));
    return env;
  }
  // Only keys absent from the new list are checked, as the check looks at files: with 1,000
  // pictures held and 3 missing, it runs 3 times.
  for (auto& key : missing)
    if (core::CallHook(&CatalogueHooks::IsHaveSaves, key)) env.savedWorkKeys.insert(std::move(key));
  return env;
}

// Merges into a clone, so the main thread can go on using the catalogue meanwhile. False means
// that nothing changed, that a list was missing, or that the result was discarded.
engine::Task<bool> DataManager::MergeOnPool(ImagesInfoPtr incoming, bool isUseDelete) {
  auto self = engine::Ref(this);
  ImagesInfoPtr base = m_imagesInfo;
  if (!base || !incoming) co_return false;
  struct Outcome {
    bool changed = false;
    std::vector<ImageDataDeletion> deletions;
  };
  auto working = base->Clone();
  // MakeMergeEnvironment runs here, while the job is being built, and not on the pool thread.
  auto merge = [working, incoming, isUseDelete, env = MakeMergeEnvironment(*incoming, isUseDelete)] {
    Outcome o;
    o.changed = working->Merge(incoming, isUseDelete, env, &o.deletions);
    return o;
  };
  Outcome outcome = co_await engine::RunOnPool(std::move(merge));
  if (!engine::Alive(self)) co_return false;
  // The catalogue may have been dropped meanwhile (content reset).
  if (m_imagesInfo != base) co_return false;
  base->CommitMerged(*working, outcome.changed);
  // Files are deleted only after the commit, so a discarded merge removes none.
  if (!outcome.deletions.empty()) {
    // The job owns its list of deletions and calls a static method, so it needs no living manager.
    auto remove = [deletions = std::move(outcome.deletions)] {
      for (const auto& d : deletions) DeleteImageData(d.key, d.withPreview, d.withScreenshots);
    };
    co_await engine::RunOnPool(std::move(remove));
  }
  co_return outcome.changed;
}

// Returns whether the catalogue changed; m_serverListReceived tells separately whether a non-empty
// list came in, which GetImages needs for a refresh without changes.
engine::Task<bool> DataManager::GetImagesFromServer() {
  auto self = engine::Ref(this);
  if (m_loadingImagesList) {
    auto done = [this, self] { return !engine::Alive(self) || !m_loadingImagesList; };
    co_await engine::Until(done);
    // The change is reported to the first caller alone, so a waiting one does not count it again.
    co_return false;
  }
  m_loadingImagesList = true;
  FlightGuard clear{self, &DataManager::m_loadingImagesList};
  m_serverListReceived = false;
  bool isModified = false;
  try {
    ImagesInfoPtr list;
    if (m_serverConnector) {
      ImagesInfoPtr fetched = co_await m_serverConnector->GetImagesList();
      if (!engine::Alive(self)) co_return false;
      list = std::move(fetched);
    }
    if (list && list->Count() > 0) {
      if (!m_imagesInfo) {
        m_imagesInfo = list;
        isModified = true;
      } else {
        const bool merged = co_await MergeOnPool(list, true);
        if (!engine::Alive(self)) co_return false;
        isModified = merged;
      }
      // Set after the merge: if that throws, GetImages records no new version. A throw from the
      // ratings or bonuses below no longer alters the outcome.
      m_serverListReceived = true;
      // Ratings are matched by key against the held catalogue, so the new pictures must be in it
      // first.
      co_await UpdateRating();
      if (!engine::Alive(self)) co_return false;
      co_await UpdateBonuses();
      if (!engine::Alive(self)) co_return false;
    }
  } catch (const std::exception& e) {
    DDebug::Log(std::string("DataManager.GetImagesFromServer error:") + e.what());
  }
  co_return isModified;
}

// Deletes each picture's files while the catalogue still names them, then the list files, and only
// then drops the catalogue. Dropping it also makes a merge still on the pool discard its result.
engine::Task<void> DataManager::ClearAllAndLoadNew() {
  auto self = engine::Ref(this);
  if (m_imagesInfo) {
    for (const auto& info : m_imagesInfo->Images()) {
      if (!info) continue;
      DeleteImageData(info->Key, true, true);
      core::CallHook(&CatalogueHooks::DeleteSaves, info->Key);
    }
  }
  if (m_newsInfo)
    for (const auto& post : m_newsInfo->NewsList)
      if (post) DeleteNewsIcon(post->ImageUrl());
  LocalDataManager::DeleteLocalFile(AppPathsConfig::NewsFile);
  core::CallHook(&CatalogueHooks::DeleteAllSaves);
  for (const char* name : {AppPathsConfig::ApiUrlInfoFile, AppPathsConfig::LockitFile, AppPathsConfig::ImagesFile,
                           AppPathsConfig::BonusImagesFile, AppPathsConfig::VersionsFile})
    LocalDataManager::DeleteLocalFile(name);
  // With 0 recorded, any positive server version counts as newer.
  AppData::VersionImages(0);
  m_imagesInfo.reset();
  ImagesInfoPtr images = co_await GetImages(true);
  (void)images;
  if (!engine::Alive(self)) co_return;
  NewsInfoPtr news = co_await GetNews(true);
  (void)news;
}

// The key becomes the start of file names, so one that fails the check deletes nothing. Uses no
// members, as MergeOnPool runs it on a pool thread.
void DataManager::DeleteImageData(const std::string& id, bool withPreview, bool withScreenshots) {
  if (!core::CheckedFileName(id, "image key")) return;
  std::vector<const char*> endings = {CONFIG_EXT, BUNDLE_EXT, NUMBERS_EXT};
  if (withPreview) endings.insert(endings.end(), {PREVIEW_EXT, PREVIEW_EXT_NEW, PREVIEW_MAP_EXT});
  if (withScreenshots) endings.insert(endings.end(), {SCREENSHOT_EXT, SCREENSHOT_EXT_NEW});
  for (const char* ending : endings) LocalDataManager::DeleteLocalFile(id + ending);
}

// ---- ratings ----

engine::Task<void> DataManager::UpdateRating() {
  auto self = engine::Ref(this);
  const core::DateTime now = core::DateTime::UtcNow();
  // After 19 hours nothing is fetched, after 20 it is. The time is recorded only once ratings were
  // applied, so a failed fetch is tried again at the next refresh.
  if (now - AppData::LastRatingUpdated() < core::TimeSpan::FromHours(20)) co_return;
  if (!m_serverConnector) co_return;
  std::shared_ptr<ImagesRatingInfo> rating = co_await m_serverConnector->GetRating();
  if (!engine::Alive(self) || !rating || !m_imagesInfo) co_return;
  using Assignment = std::pair<ImageInfoPtr, std::int64_t>;
  // The job gets its own vector of shared records, so changes to the catalogue's list cannot
  // disturb it.
  auto match = [records = std::vector<ImageInfoPtr>(m_imagesInfo->Images().begin(), m_imagesInfo->Images().end()),
                rating] {
    // The views point into the records' keys, which the captured vector keeps alive. For a
    // duplicate key the first record wins.
    std::unordered_map<std::string_view, ImageInfoPtr> byKey;
    byKey.reserve(records.size());
    for (const auto& r : records)
      if (r) byKey.emplace(r->Key, r);
    std::vector<Assignment> out;
    for (const auto& r : rating->ImagesRating) {
      if (!r.Id) continue;
      if (const auto it = byKey.find(*r.Id); it != byKey.end()) out.emplace_back(it->second, r.Popularity);
    }
    return out;
  };
  std::vector<Assignment> assignments = co_await engine::RunOnPool(std::move(match));
  if (!engine::Alive(self)) co_return;
  // Written here and not in the job, so the pool thread never changes a record the main thread may
  // be reading. The save in GetImages stores the values.
  for (auto& [info, popularity] : assignments) info->Popularity = popularity;
  AppData::LastRatingUpdated(core::DateTime::UtcNow());
}

// ---- bonus pictures ----

engine::Task<void> DataManager::UpdateBonuses() {
  auto self = engine::Ref(this);
  if (!m_serverConnector) co_return;
  ImagesInfoPtr bonus = co_await m_serverConnector->GetBonusImages();
  if (!engine::Alive(self) || !bonus) co_return;
  // Deletion must stay off: the bonus list is only part of the catalogue, and every ordinary
  // picture is missing from it.
  const bool merged = co_await MergeOnPool(bonus, false);
  (void)merged;
}

engine::Task<void> DataManager::InitBonusList() {
  auto self = engine::Ref(this);
  std::shared_ptr<BonusImagesInfo> list =
      co_await LocalDataManager::GetLocalFile<BonusImagesInfo>(AppPathsConfig::BonusImagesFile);
  if (!engine::Alive(self)) co_return;
  // A missing file gives an empty list, so null means only that loading has not finished.
  m_bonusImagesInfo = list ? list : std::make_shared<BonusImagesInfo>();
}

// Points into the manager's own record, so it must not be kept beyond it; null until InitBonusList
// has ended.
Serialization::List<BonusImageInfoPtr>* DataManager::BonusImages() {
  return m_bonusImagesInfo ? &m_bonusImagesInfo->Images : nullptr;
}

bool DataManager::IsBonusImage(const std::string& id) const {
  if (!m_imagesInfo || !m_imagesInfo->SerializedList) return false;
  const auto info = m_imagesInfo->GetImageInfoByID(id);
  return info && info->IsBonus;
}

bool DataManager::IsOpenBonusPicture(const std::string& id) const {
  return m_bonusImagesInfo && m_bonusImagesInfo->Contains(id);
}

engine::Task<void> DataManager::AddBonusPictures(std::vector<BonusImageInfoPtr> bonusImageInfos, bool reinitUI,
                                                 std::function<void()> endImageListChanges) {
  auto self = engine::Ref(this);
  if (!m_bonusImagesInfo) {
    DDebug::Log("AddBonusPictures m_bonusImagesInfo is null");
    co_return;
  }
  // Contains sees the entries just appended, so an Id given twice in one call is stored once.
  for (const auto& entry : bonusImageInfos)
    if (entry && !m_bonusImagesInfo->Contains(entry->Id)) m_bonusImagesInfo->Images.push_back(entry);
  if (m_imagesInfo) {
    // The opening time becomes the picture's Order, also for entries that were already listed, and
    // the catalogue is sorted again to match.
    for (const auto& entry : bonusImageInfos)
      if (entry)
        if (auto info = m_imagesInfo->GetImageInfoByID(entry->Id)) info->Order = entry->Timestamp;
    m_imagesInfo->Sort();
  }
  // Both saves are started before the callbacks and awaited after them, so the screens need not
  // wait for the disk.
  auto bonusSave = LocalDataManager::SaveToLocalFileAsync(AppPathsConfig::BonusImagesFile, m_bonusImagesInfo);
  auto imagesSave = SaveImages();
  core::SystemExtends::SafeInvoke(endImageListChanges);
  if (reinitUI) InvokeBonusImageUpdated();
  co_await bonusSave;
  if (!engine::Alive(self)) co_return;
  co_await imagesSave;
}

engine::Task<void> DataManager::OpenBonusPictures(std::vector<std::string> ids, bool reinitUI,
                                                  std::function<void()> endImageListChanges) {
  auto self = engine::Ref(this);
  DDebug::LogFormat("OpenBonusPictures count={0}", ids.size());
  std::vector<BonusImageInfoPtr> entries;
  // One time for the whole call, so pictures opened together get the same Order.
  const std::int64_t timestamp = NowUnixMilliseconds();
  for (auto& id : ids) {
    auto entry = std::make_shared<BonusImageInfo>();
    entry->Id = std::move(id);
    entry->Timestamp = timestamp;
    entries.push_back(std::move(entry));
  }
  // Passed as a copy, because the cloud hook below takes the same entries. The local lists come
  // first, then the cloud.
  co_await AddBonusPictures(entries, reinitUI, std::move(endImageListChanges));
  if (!engine::Alive(self)) co_return;
  auto cloud = core::CallHook(&CatalogueHooks::OpenBonusWorks, std::move(entries));
  co_await cloud;
}

void DataManager::InvokeBonusImageUpdated() {
  DDebug::Log("InvokeBonusImageUpdated");
  core::SystemExtends::SafeInvoke(OnBonusImagesUpdated);
}

// ---- localisation ----

engine::Task<bool> DataManager::IsNeedUpdateLocalizationAsync() {
  // Same wait as for the pictures: a fresh record, a pause or 30 seconds, and false without a
  // fresh record.
  auto self = engine::Ref(this);
  const double start = engine::Time::timeAsDouble();
  auto ready = [this, self, start] {
    if (!engine::Alive(self)) return true;
    return (m_versionsInfo && m_versionsInfo->IsUpdated) || engine::Application::isPaused() ||
           engine::Time::timeAsDouble() - start >= 30.0;
  };
  co_await engine::Until(ready);
  if (!engine::Alive(self) || !m_versionsInfo || !m_versionsInfo->IsUpdated) co_return false;
  co_return AppData::VersionLocalization() < VersionLocalization();
}

// Uses the other overload for its wait only. Both the locale's version and the general one must be
// behind: with 9 on the server, locale 8 and general 7 give true, but locale 8 and general 9 give
// false.
engine::Task<bool> DataManager::IsNeedUpdateLocalizationAsync(std::string local) {
  auto self = engine::Ref(this);
  const bool whole = co_await IsNeedUpdateLocalizationAsync();
  if (!engine::Alive(self) || !m_versionsInfo || !m_versionsInfo->IsUpdated) co_return false;
  (void)whole;
  co_return AppData::GetVersionLocalizationByLocal(local) < VersionLocalization() &&
      AppData::VersionLocalization() < VersionLocalization();
}

// When the server is asked, its answer is returned as it is, even null; the local table is read
// only if the server was not wanted or is not available.
engine::Task<std::shared_ptr<core::LockitInfo>> DataManager::GetLockit(bool isServer) {
  if (isServer && Config().ServerEnable && m_serverConnector) {
    std::shared_ptr<core::LockitInfo> table = co_await m_serverConnector->GetLockit();
    co_return table;
  }
  std::shared_ptr<core::LockitInfo> local =
      co_await LocalDataManager::GetLocalFile<core::LockitInfo>(AppPathsConfig::LockitFile);
  co_return local;
}

engine::Task<bool> DataManager::UpdateLockitByLocal(std::string local, std::shared_ptr<core::LockitInfo> lockitInfo) {
  if (!Config().ServerEnable || !m_serverConnector) co_return false;
  const bool updated = co_await m_serverConnector->UpdateLockitByLocal(std::move(local), std::move(lockitInfo));
  co_return updated;
}

// ---- news ----

engine::Task<NewsInfoPtr> DataManager::GetNews(bool server) {
  auto self = engine::Ref(this);
  if (m_newsInfo && !server) co_return m_newsInfo;
  if (m_isNewsLoading) {
    const bool alive = co_await WaitForFlight(self, &DataManager::m_isNewsLoading);
    if (!alive) co_return nullptr;
    co_return m_newsInfo;
  }
  m_isNewsLoading = true;
  FlightGuard clear{self, &DataManager::m_isNewsLoading};
  // A refresh reads the file again even if news is held, so after ClearAllAndLoadNew has deleted
  // the file it starts from an empty record.
  NewsInfoPtr local = co_await LocalDataManager::GetLocalFile<NewsInfo>(AppPathsConfig::NewsFile);
  if (!engine::Alive(self)) co_return nullptr;
  m_newsInfo = local ? local : std::make_shared<NewsInfo>();
  const core::DateTime now = core::DateTime::UtcNow();
  if (server && now - AppData::LastNewsUpdated() > core::TimeSpan::FromHours(8) && m_serverConnector) {
    std::optional<Json> root = co_await m_serverConnector->GetNewsList();
    if (!engine::Alive(self)) co_return nullptr;
    NewsInfoPtr fetched;
    if (root) fetched = NewsInfo::CreateNew(&*root);
    // The update time moves only when the merge reports a change; otherwise the next refresh asks
    // again without waiting 8 hours.
    if (m_newsInfo->Merge(fetched)) {
      const bool saved = co_await LocalDataManager::SaveToLocalFileAsync(AppPathsConfig::NewsFile, m_newsInfo);
      (void)saved;
      if (!engine::Alive(self)) co_return nullptr;
      AppData::LastNewsUpdated(core::DateTime::UtcNow());
      core::SystemExtends::SafeInvoke(OnNewsUpdated);
    }
  }
  co_return m_newsInfo;
}

void DataManager::SaveNews() {
  if (!m_newsInfo) return;
  // Nobody waits for this write, and its result is not seen.
  engine::Forget(LocalDataManager::SaveToLocalFileAsync(AppPathsConfig::NewsFile, m_newsInfo));
}

namespace {
// The cache name of a post's icon: a plain file name in the icons' own
// folder, so no server text reaches a file or folder of the app's own.
std::optional<std::string> IconCacheName(const std::string& fileName) {
  std::optional<std::string> name = core::CheckedFileName(fileName, "news icon");
  if (!name) return std::nullopt;
  return std::string(DataManager::NEWS_ICONS_FOLDER) + *name;
}
}  // namespace

// Looks in the cache, then among the shipped files, then on the server; an empty file counts as
// not found.
engine::Task<std::optional<DataManager::Bytes>> DataManager::GetNewsIconBytes(std::string fileName) {
  auto self = engine::Ref(this);
  const std::optional<std::string> cacheName = IconCacheName(fileName);
  // A name that fails the check skips both local look-ups and is not cached, but the server is
  // still asked for it.
  if (cacheName) {
    std::optional<Bytes> cached = co_await LocalDataManager::GetLocalFileBytes(*cacheName, false, false);
    if (cached && !cached->empty()) co_return cached;
    if (!engine::Alive(self)) co_return std::nullopt;
    std::optional<Bytes> shipped = co_await LocalDataManager::GetEmbeddedBytes(fileName);
    if (shipped && !shipped->empty()) co_return shipped;
    if (!engine::Alive(self)) co_return std::nullopt;
  }
  if (!m_serverConnector) co_return std::nullopt;
  std::optional<Bytes> downloaded = co_await m_serverConnector->GetIconBytes(fileName);
  // No check of the handle is needed after the download, as only locals and static calls are used
  // from here on.
  if (cacheName && downloaded && !downloaded->empty()) {
    const bool saved = co_await LocalDataManager::SaveToLocalBytes(*cacheName, *downloaded);
    if (!saved) DDebug::LogError("News icon \"" + fileName + "\" could not be cached");
  }
  co_return downloaded;
}

void DataManager::DeleteNewsIcon(const std::string& fileName) {
  if (core::IsPlainFileName(fileName)) LocalDataManager::DeleteLocalFile(NEWS_ICONS_FOLDER + fileName);
}

// ---- today's picture ----

engine::Task<ImageInfoPtr> DataManager::GetTodayImageInMemory(engine::Handle<engine::Component> stopper) {
  // Does not ask the server, but loads the stored catalogue if none is held yet.
  ImagesInfoPtr images = co_await GetImages(false);
  if (!images || !engine::Alive(stopper)) co_return nullptr;
  const core::DateTime today = core::DateTime::Today();
  for (const auto& info : images->Images()) {
    if (!info || !info->IsDaily) continue;
    if (info->Year == today.Year() && info->Month == today.Month() && info->Day == today.Day()) co_return info;
  }
  co_return nullptr;
}

// Keeps trying until today's picture is found; there is no limit on the attempts, only the end of
// the manager or of `stopper`, which gives null.
engine::Task<ImageInfoPtr> DataManager::GetTodayImage(engine::Handle<engine::Component> stopper) {
  auto self = engine::Ref(this);
  ImageInfoPtr found = co_await GetTodayImageInMemory(stopper);
  if (found) co_return found;
  if (!engine::Alive(self) || !engine::Alive(stopper)) co_return nullptr;
  // Not the flag of GetImages, despite the similar name: m_isLoadingImages covers this whole retry
  // loop, m_isImagesLoading a single catalogue load.
  if (m_isLoadingImages) {
    auto done = [this, self, stopper] { return !engine::Alive(self) || !engine::Alive(stopper) || !m_isLoadingImages; };
    co_await engine::Until(done);
    if (!engine::Alive(self) || !engine::Alive(stopper)) co_return nullptr;
    // Usually finds the picture in the catalogue now. If the first caller gave up because its own
    // stopper went, this call takes over the loop.
    ImageInfoPtr again = co_await GetTodayImage(stopper);
    co_return again;
  }
  m_isLoadingImages = true;
  FlightGuard clear{self, &DataManager::m_isLoadingImages};
  while (!found) {
    // The pause comes first, so the offline `continue` below does not spin.
    co_await engine::Seconds(3);
    if (!engine::Alive(self) || !engine::Alive(stopper)) co_return nullptr;
    if (!InternetConnection::IsAvailable()) {
      DDebug::Log("DailyBanner.GetTodayWork() wait internet every 3 sec");
      continue;
    }
    // Versions go first, because GetImages(true) normally fetches a list only when the fresh
    // record shows a newer one.
    co_await UpdateVersions(true);
    if (!engine::Alive(self) || !engine::Alive(stopper)) co_return nullptr;
    ImagesInfoPtr images = co_await GetImages(true);
    (void)images;
    if (!engine::Alive(self) || !engine::Alive(stopper)) co_return nullptr;
    ImageInfoPtr next = co_await GetTodayImageInMemory(stopper);
    found = next;
  }
  co_return found;
}

}  // namespace catalogue
