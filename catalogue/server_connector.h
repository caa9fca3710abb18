#pragma once
// ServerConnector: the app's only client of the content server. One method
// per server file, each resuming on the main thread with the result or
// nothing. Every request is a plain GET (HEAD to time the hosts) of
// host + "db/" (or "db_test/" with GameConfig::TestServer) + path.
//
// Ordinary files go to the hosts in list order until one answers (any-host
// requests; the host that answered moves to the front and becomes the
// current host). Large downloads go to the fastest host after a HEAD timing
// of every host (first-host requests), which holds for 10 minutes unless a
// download stalls. In main-host mode (GameConfig::IsOnlyMainHost or
// TestServer) only the built-in main host is used and nothing is timed.
//
// Create it with std::make_shared: running requests keep it alive.
// Main thread only; JSON parsing and record building run on the pool.

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/api_url_info.h"
#include "catalogue/data_manager.h"
#include "catalogue/hosts_cache.h"
#include "catalogue/loading_status.h"
#include "core/date_time.h"
#include "engine/task.h"

namespace catalogue {

class ServerConnector : public ContentServer, public std::enable_shared_from_this<ServerConnector> {
 public:
  using Bytes = std::vector<std::uint8_t>;
  using Headers = std::map<std::string, std::string>;

  struct RequestResult {
    bool IsSuccess = false;
    std::string ResultString;
    std::optional<Bytes> ResultBytes;
    std::string Url;  // where the reply came from
  };
  using RequestResultPtr = std::shared_ptr<RequestResult>;
  using Predicate = std::function<bool(const RequestResultPtr&)>;

  // One host's timing during balancing.
  struct HostsSorted {
    std::string Host;
    float Timeout = std::numeric_limits<float>::max();
    bool IsError = false;
  };

  // The "images" file; the other names come from AppPathsConfig.
  static constexpr const char* ImagesServerFile = "images";

  // Largest reply accepted per kind, in bytes, each well above the largest
  // real file; a reply over it is aborted, logged and fails.
  static constexpr std::uint64_t MaxJsonBytes = 64ull << 20;
  static constexpr std::uint64_t MaxPackageBytes = 512ull << 20;
  static constexpr std::uint64_t MaxPreviewBytes = 32ull << 20;
  static constexpr std::uint64_t MaxIconBytes = 8ull << 20;

  // The built-in main host (main-host mode), the current App's. Tests and a
  // run against a local content folder point it elsewhere.
  static std::string MainHost();
  static void SetMainHost(std::string host);

  ServerConnector();
  ~ServerConnector() override;

  // ---- one method per server file ----

  // The root of "versions" when it is an object.
  engine::Task<std::optional<Json>> GetVersions() override;
  // "images" / "bonusimages" (nothing without network, without an answer,
  // or without a usable record); a root that is not an object throws.
  engine::Task<ImagesInfoPtr> GetImagesList() override;
  engine::Task<ImagesInfoPtr> GetBonusImages() override;
  // "news": nothing without network or answer; otherwise the root when it is
  // an object, else a null value (an empty news list).
  engine::Task<std::optional<Json>> GetNewsList() override;
  // "servers" with the budget `time` in seconds, from the current host only.
  // A bad reply throws (the held list is not replaced).
  engine::Task<ApiUrlInfoPtr> GetApiUrlInfo(float time);
  // "localization" as a table; failures are logged and give nothing. A
  // reply that is not JSON is refused like a failed one (the next host is
  // asked).
  engine::Task<std::shared_ptr<core::LockitInfo>> GetLockit() override;
  // The same file as trimmed text.
  engine::Task<std::optional<std::string>> GetLockitText() override;
  // "localization/localization/<local>" applied to `lockitInfo`.
  engine::Task<bool> UpdateLockitByLocal(std::string local, std::shared_ptr<core::LockitInfo> lockitInfo) override;
  // "rating"; failures are logged and give nothing; a reply that is not
  // JSON is refused.
  engine::Task<std::shared_ptr<ImagesRatingInfo>> GetRating() override;
  // Any host, 20 s, up to MaxPreviewBytes (previews, screenshots, number
  // models).
  engine::Task<std::optional<Bytes>> GetRawBytes(std::string fileName) override;
  // The same up to MaxIconBytes.
  engine::Task<std::optional<Bytes>> GetIconBytes(std::string fileName) override;
  engine::Task<std::optional<Bytes>> GetPackageBytes(std::string fileName, float timeout,
                                                     std::shared_ptr<LoadingStatus> status,
                                                     std::uint64_t maxBytes) override;
  // With `anyHost` any host (status unused); otherwise the first host after
  // balancing, reporting to and cancelled by `status`. Up to `maxBytes`.
  engine::Task<std::optional<Bytes>> GetRawBytes(std::string fileName, float timeout, bool anyHost,
                                                 std::shared_ptr<LoadingStatus> status,
                                                 std::uint64_t maxBytes = MaxPackageBytes);

  // ---- requests ----

  // host + "db/" or "db_test/" + path.
  static std::string FormUrl(const std::string& host, const std::string& path);
  // One GET; nothing on failure, which is logged. With a status: progress
  // every 0.5 s, the stall rule, and cancel. `maxBytes` 0: the kind's limit
  // (MaxJsonBytes for text, MaxPackageBytes for bytes). Redirects lead only
  // to `allowedHosts` when given.
  engine::Task<RequestResultPtr> RequestUrl(std::string url, float timeout, bool isStringResult,
                                            std::shared_ptr<LoadingStatus> status = nullptr,
                                            std::uint64_t maxBytes = 0, std::vector<std::string> allowedHosts = {});
  // One HEAD; the response headers, or nothing on failure (logged).
  engine::Task<std::optional<Headers>> RequestUrlHeaders(std::string url, float timeout,
                                                         std::vector<std::string> allowedHosts = {});
  static bool IsJsonPredicate(const RequestResultPtr& requestResult);

  // ---- hosts and balancing ----

  engine::Task<std::shared_ptr<ApiUrlInfo::HostList>> GetServerList(bool mainHost);
  // The first accepted result, or an empty one. A reply the predicate
  // refuses is logged. `maxBytes` as for RequestUrl.
  engine::Task<RequestResultPtr> AnyHostRequest(std::string targetFile, bool isStringResult, float time,
                                                Predicate predicate = nullptr, std::uint64_t maxBytes = 0);
  // The result from the first host after balancing, an empty result, or nothing.
  engine::Task<RequestResultPtr> FirstHostRequest(std::string targetFile, bool isStringResult, float time,
                                                  Predicate predicate = nullptr,
                                                  std::shared_ptr<LoadingStatus> status = nullptr,
                                                  std::uint64_t maxBytes = 0);
  engine::Task<bool> BalanceHosts(std::string targetFile);

  HostsCache& Hosts() { return m_hosts; }
  bool LastBalanceSuccess() const { return m_lastBalanceSuccess; }
  core::DateTime LastBalanced() const { return m_lastBalanced; }

  static bool IsMainHostMode();

 private:
  // The JSON fetch: any-host text request with the JSON test, parsed on the
  // pool; nothing on failure (a parse error is logged and goes to the crash
  // reporter). A root that is not an object is logged and returned.
  engine::Task<std::optional<Json>> GetJson(std::string path, float time);
  engine::Task<ImagesInfoPtr> GetCatalogue(std::string path);
  std::shared_ptr<ServerConnector> Keep();

  bool m_lastBalanceSuccess = false;
  core::DateTime m_lastBalanced = core::DateTime::MinValue();
  HostsCache m_hosts;
};

}  // namespace catalogue
