#pragma once
// WorkData: the player's progress on one catalogue picture, stored whole as
// one record file in the saves folder (stem + ".dat") by the saved-works
// index, which creates and caches the objects (one per picture key).
//
// Besides its data it fronts three jobs on the picture's files, each guarded
// so that one of its kind runs per work: the preview load for a cell, the
// screenshot save and the asset-package load before the colouring scene
// opens. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/image_info.h"
#include "catalogue/preview_result_type.h"
#include "core/date_time.h"
#include "core/ordered_map.h"
#include "engine/event.h"
#include "engine/task.h"

namespace works {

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

  // ---- run time only ----
  catalogue::ImageInfoPtr ImageInfo;
  bool AnimatedAlready = false;
  engine::Event<float> OnLoadingAssetProgressChanged;
  engine::Event<bool> OnLoadingAssetEnded;
  engine::Event<> OnLoadingCancel;
};

using WorkDataPtr = std::shared_ptr<WorkData>;

}  // namespace works
