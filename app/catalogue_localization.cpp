/*
 * Answers the localisation's questions by passing them to the data manager, which is looked up
 * afresh on every call, so no pointer to it is kept between calls. While no manager exists, the
 * answers are false, null or 0, and nothing is awaited.
 */
#include "app/catalogue_localization.h"

#include <utility>

#include "catalogue/data_manager.h"

namespace app {

using catalogue::DataManager;

bool CatalogueLocalization::Available() const { return DataManager::Instance() != nullptr; }

engine::Task<bool> CatalogueLocalization::IsNeedUpdateLocalizationAsync() {
  DataManager* data = DataManager::Instance();
  if (!data) co_return false;
  const bool need = co_await data->IsNeedUpdateLocalizationAsync();
  co_return need;
}

// `local` is taken by value, so the coroutine's own frame holds the text while the call is
// suspended. It can then be moved on, as it is not read again.
engine::Task<bool> CatalogueLocalization::IsNeedUpdateLocalizationAsync(std::string local) {
  DataManager* data = DataManager::Instance();
  if (!data) co_return false;
  const bool need = co_await data->IsNeedUpdateLocalizationAsync(std::move(local));
  co_return need;
}

engine::Task<std::shared_ptr<core::LockitInfo>> CatalogueLocalization::GetLockit(bool isServer) {
  DataManager* data = DataManager::Instance();
  if (!data) co_return nullptr;
  std::shared_ptr<core::LockitInfo> table = co_await data->GetLockit(isServer);
  co_return table;
}

engine::Task<bool> CatalogueLocalization::UpdateLockitByLocal(std::string local,
                                                              std::shared_ptr<core::LockitInfo> lockitInfo) {
  DataManager* data = DataManager::Instance();
  if (!data) co_return false;
  const bool updated = co_await data->UpdateLockitByLocal(std::move(local), std::move(lockitInfo));
  co_return updated;
}

int CatalogueLocalization::VersionLocalization() {
  const DataManager* data = DataManager::Instance();
  return data ? data->VersionLocalization() : 0;
}

}  // namespace app
