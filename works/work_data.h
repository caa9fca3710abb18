#pragma once
// WorkData: the player's progress on one catalogue picture, stored whole as
// one record file in the saves folder (stem + ".dat") by the saved-works
// index, which creates and caches the objects (one per picture key).
//
// Besides its data it fronts three jobs on the picture's files, each guarded
// so that one of its kind runs per work: the preview load for a cell, the
// screenshot save and the asset-package load before the colouring scene
// opens. Main thread only. The jobs keep a work owned by a shared_ptr alive
// while they run.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "catalogue/image_info.h"
#include "catalogue/preview_result_type.h"
#include "core/date_time.h"
#include "core/ordered_map.h"
#include "core/textures_pools_controller.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/render/texture.h"
#include "engine/task.h"

namespace core {
class ImageMap;
}
namespace engine {
class AssetPackage;
}
namespace colouring {
class AssetImage;
class NumbersModel;
}

namespace works {

// What a preview load gives: a pooled texture or a tiled image, and the kind
// of source it came from. The caller owns both: it gives the texture back to
// the pools, or unloads the map, when done.
struct PreviewResult {
  core::TexturePtr Texture;
  std::shared_ptr<core::ImageMap> ImageMap;
  catalogue::PreviewResultType PreviewResultType = catalogue::PreviewResultType::Undefined;
};

// The square texture that raw preview bytes of a kind fill; nothing for the
// kinds that are not raw texture data (ScreenshotV2, Undefined).
struct RawPreviewFormat {
  int side = 0;
  engine::TextureFormat format = engine::TextureFormat::RGB24;
};
std::optional<RawPreviewFormat> RawPreviewFormatOf(catalogue::PreviewResultType type);

// Raw preview bytes (outside input) as a pooled, applied, clamped texture.
// Null, with an error logged and nothing borrowed, when the kind is not raw
// data or the bytes are not exactly the size of its texture.
core::TexturePtr DecodeRawPreview(std::span<const std::uint8_t> bytes, catalogue::PreviewResultType type);

class WorkData : public std::enable_shared_from_this<WorkData> {
 public:
  static constexpr auto RecordName = "WorkData";
  // Piece index -> the position recorded when it was filled (x, y, z), in
  // the order of filling.
  using HistoryMap = core::OrderedMap<std::int32_t, std::vector<float>>;

  // ---- stored members, in stored order ----
  core::DateTime Time;
  bool m_isReopened = false;
  std::string ImageID;
  std::shared_ptr<HistoryMap> History;
  std::string ProgressPath;
  bool Completed = false;
  std::int32_t MaxSymbolCount = 0;
  bool m_isSaving = false;
  bool m_loadingPreviewAsync = false;
  bool m_isAssetLoading = false;
  bool m_cancelLoadingPreview = false;
  bool m_isLoadingAsset = false;
  float m_loadingAssetProgress = 0;
  std::int32_t m_totalCount = 0;
  std::int32_t m_timeToWork = 0;

  template <class V>
  void Members(V& v) {
    v("Time", Time);
    v("m_isReopened", m_isReopened);
    v("ImageID", ImageID);
    v("History", History);
    v("ProgressPath", ProgressPath);
    v("Completed", Completed);
    v("MaxSymbolCount", MaxSymbolCount);
    v("m_isSaving", m_isSaving);
    v("m_loadingPreviewAsync", m_loadingPreviewAsync);
    v("m_isAssetLoading", m_isAssetLoading);
    v("m_cancelLoadingPreview", m_cancelLoadingPreview);
    v("m_isLoadingAsset", m_isLoadingAsset);
    v("m_loadingAssetProgress", m_loadingAssetProgress);
    v("m_totalCount", m_totalCount);
    v("m_timeToWork", m_timeToWork);
  }

  // A record read from a file carries the run-time marks as they stood when
  // it was saved; no operation of this run set them, so they start cleared.
  void OnDeserialized();

  // ---- run time only ----
  catalogue::ImageInfoPtr ImageInfo;
  bool AnimatedAlready = false;
  engine::Event<float> OnLoadingAssetProgressChanged;
  engine::Event<bool> OnLoadingAssetEnded;
  engine::Event<> OnLoadingCancel;

  WorkData() = default;
  ~WorkData();
  WorkData(const WorkData&) = delete;
  WorkData& operator=(const WorkData&) = delete;

  // A new work; an empty fileName gets a new random GUID stem, a missing
  // history a new empty one.
  static std::shared_ptr<WorkData> CreateNew(std::string id, bool ended, std::string fileName,
                                             std::shared_ptr<HistoryMap> history, catalogue::ImageInfoPtr imageInfo);
  // A new GUID in its 36-character lower-case hyphenated form.
  static std::string NewGuid();

  // Records a filled piece; a piece already recorded keeps its first position.
  void AddStep(std::int32_t imageIndex, const std::array<float, 3>& clickPos);
  void SetCompleted() { Completed = true; }
  // Restarts the work in memory (the same history map, emptied); the caller saves.
  void ClearHistory();

  bool IsBegined() const { return History && History->Count() > 0; }
  bool IsReopened() const { return m_isReopened && !IsBegined(); }
  std::int32_t ProgressCount() const { return History ? static_cast<std::int32_t>(History->Count()) : 0; }
  bool IsLoadingAsset() const { return m_isLoadingAsset; }
  std::int32_t TimeToWork() const { return m_timeToWork; }
  // Ignored once the work is completed.
  void TimeToWork(std::int32_t value) {
    if (!Completed) m_timeToWork = value;
  }
  std::int32_t TotalCount() const { return m_totalCount; }
  void TotalCount(std::int32_t value) { m_totalCount = value; }

  colouring::AssetImage* AssetImagePrefab() const;
  colouring::AssetImage* AssetImageInstance() const;
  void AssetImageInstance(colouring::AssetImage* instance);
  const std::shared_ptr<engine::AssetPackage>& AssetPackage() const { return m_assetBundleMain; }

  // Equal when the other work has the same ImageID (ordinal).
  bool Equals(const WorkData& other) const { return ImageID == other.ImageID; }
  friend bool operator==(const WorkData& a, const WorkData& b) { return a.Equals(b); }
  std::size_t GetHashCode() const { return std::hash<std::string>{}(ImageID); }
  // "Work data: <ProgressPath> (ID: <ImageID>)".
  std::string ToString() const;

  // ---- jobs on the picture's files ----

  // The work's preview (or screenshot, with withScreenshot for a begun
  // work), anchored to goController (the data manager's object when none):
  // null when the anchor goes, the load is cancelled or nothing usable came.
  engine::Task<std::shared_ptr<PreviewResult>> LoadPreviewAsync(bool withScreenshot,
                                                                engine::Handle<engine::GameObject> goController = {});
  void CancelLoadingPreview();
  // Stores a new screenshot of the work; the texture stays the caller's.
  engine::Task<bool> SetNewPreview(core::TexturePtr texture);
  // Turns an old-format screenshot texture (taken over) into the stored
  // tiled screenshot. False when it stored nothing.
  engine::Task<bool> ConvertToNewScreenshot(core::TexturePtr texture);
  void DeleteScreenshot();
  void DeletePreview();

  // Starts loading the picture's package; the outcome comes through OnLoadingAssetEnded.
  void TryLoad();
  engine::Task<void> TryLoadTask();
  engine::Task<void> TryLoadAssetImage();
  void CancelLoadingAsset();
  // Takes a package already loaded (a picture built in memory): builds its
  // template and gives it the number model. False, with an error logged,
  // when the package holds no picture.
  bool SetAssetPackage(std::shared_ptr<engine::AssetPackage> package, std::shared_ptr<colouring::NumbersModel> numbers);
  void UnloadAssetImage();

 private:
  engine::Task<std::shared_ptr<PreviewResult>> LoadPreviewInner(bool withScreenshot,
                                                                engine::Handle<engine::GameObject> anchor,
                                                                bool waitForMark, bool convertOld);
  void OnLoadingAssetProgressChangedHandler(float progress);

  std::shared_ptr<engine::AssetPackage> m_assetBundleMain;
  engine::Handle<colouring::AssetImage> m_assetImagePrefab;
  engine::Handle<colouring::AssetImage> m_assetImageInstance;
};

using WorkDataPtr = std::shared_ptr<WorkData>;

}  // namespace works
