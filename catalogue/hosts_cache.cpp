/*
 * Hands out the host list from memory or from the local file without waiting for the server, while
 * a background refresh may replace it, on disk first and then in memory. Host reports reorder
 * whichever list is held at that moment.
 */
#include "catalogue/hosts_cache.h"

#include <exception>

#include "catalogue/server_connector.h"
#include "core/app_paths_config.h"
#include "core/ddebug.h"
#include "core/local_data_manager.h"

namespace catalogue {

engine::Task<ApiUrlInfoPtr> HostsCache::GetHosts(std::shared_ptr<ServerConnector> connector) {
  if (m_apiUrlInfo) co_return m_apiUrlInfo;
  ApiUrlInfoPtr stored = co_await core::LocalDataManager::GetLocalFile<ApiUrlInfo>(core::AppPathsConfig::ApiUrlInfoFile);
  if (stored) stored->DropUnsafeHosts();
  m_apiUrlInfo = std::move(stored);
  // Started after the assignment above: the other way round, the stored list could overwrite a
  // fresher one.
  engine::Forget(UpdateHosts(std::move(connector)));
  co_return m_apiUrlInfo;
}

engine::Task<void> HostsCache::UpdateHosts(std::shared_ptr<ServerConnector> connector) {
  if (!connector) co_return;
  ApiUrlInfoPtr fresh;
  try {
    fresh = co_await connector->GetApiUrlInfo(4);
  } catch (const std::exception& e) {
    core::DDebug::LogError(std::string("Host list refresh failed: ") + e.what());
    co_return;
  }
  if (!fresh) co_return;
  // Outside the try block, so an exception from the save skips the assignment and leaves the old
  // list held.
  co_await core::LocalDataManager::SaveToLocalFileAsync(core::AppPathsConfig::ApiUrlInfoFile, fresh);
  m_apiUrlInfo = std::move(fresh);
}

void HostsCache::SetSuccessHost(const std::string& host) {
  core::AppPathsConfig::SetHost(host);
  if (m_apiUrlInfo) m_apiUrlInfo->SetSuccessHost(host);
}

void HostsCache::SetPriorityHosts(std::shared_ptr<ApiUrlInfo::HostList> hosts) {
  if (m_apiUrlInfo) m_apiUrlInfo->SetPriorityHost(std::move(hosts));
}

}  // namespace catalogue
