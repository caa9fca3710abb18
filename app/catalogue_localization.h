#pragma once
// The localisation's data source over the catalogue: the data manager loads
// and fetches the table while it exists (catalogue::DataManager::Instance());
// without one the localisation reads its local files.

#include <memory>
#include <string>

#include "shell/localization_manager.h"

namespace app {

class CatalogueLocalization final : public shell::LocalizationDataSource {
 public:
  bool Available() const override;
  engine::Task<bool> IsNeedUpdateLocalizationAsync() override;
  engine::Task<bool> IsNeedUpdateLocalizationAsync(std::string local) override;
  engine::Task<std::shared_ptr<core::LockitInfo>> GetLockit(bool isServer) override;
  engine::Task<bool> UpdateLockitByLocal(std::string local, std::shared_ptr<core::LockitInfo> lockitInfo) override;
  int VersionLocalization() override;
};

}  // namespace app
