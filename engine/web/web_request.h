#pragma once
// engine::WebRequest: one HTTP GET, HEAD or POST (or a file:// read) run by
// the engine's web worker, a single thread driving libcurl's multi interface.
//
//   auto request = engine::WebRequest::Get(url);
//   request->SetTimeout(4);
//   request->Send();
//   co_await request->Wait();             // resumes on the main thread
//   if (request->IsSuccess()) use(request->Text());
//
// Everything but the worker runs on the main thread. The time-out counts on
// the current App's clock (so a test's fake clock drives it) and is checked
// whenever the request is asked whether it is done, which Wait() does once
// per frame. The worker only keeps a generous hard limit of its own as a
// safety net. Each App has its own worker, started by its first request and
// joined when the App goes. Destroying a request, or the App with the
// coroutines that hold requests, aborts what is still in flight; a request
// that outlives its App ends with "Request aborted".

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/scheduler.h"

namespace engine {

namespace web {
struct Transfer;
class Worker;
}

class WebRequest {
 public:
  enum class Method { Get, Head, Post };
  enum class Result { InProgress, Success, ConnectionError, ProtocolError };

  // One file part of a multipart form.
  struct FormFile {
    std::string field;        // the part's name
    std::string fileName;
    std::string contentType;
    std::vector<std::uint8_t> data;
  };

  static std::shared_ptr<WebRequest> Get(std::string url);
  static std::shared_ptr<WebRequest> Head(std::string url);
  // A POST of `body` as `contentType`. A POST never follows a redirect: a
  // 3xx answer ends it as it is.
  static std::shared_ptr<WebRequest> Post(std::string url, std::vector<std::uint8_t> body, std::string contentType);
  static std::shared_ptr<WebRequest> Post(std::string url, std::string_view body, std::string contentType);
  // A POST of a multipart form ("multipart/form-data") of file parts.
  static std::shared_ptr<WebRequest> PostForm(std::string url, std::vector<FormFile> files);

  WebRequest(Method method, std::string url);
  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  Method method() const { return m_method; }
  const std::string& url() const { return m_url; }

  // Whole seconds; 0 or less: no time-out of its own. Set before Send.
  void SetTimeout(int seconds) { m_timeout = seconds; }
  int timeout() const { return m_timeout; }

  // Largest body accepted, in bytes; 0: no limit. A reply that declares or
  // delivers more is aborted and fails with a connection error "Reply over
  // N bytes". Set before Send.
  void SetMaxBytes(std::uint64_t bytes) { m_maxBytes = bytes; }
  std::uint64_t maxBytes() const { return m_maxBytes; }

  // Hosts ("host:port", or addresses whose host and port are taken) that a
  // redirect may lead to; empty: any host. Set before Send. At most
  // kMaxRedirects redirects are followed, to http or https only; any other
  // fails with a connection error naming the reason.
  void SetAllowedHosts(std::vector<std::string> hosts);

  // A header sent with the request (a later one of the same name replaces
  // it). A name that is not a plain token, or a value with a line break or
  // another control character, is refused (logged without the value, which
  // may be a secret) and false returned. Set before Send.
  bool SetRequestHeader(std::string name, std::string value);

  // Hands the request to the worker. Only http, https and file addresses are
  // fetched; anything else fails at once with a connection error. A second
  // call does nothing.
  void Send();
  bool IsSent() const { return m_sent; }

  // Stops the transfer; the request is then done with a connection error
  // "Request aborted". Nothing happens once it is done.
  void Abort();

  // True once the transfer ended (success, error, time-out or abort). Also
  // applies the time-out.
  bool IsDone();
  Result result();
  // Status code of the response (0 for file:// and before a response).
  long responseCode() const;
  // The error text: the transfer's message, "Request timeout", "Request
  // aborted", "Unsupported protocol", or "HTTP error 404" for a status >= 400.
  const std::string& error();

  // Done with an HTTP status of 400 or more.
  bool IsHttpError();
  // Done without a connection (transfer, abort, time-out) error.
  bool IsNetworkError();
  bool IsSuccess() { return IsDone() && result() == Result::Success; }

  // 0..1: received / Content-Length while the length is known, 0 before and
  // without one, 1 once done with success.
  float downloadProgress();
  std::uint64_t downloadedBytes() const;

  // The response, once done (empty before).
  const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
  std::string Text() const { return std::string(m_bytes.begin(), m_bytes.end()); }
  // Response headers by name as the server sent it; the last one of a name
  // wins. Only those of the final response after redirects.
  const std::map<std::string, std::string>& ResponseHeaders() const { return m_headers; }
  // A header by name, case-insensitively.
  std::optional<std::string> GetResponseHeader(std::string_view name) const;

  // Awaitable: resumes on the main thread in the first frame that finds the
  // request done (at once when it already is or was never sent).
  struct DonePredicate {
    WebRequest* request;
    bool operator()() const { return !request->IsSent() || request->IsDone(); }
  };
  auto Wait() { return engine::Until(DonePredicate{this}); }

 private:
  void Collect();
  void Finish(Result result, std::string error);
  double Now() const;

  Method m_method;
  std::string m_url;
  int m_timeout = 0;
  std::uint64_t m_maxBytes = 0;
  std::vector<std::string> m_allowedHosts;  // "host:port", lower case
  std::vector<std::pair<std::string, std::string>> m_requestHeaders;
  std::vector<std::uint8_t> m_upload;       // a POST's body
  std::string m_uploadType;                 // its content type
  std::vector<FormFile> m_form;             // a multipart POST's parts
  bool m_sent = false;
  bool m_done = false;
  double m_startTime = 0;
  Result m_result = Result::InProgress;
  long m_responseCode = 0;
  std::string m_error;
  std::vector<std::uint8_t> m_bytes;
  std::map<std::string, std::string> m_headers;
  std::shared_ptr<web::Transfer> m_transfer;
  std::weak_ptr<web::Worker> m_worker;
};

namespace web {
// Redirects one request follows at most.
inline constexpr int kMaxRedirects = 5;
// "host:port" of an http(s) address, lower case, with the scheme's default
// port when none is given; empty when it is no such address.
std::string HostOf(std::string_view url);
// Text from a server made fit for one log line: control characters and
// other bytes outside printable ASCII as escapes ("\n", "\x1b"), cut to
// `maxChars` characters of the text with "..." after a cut.
std::string LogExcerpt(std::string_view text, std::size_t maxChars = 300);
// The worker's hard limit on one transfer, in seconds (a safety net; the
// request's own time-out is normally far shorter).
inline constexpr long kHardTimeoutSeconds = 600;
// Transfers the current App's worker is running now (tests check that
// aborts are released).
std::size_t ActiveTransfers();
}  // namespace web

}  // namespace engine
