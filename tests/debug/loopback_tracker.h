#pragma once
// A loopback issue tracker for the bug report's tests, on 127.0.0.1 and an
// ephemeral port: it reads each request whole (head and Content-Length
// body), keeps it for the test to check, and answers by path with a set
// status and body, by default 404. A stalled path reads the request and
// never answers until the tracker stops.
//
//   LoopbackTracker tracker;
//   tracker.Answer("rest/api/3/issue", 201, R"({"id":"1","key":"ZV-1","self":"x"})");
//   tracker.Stall("rest/api/3/issue/ZV-1/attachments");
//   ... file a report against tracker.BaseUrl() ...
//   tracker.Requests();  // what came, in order
//
// Each connection carries one request and is closed after the answer.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace debug_test {

struct TrackerRequest {
  std::string method;
  std::string path;                            // without the leading "/"
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::string Header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
  }
};

// The header lines of `head` (lines split by CRLF; any without a colon,
// such as a request line, are skipped), names in lower case.
inline std::map<std::string, std::string> ParseHeaders(const std::string& head) {
  std::map<std::string, std::string> headers;
  std::size_t start = 0;
  while (start < head.size()) {
    std::size_t end = head.find("\r\n", start);
    if (end == std::string::npos) end = head.size();
    const std::string line = head.substr(start, end - start);
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
      std::string name = line.substr(0, colon);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      headers[name] = value;
    }
    start = end + 2;
  }
  return headers;
}

// One part of a multipart body.
struct FormPart {
  std::map<std::string, std::string> headers;  // names in lower case
  std::string data;
};

// The parts of a "multipart/form-data; boundary=..." body.
inline std::vector<FormPart> ParseMultipart(const std::string& contentType, const std::string& body) {
  std::vector<FormPart> parts;
  const auto at = contentType.find("boundary=");
  if (at == std::string::npos) return parts;
  std::string boundary = contentType.substr(at + 9);
  if (!boundary.empty() && boundary.front() == '"') boundary = boundary.substr(1, boundary.find('"', 1) - 1);
  const std::string delimiter = "--" + boundary;
  std::size_t pos = body.find(delimiter);
  while (pos != std::string::npos) {
    pos += delimiter.size();
    if (body.compare(pos, 2, "--") == 0) break;
    pos += 2;  // CRLF
    const std::size_t headEnd = body.find("\r\n\r\n", pos);
    const std::size_t next = body.find("\r\n" + delimiter, pos);
    if (headEnd == std::string::npos || next == std::string::npos) break;
    FormPart part;
    part.headers = ParseHeaders(body.substr(pos, headEnd - pos));
    part.data = body.substr(headEnd + 4, next - headEnd - 4);
    parts.push_back(std::move(part));
    pos = next + 2;
  }
  return parts;
}

class LoopbackTracker {
 public:
  LoopbackTracker() {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(m_listen, 16) != 0) return;
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    m_accept = std::thread([this] { AcceptLoop(); });
  }
  ~LoopbackTracker() { Stop(); }
  LoopbackTracker(const LoopbackTracker&) = delete;
  LoopbackTracker& operator=(const LoopbackTracker&) = delete;

  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }

  void Answer(const std::string& path, int status, std::string body = "{}") {
    std::lock_guard lock(m_mutex);
    m_answers[path] = {status, std::move(body)};
    m_stalled.erase(path);
  }
  void Stall(const std::string& path) {
    std::lock_guard lock(m_mutex);
    m_stalled.insert(path);
  }

  std::vector<TrackerRequest> Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
  }
  std::size_t Count() const {
    std::lock_guard lock(m_mutex);
    return m_requests.size();
  }
  // Requests whose answer has been written (or, stalled, that were read).
  int Handled() const { return m_handled.load(); }

  void Stop() {
    if (m_stop.exchange(true)) return;
    if (m_accept.joinable()) m_accept.join();
    if (m_listen >= 0) ::close(m_listen);
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(m_mutex);
      threads.swap(m_threads);
    }
    for (auto& t : threads) t.join();
  }

 private:
  void AcceptLoop() {
    while (!m_stop.load()) {
      pollfd p{m_listen, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int fd = ::accept(m_listen, nullptr, nullptr);
      if (fd < 0) continue;
      std::lock_guard lock(m_mutex);
      m_threads.emplace_back([this, fd] { Serve(fd); });
    }
  }

  // Reads until `done` holds; false when the peer closes, the tracker stops
  // or 10 s pass.
  template <class Done>
  bool ReadUntil(int fd, std::string& data, Done done) {
    const auto start = std::chrono::steady_clock::now();
    char buf[8192];
    while (!done()) {
      if (m_stop.load() || std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) return false;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return false;
      data.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }

  void Serve(int fd) {
    std::string data;
    TrackerRequest request;
    const bool read = ReadUntil(fd, data, [&] { return data.find("\r\n\r\n") != std::string::npos; });
    if (!read) {
      ::close(fd);
      return;
    }
    const std::size_t headEnd = data.find("\r\n\r\n");
    const std::string head = data.substr(0, headEnd);
    const std::string first = head.substr(0, head.find("\r\n"));
    const auto sp1 = first.find(' '), sp2 = first.find(' ', sp1 + 1);
    request.method = first.substr(0, sp1);
    request.path = first.substr(sp1 + 1, sp2 - sp1 - 1);
    if (!request.path.empty() && request.path[0] == '/') request.path.erase(0, 1);
    request.headers = ParseHeaders(head);
    const std::size_t length = std::strtoull(request.Header("content-length").c_str(), nullptr, 10);
    data.erase(0, headEnd + 4);
    ReadUntil(fd, data, [&] { return data.size() >= length; });
    request.body = data.substr(0, length);

    bool stalled;
    std::pair<int, std::string> answer{404, "{\"errorMessages\":[\"not found\"]}"};
    {
      std::lock_guard lock(m_mutex);
      m_requests.push_back(request);
      stalled = m_stalled.count(request.path) > 0;
      if (auto it = m_answers.find(request.path); it != m_answers.end()) answer = it->second;
    }
    if (stalled) {
      ++m_handled;
      while (!m_stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ::close(fd);
      return;
    }
    const std::string reply = "HTTP/1.1 " + std::to_string(answer.first) +
                              " Answer\r\nContent-Type: application/json\r\nContent-Length: " +
                              std::to_string(answer.second.size()) + "\r\nConnection: close\r\n\r\n" + answer.second;
    std::size_t sent = 0;
    while (sent < reply.size()) {
      const ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
    ++m_handled;
  }

  mutable std::mutex m_mutex;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_handled{0};
  int m_listen = -1;
  int m_port = 0;
  std::thread m_accept;
  std::vector<std::thread> m_threads;
  std::map<std::string, std::pair<int, std::string>> m_answers;
  std::set<std::string> m_stalled;
  std::vector<TrackerRequest> m_requests;
};

}  // namespace debug_test
