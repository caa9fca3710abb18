#pragma once
// CloudManager: the cloud backup of the player's works. One component,
// created at start-up and alive for the whole run; the public operations are
// static and reach the instance.
//
// It keeps the cloud container in memory, merges it with the device (works
// both ways, deletions, opened bonus pictures, five settings), moves single
// work records through the saved-games transport (ISyncWrapper) and answers
// the transport's results through CallMethod by handler name. Everything
// runs on the main thread.
//
// Safety rules kept throughout:
// - a container that failed to download is never written over the cloud's
//   copy; one that does not exist yet (answered as an empty record) or
//   cannot be read is replaced by a fresh one (logged);
// - dates of other devices are compared as UTC instants, and a date in the
//   future counts as now, so no device's clock can block the others;
// - a settings change of this device that was not uploaded yet wins over
//   the container;
// - downloads and uploads use separate local folders, so one id's two
//   transfers never share a file;
// - every wait of a merge run ends within kMergeWaitSeconds;
// - a download never replaces the work open in the colouring scene.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/bonus_images_info.h"
#include "core/ordered_map.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/task.h"
#include "shell/build_scene.h"
#include "works/cloud_handlers.h"
#include "works/cloud_records.h"
#include "works/i_sync_wrapper.h"
#include "works/work_data.h"

namespace works {

class SavedWorksList;

class CloudManager : public engine::Component, public CloudHandlers {
 public:
  static constexpr const char* cloudContainerName = "cloudInfo.cld";
  static constexpr const char* cloudWorkExt = ".cloud";
  static constexpr int maxNumberLoading = 3;
  static constexpr const char* instanceName = "m_instance";
  // Local folders (under the saves folder) of downloaded and uploaded records.
  static constexpr const char* kDownloadFolder = "cloud_in/";
  static constexpr const char* kUploadFolder = "cloud_out/";
  // The watchdog writes off transfers that stay unanswered this long; longer
  // than the transport's own 60 s request limit.
  static constexpr double kWatchdogSeconds = 90.0;
  // Longest real-time wait of a merge run on pending transfers.
  static constexpr double kMergeWaitSeconds = 150.0;
  static constexpr double kOfflineRetrySeconds = 5.0;
  // Preference key: UTC ticks (decimal) of this device's last container upload.
  static constexpr const char* kSettingsUploadedKey = "CloudSettingsUploaded";

  // Makes the transport; set by the composition root (tests set a fake).
  static std::function<std::shared_ptr<ISyncWrapper>()>& WrapperFactory();

  CloudManager() = default;
  ~CloudManager() override;

  static CloudManager* Instance();

  // ---- public operations ----
  static engine::Task<void> UpdateCloud(bool rewriteContainer, bool loginForCloud);
  static engine::Task<void> UpdateWork(WorkDataPtr work);
  static engine::Task<void> DeleteWork(WorkDataPtr work);
  static engine::Task<void> OpenBonusWorks(std::vector<catalogue::BonusImageInfoPtr> list);
  static void UpdateCloudSettigns();
  static void SignOut();
  static bool IsUpdatedId(const std::string& id);

  static engine::Event<>& OnUpdated();
  static engine::Event<>& OnUpdatedSettings();
  static engine::Event<>& OnFirstStart();
  static engine::Event<std::string>& OnUpdatedWork();

  // The transport's answers.
  void CallMethod(std::string_view methodName, const std::string& message) override;

  // ---- inspection ----
  CloudInfoContainer& Container() { return *m_container; }
  ISyncWrapper* Wrapper() const { return m_cloudWrapper.get(); }
  int LoadingCount() const { return m_loadingCount; }
  int UploadingCount() const { return m_uploadingCount; }
  bool ContainerDownloaded() const { return m_cloudContainerGet; }
  static bool IsCloudUpdating();
  static const std::vector<std::string>& TempDeletedWorks();

  // The connect-backup prompt's handler of scene loads (public for the tests).
  void SceneLoadedHandler(shell::BuildScene scene);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  // Result handlers.
  void CloudContainerGetSuccess(const std::string& filePath);
  void GetRecordFailed(const std::string& name);
  void CloudContainerUploadSuccess(const std::string& filePath);
  void UploadRecordFailed(const std::string& name);
  engine::Task<void> GetWorkSuccess(std::string filePath);
  void GetWorkFailed(const std::string& fileName);
  engine::Task<void> UploadWorkSuccess(std::string filePath);
  void UploadWorkFailed(const std::string& fileName);

  // The sync.
  engine::Task<bool> CheckForInitedCloudWrapper(bool isForce);
  engine::Task<void> UpdateCloudInner(bool rewriteContainer, bool loginForCloud);
  engine::Task<bool> LoadContainer();
  engine::Task<void> UpdateSettingsData();
  engine::Task<void> UpdateCloudData();
  engine::Task<void> CompareAndUpdate();
  void OpenBonusWorksStep();
  void MakeBonusWorksOpen();
  engine::Task<void> DeleteWorks();
  void UpdateWorks();
  void UpdateContainer();
  engine::Task<void> UploadCloudContainer(bool rewriteContainer);
  void CheckStability();
  engine::Task<void> WaitForInternetConnection();
  engine::Task<void> OnPauseHandler();
  engine::Task<void> UpdateWorkInner(WorkDataPtr work);
  engine::Task<void> DeleteWorkInner(WorkDataPtr work);
  engine::Task<void> OpenBonusWorksInner(std::vector<catalogue::BonusImageInfoPtr> list);
  engine::Task<void> FallBackToMerge();
  engine::Task<void> PromptForBackup(shell::BuildScene scene);

  // Transfers.
  void LoadRecord(const std::string& id);
  engine::Task<void> UploadRecord(std::string id);
  void AddInDictionary(const std::string& id, int number);
  engine::Task<void> CheckForLongLoading();
  // Waits until `count` is at most 0 (setting a negative count to 0), or
  // until kMergeWaitSeconds of real time pass; false on the time limit.
  engine::Task<bool> WaitForNoneCounted(int CloudManager::*count);

  static std::vector<std::string>& UpdatedIds();
  static bool IsTempDeleted(const std::string& id);
  bool SignedIn() const { return m_cloudWrapper && m_cloudWrapper->Inited(); }
  bool Usable() const;
  static bool BackupOn();
  std::shared_ptr<SavedWorksList> Index() const;
  static std::string OpenWorkId();
  static std::string DownloadDir();
  static std::string UploadDir();
  static std::int64_t UtcNowTicks();
  // A work date as a UTC instant, with a future date taken as now.
  static std::int64_t UtcInstant(const core::DateTime& date, std::int64_t nowTicks);

  std::shared_ptr<CloudInfoContainer> m_container = std::make_shared<CloudInfoContainer>();
  std::shared_ptr<ISyncWrapper> m_cloudWrapper;
  bool m_cloudContainerGet = false;
  bool m_cloudContainerUpload = false;
  bool m_containerUploadAnswered = false;
  bool m_changedByCloud = false;
  bool m_changedCloud = false;
  bool m_mendedDates = false;  // the downloaded container had dates in the future
  int m_loadingCount = 0;
  int m_uploadingCount = 0;
  core::OrderedMap<std::string, int> m_updatedWorks;
  bool m_checkForLongLoaiding = false;
  bool m_waitingForInternet = false;
  bool m_promptSubscribed = false;
  bool m_prompting = false;
  engine::Subscriptions m_subscriptions;
  engine::Subscription m_sceneLoaded;
};

}  // namespace works
