// content-server: serves a built content folder over HTTP for the game
// (`make serve`). GET and HEAD of plain files, one connection per request;
// a path naming a folder is answered with the folder's index.html (so
// "db/localization" is the whole localisation table while
// "db/localization/localization/<locale>" are its per-locale files).
// Nothing outside the root is ever served.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Answers one HTTP request per connection with a file from the root folder. main reads the
// arguments, opens the listening socket and accepts in a loop, handing each connection to its own
// detached thread in Serve, which reads the request head, lets Resolve turn the path into a file
// and sends the reply. The listening socket is shared with the signal handler through this atomic:
// -1 means stopped, and it is what ends the accept loop.
std::atomic<int> g_listener{-1};

void Stop(int) {
  // The exchange lets just one call get the descriptor, so a second signal finds -1 and does not
  // close it again.
  const int fd = g_listener.exchange(-1);
  // The shutdown comes first because it wakes an accept that is already blocked; on Linux a close
  // alone would leave it waiting.
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR), ::close(fd);
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The file a request path names under the root, or empty when the path
// leaves it, has odd characters, or names nothing.
fs::path Resolve(const fs::path& root, std::string target) {
  // The query and fragment are cut before decoding, so an encoded %3F stays part of the name.
  target = target.substr(0, target.find_first_of("?#"));
  std::string path;
  for (std::size_t i = 0; i < target.size(); ++i) {
    if (target[i] == '%') {
      // A % needs two hex digits after it: "%4" and "%zz" are refused, while "%41" gives 4 * 16 +
      // 1 = 65, the letter A.
      if (i + 2 >= target.size() || Hex(target[i + 1]) < 0 || Hex(target[i + 2]) < 0) return {};
      path += char(Hex(target[i + 1]) * 16 + Hex(target[i + 2]));
      i += 2;
    } else {
      path += target[i];
    }
  }
  if (path.empty() || path[0] != '/') return {};
  fs::path rel;
  std::size_t start = 1;
  while (start <= path.size()) {
    // Splitting works on the decoded text, so "%2F" separates like a slash and "%2e%2e" is caught
    // as "..". For "/db//images" the parts are "db", an empty one that is skipped, and "images".
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    if (part == "." || part == "..") return {};
    // unsigned char matters here: with a signed char, UTF-8 bytes from 0x80 up would be negative
    // and fail the < 0x20 test.
    for (unsigned char c : part)
      if (c < 0x20 || c == 0x7F || c == '\\') return {};
    rel /= part;
  }
  fs::path p = root / rel;
  std::error_code ec;
  // Done before the regular-file test, so a folder without an index.html ends as not found.
  if (fs::is_directory(p, ec)) p /= "index.html";
  if (!fs::is_regular_file(p, ec)) return {};
  return p;
}

const char* ContentType(const fs::path& p) {
  const std::string ext = p.extension().string();
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  // The index.html files stand for folder requests and hold JSON tables, not web pages.
  if (ext == ".html") return "application/json";
  return "application/octet-stream";
}

// send may take only part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a client that hung up into an error return; without it SIGPIPE would end the whole server.
bool SendAll(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t sent = ::send(fd, data, n, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    n -= std::size_t(sent);
  }
  return true;
}

void Serve(int fd, const fs::path& root, bool quiet) {
  // Applies to each recv, so a silent client holds its thread for 10 seconds at most per read.
  timeval timeout{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string request;
  char buf[4096];
  // Reads up to the blank line that ends the head. The size is tested before each read, so the
  // text can pass 16384 by up to one buffer.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    request.append(buf, std::size_t(n));
  }
  const std::size_t lineEnd = request.find("\r\n");
  const std::string line = request.substr(0, lineEnd);
  // With no space at all, sp1 + 1 wraps round to 0 and the second search finds nothing either, so
  // both stay npos and the 400 reply stands.
  const std::size_t sp1 = line.find(' '), sp2 = line.find(' ', sp1 + 1);
  std::string method, target, status = "400 Bad Request", type = "text/plain", body = "bad request\n";
  if (lineEnd != std::string::npos && sp1 != std::string::npos && sp2 != std::string::npos) {
    method = line.substr(0, sp1);
    target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    if (method != "GET" && method != "HEAD") {
      status = "405 Method Not Allowed";
      body = "GET and HEAD only\n";
    } else if (const fs::path file = Resolve(root, target); file.empty()) {
      status = "404 Not Found";
      body = "not found\n";
    } else {
      std::ifstream in(file, std::ios::binary);
      // The file is read whole before the head is built, since Content-Length is taken from the
      // body.
      body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      status = "200 OK";
      type = ContentType(file);
    }
  }
  const std::string head = "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
                           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  // HEAD gets the same head as GET, length included, but no body.
  if (SendAll(fd, head.data(), head.size()) && method != "HEAD") SendAll(fd, body.data(), body.size());
  ::close(fd);
  if (!quiet) {
    std::printf("%s %s %s %zu\n", method.c_str(), target.c_str(), status.c_str(), body.size());
    std::fflush(stdout);
  }
}

const char* kUsage =
    "usage: content-server --root DIR [--host 127.0.0.1] [--port 8765] [--quiet]\n"
    "  serves DIR over HTTP (GET and HEAD); point the game at http://HOST:PORT/\n";

int UsageError(const std::string& reason) {
  std::fprintf(stderr, "content-server: %s\n\n%s", reason.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string root, host = "127.0.0.1";
  int port = 8765;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--quiet") {
      quiet = true;
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--root" || a == "--host" || a == "--port") {
      if (i + 1 >= argc) return UsageError(a + " needs a value");
      const std::string v = argv[++i];
      if (a == "--root") root = v;
      else if (a == "--host") host = v;
      else {
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), port);
        // The end check refuses trailing text: "80x" parses as 80 but stops before the x. Port 0
        // is refused because the system would then pick a port of its own.
        if (ec != std::errc() || end != v.data() + v.size() || port <= 0 || port > 65535)
          return UsageError("bad port '" + v + "' (1 to 65535)");
      }
    } else {
      return UsageError("unknown argument '" + a + "'");
    }
  }
  std::error_code ec;
  if (root.empty()) return UsageError("--root DIR is required");
  if (!fs::is_directory(root, ec)) return UsageError("the root " + root + " is not a folder");
  const fs::path rootPath = fs::canonical(root, ec);

  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(std::uint16_t(port));
  if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
    std::fprintf(stderr, "content-server: bad host %s (an IPv4 address)\n", host.c_str());
    return 2;
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // SO_REUSEADDR lets a restarted server bind again while connections of the last run are still in
  // TIME_WAIT.
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
    std::fprintf(stderr, "content-server: cannot listen on %s:%d: %s\n", host.c_str(), port, std::strerror(errno));
    return 1;
  }
  // Set before the handlers are installed; a signal arriving earlier would otherwise find -1 and
  // stop nothing.
  g_listener = fd;
  std::signal(SIGINT, Stop);
  std::signal(SIGTERM, Stop);
  std::printf("content-server: serving %s on http://%s:%d/\n", rootPath.c_str(), host.c_str(), port);
  // Flushed at once, because stdout is buffered in blocks when it is not a terminal, and a script
  // may wait for this line.
  std::fflush(stdout);
  while (true) {
    const int listener = g_listener.load();
    if (listener < 0) break;
    const int client = ::accept(listener, nullptr, nullptr);
    if (client < 0) {
      // A failed accept ends the loop only after Stop; other failures, such as a client that left
      // early, are passed over.
      if (g_listener.load() < 0) break;
      continue;
    }
    // std::thread copies its arguments, so the path outlives this loop's turn, and a slow client
    // does not hold up the next accept.
    std::thread(Serve, client, rootPath, quiet).detach();
  }
  return 0;
}
