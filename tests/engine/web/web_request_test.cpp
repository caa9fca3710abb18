// engine::WebRequest over real servers on 127.0.0.1.

#include "engine/web/web_request.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/test_http_server.h"
#include "engine/app.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/scheduler.h"
#include "engine/task.h"
#include "engine/testing/frame_driver.h"

namespace {

using engine::WebRequest;
using testsupport::Mode;
using testsupport::TestHttpServer;

// Runs web requests against a local test server and checks how they end: status, body, error kind,
// timeouts, aborts, redirects and limits. Each test configures m_host, sends a request and lets
// the frame driver run until a condition holds. Network traffic takes real time while the engine
// clock is fake and moves only when a test advances it, so timeouts are exact. Finished or dropped
// requests may leave a transfer winding down, which is why several tests also wait for the count
// of active transfers to reach zero. The last tests check the log and host-name helpers directly.
std::filesystem::path MakeScratch() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zelvo-web-XXXXXX").string();
  // mkdtemp writes the final name over the X characters in place, so it needs the string's own
  // writable buffer. The same string is then the path to return.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

class WebRequestTest : public ::testing::Test {
 protected:
  WebRequestTest() : m_dir(MakeScratch()) {
    engine::Log::SetStderr(false);
    engine::AppOptions options;
    options.headless = true;
    options.dataDir = m_dir / "data";
    options.assetsDir = m_dir / "assets";
    m_app.emplace(options, std::make_shared<engine::testing::FakeClock>());
    // The driver is built on the app, so the app has to exist first.
    m_frames.emplace(*m_app);
  }
  ~WebRequestTest() override {
    // Reverse order of construction: the driver refers to the app and must go before it. The
    // server is a member, so it is still running while the app shuts down.
    m_frames.reset();
    m_app.reset();
    // With an error code remove_all reports a failure without throwing, which matters because an
    // exception leaving a destructor would end the test program.
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
  }

  // Sends and waits (real I/O, fake clock standing still).
  bool SendAndWait(WebRequest& r) {
    r.Send();
    return m_frames->WaitFor([&] { return r.IsDone(); });
  }
  // The count belongs to the whole process, not to one request, so it can be polled after the
  // request itself is done or destroyed.
  bool TransfersEnd() {
    return m_frames->WaitFor([] { return engine::web::ActiveTransfers() == 0; });
  }

  std::filesystem::path m_dir;
  std::optional<engine::App> m_app;
  std::optional<engine::testing::FrameDriver> m_frames;
  TestHttpServer m_host;
};

TEST_F(WebRequestTest, GetDeliversStatusHeadersAndBody) {
  m_host.SetFile("db/versions", R"({"versions": 3})", "application/json");
  auto r = WebRequest::Get(m_host.BaseUrl() + "db/versions");
  ASSERT_TRUE(SendAndWait(*r));
  EXPECT_TRUE(r->IsSuccess());
  EXPECT_FALSE(r->IsHttpError());
  EXPECT_FALSE(r->IsNetworkError());
  EXPECT_EQ(r->responseCode(), 200);
  EXPECT_EQ(r->Text(), R"({"versions": 3})");
  EXPECT_EQ(r->Bytes().size(), 15u);
  // The header is looked up in lower case here and still found, so the lookup ignores case.
  EXPECT_EQ(r->GetResponseHeader("content-type"), "application/json");
  EXPECT_EQ(r->ResponseHeaders().at("Content-Length"), "15");
  EXPECT_FLOAT_EQ(r->downloadProgress(), 1.0f);
  EXPECT_EQ(m_host.Count("db/versions", "GET"), 1);
}

TEST_F(WebRequestTest, HeadDeliversHeadersWithoutBody) {
  m_host.SetFile("db/images", std::string(500, 'x'));
  auto r = WebRequest::Head(m_host.BaseUrl() + "db/images");
  ASSERT_TRUE(SendAndWait(*r));
  EXPECT_TRUE(r->IsSuccess());
  EXPECT_TRUE(r->Bytes().empty());
  // The length describes the body a GET would return, so it is 500 although no bytes arrived.
  EXPECT_EQ(r->GetResponseHeader("Content-Length"), "500");
  EXPECT_EQ(m_host.Count("db/images", "HEAD"), 1);
}

TEST_F(WebRequestTest, FailuresAreReportedByKind) {
  struct Case {
    Mode mode;
    bool httpError;
    long status;
  };
  // An HTTP error means a full reply with a failure status. A reset leaves no status at all, hence
  // 0, while a truncated reply already delivered its 200 before the body broke off, so it counts
  // as a network error despite that code.
  const Case cases[] = {
      {Mode::Fail500, true, 500},
      {Mode::Fail404, true, 404},
      {Mode::Reset, false, 0},
      {Mode::Truncated, false, 200},
  };
  m_host.SetFile("f", std::string(1000, 'a'));
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    m_host.SetMode(c.mode);
    auto r = WebRequest::Get(m_host.BaseUrl() + "f");
    ASSERT_TRUE(SendAndWait(*r));
    EXPECT_FALSE(r->IsSuccess());
    EXPECT_EQ(r->IsHttpError(), c.httpError);
    EXPECT_EQ(r->IsNetworkError(), !c.httpError);
    EXPECT_EQ(r->responseCode(), c.status);
    EXPECT_FALSE(r->error().empty());
  }
  auto dead = WebRequest::Get(TestHttpServer::DeadHostUrl() + "f");
  ASSERT_TRUE(SendAndWait(*dead));
  EXPECT_TRUE(dead->IsNetworkError());
}

TEST_F(WebRequestTest, HtmlPageWithStatus200IsASuccessOfTheRequest) {
  m_host.SetMode(Mode::Html200);
  auto r = WebRequest::Get(m_host.BaseUrl() + "db/versions");
  ASSERT_TRUE(SendAndWait(*r));
  // Success depends on the transfer and the status alone. A caller that expects data has to check
  // for itself that the body is not a web page.
  EXPECT_TRUE(r->IsSuccess());
  EXPECT_NE(r->Text().find("<html>"), std::string::npos);
}

TEST_F(WebRequestTest, OnlyHttpHttpsAndFileAddressesAreFetched) {
  for (const char* url : {"ftp://127.0.0.1/x", "gopher://127.0.0.1/", "db/versions", ""}) {
    auto r = WebRequest::Get(url);
    r->Send();
    // No frame runs between Send and this check, so an unsupported address must be finished inside
    // Send. The last two addresses have no scheme at all.
    EXPECT_TRUE(r->IsDone()) << url;
    EXPECT_TRUE(r->IsNetworkError()) << url;
  }
}

TEST_F(WebRequestTest, ReadsFileAddresses) {
  const auto file = m_dir / "shipped.bin";
  std::ofstream(file, std::ios::binary) << "shipped bytes";
  auto r = WebRequest::Get("file://" + file.string());
  ASSERT_TRUE(SendAndWait(*r));
  EXPECT_TRUE(r->IsSuccess());
  EXPECT_EQ(r->Text(), "shipped bytes");

  auto missing = WebRequest::Get("file://" + (m_dir / "none.bin").string());
  ASSERT_TRUE(SendAndWait(*missing));
  EXPECT_TRUE(missing->IsNetworkError());
}

TEST_F(WebRequestTest, TheTestHostServesAFolder) {
  std::filesystem::create_directories(m_dir / "site" / "db");
  std::ofstream(m_dir / "site" / "db" / "news", std::ios::binary) << "[]";
  std::ofstream(m_dir / "secret", std::ios::binary) << "no";
  m_host.ServeFolder(m_dir / "site");
  auto r = WebRequest::Get(m_host.BaseUrl() + "db/news");
  ASSERT_TRUE(SendAndWait(*r));
  EXPECT_EQ(r->Text(), "[]");
  // "%2e%2e" is an encoded "..", so read literally the path climbs from db through site to m_dir,
  // where the file does exist. It must still be answered as not found.
  auto outside = WebRequest::Get(m_host.BaseUrl() + "db/%2e%2e/../secret");
  ASSERT_TRUE(SendAndWait(*outside));
  EXPECT_EQ(outside->responseCode(), 404);
}

TEST_F(WebRequestTest, TimeoutCountsOnTheEngineClock) {
  m_host.SetFile("big", std::string(1000, 'b'));
  m_host.SetMode(Mode::Stall);
  m_host.StallAfter(100);
  auto r = WebRequest::Get(m_host.BaseUrl() + "big");
  r->SetTimeout(2);
  r->Send();
  // 100 of 1000 bytes make a progress of 0.1, which shows that the reply has started and then
  // stalled. The engine clock has not moved yet.
  ASSERT_TRUE(m_frames->WaitFor([&] { return r->downloadProgress() >= 0.1f; }));
  // 1.9 seconds stay under the limit of 2, and the next 0.2 bring the total to 2.1, past it.
  m_frames->Advance(1.9);
  EXPECT_FALSE(r->IsDone());
  m_frames->Advance(0.2);
  EXPECT_TRUE(r->IsDone());
  EXPECT_TRUE(r->IsNetworkError());
  EXPECT_EQ(r->error(), "Request timeout");
  EXPECT_TRUE(TransfersEnd());
}

TEST_F(WebRequestTest, ProgressFollowsTheBodyAndAbortStopsTheTransfer) {
  m_host.SetFile("big", std::string(1000, 'b'));
  m_host.SetMode(Mode::Stall);
  m_host.StallAfter(250);
  auto r = WebRequest::Get(m_host.BaseUrl() + "big");
  r->Send();
  ASSERT_TRUE(m_frames->WaitFor([&] { return r->downloadProgress() >= 0.25f; }));
  EXPECT_FLOAT_EQ(r->downloadProgress(), 0.25f);
  // Another 250 bytes bring the total to 500 of 1000, so progress reaches 0.5 while the request is
  // still open.
  m_host.ReleaseBytes(250);
  ASSERT_TRUE(m_frames->WaitFor([&] { return r->downloadProgress() >= 0.5f; }));
  EXPECT_FALSE(r->IsDone());
  // Abort finishes the request at once, with no frame in between. The transfer behind it may take
  // longer, so its end is awaited separately.
  r->Abort();
  EXPECT_TRUE(r->IsDone());
  EXPECT_TRUE(r->IsNetworkError());
  EXPECT_EQ(r->error(), "Request aborted");
  EXPECT_TRUE(TransfersEnd());
}

TEST_F(WebRequestTest, DestroyingARequestInFlightReleasesTheTransfer) {
  m_host.SetFile("big", std::string(1000, 'b'));
  m_host.SetMode(Mode::Stall);
  {
    auto r = WebRequest::Get(m_host.BaseUrl() + "big");
    r->Send();
    // Once the server has counted the request, the transfer is really under way when `r` goes out
    // of scope.
    ASSERT_TRUE(m_frames->WaitFor([&] { return m_host.Count("big") == 1; }));
  }
  EXPECT_TRUE(TransfersEnd());
}

// The address is taken by value so that the coroutine owns it across the suspension.
// `resumedOnMain` is only a pointer: its target must outlive the task, and it is written only
// after the wait has resumed.
engine::Task<std::string> Fetch(std::string url, bool* resumedOnMain) {
  auto r = WebRequest::Get(std::move(url));
  r->Send();
  co_await r->Wait();
  *resumedOnMain = engine::IsMainThread();
  co_return r->IsSuccess() ? r->Text() : std::string("failed");
}

TEST_F(WebRequestTest, AwaitedFromACoroutine) {
  m_host.SetFile("news", "[1,2]");
  bool onMain = false;
  auto task = Fetch(m_host.BaseUrl() + "news", &onMain);
  ASSERT_TRUE(m_frames->WaitFor([&] { return task.IsCompleted(); }));
  EXPECT_EQ(task.Result(), "[1,2]");
  EXPECT_TRUE(onMain);
}

engine::Task<bool> WaitUnsent(WebRequest& r) {
  co_await r.Wait();
  co_return r.IsDone();
}

TEST_F(WebRequestTest, WaitingOnARequestNeverSentEndsAtOnce) {
  WebRequest r(WebRequest::Method::Get, m_host.BaseUrl());
  auto task = WaitUnsent(r);
  // The coroutine runs to its end within the call, with no frame needed. The false result shows
  // that the wait returned without the request being done.
  EXPECT_TRUE(task.IsCompleted());
  EXPECT_FALSE(task.Result());
  EXPECT_EQ(m_host.TotalCount(), 0);
}

TEST_F(WebRequestTest, DestroyingTheAppWhileAwaitingIsSafe) {
  m_host.SetFile("big", std::string(1000, 'b'));
  m_host.SetMode(Mode::Stall);
  bool onMain = false;
  // Nobody holds the task any more, so the coroutine stays suspended on the stalled request until
  // the app goes away.
  engine::Forget(Fetch(m_host.BaseUrl() + "big", &onMain));
  ASSERT_TRUE(m_frames->WaitFor([&] { return m_host.Count("big") == 1; }));
  m_frames.reset();
  m_app.reset();
  // The flag is set right after the wait, so false means the coroutine was never resumed during
  // shutdown.
  EXPECT_FALSE(onMain);
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  // The driver is gone, so this loop polls on the real clock and gives up after ten seconds to
  // keep a stuck transfer from hanging the run.
  while (engine::web::ActiveTransfers() != 0 && clock::now() - start < std::chrono::seconds(10))
    std::this_thread::yield();
  EXPECT_EQ(engine::web::ActiveTransfers(), 0u);
}

}  // namespace

// Redirects: at most five, to http(s) only, and to the allowed hosts when
// the caller names them.
TEST_F(WebRequestTest, RedirectsAreCheckedBeforeTheyAreFollowed) {
  TestHttpServer other;
  other.SetFile("f", "other");
  m_host.SetFile("f", "home");
  const std::string secret = (m_dir / "secret").string();
  std::ofstream(secret) << "secret";
  // Builds a chain in which r1 leads to /f and each later entry to the one before it, so rN needs
  // N redirects: r5 just fits the limit and r6 is one too many.
  for (int i = 0; i < 6; ++i) m_host.SetRedirect("r" + std::to_string(i + 1), i == 0 ? "/f" : "/r" + std::to_string(i));
  m_host.SetRedirect("loop", "/loop");
  m_host.SetRedirect("file", "file://" + secret);
  m_host.SetRedirect("away", other.BaseUrl() + "f");
  struct Case {
    const char* path;
    std::vector<std::string> allowed;
    const char* body;   // nullptr: the request fails
    const char* error;  // part of the error text
  };
  const std::vector<std::string> home{m_host.BaseUrl()};
  // An empty list puts no limit on hosts, so "away" succeeds there. With only the home server
  // allowed it fails, although both servers share an address, because the port is part of the
  // comparison. Entries may be full addresses or host:port.
  const Case cases[] = {
      {"r1", {}, "home", ""},
      {"r5", home, "home", ""},
      {"r6", {}, nullptr, "Too many redirects"},
      {"loop", {}, nullptr, "Too many redirects"},
      {"file", {}, nullptr, "unsupported address"},
      {"away", {}, "other", ""},
      {"away", home, nullptr, "outside the allowed hosts"},
      {"away", {m_host.BaseUrl(), "127.0.0.1:" + std::to_string(other.Port())}, "other", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto r = WebRequest::Get(m_host.BaseUrl() + c.path);
    r->SetAllowedHosts(c.allowed);
    ASSERT_TRUE(SendAndWait(*r));
    if (c.body) {
      EXPECT_TRUE(r->IsSuccess()) << r->error();
      EXPECT_EQ(r->Text(), c.body);
    } else {
      EXPECT_TRUE(r->IsNetworkError());
      EXPECT_NE(r->error().find(c.error), std::string::npos) << r->error();
      EXPECT_EQ(r->Text().find("secret"), std::string::npos);
    }
  }
  // The first request plus each redirect that was followed reach the server; the redirect over the
  // limit is refused before it is sent.
  EXPECT_EQ(m_host.Count("loop"), engine::web::kMaxRedirects + 1);
  // Two of the three "away" cases may reach the other server. A count of three would mean the
  // refused one was contacted before the check.
  EXPECT_EQ(other.Count("f"), 2);
}

TEST_F(WebRequestTest, RepliesOverTheSizeLimitAreAbortedWhileReceiving) {
  m_host.SetFile("f", std::string(1000, 'a'));
  m_host.SetMode("endless", Mode::Endless);
  struct Case {
    const char* path;
    std::uint64_t limit;
    bool success;
  };
  // The limit is inclusive: 1000 bytes pass at 1000 and fail at 999, and 0 means no limit. The
  // endless reply has to be cut off while it is still arriving, since it never completes.
  const Case cases[] = {
      {"f", 1000, true},
      {"f", 999, false},  // declared too long
      {"f", 0, true},
      {"endless", 1 << 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.limit));
    auto r = WebRequest::Get(m_host.BaseUrl() + c.path);
    r->SetMaxBytes(c.limit);
    ASSERT_TRUE(SendAndWait(*r));
    EXPECT_EQ(r->IsSuccess(), c.success);
    if (!c.success) {
      EXPECT_TRUE(r->IsNetworkError());
      EXPECT_EQ(r->error(), "Reply over " + std::to_string(c.limit) + " bytes");
      EXPECT_LE(r->Bytes().size(), c.limit);
    }
  }
  EXPECT_TRUE(TransfersEnd());
}

TEST(WebLogExcerptTest, EscapesAndCutsServerText) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string logged;
  };
  // Line breaks, control bytes, non-ASCII bytes and the backslash itself are escaped, so a reply
  // stays on one log line. The third text passes an explicit length of 6 because it contains a
  // zero byte, which would otherwise end the string early. Only text that was cut gets the dots.
  const Case cases[] = {
      {"plain", 300, "plain"},
      {"a\nb\r\tc\\", 300, "a\\nb\\r\\tc\\\\"},
      {std::string("\x1b[2J\0x", 6) + "\xc3\xa9", 300, "\\x1b[2J\\x00x\\xc3\\xa9"},
      {std::string(400, 'h'), 300, std::string(300, 'h') + "..."},
      {"", 300, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(engine::web::LogExcerpt(c.text, c.max), c.logged);
}

TEST(WebHostOfTest, HostAndPortOfHttpAddresses) {
  // The host comes back in lower case, with port 80 filled in for http when none is written.
  // Addresses that are not http or https give an empty string.
  EXPECT_EQ(engine::web::HostOf("http://Example.COM/db/x"), "example.com:80");
  EXPECT_EQ(engine::web::HostOf("https://a.b:8443"), "a.b:8443");
  EXPECT_EQ(engine::web::HostOf("file:///etc/passwd"), "");
  EXPECT_EQ(engine::web::HostOf("not an address"), "");
}

namespace {

TEST_F(WebRequestTest, RequestHeadersRefuseLineBreaksAndAPostFollowsNoRedirect) {
  auto r = WebRequest::Post(m_host.BaseUrl() + "moved", std::string_view(), "text/plain");
  // A tab is accepted inside a value, but a line break is not, since it would start a new header
  // line. Names must be non-empty and free of spaces.
  EXPECT_TRUE(r->SetRequestHeader("X-Token", "a b\tc"));
  EXPECT_FALSE(r->SetRequestHeader("X-Token", "ok\r\nX-Evil: 1"));
  EXPECT_FALSE(r->SetRequestHeader("Bad Name", "value"));
  EXPECT_FALSE(r->SetRequestHeader("", "value"));
  m_host.SetRedirect("moved", m_host.BaseUrl() + "target");
  m_host.SetFile("target", "here");
  ASSERT_TRUE(SendAndWait(*r));
  // The redirect itself is handed back as the final reply, and the target is never requested.
  EXPECT_EQ(r->responseCode(), 302);
  EXPECT_EQ(m_host.Count("moved", "POST"), 1);
  EXPECT_EQ(m_host.Count("target"), 0);
}

}  // namespace
