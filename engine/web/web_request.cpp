/*
 * Runs HTTP, HTTPS and file requests in the background with libcurl. Send puts a request's
 * settings into a Transfer and queues it on the world's Worker, whose thread drives the transfers
 * through one multi handle and fills in the response from callbacks. Once the worker sets `done`,
 * the request's next poll through IsDone moves the reply out and settles the result. A redirect
 * restarts the same Transfer on a new easy handle after its target is checked. Cancelling raises a
 * flag and wakes the worker, which ends the transfer on its own thread.
 */
#include "engine/web/web_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "engine/app.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/slots.h"

namespace engine {
namespace web {

// What the worker and the request share. The worker writes the response
// fields until it sets `done`; the main thread reads them only after.
struct Transfer {
  std::string url;  // the current address: the request's, then each redirect's
  bool head = false;
  bool post = false;
  std::vector<std::string> requestHeaders;  // "Name: value"
  // curl reads these bytes in place, so they must stay unchanged until the easy handle is cleaned
  // up.
  std::vector<std::uint8_t> upload;
  std::string uploadType;
  std::vector<WebRequest::FormFile> form;
  curl_slist* headerList = nullptr;  // worker thread: the easy handle's parts
  curl_mime* mime = nullptr;
  std::uint64_t maxBytes = 0;
  std::vector<std::string> allowedHosts;
  int redirects = 0;
  // Collect looks at this before `code`, so the caller sees the real reason instead of curl's
  // general write error.
  std::string failure;  // why the worker ended it, when not a transfer error
  CURL* easy = nullptr;
  std::vector<std::uint8_t> body;
  std::map<std::string, std::string> headers;
  // These counters are atomic because the main thread reads them for progress while the transfer
  // still runs.
  std::atomic<std::uint64_t> received{0};
  std::atomic<std::uint64_t> total{0};
  std::atomic<bool> abort{false};
  std::atomic<bool> done{false};
  long status = 0;
  CURLcode code = CURLE_OK;
  // curl writes here for as long as the easy handle lives, so the Transfer must outlive the
  // handle.
  char errorBuffer[CURL_ERROR_SIZE] = {};
};

namespace {

// Header lines arrive with their line ending, which must not end up in the stored value.
std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return std::string(s.substr(b, e - b));
}

std::string OverLimit(std::uint64_t limit) { return "Reply over " + std::to_string(limit) + " bytes"; }

// Frees what an easy handle used for the request's headers and form, once
// the handle is cleaned up.
void ReleaseParts(Transfer& t) {
  if (t.headerList) curl_slist_free_all(t.headerList);
  t.headerList = nullptr;
  if (t.mime) curl_mime_free(t.mime);
  t.mime = nullptr;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  if (t->abort.load(std::memory_order_relaxed)) return 0;  // ends the transfer with a write error
  const size_t n = size * count;
  // The limit itself is allowed: with maxBytes 100 and 90 bytes held, a chunk of 10 passes and one
  // of 11 ends the transfer. A maxBytes of 0 means no limit.
  if (t->maxBytes > 0 && t->body.size() + n > t->maxBytes) {
    t->failure = OverLimit(t->maxBytes);
    return 0;
  }
  t->body.insert(t->body.end(), reinterpret_cast<const std::uint8_t*>(data),
                 reinterpret_cast<const std::uint8_t*>(data) + n);
  return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  std::string_view line(data, n);
  if (line.starts_with("HTTP/")) {
    t->headers.clear();  // a new response (after a redirect or a 100 Continue)
    return n;
  }
  const size_t colon = line.find(':');
  if (colon != std::string_view::npos && colon > 0) {
    std::string name = Trim(line.substr(0, colon));
    std::string value = Trim(line.substr(colon + 1));
    // A declared length over the limit fails early, without downloading up to it. A HEAD reply is
    // exempt, as it states a length but brings no body. A missing or unreadable length passes here
    // and OnBody still counts the bytes.
    if (t->maxBytes > 0 && !t->head && strcasecmp(name.c_str(), "Content-Length") == 0) {
      const unsigned long long declared = std::strtoull(value.c_str(), nullptr, 10);
      if (declared > t->maxBytes) {
        t->failure = OverLimit(t->maxBytes);
        return 0;  // ends the transfer before the body
      }
    }
    // A header sent twice under the same spelling keeps its last value.
    t->headers[std::move(name)] = std::move(value);
  }
  return n;
}

int OnProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  // curl reports 0 while a size is unknown, so zeros are not stored and the last known figure
  // stays.
  if (dltotal > 0) t->total.store(static_cast<std::uint64_t>(dltotal), std::memory_order_relaxed);
  if (dlnow > 0) t->received.store(static_cast<std::uint64_t>(dlnow), std::memory_order_relaxed);
  // A non-zero return makes curl end the transfer, so an abort is noticed even while no body data
  // arrives.
  return t->abort.load(std::memory_order_relaxed) ? 1 : 0;
}

}  // namespace

// The curl multi loop on a thread of its own.
class Worker {
 public:
  Worker() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    m_multi = curl_multi_init();
    // Started last, because Run uses m_multi at once.
    m_thread = std::thread([this] { Run(); });
  }
  ~Worker() { Stop(); }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Joins the thread; every transfer still pending or running ends aborted.
  void Stop() {
    // Stop runs twice in the normal course, from ~WorkerSlot and again from ~Worker; the second
    // call must not touch the freed multi handle.
    if (m_stopped) return;
    m_stopped = true;
    {
      // Setting the flag under the mutex keeps the worker from missing it between testing its wait
      // condition and going to sleep.
      std::lock_guard lock(m_mutex);
      m_stop = true;
    }
    // The worker sleeps in one of two places: on the condition variable when it has no active
    // transfers, or in curl_multi_poll when it has some. Both are woken, as the caller can't tell
    // which applies.
    m_cv.notify_one();
    curl_multi_wakeup(m_multi);
    if (m_thread.joinable()) m_thread.join();
    // m_active belongs to the worker thread, so it may be touched here only after the join. Each
    // easy handle leaves the multi handle before it is cleaned up, and the multi handle goes last.
    for (auto& [easy, t] : m_active) {
      curl_multi_remove_handle(m_multi, easy);
      curl_easy_cleanup(easy);
      t->easy = nullptr;
      ReleaseParts(*t);
      EndAborted(*t);
    }
    m_active.clear();
    {
      std::lock_guard lock(m_mutex);
      for (auto& t : m_pending) EndAborted(*t);
      m_pending.clear();
      m_count = 0;
    }
    curl_multi_cleanup(m_multi);
    m_multi = nullptr;
    curl_global_cleanup();
  }

  void Add(std::shared_ptr<Transfer> t) {
    {
      std::lock_guard lock(m_mutex);
      // After Stop no thread would pick the transfer up, so it is ended on the spot and its
      // request doesn't wait for ever.
      if (m_stop) {
        EndAborted(*t);
        return;
      }
      m_pending.push_back(std::move(t));
      ++m_count;
    }
    m_cv.notify_one();
    curl_multi_wakeup(m_multi);
  }

  void Cancel(const std::shared_ptr<Transfer>& t) {
    // The flag is set before the wake-up so that the worker finds it when it scans. OnBody and
    // OnProgress also read it, so a running transfer may end even before that scan.
    t->abort.store(true, std::memory_order_relaxed);
    {
      std::lock_guard lock(m_mutex);
      if (m_stop) return;
      m_cancelled = true;
    }
    m_cv.notify_one();
    curl_multi_wakeup(m_multi);
  }

  std::size_t Count() {
    std::lock_guard lock(m_mutex);
    return m_count;
  }

 private:
  // A transfer its App left behind: done, with the abort's error.
  static void EndAborted(Transfer& t) {
    // The code and message are written before the release store, which makes them visible to a
    // thread that reads `done` with acquire.
    t.code = CURLE_ABORTED_BY_CALLBACK;
    std::snprintf(t.errorBuffer, sizeof t.errorBuffer, "%s", "Request aborted");
    t.done.store(true, std::memory_order_release);
  }

  // Called for a new transfer and again for each redirect followed. Every path either puts the
  // transfer in m_active or marks it done and lowers the count, so a request is never left
  // waiting.
  void Start(const std::shared_ptr<Transfer>& t) {
    CURL* e = curl_easy_init();
    if (!e) {
      t->code = CURLE_OUT_OF_MEMORY;
      t->done.store(true, std::memory_order_release);
      Decrement();
      return;
    }
    t->easy = e;
    curl_easy_setopt(e, CURLOPT_URL, t->url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // Redirects are followed here, in End, where each target is checked.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for its timeouts, which is needed in a program with several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    // This limit belongs to the easy handle, so it starts afresh with each redirect, while the
    // request's own timeout in IsDone runs from Send across all of them.
    curl_easy_setopt(e, CURLOPT_TIMEOUT, kHardTimeoutSeconds);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
    if (t->head) curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    // Must come before the headers are handed to curl below, as SetPost starts the same list with
    // its own entries.
    if (t->post) SetPost(e, *t);
    for (const std::string& header : t->requestHeaders) t->headerList = curl_slist_append(t->headerList, header.c_str());
    // curl keeps the pointer and doesn't copy the list, which is why ReleaseParts waits until the
    // handle is gone.
    if (t->headerList) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);
    if (curl_multi_add_handle(m_multi, e) != CURLM_OK) {
      t->easy = nullptr;
      curl_easy_cleanup(e);
      ReleaseParts(*t);
      t->code = CURLE_FAILED_INIT;
      t->done.store(true, std::memory_order_release);
      Decrement();
      return;
    }
    m_active.emplace(e, t);
  }

  // The body of a POST: its bytes, or the multipart form of its files.
  static void SetPost(CURL* e, Transfer& t) {
    // The whole body goes at once: no "Expect: 100-continue" round trip.
    t.headerList = curl_slist_append(t.headerList, "Expect:");
    // A form takes precedence: when there are files, the plain upload bytes and their type are not
    // used.
    if (!t.form.empty()) {
      t.mime = curl_mime_init(e);
      for (const WebRequest::FormFile& file : t.form) {
        curl_mimepart* part = curl_mime_addpart(t.mime);
        curl_mime_name(part, file.field.c_str());
        curl_mime_filename(part, file.fileName.c_str());
        curl_mime_type(part, file.contentType.c_str());
        curl_mime_data(part, reinterpret_cast<const char*>(file.data.data()), file.data.size());
      }
      curl_easy_setopt(e, CURLOPT_MIMEPOST, t.mime);
      return;
    }
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // The size is given explicitly because the bytes may contain zeros, where curl would otherwise
    // stop.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.upload.size()));
    // An empty body still needs a non-null pointer, since with null curl would ask a read callback
    // for the data.
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.upload.empty() ? "" : reinterpret_cast<const char*>(t.upload.data()));
    if (!t.uploadType.empty())
      t.headerList = curl_slist_append(t.headerList, ("Content-Type: " + t.uploadType).c_str());
  }

  // Finishes one easy handle, whether it completed, failed or was cancelled. The transfer is then
  // either restarted for a redirect, staying in the count, or marked done and taken out of it.
  void End(CURL* e, CURLcode code) {
    auto it = m_active.find(e);
    if (it == m_active.end()) return;
    // Taking the shared pointer out before the erase keeps the Transfer alive when its request has
    // already been destroyed.
    std::shared_ptr<Transfer> t = std::move(it->second);
    m_active.erase(it);
    curl_multi_remove_handle(m_multi, e);
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    char* location = nullptr;
    if (code == CURLE_OK && status >= 300 && status < 400) curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &location);
    // The address is copied because curl owns it and frees it with the handle. A POST is not
    // redirected: its 3xx reply is handed to the caller as it is.
    const std::string redirect = location && !t->post ? location : "";
    curl_easy_cleanup(e);
    t->easy = nullptr;
    ReleaseParts(*t);
    t->status = status;
    t->code = code;
    if (!redirect.empty() && !t->abort.load(std::memory_order_relaxed)) {
      t->failure = RefusedRedirect(*t, redirect);
      // Nothing of the redirect's own reply may mix with the next one, so body, headers and
      // progress are reset before the restart.
      if (t->failure.empty()) {
        t->url = redirect;
        t->body.clear();
        t->headers.clear();
        t->received.store(0, std::memory_order_relaxed);
        t->total.store(0, std::memory_order_relaxed);
        Start(t);
        return;
      }
    }
    t->done.store(true, std::memory_order_release);
    Decrement();
  }

  // Why the redirect of `t` to `target` is not followed; empty when it is.
  static std::string RefusedRedirect(Transfer& t, const std::string& target) {
    // Counts first, then compares, so exactly kMaxRedirects redirects are followed and the next
    // one is refused.
    if (++t.redirects > kMaxRedirects) return "Too many redirects (more than " + std::to_string(kMaxRedirects) + ")";
    const std::string host = HostOf(target);
    // HostOf gives an empty string for anything but http and https, so a redirect to a file
    // address is refused even when no hosts are listed.
    if (host.empty()) return "Redirect to an unsupported address: " + LogExcerpt(target, 120);
    if (!t.allowedHosts.empty() &&
        std::find(t.allowedHosts.begin(), t.allowedHosts.end(), host) == t.allowedHosts.end())
      return "Redirect to a host outside the allowed hosts: " + LogExcerpt(host, 120);
    return "";
  }

  void Decrement() {
    std::lock_guard lock(m_mutex);
    if (m_count > 0) --m_count;
  }

  // Each round takes over new transfers, ends cancelled ones, lets curl work and then collects
  // what finished. The mutex is held only for the hand-over, so callers don't wait on network
  // work.
  void Run() {
    while (true) {
      std::vector<std::shared_ptr<Transfer>> added;
      bool cancelled = false;
      {
        std::unique_lock lock(m_mutex);
        if (m_active.empty())
          m_cv.wait(lock, [&] { return m_stop || !m_pending.empty() || m_cancelled; });
        // Leaves pending and active transfers as they are; Stop ends them after the join.
        if (m_stop) return;
        added.swap(m_pending);
        cancelled = std::exchange(m_cancelled, false);
      }
      for (auto& t : added) {
        // Cancelled while still queued: it ends without a connection being opened.
        if (t->abort.load(std::memory_order_relaxed)) {
          t->code = CURLE_ABORTED_BY_CALLBACK;
          t->done.store(true, std::memory_order_release);
          Decrement();
        } else {
          Start(t);
        }
      }
      if (cancelled) {
        // The handles are gathered first because End erases from m_active, which would break the
        // loop over it.
        std::vector<CURL*> ended;
        for (auto& [e, t] : m_active)
          if (t->abort.load(std::memory_order_relaxed)) ended.push_back(e);
        for (CURL* e : ended) End(e, CURLE_ABORTED_BY_CALLBACK);
      }
      int running = 0;
      curl_multi_perform(m_multi, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(m_multi, &left)) {
        // The result is passed by value because End removes the handle, after which the message is
        // no longer valid.
        if (msg->msg == CURLMSG_DONE) End(msg->easy_handle, msg->data.result);
      }
      // Waits for network activity for at most 100 ms; Add, Cancel and Stop cut the wait short
      // through curl_multi_wakeup.
      if (!m_active.empty()) curl_multi_poll(m_multi, nullptr, 0, 100, nullptr);
    }
  }

  CURLM* m_multi = nullptr;
  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  std::vector<std::shared_ptr<Transfer>> m_pending;
  std::unordered_map<CURL*, std::shared_ptr<Transfer>> m_active;  // worker thread only
  std::size_t m_count = 0;  // pending + active, guarded by m_mutex
  bool m_cancelled = false;
  bool m_stop = false;
  bool m_stopped = false;  // main thread
};

namespace {

// The web worker of the App's world, started by its first request and
// joined when the world is cleared. Requests hold it weakly: one that
// outlives its App finds its transfer ended.
struct WorkerSlot {
  std::shared_ptr<Worker> worker;
  WorkerSlot() = default;
  WorkerSlot(const WorkerSlot&) = delete;
  WorkerSlot& operator=(const WorkerSlot&) = delete;
  ~WorkerSlot() {
    // Stopped explicitly, so the thread ends with the world even if another shared pointer to the
    // worker exists at that moment.
    if (worker) worker->Stop();
  }
};

std::shared_ptr<Worker> CurrentWorker() {
  auto& slot = World().Get<WorkerSlot>();
  if (!slot.worker) slot.worker = std::make_shared<Worker>();
  return slot.worker;
}

// Stops a transfer on the request's worker, if that still runs.
void Cancel(const std::weak_ptr<Worker>& worker, const std::shared_ptr<Transfer>& t) {
  if (auto w = worker.lock()) w->Cancel(t);
}

bool HasFetchableScheme(std::string_view url) {
  auto lower = [](std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
  };
  const std::string head = lower(url.substr(0, 8));
  return head.starts_with("http://") || head.starts_with("https://") || head.starts_with("file://");
}

}  // namespace

std::string HostOf(std::string_view url) {
  CURLU* u = curl_url();
  if (!u) return "";
  std::string result;
  if (curl_url_set(u, CURLUPART_URL, std::string(url).c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      std::string s = scheme;
      for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (s == "http" || s == "https") {
        result = std::string(host) + ":" + port;
        for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(u);
  return result;
}

// Makes text fit for one log line by escaping control characters, backslashes and all bytes
// outside ASCII. maxChars counts input bytes, so the output can be longer: an "é" in UTF-8 is two
// bytes and prints as \xc3\xa9.
std::string LogExcerpt(std::string_view text, std::size_t maxChars) {
  std::string out;
  const std::size_t n = std::min(text.size(), maxChars);
  out.reserve(n + 8);
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c >= 0x7f) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02x", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  if (text.size() > maxChars) out += "...";
  return out;
}

std::size_t ActiveTransfers() {
  // Looks the slot up without starting a worker, so with none the count is 0.
  const WorkerSlot* slot = World().Find<WorkerSlot>();
  return slot && slot->worker ? slot->worker->Count() : 0;
}

}  // namespace web

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
  return std::make_shared<WebRequest>(Method::Get, std::move(url));
}
std::shared_ptr<WebRequest> WebRequest::Head(std::string url) {
  return std::make_shared<WebRequest>(Method::Head, std::move(url));
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::vector<std::uint8_t> body,
                                             std::string contentType) {
  auto request = std::make_shared<WebRequest>(Method::Post, std::move(url));
  request->m_upload = std::move(body);
  request->m_uploadType = std::move(contentType);
  return request;
}
std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string_view body, std::string contentType) {
  return Post(std::move(url), std::vector<std::uint8_t>(body.begin(), body.end()), std::move(contentType));
}
std::shared_ptr<WebRequest> WebRequest::PostForm(std::string url, std::vector<FormFile> files) {
  auto request = std::make_shared<WebRequest>(Method::Post, std::move(url));
  request->m_form = std::move(files);
  return request;
}

WebRequest::WebRequest(Method method, std::string url) : m_method(method), m_url(std::move(url)) {}

WebRequest::~WebRequest() {
  // The worker shares ownership of the Transfer, so the request can go at once while the worker
  // winds the transfer down.
  if (m_transfer && !m_transfer->done.load(std::memory_order_acquire)) web::Cancel(m_worker, m_transfer);
}

double WebRequest::Now() const {
  if (App* app = App::Current()) return app->GetClock().Now();
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Works once per request; later calls do nothing. The body and form are moved out and the other
// settings copied, so changing them afterwards has no effect on the running transfer.
void WebRequest::Send() {
  if (m_sent) return;
  m_sent = true;
  m_startTime = Now();
  if (!web::HasFetchableScheme(m_url)) {
    Finish(Result::ConnectionError, "Unsupported protocol");
    return;
  }
  m_transfer = std::make_shared<web::Transfer>();
  m_transfer->url = m_url;
  m_transfer->head = m_method == Method::Head;
  m_transfer->post = m_method == Method::Post;
  m_transfer->upload = std::move(m_upload);
  m_transfer->uploadType = std::move(m_uploadType);
  m_transfer->form = std::move(m_form);
  for (const auto& [name, value] : m_requestHeaders) m_transfer->requestHeaders.push_back(name + ": " + value);
  m_transfer->maxBytes = m_maxBytes;
  m_transfer->allowedHosts = m_allowedHosts;
  std::shared_ptr<web::Worker> worker = web::CurrentWorker();
  // Held weakly, so a request doesn't keep the worker alive; once it is gone, Cancel does nothing.
  m_worker = worker;
  worker->Add(m_transfer);
}

// Entries are compared with HostOf's result, so one given without a scheme must include the port,
// as in "example.com:443". A full address is reduced to that form, and entries that come out empty
// are dropped.
void WebRequest::SetAllowedHosts(std::vector<std::string> hosts) {
  m_allowedHosts.clear();
  for (std::string& host : hosts) {
    if (host.find("://") != std::string::npos) host = web::HostOf(host);
    else for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!host.empty()) m_allowedHosts.push_back(std::move(host));
  }
}

bool WebRequest::SetRequestHeader(std::string name, std::string value) {
  const bool nameOk = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
  });
  // A line break in a value would end the header and begin another one, so control characters
  // other than tab are refused.
  const bool valueOk = std::none_of(value.begin(), value.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t') || u == 0x7f;
  });
  if (!nameOk || !valueOk) {
    Log::Error("WebRequest: header " + web::LogExcerpt(name, 60) + " refused: " +
               (nameOk ? "its value holds a control character" : "not a plain header name"));
    return false;
  }
  for (auto& [key, old] : m_requestHeaders) {
    // Names match regardless of case: setting "accept" after "Accept" replaces the value and keeps
    // the first spelling.
    if (strcasecmp(key.c_str(), name.c_str()) == 0) {
      old = std::move(value);
      return true;
    }
  }
  m_requestHeaders.emplace_back(std::move(name), std::move(value));
  return true;
}

void WebRequest::Finish(Result result, std::string error) {
  m_done = true;
  m_result = result;
  m_error = std::move(error);
}

void WebRequest::Abort() {
  if (m_done) return;
  if (m_transfer) web::Cancel(m_worker, m_transfer);
  // Finishes at once without waiting for the worker. As m_done is then set, IsDone never collects
  // what the transfer still delivers.
  Finish(Result::ConnectionError, "Request aborted");
}

// May run only after `done` was read with acquire, as it moves the worker's fields out without a
// lock. The worker's own reason comes first, then curl's error, then the status. A status below
// 400 counts as success, so a POST answered with 302 succeeds with response code 302.
void WebRequest::Collect() {
  web::Transfer& t = *m_transfer;
  m_bytes = std::move(t.body);
  m_headers = std::move(t.headers);
  m_responseCode = t.status;
  if (!t.failure.empty()) {
    Finish(Result::ConnectionError, std::move(t.failure));
  } else if (t.code != CURLE_OK) {
    std::string message = t.errorBuffer[0] ? std::string(t.errorBuffer) : std::string(curl_easy_strerror(t.code));
    Finish(Result::ConnectionError, std::move(message));
  } else if (m_responseCode >= 400) {
    Finish(Result::ProtocolError, "HTTP error " + std::to_string(m_responseCode));
  } else {
    Finish(Result::Success, "");
  }
}

bool WebRequest::IsDone() {
  if (m_done) return true;
  if (!m_sent || !m_transfer) return false;
  // Tested before the timeout, so a reply that has already arrived is kept even if the poll comes
  // late.
  if (m_transfer->done.load(std::memory_order_acquire)) {
    Collect();
    return true;
  }
  if (m_timeout > 0 && Now() - m_startTime >= m_timeout) {
    web::Cancel(m_worker, m_transfer);
    Finish(Result::ConnectionError, "Request timeout");
    return true;
  }
  return false;
}

WebRequest::Result WebRequest::result() {
  // Polls first, so a caller that reads just the result or the error still sees a finished
  // transfer.
  IsDone();
  return m_result;
}

long WebRequest::responseCode() const { return m_responseCode; }

const std::string& WebRequest::error() {
  IsDone();
  return m_error;
}

// Both tests are false while the request is still running.
bool WebRequest::IsHttpError() { return IsDone() && m_result == Result::ProtocolError; }
bool WebRequest::IsNetworkError() { return IsDone() && m_result == Result::ConnectionError; }

float WebRequest::downloadProgress() {
  if (IsDone() && m_result == Result::Success) return 1.0f;
  if (!m_transfer) return 0.0f;
  const std::uint64_t total = m_transfer->total.load(std::memory_order_relaxed);
  const std::uint64_t received = m_transfer->received.load(std::memory_order_relaxed);
  // Without a known total there is no fraction to give, so progress stays at 0 until the request
  // succeeds. With 50 of 200 bytes it is 0.25.
  if (total == 0) return 0.0f;
  return std::min(1.0f, static_cast<float>(static_cast<double>(received) / static_cast<double>(total)));
}

std::uint64_t WebRequest::downloadedBytes() const {
  // Doesn't poll, being const: until the request has been seen as finished, this is the worker's
  // running counter.
  if (m_done && m_result == Result::Success) return m_bytes.size();
  return m_transfer ? m_transfer->received.load(std::memory_order_relaxed) : 0;
}

std::optional<std::string> WebRequest::GetResponseHeader(std::string_view name) const {
  for (const auto& [key, value] : m_headers) {
    // The sizes must be equal before std::equal runs, as it reads as many characters from `name`
    // as the key has.
    if (key.size() == name.size() &&
        std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return value;
  }
  return std::nullopt;
}

}  // namespace engine
