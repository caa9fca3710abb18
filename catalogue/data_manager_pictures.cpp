// DataManager: deleting a picture's cached preview and screenshot files.

#include "catalogue/data_manager.h"
#include "core/file_names.h"
#include "core/local_data_manager.h"

namespace catalogue {

void DataManager::DeletePreview(const std::string& imageId, bool isOldOnly) {
  if (!core::CheckedFileName(imageId, "image key")) return;
  core::LocalDataManager::DeleteLocalFile(imageId + PREVIEW_EXT);
  // The conversion of the old preview goes with it.
  core::LocalDataManager::DeleteLocalFile(imageId + PREVIEW_MAP_EXT);
  if (!isOldOnly) core::LocalDataManager::DeleteLocalFile(imageId + PREVIEW_EXT_NEW);
}

void DataManager::DeleteScreenshot(const std::string& imageId, bool isOldOnly) {
  if (!core::CheckedFileName(imageId, "image key")) return;
  core::LocalDataManager::DeleteLocalFile(imageId + SCREENSHOT_EXT);
  if (!isOldOnly) core::LocalDataManager::DeleteLocalFile(imageId + SCREENSHOT_EXT_NEW);
}

}  // namespace catalogue
