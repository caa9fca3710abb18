#pragma once
// DataManager: owns the app's content — the catalogue, the versions record
// and the opened bonus pictures — loads it from local files first (the
// downloaded copy, then the shipped copy, then the pictures built into the
// configuration), refreshes it from the content server, saves what changed
// and announces changes through its events.
//
// A single component on the persistent object of the start scene; others
// reach it through DataManager::Instance(). Everything runs on the main
// thread; only the merges and the rating match run on the pool, over copies
// that are committed back on the main thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/bonus_images_info.h"
#include "catalogue/images_info.h"
#include "catalogue/news_info.h"
#include "catalogue/preview_result_type.h"
#include "catalogue/versions_info.h"
#include "core/lockit_info.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/task.h"

namespace core {
class ImageMap;
}
namespace engine {
class AssetPackage;
}
namespace works {
class WorkData;
}
namespace colouring {
class NumbersModel;
}

namespace catalogue {

class LoadingStatus;

// The content server as the data manager uses it: one call per server file,
// each resuming on the main thread with the result or nothing. The server
// client implements it.
class ContentServer {
 public:
  virtual ~ContentServer() = default;
  // The parsed root of "versions" when it is an object.
  virtual engine::Task<std::optional<Json>> GetVersions() = 0;
  // "images" / "bonusimages" as a catalogue with at least one record, or null.
  virtual engine::Task<ImagesInfoPtr> GetImagesList() = 0;
  virtual engine::Task<ImagesInfoPtr> GetBonusImages() = 0;
  // The root of "news" when it is an object (a null value otherwise), or
  // nothing without network or answer.
  virtual engine::Task<std::optional<Json>> GetNewsList() = 0;
  // "rating", when usable.
  virtual engine::Task<std::shared_ptr<ImagesRatingInfo>> GetRating() = 0;
  // The whole localisation table ("localization"), or nothing.
  virtual engine::Task<std::shared_ptr<core::LockitInfo>> GetLockit() = 0;
  // The same file as text.
  virtual engine::Task<std::optional<std::string>> GetLockitText() = 0;
  // One locale's texts ("localization/localization/<local>") into the table.
  virtual engine::Task<bool> UpdateLockitByLocal(std::string local, std::shared_ptr<core::LockitInfo> lockitInfo) = 0;
  // Any file by its server path.
  virtual engine::Task<std::optional<std::vector<std::uint8_t>>> GetRawBytes(std::string fileName) = 0;
  // A news icon by its server path, within the icons' size limit.
  virtual engine::Task<std::optional<std::vector<std::uint8_t>>> GetIconBytes(std::string fileName) = 0;
  // A picture package: the first host after balancing, reporting to and
  // cancelled by `status`, at most `maxBytes`.
  virtual engine::Task<std::optional<std::vector<std::uint8_t>>> GetPackageBytes(
      std::string fileName, float timeout, std::shared_ptr<LoadingStatus> status, std::uint64_t maxBytes) = 0;
};

// The data manager asks later subsystems through CatalogueHooks (catalogue/hooks.h).
class DataManager : public engine::Component {
 public:
  using Bytes = std::vector<std::uint8_t>;

  engine::Event<> OnImagesUpdated;
  engine::Event<> OnNewsUpdated;
  engine::Event<> OnBonusImagesUpdated;

  static constexpr const char* CONFIG_EXT = ".asc";
  static constexpr const char* PREVIEW_EXT = ".asi";
  static constexpr const char* PREVIEW_EXT_NEW = ".asi2";
  static constexpr const char* SCREENSHOT_EXT = ".asi1";
  static constexpr const char* NUMBERS_EXT = ".asn";
  static constexpr const char* SCREENSHOT_EXT_NEW = ".pimp";
  // An old preview converted to a tiled image (a record file whose root is
  // an ImageMap, delivered as ScreenshotV2).
  static constexpr const char* PREVIEW_MAP_EXT = ".asim";
  // The picture's asset package.
  static constexpr const char* BUNDLE_EXT = ".android.asc";
  // Cached news icons, in the downloads folder.
  static constexpr const char* NEWS_ICONS_FOLDER = "news_icons/";

  DataManager();
  ~DataManager() override;

  static DataManager* Instance();

  // Set before Init (the composition root does).
  void SetServer(std::shared_ptr<ContentServer> server) { m_serverConnector = std::move(server); }
  const std::shared_ptr<ContentServer>& Server() const { return m_serverConnector; }

  bool Inited() const { return m_inited; }
  std::int32_t VersionImages() const { return m_versionsInfo ? m_versionsInfo->Images : -1; }
  int VersionLocalization() const { return m_versionsInfo ? m_versionsInfo->Localization : -1; }
  const std::shared_ptr<VersionsInfo>& Versions() const { return m_versionsInfo; }

  engine::Task<void> Init();
  engine::Task<ImagesInfoPtr> GetImages(bool server);
  engine::Task<bool> IsNeedUpdateImagesAsync();
  engine::Task<bool> GetImagesFromServer();
  engine::Task<void> UpdateVersions(bool isServer);
  engine::Task<void> ClearAllAndLoadNew();

  // Bonus pictures.
  engine::Task<void> InitBonusList();
  Serialization::List<BonusImageInfoPtr>* BonusImages();
  bool IsBonusImage(const std::string& id) const;
  bool IsOpenBonusPicture(const std::string& id) const;
  engine::Task<void> AddBonusPictures(std::vector<BonusImageInfoPtr> bonusImageInfos, bool reinitUI,
                                      std::function<void()> endImageListChanges);
  engine::Task<void> OpenBonusPictures(std::vector<std::string> ids, bool reinitUI,
                                       std::function<void()> endImageListChanges);
  void InvokeBonusImageUpdated();
  engine::Task<void> UpdateBonuses();

  // Ratings.
  engine::Task<void> UpdateRating();

  // News.
  engine::Task<NewsInfoPtr> GetNews(bool server);
  // Saves the held list to "news.bin" without waiting.
  void SaveNews();
  // A post's icon: cached, else shipped, else downloaded (and cached in
  // NEWS_ICONS_FOLDER). Only an icon named by a plain file name is cached.
  engine::Task<std::optional<Bytes>> GetNewsIconBytes(std::string fileName);
  static void DeleteNewsIcon(const std::string& fileName);

  // Localisation table, for the localisation manager (through the app's
  // data source, app/catalogue_localization.h).
  engine::Task<bool> IsNeedUpdateLocalizationAsync();
  engine::Task<bool> IsNeedUpdateLocalizationAsync(std::string local);
  // With `isServer` (and the server enabled) the server's table; otherwise
  // "lockit.bin" (downloaded, else shipped), or null.
  engine::Task<std::shared_ptr<core::LockitInfo>> GetLockit(bool isServer);
  engine::Task<bool> UpdateLockitByLocal(std::string local, std::shared_ptr<core::LockitInfo> lockitInfo);

  // Today's daily picture (the device's local date) from the catalogue held.
  engine::Task<ImageInfoPtr> GetTodayImageInMemory(engine::Handle<engine::Component> stopper);
  // The same, refreshing versions and catalogue every 3 s while it is
  // missing, for as long as `stopper` lives (null once it is destroyed).
  engine::Task<ImageInfoPtr> GetTodayImage(engine::Handle<engine::Component> stopper);

  // ---- a picture's files ----

  // Deletes a picture's cached files: the package group; with `withPreview`
  // the previews; with `withScreenshots` the screenshots.
  static void DeleteImageData(const std::string& id, bool withPreview, bool withScreenshots);
  // ".asi" and, unless `isOldOnly`, ".asi2".
  static void DeletePreview(const std::string& imageId, bool isOldOnly);
  // ".asi1" and, unless `isOldOnly`, ".pimp".
  static void DeleteScreenshot(const std::string& imageId, bool isOldOnly);

  // The picture's asset package: local, else downloaded (progress to
  // `onProgressChanged`, cancelled by the work's OnLoadingCancel). Null when
  // there is none.
  engine::Task<std::shared_ptr<engine::AssetPackage>> GetAssetImage(std::string imageId, std::string bundleUrl,
                                                                    std::function<void(float)> onProgressChanged,
                                                                    std::shared_ptr<works::WorkData> workData);
  // The picture's number model: local, else downloaded and stored. Null when
  // there is none.
  engine::Task<std::shared_ptr<colouring::NumbersModel>> GetNumberModel(std::string imageId, std::string remoteName);

  // Preview bytes: queued, served by up to five workers, delivered one
  // callback per frame. Returns at once.
  using PreviewCallback = std::function<void(Bytes bytes, PreviewResultType type)>;
  void GetPreviewBytes(std::string imageId, std::string previewUrl, std::string previewUrlV2, std::string screenshotUrl,
                       bool withScreenshot, PreviewCallback endLoadingCallback);
  // The same, with a callback that also receives the key.
  using PreviewCallbackTest = std::function<void(Bytes bytes, PreviewResultType type, const std::string& imageId)>;
  void GetPreviewBytes(std::string imageId, std::string previewUrl, std::string previewUrlV2, std::string screenshotUrl,
                       bool withScreenshot, PreviewCallbackTest endLoadingCallback);
  // Queues a request and, while fewer than the maximum run, starts a worker.
  // A request for a picture that is already waiting takes the new callbacks
  // on; each callback is called once.
  void LoadPreview(std::string imageId, std::string previewUrl, std::string previewUrlV2, std::string screenshotUrl,
                   bool withScreenshot, PreviewCallback callback, PreviewCallbackTest callbackTest);
  // Drops a waiting request (and a waiting callback) of the picture.
  void CancelLoadingPreview(const std::string& imageId);
  // The work's screenshot as a tiled image (its cell textures not built):
  // local ".pimp", else downloaded from `screenshotUrl` and stored. Null when none.
  engine::Task<std::shared_ptr<core::ImageMap>> GetScreenshotMap(std::string imageId, std::string screenshotUrl);
  // Stores `map` as the picture's screenshot and deletes the old-format one.
  engine::Task<bool> SetScreenshotMap(std::string imageId, std::shared_ptr<core::ImageMap> map);
  // Converts raw 1024 x 1024 ETC2 RGB preview data into a tiled image stored
  // as key + PREVIEW_MAP_EXT; true when it was stored.
  engine::Task<bool> ConvertPreviewToMap(std::string imageId, Bytes textureBytes);

  // Sizes of raw preview data.
  static constexpr std::size_t kPreviewV2Bytes = 512 * 512 / 2;       // ETC1 RGB
  static constexpr std::size_t kPreviewOldBytes = 1024 * 1024 / 2;    // ETC2 RGB
  static constexpr std::size_t kScreenshotOldBytes = 1024 * 1024 * 3;  // RGB24
  static constexpr int kMaxLoadingPreviewWorkers = 5;

  // Preview loader state, for inspection.
  int LoadingPreviewWorkers() const { return m_loadingPreviewWorkers; }
  std::size_t WaitingPreviewRequests() const { return m_taskLoadings.size(); }
  std::size_t WaitingPreviewCallbacks() const { return m_sendingCallbaclTasks.size(); }

  // ---- picture data clean-up ----

  // A completed work keeps its package, number model and previews this long
  // after its saved date.
  static constexpr double kCompletedFilesKeepHours = 47;
  // The periodic clean-up runs at most once in this many hours.
  static constexpr double kClearIntervalHours = 20;
  // The periodic clean-up starts this long after the local data is ready.
  static constexpr double kFirstClearDelaySeconds = 3;

  // Restarts the picture's work: deletes its screenshots, clears and saves
  // it (old date, forced); endCallback runs once the saved-works index has
  // been written with it (or at once when the save fails). Overlapping
  // restarts each get their own callback.
  engine::Task<void> ClearImageProgress(std::string id, std::function<void()> endCallback);
  // The index-written handler: runs the restart callbacks the write covered.
  void OnWorkListSaved();
  // The periodic clean-up (fire and forget): the package, number model and
  // previews of works completed more than 47 h ago, and the saves folder's
  // photos and videos; at most once in 20 h.
  void ClearUnnessaryImageAssets();
  // Deletes the saves folder's "*.jpg" and "*.mp4" files; the first error
  // stops and is thrown.
  static void RemoveUnnecessaryPhotoAndVideo();
  static void RemoveUnnecessaryPhotoAndVideo(const std::string& savesPath);
  bool IsClearingData() const { return m_isClearingData; }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  struct ClearProgressWaiter {
    std::function<void()> callback;
    std::uint64_t change = 0;  // the index change that must be written first
  };
  engine::Task<void> ClearUnnessaryImageAssetsPass();
  engine::Task<void> FirstClearUnnessaryImageAssets();
  bool m_isClearingData = false;
  std::vector<ClearProgressWaiter> m_onClearImageDataEndCallBack;
  engine::Subscription m_workListSaved;

  // With `isUseDelete` the merge may delete pictures: without a saved-works
  // check every picture it would drop is kept (and that is logged).
  MergeEnvironment MakeMergeEnvironment(const ImagesInfo& incoming, bool isUseDelete) const;
  // Merges `incoming` into the held catalogue on the pool; the result of the merge.
  engine::Task<bool> MergeOnPool(ImagesInfoPtr incoming, bool isUseDelete);
  engine::Task<bool> SaveImages();
  ImagesInfoPtr AddEmbedded(ImagesInfoPtr images, std::int64_t modifyTime);

  // One preview request.
  struct PreviewTaskLoading {
    std::string ImageId;
    std::string Url;
    std::string UrlV2;
    std::string ScreenshotUrl;
    bool IsWithScreenshot = false;
    PreviewResultType PreviewBytes = PreviewResultType::Undefined;
    PreviewCallback Callback;
    PreviewCallbackTest CallbackTest;
    // Callbacks of later requests for the same picture made while it waited.
    std::vector<PreviewCallback> MoreCallbacks;
    std::vector<PreviewCallbackTest> MoreCallbacksTest;
    Bytes Data;
    // Queued again after its old preview was converted: never converted again.
    bool IsConverted = false;
    bool IsCallbackQueued = false;
  };
  using PreviewTask = std::shared_ptr<PreviewTaskLoading>;

  void QueuePreview(PreviewTask request);
  engine::Task<void> PreviewWorker();
  engine::Task<void> ServePreview(PreviewTask request);
  // True when the request's Data was sent as `type` (then one frame passed).
  engine::Task<bool> SendPreview(PreviewTask request, PreviewResultType type);
  void QueuePreviewCallback(const PreviewTask& request);
  engine::Task<void> SendPreviewCallbacks();
  // Downloads a per-picture file by its server path; empty when there is none.
  engine::Task<Bytes> DownloadPictureFile(std::string path);
  // Bytes of a tiled-image file that reads as one; an unreadable file is
  // deleted (logged) and gives nothing.
  engine::Task<Bytes> ReadImageMapFile(std::string name);
  engine::Task<bool> ConvertOldPreview(PreviewTask request);

  std::vector<PreviewTask> m_taskLoadings;
  int m_loadingPreviewWorkers = 0;
  int m_maxLoadingPreviewWorkers = kMaxLoadingPreviewWorkers;
  std::vector<PreviewTask> m_sendingCallbaclTasks;
  bool m_isSendingCallbackLoadingProgress = false;

  bool m_isImagesLoading = false;
  bool m_isNewsLoading = false;
  bool m_isLoadingImages = false;
  bool m_loadingImagesList = false;
  bool m_inited = false;
  bool m_needServerRefresh = false;
  // The last GetImagesFromServer received and merged a server list.
  bool m_serverListReceived = false;
  ImagesInfoPtr m_imagesInfo;
  std::shared_ptr<VersionsInfo> m_versionsInfo;
  std::shared_ptr<BonusImagesInfo> m_bonusImagesInfo;
  NewsInfoPtr m_newsInfo;
  std::shared_ptr<ContentServer> m_serverConnector;
};

}  // namespace catalogue
