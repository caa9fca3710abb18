/*
 * Downloads files from a list of content hosts and turns the replies into JSON, image catalogues,
 * ratings, tables or raw bytes. The public getters go through AnyHostRequest, which tries host
 * after host, or through FirstHostRequest, which times the hosts with BalanceHosts and then uses a
 * single one; both end in RequestUrl, which does the transfer. The host order lives in m_hosts,
 * while m_lastBalanced and m_lastBalanceSuccess decide how long a measured order stands. Parsing
 * runs on the pool, and most failures come back as null or an empty optional after a log line.
 */
#include "catalogue/server_connector.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "catalogue/internet_connection.h"
#include "catalogue/reply_reader.h"
#include "core/app_paths_config.h"
#include "core/crash_reporter.h"
#include "core/ddebug.h"
#include "core/game_config.h"
#include "core/lockit_info.h"
#include "engine/log.h"
#include "engine/scheduler.h"
#include "engine/slots.h"
#include "engine/time.h"
#include "engine/web/web_request.h"

namespace catalogue {

namespace {

// The host is kept in a slot of the engine's world, not in a global of this file. It starts as the
// default host, and the reference returned lets SetMainHost write the slot in place.
std::string& MainHostValue() {
  struct Slot {
    std::string host = core::AppPathsConfig::DefaultHost;
  };
  return engine::World().Get<Slot>().host;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// The result is a view into the caller's string, so it is valid only while that string is alive
// and unchanged. Text of nothing but white space gives an empty view. GetCatalogue relies on the
// view pointing into the original when it computes an offset.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

const core::GameConfig* Config() { return core::GameConfig::Instance(); }

// A null result, a failed one and one the predicate turns down are all treated alike. Without a
// predicate, success alone is enough, which is how raw bytes are accepted.
bool Accepted(const ServerConnector::RequestResultPtr& result, const ServerConnector::Predicate& predicate) {
  return result && result->IsSuccess && (!predicate || predicate(result));
}

// The one log line of a failed request or a refused reply: host, path and
// reason, server text escaped and cut.
void LogRefused(std::string_view url, std::string_view reason) {
  std::string_view rest = url;
  if (const size_t scheme = rest.find("://"); scheme != std::string_view::npos) rest.remove_prefix(scheme + 3);
  // Without a slash after the host, find gives npos: substr then takes the whole rest as the host,
  // and the path is logged as a single slash.
  const size_t slash = rest.find('/');
  const std::string_view host = rest.substr(0, slash);
  const std::string_view path = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
  core::DDebug::LogWarning("content server: host " + engine::web::LogExcerpt(host, 120) + ", path " +
                           engine::web::LogExcerpt(path, 200) + ": " + engine::web::LogExcerpt(reason));
}

// A request that ended without a reply (down, refused, reset, timed out)
// names its host as unreachable; one that got an answer says what was wrong.
void LogFailed(engine::WebRequest& request) {
  if (request.responseCode() == 0)
    core::DDebug::LogWarning("content server: " + engine::web::LogExcerpt(request.url()) +
                             " unreachable: " + engine::web::LogExcerpt(request.error()));
  else
    LogRefused(request.url(), request.error());
}

// What a reply starts with, for the log.
std::string ReplyExcerpt(const ServerConnector::RequestResult& result) {
  // Binary replies are described by size only. Text is returned whole, as LogRefused does the
  // cutting.
  if (result.ResultBytes) return std::to_string(result.ResultBytes->size()) + " bytes";
  return "\"" + result.ResultString + "\"";
}

std::string_view JsonTypeName(const Json& json) { return json.type_name(); }

}  // namespace

std::string ServerConnector::MainHost() { return MainHostValue(); }
void ServerConnector::SetMainHost(std::string host) {
  // FormUrl appends "db/" straight to the host, so the stored value has to end in a slash. An
  // empty host is stored as it is.
  if (!host.empty() && host.back() != '/') host += '/';
  MainHostValue() = std::move(host);
}

ServerConnector::ServerConnector() = default;
ServerConnector::~ServerConnector() = default;

// Coroutines here hold this pointer in a local, so the connector outlives their suspensions even
// if its owner lets go meanwhile. It is null when no shared_ptr owns the object, and then nothing
// is kept alive.
std::shared_ptr<ServerConnector> ServerConnector::Keep() { return weak_from_this().lock(); }

// Without a configuration this is false and the normal host list is used. When true, GetServerList
// gives only MainHost() and BalanceHosts has nothing to measure.
bool ServerConnector::IsMainHostMode() {
  const core::GameConfig* config = Config();
  return config && (config->IsOnlyMainHost || config->TestServer);
}

std::string ServerConnector::FormUrl(const std::string& host, const std::string& path) {
  const core::GameConfig* config = Config();
  return host + ((config && config->TestServer) ? "db_test/" : "db/") + path;
}

// A cheap look at the first and last characters, so a cut-off reply or an HTML page makes
// AnyHostRequest go on to the next host. For example, a body ending after {"a":1 is refused.
// Passing does not prove that the text parses, and an array passes as well as an object, so
// callers still check the root.
bool ServerConnector::IsJsonPredicate(const RequestResultPtr& requestResult) {
  if (!requestResult || !requestResult->IsSuccess) return false;
  const std::string_view text = Trim(requestResult->ResultString);
  if (text.empty()) return false;
  return (text.front() == '{' || text.front() == '[') && (text.back() == '}' || text.back() == ']');
}

// ---- single requests ----

engine::Task<ServerConnector::RequestResultPtr> ServerConnector::RequestUrl(std::string url, float timeout,
                                                                           bool isStringResult,
                                                                           std::shared_ptr<LoadingStatus> status,
                                                                           std::uint64_t maxBytes,
                                                                           std::vector<std::string> allowedHosts) {
  auto keep = Keep();
  auto result = std::make_shared<RequestResult>();
  auto request = engine::WebRequest::Get(std::move(url));
  request->SetTimeout(static_cast<int>(timeout));
  // A limit of 0 means the default for the kind of reply: MaxJsonBytes for text, MaxPackageBytes
  // for binary data.
  request->SetMaxBytes(maxBytes > 0 ? maxBytes : isStringResult ? MaxJsonBytes : MaxPackageBytes);
  request->SetAllowedHosts(std::move(allowedHosts));
  request->Send();
  // Without a status the request is simply awaited, so only its own timeout bounds it. With one,
  // the loop wakes every half second to publish progress, notice a cancel and detect a stall.
  if (!status) {
    co_await request->Wait();
  } else {
    // The baseline is the progress at the last real advance, so small gains add up. At 0.02 per
    // poll, the third poll is 0.06 above the baseline and resets the count. At 0.003 per poll, the
    // tenth is only 0.03 above it, and the download is dropped after about five seconds.
    int stallCount = 0;
    float baseline = 0;
    while (!request->IsDone() && !status->ShouldCancel()) {
      status->SetProgress(request->downloadProgress());
      co_await engine::Seconds(0.5);
      const float progress = request->downloadProgress();
      core::DDebug::Log("Loading progress: " + core::ToText(progress));
      ++stallCount;
      if (progress - baseline > 0.04f) {
        baseline = request->downloadProgress();
        stallCount = 0;
      } else if (stallCount >= 10) {
        // A download that ended during this last wait is kept.
        if (request->IsDone()) break;
        // Clearing this makes the next BalanceHosts call measure the hosts again instead of
        // relying on an order up to ten minutes old.
        m_lastBalanceSuccess = false;
        LogRefused(request->url(), "stalled; the download is dropped");
        request->Abort();
        co_return nullptr;
      }
    }
    // The loop ends on completion as well as on a cancel, so only a request still running is
    // aborted. A download that finished just before the cancel goes on to the checks below.
    if (!request->IsDone() && status->ShouldCancel()) request->Abort();
  }
  if (!request->IsDone()) co_return nullptr;  // cancelled
  if (request->IsHttpError() || request->IsNetworkError()) {
    // An error on a request that was cancelled is not logged, as it says nothing about the host.
    if (!(status && status->ShouldCancel())) LogFailed(*request);
    co_return nullptr;
  }
  result->IsSuccess = true;
  result->Url = request->url();
  if (isStringResult) {
    // Room after the text, so the catalogue reader reads it in place.
    const auto& bytes = request->Bytes();
    // The reserve has to come before the assign: filling within the capacity keeps the spare
    // bytes, and ReplyBuffer later finds them there instead of reallocating.
    result->ResultString.reserve(bytes.size() + kReplyPadding);
    result->ResultString.assign(bytes.begin(), bytes.end());
  }
  else result->ResultBytes = request->Bytes();
  co_return result;
}

// Sends a HEAD request, so no body is transferred; BalanceHosts uses it to time a host. An empty
// optional means the host failed, which has been logged by then. No member is touched after the
// wait, so no Keep() is held.
engine::Task<std::optional<ServerConnector::Headers>> ServerConnector::RequestUrlHeaders(std::string url,
                                                                                        float timeout,
                                                                                        std::vector<std::string> allowedHosts) {
  auto request = engine::WebRequest::Head(std::move(url));
  request->SetTimeout(static_cast<int>(timeout));
  request->SetAllowedHosts(std::move(allowedHosts));
  request->Send();
  co_await request->Wait();
  if (request->IsHttpError() || request->IsNetworkError()) {
    LogFailed(*request);
    co_return std::nullopt;
  }
  co_return request->ResponseHeaders();
}

// ---- hosts and balancing ----

engine::Task<std::shared_ptr<ApiUrlInfo::HostList>> ServerConnector::GetServerList(bool mainHost) {
  // This mode comes first and overrides both the argument and the known hosts.
  if (IsMainHostMode()) co_return std::make_shared<ApiUrlInfo::HostList>(std::vector<std::string>{MainHost()});
  // For the file that GetApiUrlInfo fetches, m_hosts is not consulted and the configured host is
  // used directly. The same single host serves as the fallback when no host information is
  // available.
  if (!mainHost) {
    auto keep = Keep();
    ApiUrlInfoPtr info = co_await m_hosts.GetHosts(keep);
    if (info && info->DataUrls) co_return info->DataUrls;
  }
  co_return std::make_shared<ApiUrlInfo::HostList>(std::vector<std::string>{core::AppPathsConfig::Host()});
}

// Tries the hosts in list order until one gives an acceptable reply. The result is never null:
// when every host fails, or there are none, the caller gets a fresh RequestResult and has to look
// at IsSuccess.
engine::Task<ServerConnector::RequestResultPtr> ServerConnector::AnyHostRequest(std::string targetFile,
                                                                               bool isStringResult, float time,
                                                                               Predicate predicate,
                                                                               std::uint64_t maxBytes) {
  auto keep = Keep();
  const bool mainHost = targetFile == core::AppPathsConfig::ApiUrlInfoServer;
  std::shared_ptr<ApiUrlInfo::HostList> list = co_await GetServerList(mainHost);
  // The copy stays fixed while the loop awaits, whatever happens to the shared list. It also
  // serves as the set of allowed hosts for each request.
  const std::vector<std::string> hosts = list ? std::vector<std::string>(list->begin(), list->end())
                                              : std::vector<std::string>{};
  const double start = engine::Time::timeAsDouble();
  for (const std::string& host : hosts) {
    float perTry;
    // A negative time gives each host 4 seconds, and 20 or more gives each host the full time. In
    // between, the hosts share the time but none gets less than 4. With 7, the first may use up to
    // 7; if it fails after 5, the next gets max(4, 2) = 4. The total can therefore exceed the time
    // asked for, and a time of 3 always becomes 4.
    if (time < 0) perTry = 4;
    else if (time >= 20) perTry = time;
    else perTry = std::max(4.0f, time - static_cast<float>(engine::Time::timeAsDouble() - start));
    const std::string url = FormUrl(host, targetFile);
    RequestResultPtr result = co_await RequestUrl(url, perTry, isStringResult, nullptr, maxBytes, hosts);
    if (Accepted(result, predicate)) {
      m_hosts.SetSuccessHost(host);
      co_return result;
    }
    // Only replies that arrived and were turned down are logged here; RequestUrl has already
    // logged the failed requests and returned null for them.
    if (result && result->IsSuccess) LogRefused(url, "reply refused: " + ReplyExcerpt(*result));
  }
  co_return std::make_shared<RequestResult>();
}

// Asks one host only, without falling back to the others, and passes the status on for progress
// and cancelling. Null means there was no connection, no answering host or an empty list; a failed
// or refused download gives a fresh RequestResult instead. Callers have to test both.
engine::Task<ServerConnector::RequestResultPtr> ServerConnector::FirstHostRequest(
    std::string targetFile, bool isStringResult, float time, Predicate predicate,
    std::shared_ptr<LoadingStatus> status, std::uint64_t maxBytes) {
  auto keep = Keep();
  const bool balanced = co_await BalanceHosts(targetFile);
  if (!balanced) co_return nullptr;
  const bool mainHost = targetFile == core::AppPathsConfig::ApiUrlInfoServer;
  std::shared_ptr<ApiUrlInfo::HostList> list = co_await GetServerList(mainHost);
  if (!list || list->empty()) co_return nullptr;
  // Read after BalanceHosts has handed its order to m_hosts, so the list has to be fetched here
  // and not before the balancing.
  const std::string host = list->front();
  const std::string url = FormUrl(host, targetFile);
  std::vector<std::string> hosts(list->begin(), list->end());
  RequestResultPtr result = co_await RequestUrl(url, time < 0 ? 4.0f : time, isStringResult, std::move(status),
                                                maxBytes, std::move(hosts));
  if (Accepted(result, predicate)) co_return result;
  if (result && result->IsSuccess) LogRefused(url, "reply refused: " + ReplyExcerpt(*result));
  co_return std::make_shared<RequestResult>();
}

// Times a HEAD request for the target file on each host and gives m_hosts the list sorted by
// answer time. True means the host list can be used, either freshly measured, measured recently or
// fixed by the main host mode. False means no connection or no host that answered.
engine::Task<bool> ServerConnector::BalanceHosts(std::string targetFile) {
  auto keep = Keep();
  if (!InternetConnection::IsAvailable()) co_return false;
  if (IsMainHostMode()) co_return true;
  // A successful measurement stands for ten minutes, unless a stalled download clears the flag
  // first.
  if (m_lastBalanceSuccess && core::DateTime::UtcNow() - m_lastBalanced < core::TimeSpan::FromMinutes(10))
    co_return true;
  std::shared_ptr<ApiUrlInfo::HostList> list = co_await GetServerList(false);
  const std::vector<std::string> hosts = list ? std::vector<std::string>(list->begin(), list->end())
                                              : std::vector<std::string>{};
  std::vector<HostsSorted> timed;
  timed.reserve(hosts.size());
  // The hosts are timed one after another, so the probes do not compete for bandwidth, but slow
  // hosts add up: with a 2 second timeout, five silent hosts take about ten seconds.
  for (const std::string& host : hosts) {
    const double sent = engine::Time::timeAsDouble();
    std::optional<Headers> headers = co_await RequestUrlHeaders(FormUrl(host, targetFile), 2, hosts);
    HostsSorted entry;
    entry.Host = host;
    if (headers) {
      entry.Timeout = static_cast<float>(engine::Time::timeAsDouble() - sent);
    } else {
      // Timeout keeps the default that HostsSorted gives it. The sort below compares Timeout
      // alone, so that default decides where a failed host lands.
      entry.IsError = true;
    }
    timed.push_back(std::move(entry));
  }
  const bool anyAnswered = std::any_of(timed.begin(), timed.end(), [](const HostsSorted& h) { return !h.IsError; });
  if (!anyAnswered) {
    // Without this an earlier success could still count, and the next call would skip the probes.
    m_lastBalanceSuccess = false;
    co_return false;
  }
  // Stable, so hosts with equal times keep their list order: times of 0.30, 0.12 and 0.30 give
  // second, first, third.
  std::stable_sort(timed.begin(), timed.end(),
                   [](const HostsSorted& a, const HostsSorted& b) { return a.Timeout < b.Timeout; });
  auto ordered = std::make_shared<ApiUrlInfo::HostList>();
  for (const HostsSorted& h : timed) ordered->push_back(h.Host);
  m_hosts.SetPriorityHosts(std::move(ordered));
  m_lastBalanced = core::DateTime::UtcNow();
  m_lastBalanceSuccess = true;
  co_return true;
}

// ---- server files ----

engine::Task<std::optional<Json>> ServerConnector::GetJson(std::string path, float time) {
  auto keep = Keep();
  RequestResultPtr result = co_await AnyHostRequest(std::move(path), true, time, &IsJsonPredicate);
  if (!result || !result->IsSuccess) co_return std::nullopt;
  try {
    // The text moves into the closure, so the pool job owns what it parses. Only ResultString is
    // emptied; Url is still needed for the log lines below.
    auto parse = [text = std::move(result->ResultString)] { return Json::parse(text); };
    Json root = co_await engine::RunOnPool(std::move(parse));
    if (!root.is_object())
      LogRefused(result->Url, std::string("JSON root is ") + std::string(JsonTypeName(root)) + ", not an object");
    co_return root;
  } catch (const std::exception& e) {
    LogRefused(result->Url, std::string("unreadable JSON: ") + e.what());
    core::CrashReporter::RecordException(e.what());
  }
  co_return std::nullopt;
}

engine::Task<std::optional<Json>> ServerConnector::GetVersions() {
  std::optional<Json> root = co_await GetJson(core::AppPathsConfig::VersionsServer, 3);
  if (!root || !root->is_object()) co_return std::nullopt;
  co_return root;
}

// Returns null when offline, when no host gives an acceptable reply, when the reader fails or when
// no record results. A reply that is JSON-like but not an object throws instead, outside the try
// block, so the exception reaches whoever awaits GetImagesList or GetBonusImages.
engine::Task<ImagesInfoPtr> ServerConnector::GetCatalogue(std::string path) {
  if (!InternetConnection::IsAvailable()) co_return nullptr;
  auto keep = Keep();
  RequestResultPtr result = co_await AnyHostRequest(std::move(path), true, 3, &IsJsonPredicate);
  if (!result || !result->IsSuccess) co_return nullptr;
  const std::string_view text = Trim(result->ResultString);
  // IsJsonPredicate lets arrays through, so the opening brace is checked again here.
  if (text.empty() || text.front() != '{') {
    LogRefused(result->Url, "catalogue reply is not a JSON object");
    throw std::runtime_error("catalogue reply is not a JSON object");
  }
  // The catalogue's own reader: a generic ordered parse is slow on large
  // replies. It reads the body where it is.
  const std::size_t offset = static_cast<std::size_t>(text.data() - result->ResultString.data());
  // The offset is taken before the string is moved, as a pointer into it might not survive the
  // move. For a 100 byte body with one newline at each end, the offset is 1 and the length 98, so
  // the reader sees neither newline.
  auto build = [reply = ReplyBuffer(std::move(result->ResultString), offset, text.size())] {
    return ImagesInfo::CreateFromReplyText(reply);
  };
  ImagesInfoPtr images;
  try {
    images = co_await engine::RunOnPool(std::move(build));
  } catch (const std::exception& e) {
    core::DDebug::LogError(std::string("catalogue reply unreadable: ") + engine::web::LogExcerpt(e.what()));
    core::CrashReporter::RecordException(e.what());
    co_return nullptr;
  }
  // A catalogue without records counts as a failure, so callers do not mistake it for a valid
  // empty one.
  if (!images || images->Count() == 0) {
    LogRefused(result->Url, "catalogue reply without a usable record");
    co_return nullptr;
  }
  co_return images;
}

engine::Task<ImagesInfoPtr> ServerConnector::GetImagesList() {
  ImagesInfoPtr images = co_await GetCatalogue(ImagesServerFile);
  co_return images;
}

engine::Task<ImagesInfoPtr> ServerConnector::GetBonusImages() {
  ImagesInfoPtr images = co_await GetCatalogue(core::AppPathsConfig::BonusImagesHost);
  co_return images;
}

// Three outcomes: an empty optional when offline or without a readable reply, a null Json when the
// reply was read but is not an object, and the object itself otherwise.
engine::Task<std::optional<Json>> ServerConnector::GetNewsList() {
  if (!InternetConnection::IsAvailable()) co_return std::nullopt;
  std::optional<Json> root = co_await GetJson(core::AppPathsConfig::NewsServer, 3);
  if (!root) co_return std::nullopt;
  if (!root->is_object()) co_return Json();
  co_return root;
}

engine::Task<ApiUrlInfoPtr> ServerConnector::GetApiUrlInfo(float time) {
  std::optional<Json> root = co_await GetJson(core::AppPathsConfig::ApiUrlInfoServer, time);
  if (!root) co_return nullptr;
  auto info = std::make_shared<ApiUrlInfo>();
  // A readable reply that is not an object still yields an info, initialised from null; only a
  // missing or unparsable reply returns null. The pointer refers to the local root, which ends
  // with this coroutine.
  info->Init(root->is_object() ? &*root : nullptr);
  co_return info;
}

// Gives the trimmed text unparsed. It has only passed IsJsonPredicate, so GetLockit still has to
// expect an exception when building the table from it.
engine::Task<std::optional<std::string>> ServerConnector::GetLockitText() {
  RequestResultPtr result =
      co_await AnyHostRequest(core::AppPathsConfig::LockitServerFile, true, 7, &IsJsonPredicate);
  if (!result || !result->IsSuccess) co_return std::nullopt;
  const std::string_view text = Trim(result->ResultString);
  if (text.empty()) co_return std::nullopt;
  co_return std::string(text);
}

engine::Task<std::shared_ptr<core::LockitInfo>> ServerConnector::GetLockit() {
  std::optional<std::string> text = co_await GetLockitText();
  if (!text) co_return nullptr;
  try {
    std::shared_ptr<core::LockitInfo> table = co_await core::LockitInfo::CreateNew(std::move(*text));
    co_return table;
  } catch (const std::exception& e) {
    core::DDebug::LogError(std::string("lockit not on server: error\n") + engine::web::LogExcerpt(e.what()));
  }
  co_return nullptr;
}

engine::Task<bool> ServerConnector::UpdateLockitByLocal(std::string local,
                                                        std::shared_ptr<core::LockitInfo> lockitInfo) {
  std::string path = std::string(core::AppPathsConfig::LockitServerFile) + "/localization/" + local;
  std::optional<Json> root = co_await GetJson(std::move(path), 7);
  // The table is checked only after the download, so a null one still costs a request and then
  // gives false.
  if (!root || !root->is_object() || !lockitInfo) co_return false;
  co_return lockitInfo->UpdateLocal(local, *root);
}

engine::Task<std::shared_ptr<ImagesRatingInfo>> ServerConnector::GetRating() {
  RequestResultPtr result = co_await AnyHostRequest(core::AppPathsConfig::RatingServer, true, 7, &IsJsonPredicate);
  if (!result || !result->IsSuccess) co_return nullptr;
  try {
    const std::string_view trimmed = Trim(result->ResultString);
    if (trimmed.empty()) co_return nullptr;
    // The closure gets its own copy of the trimmed text, because the view points into the result's
    // string.
    auto parse = [text = std::string(trimmed)] { return Json::parse(text); };
    Json root = co_await engine::RunOnPool(std::move(parse));
    if (!root.is_object() || root.empty()) {
      LogRefused(result->Url, "rating reply is not an object with members");
      co_return nullptr;
    }
    // The root is checked before this second pool job, so ImagesRatingInfo is built only from an
    // object with members. Initialized then tells whether the build took hold.
    auto build = [reply = std::move(root)] { return std::make_shared<ImagesRatingInfo>(reply); };
    std::shared_ptr<ImagesRatingInfo> rating = co_await engine::RunOnPool(std::move(build));
    if (!rating || !rating->Initialized) co_return nullptr;
    co_return rating;
  } catch (const std::exception& e) {
    core::DDebug::LogError(std::string("rating not on server: error\n") + engine::web::LogExcerpt(e.what()));
  }
  co_return nullptr;
}

engine::Task<std::optional<ServerConnector::Bytes>> ServerConnector::GetRawBytes(std::string fileName) {
  // At 20 seconds AnyHostRequest no longer divides the time: each host tried gets the full 20.
  std::optional<Bytes> bytes = co_await GetRawBytes(std::move(fileName), 20, true, nullptr, MaxPreviewBytes);
  co_return bytes;
}

engine::Task<std::optional<ServerConnector::Bytes>> ServerConnector::GetIconBytes(std::string fileName) {
  std::optional<Bytes> bytes = co_await GetRawBytes(std::move(fileName), 20, true, nullptr, MaxIconBytes);
  co_return bytes;
}

// Uses the single-host path, as anyHost is false, so the status can report progress and cancel,
// and a stalled download is dropped.
engine::Task<std::optional<ServerConnector::Bytes>> ServerConnector::GetPackageBytes(
    std::string fileName, float timeout, std::shared_ptr<LoadingStatus> status, std::uint64_t maxBytes) {
  std::optional<Bytes> bytes = co_await GetRawBytes(std::move(fileName), timeout, false, std::move(status), maxBytes);
  co_return bytes;
}

engine::Task<std::optional<ServerConnector::Bytes>> ServerConnector::GetRawBytes(std::string fileName,
                                                                                float timeout, bool anyHost,
                                                                                std::shared_ptr<LoadingStatus> status,
                                                                                std::uint64_t maxBytes) {
  auto keep = Keep();
  RequestResultPtr result;
  // Only the single-host branch passes the status on; with anyHost it is ignored. Neither has a
  // predicate, so any successful reply is accepted.
  if (anyHost) {
    result = co_await AnyHostRequest(std::move(fileName), false, timeout, nullptr, maxBytes);
  } else {
    result = co_await FirstHostRequest(std::move(fileName), false, timeout, nullptr, std::move(status), maxBytes);
  }
  // The null check is needed because FirstHostRequest may return null, unlike AnyHostRequest. The
  // bytes are moved out, not copied, as the result is not used again.
  if (!result || !result->IsSuccess || !result->ResultBytes) co_return std::nullopt;
  co_return std::move(*result->ResultBytes);
}

}  // namespace catalogue
