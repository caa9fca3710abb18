// What the server client does with replies it must not take: HTML or other
// text where JSON belongs, redirects away from the content hosts, endless
// bodies; and the one log line each failure leaves.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/lockit_info.h"
#include "engine/log.h"
#include "server_support.h"

namespace server_test {
namespace {

// Drives a ServerConnector against local hosts that answer badly on purpose, then checks both the
// awaited result and the captured log. A test sets what the hosts serve, writes the cached host
// list with StoreHosts, awaits a request, and filters the log by host and path. The capture has to
// be alive before the request starts, or its lines are missed. A connector keeps the host list it
// has read in memory, so a test that rewrites the stored list also makes a new connector.
class RepliesTest : public ServerFixture {
 protected:
  // Log lines (warnings and errors) that name `host`'s port and `path`.
  static std::vector<std::string> LinesAbout(const engine::LogCapture& log, const TestHttpServer& host,
                                             const std::string& path) {
    std::vector<std::string> lines;
    for (const auto& e : log.Entries()) {
      if (e.type != engine::LogType::Warning && e.type != engine::LogType::Error) continue;
      if (e.message.find("127.0.0.1:" + std::to_string(host.Port())) != std::string::npos &&
          e.message.find(path) != std::string::npos)
        lines.push_back(e.message);
    }
    return lines;
  }
};

TEST_F(RepliesTest, LockitAndRatingTakeOnlyJsonAndAskTheNextHost) {
  engine::LogCapture log;
  StoreHosts({a_.BaseUrl(), b_.BaseUrl()});
  // Set without a path, the mode covers the whole host, so localization and rating both come back
  // as HTML with status 200.
  a_.SetMode(Mode::Html200);
  b_.SetFile(Db("localization"), R"({"localization": {"en": {"k": "Hello"}}})");
  b_.SetFile(Db("rating"), R"({"r1": {"id": "cat", "popularity": 12}})");
  auto table = Await(connector_->GetLockit());
  ASSERT_TRUE(table);
  const auto* text = table->Find("en", "k");
  ASSERT_TRUE(text && *text);
  EXPECT_EQ(**text, "Hello");
  StoreHosts({a_.BaseUrl(), b_.BaseUrl()});  // the host that answered went first
  // A new connector has no list in memory and reads the stored one again, which puts a_ first for
  // the rating too.
  connector_ = std::make_shared<ServerConnector>();
  auto rating = Await(connector_->GetRating());
  ASSERT_TRUE(rating);
  EXPECT_EQ(rating->ImagesRating.size(), 1u);
  EXPECT_EQ(LinesAbout(log, a_, "/db/localization").size(), 1u);
  // Shows that a_ really was asked first, so the rating came from b_ as the second choice.
  EXPECT_EQ(a_.Count(Db("rating")), 1);
  EXPECT_EQ(LinesAbout(log, a_, "/db/rating").size(), 1u);

  // Only the HTML page: nothing, so the caller keeps what it has.
  StoreHosts({a_.BaseUrl()});
  connector_ = std::make_shared<ServerConnector>();
  // With a single host in the list there is no next one to ask, and the result must come back
  // empty.
  EXPECT_FALSE(Await(connector_->GetLockit()));
  EXPECT_FALSE(Await(connector_->GetLockitText()));
  EXPECT_FALSE(Await(connector_->GetRating()));
}

TEST_F(RepliesTest, EveryFailureIsLoggedOnceWithHostPathAndReason) {
  TestHttpServer outside;
  // A valid reply waits here on purpose: if the redirect were followed, GetVersions would succeed
  // and the case would fail.
  outside.SetFile(Db("versions"), R"({"versions": {}})");
  struct Case {
    const char* name;
    Mode mode;
    const char* body;      // served as db/versions
    // Empty sets no redirect. A bare path stays on the same host, so "/db/versions" leads back to
    // itself and loops.
    std::string redirect;  // db/versions answers with a redirect there
    const char* reason;
  };
  // The bad bodies fail with different reasons: "{" is refused as a reply, "[1, 2]" parses but has
  // an array at its root, and the one with oops does not parse.
  const Case cases[] = {
      {"html 200", Mode::Html200, "", "", "reply refused: \"<html>"},
      {"500", Mode::Fail500, "", "", "HTTP error 500"},
      {"truncated", Mode::Truncated, R"({"versions": {"images": 4}})", "", "transfer closed"},
      {"short body", Mode::Normal, "{", "", "reply refused: \"{\""},
      {"reset", Mode::Reset, "", "", "unreachable"},
      {"redirect loop", Mode::Normal, "", "/db/versions", "Too many redirects"},
      {"redirect to file", Mode::Normal, "", "file:///etc/passwd", "unsupported address"},
      {"redirect outside", Mode::Normal, "", outside.BaseUrl() + "db/versions", "outside the allowed hosts"},
      {"wrongly typed", Mode::Normal, "[1, 2]", "", "JSON root is array, not an object"},
      {"unreadable", Mode::Normal, "{\"versions\": oops}", "", "unreadable JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh host for each case carries over no mode, file or redirect from the case before.
    TestHttpServer host;
    host.SetMode(c.mode);
    host.SetFile(Db("versions"), c.body);
    if (!c.redirect.empty()) host.SetRedirect(Db("versions"), c.redirect);
    StoreHosts({host.BaseUrl()});
    connector_ = std::make_shared<ServerConnector>();
    engine::LogCapture log;
    EXPECT_FALSE(Await(connector_->GetVersions()));
    const auto lines = LinesAbout(log, host, "/db/versions");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
  }
  // The redirect must be refused before any request goes out, not after the reply has been read.
  EXPECT_EQ(outside.Count(Db("versions")), 0);
}

TEST_F(RepliesTest, ServerTextIsLoggedEscapedAndCut) {
  engine::LogCapture log;
  StoreHosts({a_.BaseUrl()});
  // The body is 3019 bytes with a raw newline and a raw escape byte near its start, so both fall
  // in the part that is kept.
  a_.SetFile(Db("versions"), "<html>\n\x1b[31m" + std::string(3000, 'x') + "</html>");
  EXPECT_FALSE(Await(connector_->GetVersions()));
  const auto lines = LinesAbout(log, a_, "/db/versions");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("<html>\\n\\x1b[31mxxx"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find('\n'), std::string::npos);
  EXPECT_EQ(lines[0].find('\x1b'), std::string::npos);
  // The bound is on the whole line, address and reason included, not only on the quoted text.
  EXPECT_LT(lines[0].size(), 600u);
}

TEST_F(RepliesTest, RedirectsStayAmongTheContentHosts) {
  engine::LogCapture quiet;
  TestHttpServer outside;
  // The two hosts serve different numbers, 9 and 4, so the value alone tells which of them
  // answered.
  outside.SetFile(Db("versions"), R"({"versions": {"images": 9}})");
  b_.SetFile(Db("versions"), R"({"versions": {"images": 4}})");
  StoreHosts({a_.BaseUrl(), b_.BaseUrl()});
  a_.SetRedirect(Db("versions"), outside.BaseUrl() + "db/versions");
  auto root = Await(connector_->GetVersions());
  ASSERT_TRUE(root);
  EXPECT_EQ((*root)["versions"]["images"], 4) << "the next host answers";
  EXPECT_EQ(outside.Count(Db("versions")), 0);

  a_.SetRedirect(Db("versions"), b_.BaseUrl() + "db/versions");
  b_.ResetCounts();
  root = Await(connector_->GetVersions());
  ASSERT_TRUE(root);
  EXPECT_EQ((*root)["versions"]["images"], 4);
}

TEST_F(RepliesTest, EndlessRepliesFailAtTheLimit) {
  engine::LogCapture log;
  StoreHosts({a_.BaseUrl()});
  a_.SetMode(Db("endless"), Mode::Endless);
  // The last argument is the limit in bytes: 1 << 20 is the 1048576 that the log line must name.
  auto result = Await(connector_->RequestUrl(a_.BaseUrl() + Db("endless"), 4, false, nullptr, 1 << 20));
  EXPECT_FALSE(result);
  // An empty result is not enough: the transfer itself must stop, or the endless host would go on
  // sending.
  EXPECT_TRUE(TransfersEnded());
  const auto lines = LinesAbout(log, a_, "/db/endless");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Reply over 1048576 bytes"), std::string::npos) << lines[0];

  // The limit is inclusive: a body of 2000 bytes fails at 1999 and passes at exactly 2000.
  a_.SetFile(Db("big"), std::string(2000, 'b'));
  EXPECT_FALSE(Await(connector_->RequestUrl(a_.BaseUrl() + Db("big"), 4, false, nullptr, 1999)));
  EXPECT_TRUE(Await(connector_->RequestUrl(a_.BaseUrl() + Db("big"), 4, false, nullptr, 2000)));
}

}  // namespace
}  // namespace server_test
