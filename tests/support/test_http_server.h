#pragma once
// A small HTTP/1.1 server for tests, on 127.0.0.1 and an ephemeral port.
//
//   testsupport::TestHttpServer host;            // listening at once
//   host.SetFile("db/versions", R"({"versions": {}})");
//   host.ServeFolder(dir);                        // files of a folder as well
//   host.SetMode(testsupport::Mode::Fail500);     // every path ...
//   host.SetMode("db/images", Mode::Html200);     // ... or one path
//   host.SetDelay(0.3);                           // per request, before answering
//   host.HoldHeads(); ... host.ReleaseHeads();    // HEAD answers wait in between
//   host.Count("db/versions");                    // requests seen for a path
//   host.BaseUrl();                               // "http://127.0.0.1:PORT/"
//
// Modes: Normal, Fail500, Fail404, Reset (the connection is reset without an
// answer), Truncated (Content-Length of the whole file, half the body, then
// close), Html200 (an HTML error page with status 200), Stall (headers and
// the first StallAfter() bytes, then nothing until Release/ReleaseBytes).
// Endless (status 200, no Content-Length, a body that never ends until the
// client goes). SetRedirect(path, location) answers that path with a 302 to
// `location` (taken as given: relative, another host, file://).
// HEAD requests get the headers of what a GET would get (no stall).
//
// Several servers are several hosts. Each connection is answered once and
// closed. Stop() (and the destructor) ends everything promptly, stalled,
// held and delayed answers included.
//
// Written on plain sockets: every mode needs exact control of what goes on
// the wire (a reset, a short body, a stall after the headers).
//
// Tests wait for a host with FrameDriver::WaitFor, which leaves the fake
// clock alone; a test that times hosts holds their answers and moves the
// clock itself.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

enum class Mode { Normal, Fail500, Fail404, Reset, Truncated, Html200, Stall, Endless };

class TestHttpServer {
 public:
  TestHttpServer() { Start(); }
  ~TestHttpServer() { Stop(); }
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  int Port() const { return m_port; }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

  // Files by path without the leading "/" (e.g. "db/versions").
  void SetFile(const std::string& path, std::string body, std::string contentType = "application/octet-stream") {
    std::lock_guard lock(m_mutex);
    m_files[path] = File{std::move(body), std::move(contentType)};
  }
  void RemoveFile(const std::string& path) {
    std::lock_guard lock(m_mutex);
    m_files.erase(path);
  }
  // Paths not set in memory are looked up below this folder.
  void ServeFolder(const std::filesystem::path& folder) {
    std::lock_guard lock(m_mutex);
    m_folder = folder;
  }

  void SetMode(Mode mode) {
    std::lock_guard lock(m_mutex);
    m_mode = mode;
  }
  void SetMode(const std::string& path, Mode mode) {
    std::lock_guard lock(m_mutex);
    m_pathModes[path] = mode;
  }
  void SetRedirect(const std::string& path, std::string location) {
    std::lock_guard lock(m_mutex);
    m_redirects[path] = std::move(location);
  }
  void ClearPathModes() {
    std::lock_guard lock(m_mutex);
    m_pathModes.clear();
  }

  // Seconds to wait before answering each request (HEAD included).
  void SetDelay(double seconds) {
    std::lock_guard lock(m_mutex);
    m_delay = seconds;
  }
  // HEAD requests are counted at once but answered only after ReleaseHeads.
  void HoldHeads() {
    std::lock_guard lock(m_mutex);
    m_holdHeads = true;
  }
  void ReleaseHeads() {
    {
      std::lock_guard lock(m_mutex);
      m_holdHeads = false;
    }
    m_cv.notify_all();
  }

  // Stall mode: bytes of the body sent before the stall (0: headers only).
  void StallAfter(std::size_t bytes) {
    std::lock_guard lock(m_mutex);
    m_stallAfter = bytes;
    m_released = 0;
    m_releaseAll = false;
  }
  // Lets `bytes` more of every stalled body through.
  void ReleaseBytes(std::size_t bytes) {
    {
      std::lock_guard lock(m_mutex);
      m_released += bytes;
    }
    m_cv.notify_all();
  }
  // Lets every stalled body finish, now and later.
  void Release() {
    {
      std::lock_guard lock(m_mutex);
      m_releaseAll = true;
    }
    m_cv.notify_all();
  }

  // Requests received for `path` (without the leading "/" and the query);
  // with `method`, only those of that method ("GET", "HEAD").
  int Count(const std::string& path, const std::string& method = "") const {
    std::lock_guard lock(m_mutex);
    int n = 0;
    for (const auto& [key, count] : m_counts)
      if (key.second == path && (method.empty() || key.first == method)) n += count;
    return n;
  }
  int TotalCount() const {
    std::lock_guard lock(m_mutex);
    int n = 0;
    for (const auto& [key, count] : m_counts) n += count;
    return n;
  }
  // Answers fully written (bodies ended, stalled ones included once released).
  int Completed() const { return m_completed.load(); }
  void ResetCounts() {
    std::lock_guard lock(m_mutex);
    m_counts.clear();
  }

  void Stop() {
    {
      std::lock_guard lock(m_mutex);
      if (m_stopped) return;
      m_stopped = true;
    }
    m_stop.store(true);
    m_cv.notify_all();
    if (m_acceptThread.joinable()) m_acceptThread.join();
    if (m_listen >= 0) ::close(m_listen);
    m_listen = -1;
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(m_mutex);
      for (int fd : m_open) ::shutdown(fd, SHUT_RDWR);
      threads.swap(m_threads);
    }
    for (auto& t : threads)
      if (t.joinable()) t.join();
  }

  // An address where nothing listens (connection refused).
  static std::string DeadHostUrl() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    const int port = ntohs(a.sin_port);
    ::close(fd);
    return "http://127.0.0.1:" + std::to_string(port) + "/";
  }

 private:
  struct File {
    std::string body;
    std::string contentType;
  };

  void Start() {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 64) != 0) {
      ::close(m_listen);
      m_listen = -1;
      return;
    }
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    m_acceptThread = std::thread([this] { AcceptLoop(); });
  }

  void AcceptLoop() {
    while (!m_stop.load()) {
      pollfd p{m_listen, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int fd = ::accept(m_listen, nullptr, nullptr);
      if (fd < 0) continue;
      std::lock_guard lock(m_mutex);
      if (m_stopped) {
        ::close(fd);
        continue;
      }
      m_open.insert(fd);
      m_threads.emplace_back([this, fd] { Serve(fd); });
    }
  }

  // Waits until `ready` holds or the server stops, up to `seconds` (< 0: no limit).
  bool WaitFor(const std::function<bool()>& ready, double seconds) {
    std::unique_lock lock(m_mutex);
    auto pred = [&] { return m_stop.load() || ready(); };
    if (seconds < 0) m_cv.wait(lock, pred);
    else m_cv.wait_for(lock, std::chrono::duration<double>(seconds), pred);
    return !m_stop.load();
  }

  bool SendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
      if (m_stop.load()) return false;
      const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
      if (n <= 0) return false;
      data += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  std::optional<File> Lookup(const std::string& path) {
    // m_mutex held
    if (auto it = m_files.find(path); it != m_files.end()) return it->second;
    if (m_folder.empty() || path.empty() || path.find("..") != std::string::npos) return std::nullopt;
    const auto file = m_folder / path;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    return File{std::string(std::istreambuf_iterator<char>(in), {}), "application/octet-stream"};
  }

  void Close(int fd, bool reset) {
    if (reset) {
      linger l{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    } else {
      ::shutdown(fd, SHUT_WR);
    }
    {
      std::lock_guard lock(m_mutex);
      m_open.erase(fd);
    }
    ::close(fd);
  }

  void Serve(int fd) {
    std::string head;
    char buf[4096];
    auto started = std::chrono::steady_clock::now();
    while (head.find("\r\n\r\n") == std::string::npos) {
      if (m_stop.load() || std::chrono::steady_clock::now() - started > std::chrono::seconds(10)) {
        Close(fd, false);
        return;
      }
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) {
        Close(fd, false);
        return;
      }
      head.append(buf, static_cast<std::size_t>(n));
    }
    const auto sp1 = head.find(' ');
    const auto sp2 = head.find(' ', sp1 + 1);
    const std::string method = head.substr(0, sp1);
    std::string path = head.substr(sp1 + 1, sp2 - sp1 - 1);
    if (auto q = path.find('?'); q != std::string::npos) path.resize(q);
    if (!path.empty() && path[0] == '/') path.erase(0, 1);
    const bool isHead = method == "HEAD";

    Mode mode;
    double delay;
    std::optional<File> file;
    std::optional<std::string> redirect;
    {
      std::lock_guard lock(m_mutex);
      ++m_counts[{method, path}];
      if (auto r = m_redirects.find(path); r != m_redirects.end()) redirect = r->second;
      auto it = m_pathModes.find(path);
      mode = it != m_pathModes.end() ? it->second : m_mode;
      delay = m_delay;
      file = Lookup(path);
    }
    if (delay > 0 && !WaitFor([] { return false; }, delay)) {
      Close(fd, true);
      return;
    }
    if (isHead && !WaitFor([this] { return !m_holdHeads; }, -1)) {
      Close(fd, true);
      return;
    }

    auto answer = [&](int status, const char* reason, const std::string& type, std::size_t length) {
      std::string h = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + type +
                      "\r\nContent-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n";
      return SendAll(fd, h.data(), h.size());
    };
    bool ok = true;
    if (redirect) {
      const std::string h = "HTTP/1.1 302 Found\r\nLocation: " + *redirect +
                            "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      ok = SendAll(fd, h.data(), h.size());
      if (ok) ++m_completed;
      Close(fd, !ok);
      return;
    }
    switch (mode) {
      case Mode::Reset:
        Close(fd, true);
        return;
      case Mode::Fail500: {
        const std::string body = "Internal Server Error";
        ok = answer(500, "Internal Server Error", "text/plain", body.size()) &&
             (isHead || SendAll(fd, body.data(), body.size()));
        break;
      }
      case Mode::Endless: {
        const std::string h = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n";
        ok = SendAll(fd, h.data(), h.size());
        const std::string chunk(16384, ' ');
        while (ok && !isHead) ok = SendAll(fd, chunk.data(), chunk.size());
        ok = true;  // ended by the client
        break;
      }
      case Mode::Html200: {
        const std::string body = "<html><head><title>Error</title></head><body>Service unavailable</body></html>";
        ok = answer(200, "OK", "text/html", body.size()) && (isHead || SendAll(fd, body.data(), body.size()));
        break;
      }
      default: {
        if (mode == Mode::Fail404 || !file) {
          const std::string body = "Not Found";
          ok = answer(404, "Not Found", "text/plain", body.size()) &&
               (isHead || SendAll(fd, body.data(), body.size()));
          break;
        }
        const std::string& body = file->body;
        ok = answer(200, "OK", file->contentType, body.size());
        if (!ok || isHead) break;
        if (mode == Mode::Truncated) {
          SendAll(fd, body.data(), body.size() / 2);
          Close(fd, false);
          return;
        }
        if (mode == Mode::Stall) {
          std::size_t sent = 0;
          while (ok && sent < body.size()) {
            std::size_t allowed;
            {
              std::lock_guard lock(m_mutex);
              allowed = m_releaseAll ? body.size() : std::min(body.size(), m_stallAfter + m_released);
            }
            if (allowed > sent) {
              ok = SendAll(fd, body.data() + sent, allowed - sent);
              sent = allowed;
              continue;
            }
            ok = WaitFor(
                [&] { return m_releaseAll || std::min(body.size(), m_stallAfter + m_released) > sent; }, -1);
          }
          break;
        }
        ok = SendAll(fd, body.data(), body.size());
      }
    }
    if (ok) ++m_completed;
    Close(fd, !ok);
  }

  mutable std::mutex m_mutex;
  std::condition_variable m_cv;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_completed{0};
  bool m_stopped = false;
  int m_listen = -1;
  int m_port = 0;
  std::thread m_acceptThread;
  std::vector<std::thread> m_threads;
  std::set<int> m_open;
  std::map<std::string, File> m_files;
  std::filesystem::path m_folder;
  std::map<std::string, Mode> m_pathModes;
  std::map<std::string, std::string> m_redirects;
  std::map<std::pair<std::string, std::string>, int> m_counts;
  Mode m_mode = Mode::Normal;
  double m_delay = 0;
  bool m_holdHeads = false;
  std::size_t m_stallAfter = 0;
  std::size_t m_released = 0;
  bool m_releaseAll = false;
};

}  // namespace testsupport
