#pragma once
// The cached content-host list ("1.bin"): loaded from the downloaded copy,
// else the shipped one, refreshed from the server's "servers" file, saved,
// and reordered in memory by the server client's reports (which answer came
// from which host, how the hosts rank). The reports are not saved: the next
// start begins with the order of the last saved list.
//
// Owned by the ServerConnector; main thread only.

#include <memory>
#include <string>

#include "catalogue/api_url_info.h"
#include "engine/task.h"

namespace catalogue {

class ServerConnector;

class HostsCache {
 public:
  // The held list. While none is held, every call reads "1.bin" again (it
  // may be missing: null) and starts a refresh without waiting for it.
  engine::Task<ApiUrlInfoPtr> GetHosts(std::shared_ptr<ServerConnector> connector);
  // Asks the server for its host list (4 s); a list that came back is saved
  // to "1.bin" and, once the save has ended, held. Nothing changes otherwise.
  engine::Task<void> UpdateHosts(std::shared_ptr<ServerConnector> connector);

  // A request to `host` succeeded: it becomes the current host
  // (AppPathsConfig::SetHost) and the first of the held list.
  void SetSuccessHost(const std::string& host);
  // The latest timing order; ignored while no list is held.
  void SetPriorityHosts(std::shared_ptr<ApiUrlInfo::HostList> hosts);

  const ApiUrlInfoPtr& Held() const { return m_apiUrlInfo; }

 private:
  ApiUrlInfoPtr m_apiUrlInfo;
};

}  // namespace catalogue
