/*
 * Merges this device's saved works, settings and bonus pictures with one container record in the
 * cloud. UpdateCloud downloads the container, applies its settings, then compares it with the
 * local index, moves the works that differ and uploads the container last. Single changes take a
 * shorter way through UploadCloudContainer and fall back to the merge if that did not upload. The
 * transport answers through CallMethod, whose handlers lower counters and set flags that the
 * suspended tasks poll. After each wait a task checks that the manager is still alive before it
 * touches a member.
 */
#include "works/cloud_manager.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include "catalogue/data_manager.h"
#include "catalogue/internet_connection.h"
#include "colouring/game_manager.h"
#include "core/app_data.h"
#include "core/app_paths_config.h"
#include "core/crash_reporter.h"
#include "core/date_time.h"
#include "core/ddebug.h"
#include "core/file_names.h"
#include "core/game_config.h"
#include "core/player_prefs_wrapper.h"
#include "core/system_extends.h"
#include "core/world_value.h"
#include "engine/scheduler.h"
#include "engine/slots.h"
#include "engine/time.h"
#include "platform/gdpr_manager.h"
#include "shell/main_manager.h"
#include "shell/scene_tools.h"
#include "core/serialization/serializer.h"
#include "works/saved_works_list.h"

namespace works {

using core::DDebug;

namespace {

// The manager's static state, one per App.
struct CloudStatics {
  // Read once, in Awake, so it has to be set before the manager wakes.
  std::function<std::shared_ptr<ISyncWrapper>()> wrapperFactory;
  engine::Event<> onUpdated;
  engine::Event<> onUpdatedSettings;
  engine::Event<> onFirstStart;
  engine::Event<std::string> onUpdatedWork;
  // Emptied when a container download starts, and again once the merge has waited for the updated
  // works.
  std::vector<std::string> updatedIds;
  // Works deleted here whose deletion is not yet in the container. UpdateContainer moves them
  // there, and UpdateWorkInner takes an id out again when its work is saved anew.
  std::vector<std::string> tempDeletedWorks;
  bool inited = false;
  // Held by UpdateCloudInner for a whole sync. Later callers wait for it to clear and then return
  // without a sync of their own.
  bool isCloudUpdating = false;
  // Held by UpdateCloudData alone. It is separate from the flag above because FallBackToMerge can
  // start a merge without the download around it.
  bool updatingCloudData = false;
};

CloudStatics& Statics() { return engine::World().Get<CloudStatics>(); }

bool Contains(const std::vector<std::string>& list, const std::string& id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

std::function<std::shared_ptr<ISyncWrapper>()>& CloudManager::WrapperFactory() { return Statics().wrapperFactory; }

CloudManager* CloudManager::Instance() {
  auto& slot = core::WorldInstance<CloudManager>();
  // The slot may still refer to a destroyed manager; callers get null for that as well.
  return engine::Alive(slot) ? slot.get() : nullptr;
}

CloudManager::~CloudManager() {
  // Only its own entry is cleared, so an old manager that goes late does not unregister a newer
  // one.
  if (core::WorldInstance<CloudManager>() == this) core::WorldInstance<CloudManager>().reset();
}

engine::Event<>& CloudManager::OnUpdated() { return Statics().onUpdated; }
engine::Event<>& CloudManager::OnUpdatedSettings() { return Statics().onUpdatedSettings; }
engine::Event<>& CloudManager::OnFirstStart() { return Statics().onFirstStart; }
engine::Event<std::string>& CloudManager::OnUpdatedWork() { return Statics().onUpdatedWork; }
bool CloudManager::IsUpdatedId(const std::string& id) { return Contains(Statics().updatedIds, id); }
std::vector<std::string>& CloudManager::UpdatedIds() { return Statics().updatedIds; }
bool CloudManager::IsTempDeleted(const std::string& id) { return Contains(Statics().tempDeletedWorks, id); }
bool CloudManager::IsCloudUpdating() { return Statics().isCloudUpdating; }
const std::vector<std::string>& CloudManager::TempDeletedWorks() { return Statics().tempDeletedWorks; }

bool CloudManager::BackupOn() { return core::AppData::GooglePlayGamesAvailable(); }
bool CloudManager::Usable() const { return Statics().inited; }

std::shared_ptr<SavedWorksList> CloudManager::Index() const { return SavedWorksList::Instance(); }

std::string CloudManager::OpenWorkId() {
  auto* game = colouring::GameManager::Instance();
  if (!game || !game->CurrentWorkData()) return {};
  return game->CurrentWorkData()->ImageID;
}

std::string CloudManager::DownloadDir() { return core::AppPathsConfig::SavesPath() + kDownloadFolder; }
std::string CloudManager::UploadDir() { return core::AppPathsConfig::SavesPath() + kUploadFolder; }

std::int64_t CloudManager::UtcNowTicks() { return core::DateTime::UtcNow().ticks; }

std::int64_t CloudManager::UtcInstant(const core::DateTime& date, std::int64_t nowTicks) {
  // A date from a clock that runs ahead counts as now: with now at 1000, a date of 1200 becomes
  // 1000. Otherwise such a copy would win each comparison until that time had passed.
  return std::min(date.ToUniversalTime().ticks, nowTicks);
}

// ---- set-up ----

void CloudManager::Awake() {
  const auto* config = core::GameConfig::Instance();
  // Returning before the registration leaves this manager out of Instance, and the static entry
  // points do nothing without an instance.
  if (config && config->DisableCloud) return;
  core::WorldInstance<CloudManager>() = engine::Ref(this);
  Statics().inited = true;
  StartTask(CheckForLongLoading());
  // Without a transport the manager still runs; CheckForInitedCloudWrapper then answers false,
  // which ends each sync early.
  if (auto& factory = WrapperFactory()) m_cloudWrapper = factory();
  if (!m_cloudWrapper) DDebug::Log("CloudManager: no saved-games transport; the backup stays signed out");
  if (!core::AppData::GooglePlayGamesAlertShown()) {
    m_promptSubscribed = true;
    m_sceneLoaded = shell::SceneTools::SceneLoaded().Subscribe([this](shell::BuildScene scene) { SceneLoadedHandler(scene); });
  }
  // An empty container has to exist before CheckStability, which dereferences it. It does not
  // count as downloaded, so it cannot be uploaded in place of the cloud's copy.
  m_container = std::make_shared<CloudInfoContainer>();
  CheckStability();
  if (auto* main = shell::MainManager::Instance())
    m_subscriptions += main->OnNewSession.Subscribe([this] { StartTask(OnPauseHandler()); });
}

void CloudManager::OnDestroy() {
  m_subscriptions.Clear();
  m_sceneLoaded = {};
  if (core::WorldInstance<CloudManager>() == this) {
    core::WorldInstance<CloudManager>().reset();
    Statics().inited = false;
  }
}

engine::Task<void> CloudManager::OnPauseHandler() {
  // No sync starts from a new session before consent is given. The false below means that a player
  // who is not signed in is not asked to sign in.
  if (!platform::GdprManager::Accepted) co_return;
  co_await UpdateCloud(true, false);
}

// ---- handler dispatch ----

void CloudManager::CallMethod(std::string_view methodName, const std::string& message) {
  if (methodName.empty()) return;
  // The names must match the strings given with the requests. The two work successes are tasks and
  // may go on after this call returns; the other handlers finish within it.
  if (methodName == "CloudContainerGetSuccess") CloudContainerGetSuccess(message);
  else if (methodName == "GetRecordFailed") GetRecordFailed(message);
  else if (methodName == "CloudContainerUploadSuccess") CloudContainerUploadSuccess(message);
  else if (methodName == "UploadRecordFailed") UploadRecordFailed(message);
  else if (methodName == "GetWorkSuccess") StartTask(GetWorkSuccess(message));
  else if (methodName == "GetWorkFailed") GetWorkFailed(message);
  else if (methodName == "UploadWorkSuccess") StartTask(UploadWorkSuccess(message));
  else if (methodName == "UploadWorkFailed") UploadWorkFailed(message);
  else DDebug::LogError("CloudManager: no handler named " + std::string(methodName));
}

// ---- the full sync ----

engine::Task<bool> CloudManager::CheckForInitedCloudWrapper(bool isForce) {
  if (!m_cloudWrapper) co_return false;
  if (!m_cloudWrapper->Inited() && isForce) {
    // The local copy keeps the transport alive while Init is suspended, and the member is read
    // afresh afterwards because it may have changed by then.
    auto wrapper = m_cloudWrapper;
    co_await wrapper->Init();
  }
  co_return m_cloudWrapper && m_cloudWrapper->Inited();
}

engine::Task<void> CloudManager::UpdateCloud(bool rewriteContainer, bool loginForCloud) {
  CloudManager* manager = Instance();
  if (!manager || !Statics().inited) co_return;
  // This function is static, so the reference is what holds on to the manager during the wait.
  auto self = engine::Ref(manager);
  co_await manager->UpdateCloudInner(rewriteContainer, loginForCloud);
}

engine::Task<void> CloudManager::UpdateCloudInner(bool rewriteContainer, bool loginForCloud) {
  auto self = engine::Ref(this);
  DDebug::Log("Enter in UpdateCloud");
  const bool signedIn = co_await CheckForInitedCloudWrapper(loginForCloud);
  if (!engine::Alive(self)) co_return;
  if (!signedIn) {
    DDebug::Log("instance.m_cloudWrapper not inited");
    co_return;
  }
  auto& statics = Statics();
  // A sync that is already running serves this caller too. Its settings and works are not compared
  // a second time.
  if (statics.isCloudUpdating) {
    auto done = [] { return !Statics().isCloudUpdating; };
    co_await engine::Until(done);
    co_return;
  }
  statics.isCloudUpdating = true;
  try {
    const bool got = co_await LoadContainer();
    if (!engine::Alive(self)) co_return;
    if (got) {
      DDebug::Log("We get container");
      co_await UpdateSettingsData();
      if (!engine::Alive(self)) co_return;
      co_await UpdateCloudData();
    } else if (catalogue::InternetConnection::IsAvailable()) {
      // A container that failed to download is never rebuilt over the cloud's copy.
      DDebug::Log("We do not get container");
    } else {
      // Only a missing connection is worth waiting for; a download that failed while online is
      // left to the next sync.
      StartTask(WaitForInternetConnection());
    }
  } catch (const std::exception& e) {
    // Caught here so that the flag below is cleared after a failure too. If it stayed set, each
    // later UpdateCloud would wait on it without end.
    DDebug::LogError(std::string("UpdateCloud: ") + e.what());
    core::CrashReporter::RecordException(e.what());
  }
  Statics().isCloudUpdating = false;
  DDebug::Log("Exit from UpdateCloud");
  (void)rewriteContainer;
}

engine::Task<bool> CloudManager::LoadContainer() {
  auto self = engine::Ref(this);
  if (!SignedIn()) co_return false;
  DDebug::Log("Enter in LoadContainer");
  // Cleared before the connection check, so a sync that fails offline also blocks container
  // uploads until a download succeeds.
  m_cloudContainerGet = false;
  if (!catalogue::InternetConnection::IsAvailable()) co_return false;
  Statics().updatedIds.clear();
  for (int attempt = 0; attempt < 3 && !m_cloudContainerGet; ++attempt) {
    if (!SignedIn()) break;
    // Counted before the request goes out, because the answer may come within the call itself.
    ++m_loadingCount;
    m_cloudWrapper->GetRecord(DownloadDir(), cloudContainerName, "CloudContainerGetSuccess", "GetRecordFailed");
    // Returns on an answer of either kind or at the time limit. The loop then looks at
    // m_cloudContainerGet, so a timeout uses up one of the three attempts like a failure.
    co_await WaitForNoneCounted(&CloudManager::m_loadingCount);
    if (!engine::Alive(self)) co_return false;
  }
  DDebug::Log("Exit from LoadContainer");
  co_return m_cloudContainerGet;
}

void CloudManager::CloudContainerGetSuccess(const std::string& filePath) {
  std::error_code ec;
  // An empty file is treated like a missing one.
  const bool present = std::filesystem::exists(filePath, ec) && std::filesystem::file_size(filePath, ec) > 0;
  std::shared_ptr<CloudInfoContainer> container;
  if (present) container = ReadCloudContainer(filePath);
  if (!container) {
    if (present) DDebug::LogError("Cloud container " + filePath + " cannot be read; a fresh container takes its place");
    else DDebug::Log("No cloud container yet; a fresh container takes its place");
    // Still counts as a successful download below. Without that, a player with nothing in the
    // cloud could never upload a first container.
    container = std::make_shared<CloudInfoContainer>();
  }
  // Dates that another device's clock put in the future count as now, and
  // the container goes back with them mended.
  const std::int64_t now = UtcNowTicks();
  for (const auto& entry : container->GetSafeCloudWorkInfos())
    if (entry && entry->DateTime.ToUniversalTime().ticks > now) {
      entry->DateTime = core::DateTime{now, core::DateTimeKind::Utc};
      // CompareAndUpdate turns this into m_changedCloud, which makes the merge upload the
      // container even if nothing else differs.
      m_mendedDates = true;
    }
  m_container = std::move(container);
  m_cloudContainerGet = true;
  --m_loadingCount;
}

void CloudManager::GetRecordFailed(const std::string& name) {
  DDebug::Log("GetRecordFailed " + name);
  --m_loadingCount;
}

// The pointer to member lets one wait serve both the loading and the uploading counter. False
// means that the manager is gone or the time ran out.
engine::Task<bool> CloudManager::WaitForNoneCounted(int CloudManager::*count) {
  auto self = engine::Ref(this);
  const double deadline = engine::Time::realtimeSinceStartupAsDouble() + kMergeWaitSeconds;
  auto done = [self, count, deadline] {
    if (!engine::Alive(self)) return true;
    int& value = self.get()->*count;
    if (value <= 0) {
      // More answers than requests would leave the counter below zero. From -1 the next request
      // would only bring it to 0, and its wait would end before the answer came.
      value = 0;
      return true;
    }
    return engine::Time::realtimeSinceStartupAsDouble() >= deadline;
  };
  if (!done()) co_await engine::Until(done);
  if (!engine::Alive(self)) co_return false;
  // The counter is left as it is after a timeout, so that late answers still bring it down.
  if (this->*count > 0) {
    DDebug::LogWarning("CloudManager: transfers still unanswered after " + std::to_string(kMergeWaitSeconds) + " s");
    co_return false;
  }
  co_return true;
}

// Keys of this device's settings bookkeeping.
namespace {
std::int64_t LastSettingsUpload() {
  const std::string text = core::PlayerPrefsWrapper::GetString(CloudManager::kSettingsUploadedKey, "0");
  try {
    return std::stoll(text);
  } catch (const std::exception&) {
    // stoll throws on text that is no number or does not fit. Zero then makes any recorded
    // settings change count as not yet uploaded.
    return 0;
  }
}
}  // namespace

engine::Task<void> CloudManager::UpdateSettingsData() {
  auto self = engine::Ref(this);
  if (!SignedIn()) co_return;
  const std::int64_t changed = core::AppData::LastUpdatedSettings().ToUniversalTime().ticks;
  // True while this device has a settings change newer than its last container upload; zero ticks
  // counts as no change at all.
  const bool pending = core::AppData::LastUpdatedSettings().ticks != 0 && changed > LastSettingsUpload();
  // The cloud's settings win only over older, already uploaded ones. With a change at 50, an
  // upload at 60 and Tics at 80 they are applied; with a change at 70 and an upload at 60 the
  // local ones stay, and UpdateContainer sends them.
  if (!pending && changed < m_container->Tics) {
    core::AppData::VibroColorEnabled(m_container->VibroColorEnabled);
    core::AppData::VibroErrorEnabled(m_container->VibroErrorEnabled);
    core::AppData::VibroEndColorEnabled(m_container->VibroEndColorEnabled);
    core::AppData::HideCompleted(m_container->HideCompleted);
  }
  // Goes one way only: once the hint was shown on one device it is not unshown on another.
  if (!core::AppData::IsHintContinueShown() && m_container->IsHintContinueShown) core::AppData::IsHintContinueShown(true);
  co_await engine::NextFrame();
  if (!engine::Alive(self)) co_return;
  core::SystemExtends::SafeInvoke(OnUpdatedSettings());
}

engine::Task<void> CloudManager::UpdateCloudData() {
  auto self = engine::Ref(this);
  if (!SignedIn()) co_return;
  auto& statics = Statics();
  // The merge changes the container and the index in several suspended steps, so a second one must
  // not run in between. The late caller waits and returns.
  if (statics.updatingCloudData) {
    auto done = [] { return !Statics().updatingCloudData; };
    co_await engine::Until(done);
    co_return;
  }
  statics.updatingCloudData = true;
  try {
    // More than 10 listed works in the first session mark a returning player. CloudImageShown
    // keeps the event to one time.
    if (core::AppData::SessionId() <= 1 && m_container->GetSafeCloudWorkInfos().size() > 10 &&
        !core::AppData::CloudImageShown()) {
      core::SystemExtends::SafeInvoke(OnFirstStart());
      core::AppData::CloudImageShown(true);
    }
    co_await CompareAndUpdate();
    if (!engine::Alive(self)) co_return;
    DDebug::Log("Start Waiting 1");
    // Gives the downloads that UpdateWorks requested time to be answered before their results are
    // looked at.
    co_await WaitForNoneCounted(&CloudManager::m_loadingCount);
    if (!engine::Alive(self)) co_return;
    co_await engine::NextFrame();
    if (!engine::Alive(self)) co_return;
    if (m_changedByCloud || !Statics().updatedIds.empty()) {
      const double deadline = engine::Time::realtimeSinceStartupAsDouble() + kMergeWaitSeconds;
      auto budgetsSpent = [self, deadline] {
        if (!engine::Alive(self)) return true;
        // One entry with a budget left is enough to go on waiting, until the deadline. The
        // condition also ends if the manager dies, and the check after the wait catches that.
        for (const auto& [id, budget] : self->m_updatedWorks)
          if (budget > 0) return engine::Time::realtimeSinceStartupAsDouble() >= deadline;
        return true;
      };
      co_await engine::Until(budgetsSpent);
      if (!engine::Alive(self)) co_return;
      Statics().updatedIds.clear();
    }
    CheckStability();
    // The container goes up after the works it lists have been answered for, or after the time
    // limit.
    co_await WaitForNoneCounted(&CloudManager::m_uploadingCount);
    if (!engine::Alive(self)) co_return;
    co_await UploadCloudContainer(true);
    if (!engine::Alive(self)) co_return;
    DDebug::Log("End of UpdateCloud");
  } catch (const std::exception& e) {
    DDebug::LogError(std::string("UpdateCloudData: ") + e.what());
  }
  // Reached after an exception too, so that callers waiting on the flag are let go.
  Statics().updatingCloudData = false;
}

engine::Task<void> CloudManager::CompareAndUpdate() {
  DDebug::Log("Enter in compareAndUpdate");
  if (!SignedIn()) {
    DDebug::Log("Return from Compare and Update");
    co_return;
  }
  m_changedByCloud = false;
  // Starts from the dates mended during the download instead of false, or that repair would not
  // reach the cloud. The source flag is then reset so that it counts for one merge only.
  m_changedCloud = m_mendedDates;
  m_mendedDates = false;
  DDebug::Log("CompareAndUpdate");
  OpenBonusWorksStep();
  MakeBonusWorksOpen();
  // Has to finish before UpdateWorks. A work deleted on another device would otherwise still be in
  // the index, be missing from the cloud's list and be uploaded again.
  co_await DeleteWorks();
  UpdateWorks();
}

void CloudManager::OpenBonusWorksStep() {
  auto* data = catalogue::DataManager::Instance();
  if (!data) return;
  const auto& bonus = m_container->GetSafeBonusWorksIds().Images;
  for (const auto& entry : bonus) {
    if (!entry || !data->IsBonusImage(entry->Id) || data->IsOpenBonusPicture(entry->Id)) continue;
    // The first bonus picture that is not open here hands over the whole list, so the loop can
    // stop after it.
    std::vector<catalogue::BonusImageInfoPtr> all(bonus.begin(), bonus.end());
    data->StartTask(data->AddBonusPictures(std::move(all), true, nullptr));
    m_changedByCloud = true;
    return;
  }
}

void CloudManager::MakeBonusWorksOpen() {
  auto* data = catalogue::DataManager::Instance();
  if (!data || !data->BonusImages()) return;
  // The other direction: bonus pictures open here go into the container, and an upload is due only
  // if Merge reports a change.
  if (m_container->GetSafeBonusWorksIds().Merge(data->BonusImages())) m_changedCloud = true;
}

engine::Task<void> CloudManager::DeleteWorks() {
  auto self = engine::Ref(this);
  auto index = Index();
  if (!index) co_return;
  auto& deleted = m_container->GetSafeCloudDeletedWorks();
  const std::string openId = OpenWorkId();
  const std::int64_t now = UtcNowTicks();
  std::vector<std::string> toClear;
  // i moves on only past entries that stay; erasing one brings the next entry to the same index.
  for (std::size_t i = 0; i < deleted.size();) {
    const CloudWorkInfoPtr entry = deleted[i];
    if (!entry) {
      ++i;
      continue;
    }
    const std::string id = entry->Id;
    // An entry without a local save stays in the list, so that devices which still have the work
    // learn of its deletion.
    bool keep = true;
    if (index->IsHaveSaves(id, false)) {
      // The container's Tics stand for the time of the deletion. With Tics at 500, a work saved at
      // 400 is cleared, while one saved at 600 stays and its deletion entry is dropped.
      auto info = index->SaveOfImageId(id);
      if (id == openId) keep = false;  // the open work wins
      else if (info && UtcInstant(info->DateTime, now) < std::min(m_container->Tics, now)) toClear.push_back(id);
      else keep = false;  // changed here after the deletion: the local work wins
    }
    // A deleted id leaves the works list in each case. A work that won above is thus unlisted, and
    // UpdateWorks uploads it as missing.
    CloudInfoContainer::RemoveId(m_container->GetSafeCloudWorkInfos(), id);
    if (keep) ++i;
    else deleted.erase(deleted.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // Each clear ends (its forced save written) before the index forgets the
  // work, so the save cannot bring the work back as an empty entry.
  auto* data = catalogue::DataManager::Instance();
  for (const auto& id : toClear) {
    DDebug::Log("delete work " + id);
    m_changedByCloud = true;
    // Without a data manager there is no progress to clear, but the index still forgets the work
    // below.
    if (!data) continue;
    co_await data->ClearImageProgress(id, nullptr);
    if (!engine::Alive(self)) co_return;
  }
  // Fetched again because the clears above suspended, and the index may have been replaced
  // meanwhile.
  index = Index();
  if (!index) co_return;
  std::vector<std::string> ids;
  // Entries whose local work won are gone from this list by now, so only the losing works are
  // removed from the index.
  for (const auto& entry : m_container->GetSafeCloudDeletedWorks())
    if (entry && index->IsHaveSaves(entry->Id, false)) ids.push_back(entry->Id);
  if (!ids.empty()) index->DeleteSaves(ids);
}

void CloudManager::UpdateWorks() {
  DDebug::Log("Enter in UpdateWorks");
  if (!SignedIn()) return;
  auto index = Index();
  if (!index) return;
  const std::string openId = OpenWorkId();
  const std::int64_t now = UtcNowTicks();
  std::vector<std::string> listed;
  // Snapshot: the transfers' handlers may change the list meanwhile.
  const std::vector<CloudWorkInfoPtr> works(m_container->GetSafeCloudWorkInfos().begin(),
                                            m_container->GetSafeCloudWorkInfos().end());
  for (const auto& entry : works) {
    if (!entry) continue;
    // Noted before the skips below; otherwise an entry that is passed over would look missing from
    // the cloud and be uploaded.
    listed.push_back(entry->Id);
    // The open work is not replaced while it is being coloured. An id that is no plain file name
    // is passed over, since record and file names are made from ids.
    if (entry->Id == openId || !core::IsPlainFileName(entry->Id)) continue;
    auto info = index->SaveOfImageId(entry->Id);
    // Both sides are limited to now before the newer one wins: with now at 1000, a cloud date of
    // 1200 counts as 1000 and beats a local 900. Equal instants move nothing.
    const std::int64_t cloud = UtcInstant(entry->DateTime, now);
    if (!info) {
      LoadRecord(entry->Id);
      continue;
    }
    const std::int64_t local = UtcInstant(info->DateTime, now);
    if (cloud > local) LoadRecord(entry->Id);
    else if (cloud < local) StartTask(UploadRecord(entry->Id));
  }
  if (index->Saves) {
    // Collected first, so that the map is not being walked while the started uploads run.
    std::vector<std::string> missing;
    for (const auto& [id, info] : *index->Saves)
      if (info && !Contains(listed, id)) missing.push_back(id);
    for (const auto& id : missing) StartTask(UploadRecord(id));
  }
  DDebug::Log("UpdateWorks end");
}

void CloudManager::UpdateContainer() {
  if (!SignedIn()) return;
  auto& c = *m_container;
  // Copied only on a difference, because m_changedCloud alone decides whether UploadCloudContainer
  // sends anything.
  if (c.VibroColorEnabled != core::AppData::VibroColorEnabled() ||
      c.VibroErrorEnabled != core::AppData::VibroErrorEnabled() ||
      c.VibroEndColorEnabled != core::AppData::VibroEndColorEnabled() ||
      c.HideCompleted != core::AppData::HideCompleted() ||
      c.IsHintContinueShown != core::AppData::IsHintContinueShown()) {
    c.VibroColorEnabled = core::AppData::VibroColorEnabled();
    c.VibroErrorEnabled = core::AppData::VibroErrorEnabled();
    c.VibroEndColorEnabled = core::AppData::VibroEndColorEnabled();
    c.HideCompleted = core::AppData::HideCompleted();
    c.IsHintContinueShown = core::AppData::IsHintContinueShown();
    m_changedCloud = true;
  }
  auto& temp = Statics().tempDeletedWorks;
  for (const auto& id : temp) {
    DDebug::Log("Delete work from cloud " + id);
    auto& deleted = c.GetSafeCloudDeletedWorks();
    // Removing the id before adding it keeps one deletion entry per work, however often it was
    // deleted.
    CloudInfoContainer::RemoveId(deleted, id);
    deleted.push_back(CloudWorkInfo::CreateNew(id, core::DateTime{}, false));
    // An id must not stand in both lists, or another device would find the work both deleted and
    // present.
    CloudInfoContainer::RemoveId(c.GetSafeCloudWorkInfos(), id);
    m_cloudWrapper->DeleteRecord(id + cloudWorkExt);
    m_changedCloud = true;
  }
  temp.clear();
}

engine::Task<void> CloudManager::UploadCloudContainer(bool rewriteContainer) {
  auto self = engine::Ref(this);
  // Has to come before the test below, since it may be what sets m_changedCloud.
  UpdateContainer();
  DDebug::Log("UploadCloudContainer start");
  if ((!m_cloudContainerGet && !rewriteContainer) || !m_changedCloud || !m_cloudContainerGet) {
    // Without a container of this run the cloud's copy is never written over.
    DDebug::Log("UploadCloudContainer end");
    co_return;
  }
  const std::int64_t now = UtcNowTicks();
  // This stamp is what other devices compare with: DeleteWorks uses it as the time of the
  // deletions and UpdateSettingsData as the age of the settings.
  m_container->Tics = now;
  const std::string path = UploadDir() + cloudContainerName;
  std::error_code ec;
  std::filesystem::create_directories(UploadDir(), ec);
  // The file is written while this task is suspended, and the container may change meanwhile; the
  // copy keeps the written state consistent.
  auto snapshot = std::make_shared<CloudInfoContainer>(*m_container);
  const bool written = co_await Serialization::Serializer::SaveToFileAsync(path, snapshot);
  if (!engine::Alive(self)) co_return;
  if (!written) {
    DDebug::LogError("UploadCloudContainer: the container could not be written");
    co_return;
  }
  for (int attempt = 0; attempt < 3 && SignedIn(); ++attempt) {
    ++m_uploadingCount;
    // Reset before the request, so that neither an earlier answer nor one given within the call is
    // mistaken.
    m_containerUploadAnswered = false;
    m_cloudWrapper->UploadRecord(UploadDir(), cloudContainerName, "CloudContainerUploadSuccess", "UploadRecordFailed");
    // Waits for this upload's own answer, not for every pending upload.
    const double deadline = engine::Time::realtimeSinceStartupAsDouble() + kMergeWaitSeconds;
    auto answered = [self, deadline] {
      return !engine::Alive(self) || self->m_containerUploadAnswered ||
             engine::Time::realtimeSinceStartupAsDouble() >= deadline;
    };
    co_await engine::Until(answered);
    if (!engine::Alive(self)) co_return;
    if (m_cloudContainerUpload) break;
    // A pause before the next attempt, after a refusal as well as after a timeout.
    co_await engine::Seconds(1.0);
    if (!engine::Alive(self)) co_return;
  }
  if (m_cloudContainerUpload) {
    m_changedCloud = false;
    // Stores the moment taken before the file was written, not the present one. A settings change
    // made during the upload is newer than this and stays pending.
    core::PlayerPrefsWrapper::SetString(kSettingsUploadedKey, std::to_string(now));
  }
  DDebug::Log("UploadCloudContainer end");
}

void CloudManager::CloudContainerUploadSuccess(const std::string& filePath) {
  (void)filePath;
  // Success sets both flags and failure only the second, so the upload loop can tell an answer
  // from a good answer.
  m_cloudContainerUpload = true;
  m_containerUploadAnswered = true;
  --m_uploadingCount;
}

void CloudManager::UploadRecordFailed(const std::string& name) {
  DDebug::Log("UploadRecordFailed " + name);
  // Only the container's own failure may end the wait in UploadCloudContainer; failures of other
  // records just lower the counter.
  if (name == cloudContainerName) m_containerUploadAnswered = true;
  --m_uploadingCount;
}

void CloudManager::CheckStability() {
  auto& works = m_container->GetSafeCloudWorkInfos();
  // Null entries are dropped before the merge uploads the container, so they are not passed on to
  // other devices.
  if (std::erase(works, nullptr) > 0) DDebug::Log("Found null in cloud work infos container");
  auto& deleted = m_container->GetSafeCloudDeletedWorks();
  if (std::erase(deleted, nullptr) > 0) DDebug::Log("Found null in cloud container del");
}

// ---- single changes ----

engine::Task<void> CloudManager::UpdateWork(WorkDataPtr work) {
  CloudManager* manager = Instance();
  if (!manager || !BackupOn() || !work) co_return;
  auto self = engine::Ref(manager);
  co_await manager->UpdateWorkInner(std::move(work));
}

engine::Task<void> CloudManager::UpdateWorkInner(WorkDataPtr work) {
  auto self = engine::Ref(this);
  const bool signedIn = co_await CheckForInitedCloudWrapper(false);
  if (!engine::Alive(self) || !signedIn) co_return;
  // A work that is saved again after being deleted must not be reported as deleted by the next
  // UpdateContainer.
  std::erase(Statics().tempDeletedWorks, work->ImageID);
  // Cleared so that the test at the end speaks of this change only and not of an earlier upload.
  m_cloudContainerUpload = false;
  // A single work is sent directly only on top of a container downloaded in this run; otherwise
  // the merge takes over.
  if (m_cloudContainerGet) {
    co_await UploadRecord(work->ImageID);
    if (!engine::Alive(self)) co_return;
    co_await WaitForNoneCounted(&CloudManager::m_uploadingCount);
    if (!engine::Alive(self)) co_return;
    co_await UploadCloudContainer(false);
    if (!engine::Alive(self)) co_return;
  }
  // Also runs when UploadCloudContainer found nothing to send, as the flag stays false then too.
  if (!m_cloudContainerUpload) co_await FallBackToMerge();
}

engine::Task<void> CloudManager::DeleteWork(WorkDataPtr work) {
  CloudManager* manager = Instance();
  if (!manager || !BackupOn()) co_return;
  auto self = engine::Ref(manager);
  co_await manager->DeleteWorkInner(std::move(work));
}

engine::Task<void> CloudManager::DeleteWorkInner(WorkDataPtr work) {
  auto self = engine::Ref(this);
  const bool signedIn = co_await CheckForInitedCloudWrapper(false);
  if (!engine::Alive(self) || !signedIn) co_return;
  DDebug::Log("Enter in delete work");
  if (!work) co_return;
  auto& temp = Statics().tempDeletedWorks;
  // The same work may be deleted twice before an upload; it is listed once.
  if (!Contains(temp, work->ImageID)) temp.push_back(work->ImageID);
  m_cloudContainerUpload = false;
  co_await UploadCloudContainer(false);
  if (!engine::Alive(self)) co_return;
  if (!m_cloudContainerUpload) co_await FallBackToMerge();
}

engine::Task<void> CloudManager::OpenBonusWorks(std::vector<catalogue::BonusImageInfoPtr> list) {
  CloudManager* manager = Instance();
  if (!manager || !BackupOn()) co_return;
  auto self = engine::Ref(manager);
  co_await manager->OpenBonusWorksInner(std::move(list));
}

engine::Task<void> CloudManager::OpenBonusWorksInner(std::vector<catalogue::BonusImageInfoPtr> list) {
  auto self = engine::Ref(this);
  const bool signedIn = co_await CheckForInitedCloudWrapper(false);
  if (!engine::Alive(self) || !signedIn || list.empty()) co_return;
  m_cloudContainerUpload = false;
  if (m_cloudContainerGet) {
    Serialization::List<catalogue::BonusImageInfoPtr> given(list);
    // Merge reports whether the container gained anything. If not, m_changedCloud keeps its
    // earlier value, which may still call for an upload.
    if (m_container->GetSafeBonusWorksIds().Merge(&given)) m_changedCloud = true;
    co_await UploadCloudContainer(false);
    if (!engine::Alive(self)) co_return;
  }
  if (!m_cloudContainerUpload) co_await FallBackToMerge();
}

engine::Task<void> CloudManager::FallBackToMerge() {
  // Without a container of this run the merge starts with a download.
  if (m_cloudContainerGet) co_await UpdateCloudData();
  else co_await UpdateCloudInner(true, false);
}

void CloudManager::UpdateCloudSettigns() {
  CloudManager* manager = Instance();
  if (!manager || !BackupOn() || !manager->SignedIn()) return;
  // No settings are passed along: UpdateContainer reads the present ones and marks a change only
  // if they differ from the container.
  manager->StartTask(manager->UploadCloudContainer(false));
}

void CloudManager::SignOut() {
  CloudManager* manager = Instance();
  if (!manager || !manager->m_cloudWrapper) return;
  manager->m_cloudWrapper->SignOut();
}

engine::Task<void> CloudManager::WaitForInternetConnection() {
  // Each offline sync may start this task; the flag leaves one loop polling.
  if (m_waitingForInternet) co_return;
  auto self = engine::Ref(this);
  m_waitingForInternet = true;
  while (!catalogue::InternetConnection::IsAvailable()) {
    co_await engine::Seconds(kOfflineRetrySeconds);
    if (!engine::Alive(self)) co_return;
    if (catalogue::InternetConnection::IsAvailable()) {
      // Cleared before the sync starts. If the connection drops again, UpdateCloudInner starts a
      // new wait, which would return at once if the flag were still set.
      m_waitingForInternet = false;
      co_await UpdateCloud(true, false);
      co_return;
    }
  }
  m_waitingForInternet = false;
}

}  // namespace works
