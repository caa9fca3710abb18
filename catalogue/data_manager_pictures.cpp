// DataManager: a picture's files (packages, number models, previews,
// screenshots). Placeholders until the loaders land: nothing is found.

#include "catalogue/data_manager.h"
#include "colouring/numbers_model.h"
#include "core/file_names.h"
#include "core/image_map.h"
#include "core/local_data_manager.h"
#include "engine/package/asset_package.h"
#include "works/work_data.h"

namespace catalogue {

engine::Task<std::shared_ptr<engine::AssetPackage>> DataManager::GetAssetImage(std::string, std::string,
                                                                               std::function<void(float)>,
                                                                               std::shared_ptr<works::WorkData>) {
  co_return nullptr;
}

engine::Task<std::shared_ptr<colouring::NumbersModel>> DataManager::GetNumberModel(std::string, std::string) {
  co_return nullptr;
}

void DataManager::GetPreviewBytes(std::string, std::string, std::string, std::string, bool,
                                  PreviewCallback endLoadingCallback) {
  if (endLoadingCallback) endLoadingCallback({}, PreviewResultType::Undefined);
}

void DataManager::CancelLoadingPreview(const std::string&) {}

engine::Task<std::shared_ptr<core::ImageMap>> DataManager::GetScreenshotMap(std::string, std::string) {
  co_return nullptr;
}

engine::Task<bool> DataManager::SetScreenshotMap(std::string, std::shared_ptr<core::ImageMap>) { co_return false; }

void DataManager::DeletePreview(const std::string& imageId, bool isOldOnly) {
  if (!core::CheckedFileName(imageId, "image key")) return;
  core::LocalDataManager::DeleteLocalFile(imageId + PREVIEW_EXT);
  if (!isOldOnly) core::LocalDataManager::DeleteLocalFile(imageId + PREVIEW_EXT_NEW);
}

void DataManager::DeleteScreenshot(const std::string& imageId, bool isOldOnly) {
  if (!core::CheckedFileName(imageId, "image key")) return;
  core::LocalDataManager::DeleteLocalFile(imageId + SCREENSHOT_EXT);
  if (!isOldOnly) core::LocalDataManager::DeleteLocalFile(imageId + SCREENSHOT_EXT_NEW);
}

}  // namespace catalogue
