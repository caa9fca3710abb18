// Host list, balancing, stall and fallbacks of the server client, over real
// hosts on 127.0.0.1.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalogue/loading_status.h"
#include "core/serialization/serializer.h"
#include "engine/log.h"
#include "server_support.h"

namespace server_test {
namespace {

using catalogue::LoadingStatus;
using Strings = std::vector<std::string>;

// Checks how the client picks, reorders and drops its hosts, and when it gives up on a transfer. A
// package download first times the hosts with HEAD requests, then sends its GET to the fastest and
// watches the progress in polls of half a second. The other requests try the hosts in order and
// move on when one fails. The tests hold, stall or break real local hosts and step the engine
// clock by hand, so the order is fixed: wait until a host has the request, then advance the time.
const std::string kPackage = "packages/p1.android.asc";

// Absent bytes get a text of their own, so a failed download cannot pass for an empty file in a
// comparison.
std::string Text(const std::optional<std::vector<std::uint8_t>>& bytes) {
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<nothing>");
}

class HostsTest : public ServerFixture {
 protected:
  // Starts the package download that the balancing and stall tests watch. A test passes its own
  // status when it needs to follow the progress or cancel; otherwise a fresh one is made.
  engine::Task<std::optional<ServerConnector::Bytes>> Download(std::shared_ptr<LoadingStatus> status = nullptr) {
    if (!status) status = std::make_shared<LoadingStatus>();
    return connector_->GetRawBytes(kPackage, 120, false, status);
  }
};

TEST_F(HostsTest, FastestHostIsUsedAndADeadHostGoesLast) {
  const std::string dead = TestHttpServer::DeadHostUrl();
  StoreHosts({a_.BaseUrl(), dead, c_.BaseUrl()});
  a_.SetFile(Db(kPackage), "from a");
  c_.SetFile(Db(kPackage), "from c");
  a_.HoldHeads();
  c_.HoldHeads();
  auto task = Download();
  // The timing counts on the engine clock: a answers after 0.5 s, the dead
  // host fails, c answers after 0.05 s.
  ASSERT_TRUE(Io([&] { return a_.Count(Db(kPackage), "HEAD") == 1; }));
  frames_->Advance(0.5);
  a_.ReleaseHeads();
  // The hosts are timed one after another: c gets its HEAD only when a has answered and the dead
  // host has failed, so each step of the clock counts for one host.
  ASSERT_TRUE(Io([&] { return c_.Count(Db(kPackage), "HEAD") == 1; }));
  frames_->Advance(0.05);
  c_.ReleaseHeads();
  auto bytes = Run(std::move(task));
  EXPECT_EQ(Text(bytes), "from c");
  // The order follows the measured times, 0.05 s before 0.5 s. A failed host goes last however
  // quickly it failed.
  EXPECT_EQ(HeldHosts(), (Strings{c_.BaseUrl(), a_.BaseUrl(), dead}));
  EXPECT_EQ(a_.Count(Db(kPackage), "HEAD"), 1);
  EXPECT_EQ(c_.Count(Db(kPackage), "HEAD"), 1);
  EXPECT_EQ(a_.Count(Db(kPackage), "GET"), 0);
  EXPECT_TRUE(connector_->LastBalanceSuccess());
}

TEST_F(HostsTest, EveryHostFailingTheTimingGivesNothing) {
  engine::LogCapture log;
  a_.SetMode(Mode::Fail500);
  const std::string dead = TestHttpServer::DeadHostUrl();
  StoreHosts({a_.BaseUrl(), dead});
  auto bytes = Run(Download());
  EXPECT_FALSE(bytes);
  EXPECT_FALSE(connector_->LastBalanceSuccess());
  // With no host timed successfully there is nothing to sort by, so the list keeps its order.
  EXPECT_EQ(HeldHosts(), (Strings{a_.BaseUrl(), dead}));
  EXPECT_EQ(a_.Count(Db(kPackage), "GET"), 0);
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "content server: " + dead)) << "the dead host is named";
  EXPECT_FALSE(log.Contains(engine::LogType::Warning, a_.BaseUrl())) << "a host that answers is not unreachable";
}

TEST_F(HostsTest, ABalanceHoldsForTenMinutes) {
  StoreHosts({a_.BaseUrl(), c_.BaseUrl()});
  a_.SetFile(Db(kPackage), "a");
  c_.SetFile(Db(kPackage), "c");
  struct Step {
    double minutesLater;
    int headsPerHost;
  };
  // The steps add up: the downloads run at minutes 0, 5, 11 and 20.5. The one at 11 is past the
  // ten minutes and times the hosts again; the one at 20.5 is only 9.5 minutes after that and
  // reuses the result.
  for (const Step& step : {Step{0, 1}, Step{5, 1}, Step{6, 2}, Step{9.5, 2}}) {
    SCOPED_TRACE(step.minutesLater);
    AdvanceWallClock(step.minutesLater);
    auto bytes = Run(Download());
    EXPECT_TRUE(bytes);
    EXPECT_EQ(a_.Count(Db(kPackage), "HEAD"), step.headsPerHost);
    EXPECT_EQ(c_.Count(Db(kPackage), "HEAD"), step.headsPerHost);
  }
}

TEST_F(HostsTest, AStalledDownloadIsAbortedAndTheNextRequestBalancesAgain) {
  engine::LogCapture log;
  StoreHosts({c_.BaseUrl()});
  c_.SetFile(Db(kPackage), std::string(1000, 'x'));
  c_.SetMode(Db(kPackage), Mode::Stall);
  // Ten of 1000 bytes are a progress of 0.01, too little to count as a gain. The very first poll
  // is therefore a stalled one, and the tenth, 5 s after the start, ends the download.
  c_.StallAfter(10);
  auto status = std::make_shared<LoadingStatus>();
  auto task = Download(status);
  ASSERT_TRUE(Io([&] { return c_.Count(Db(kPackage), "GET") == 1; }));
  Settle();
  for (int poll = 1; poll < 10; ++poll) {
    frames_->Advance(0.5);
    ASSERT_FALSE(task.IsCompleted()) << "poll " << poll;
  }
  frames_->Advance(0.5);
  ASSERT_TRUE(task.IsCompleted());
  EXPECT_FALSE(task.Result());
  EXPECT_FALSE(connector_->LastBalanceSuccess());
  EXPECT_TRUE(TransfersEnded());
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "stalled"));

  c_.ClearPathModes();
  auto again = Run(Download());
  EXPECT_EQ(Text(again), std::string(1000, 'x'));
  // The wall clock has not moved, so the first balance would still hold by its age. The second
  // HEAD shows that the abort discarded it.
  EXPECT_EQ(c_.Count(Db(kPackage), "HEAD"), 2);
}

TEST_F(HostsTest, ADownloadThatKeepsGainingIsNeverAborted) {
  StoreHosts({c_.BaseUrl()});
  c_.SetFile(Db(kPackage), std::string(1000, 'y'));
  c_.SetMode(Db(kPackage), Mode::Stall);
  c_.StallAfter(0);
  auto status = std::make_shared<LoadingStatus>();
  std::vector<float> reported;
  // The status reports through this event; the values are kept to check below that the progress
  // never runs backwards.
  status->OnChangedProgress += [&](float p) { reported.push_back(p); };
  auto task = Download(status);
  ASSERT_TRUE(Io([&] { return c_.Count(Db(kPackage), "GET") == 1; }));
  // Each round lets 50 of 1000 bytes through, a gain of 0.05 per poll. Twenty rounds take 10 s,
  // twice the time after which a download without gains is aborted.
  for (int poll = 0; poll < 20 && !task.IsCompleted(); ++poll) {
    c_.ReleaseBytes(50);
    Settle();
    frames_->Advance(0.5);
  }
  auto bytes = Run(std::move(task));
  EXPECT_EQ(Text(bytes), std::string(1000, 'y'));
  // The bound stays below the 20 rounds, so the test does not depend on every release being
  // reported on its own.
  ASSERT_GE(reported.size(), 15u);
  EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
  EXPECT_TRUE(connector_->LastBalanceSuccess());
}

// The last stalled poll used to abort a download that had just ended.
TEST_F(HostsTest, ADownloadEndingDuringTheLastStalledPollIsKept) {
  StoreHosts({c_.BaseUrl()});
  c_.SetFile(Db(kPackage), std::string(1000, 'z'));
  c_.SetMode(Db(kPackage), Mode::Stall);
  // At 980 of 1000 bytes the first poll sees a large gain and starts the count afresh. The stalled
  // polls are counted from there, so the abort would come with the eleventh poll in all.
  c_.StallAfter(980);
  auto task = Download();
  ASSERT_TRUE(Io([&] { return c_.Count(Db(kPackage), "GET") == 1; }));
  Settle();
  frames_->Advance(0.5);  // 0.98: the baseline moves there
  for (int stalled = 1; stalled < 10; ++stalled) frames_->Advance(0.5);
  ASSERT_FALSE(task.IsCompleted());
  // The remaining bytes arrive while the engine clock stands still, so the transfer is over before
  // the tenth stalled poll runs. That poll has to look for the end of the download before it
  // counts the stall, or the finished bytes would be lost.
  c_.Release();
  ASSERT_TRUE(TransfersEnded());
  frames_->Advance(0.5);  // the tenth stalled poll finds the download done
  ASSERT_TRUE(task.IsCompleted());
  EXPECT_EQ(Text(task.Result()), std::string(1000, 'z'));
  EXPECT_TRUE(connector_->LastBalanceSuccess());
}

TEST_F(HostsTest, CancelStopsTheDownloadAtTheNextPoll) {
  StoreHosts({c_.BaseUrl()});
  c_.SetFile(Db(kPackage), std::string(1000, 'x'));
  c_.SetMode(Db(kPackage), Mode::Stall);
  auto status = std::make_shared<LoadingStatus>();
  auto task = Download(status);
  ASSERT_TRUE(Io([&] { return c_.Count(Db(kPackage), "GET") == 1; }));
  frames_->Advance(0.5);
  EXPECT_FALSE(task.IsCompleted());
  // The flag alone ends nothing; the poll that the next half second brings reads it.
  status->SetShouldCancel(true);
  frames_->Advance(0.5);
  ASSERT_TRUE(task.IsCompleted());
  EXPECT_FALSE(task.Result());
  // The request itself has to end too, not only the task that waits for it.
  EXPECT_TRUE(TransfersEnded());
}

TEST_F(HostsTest, AnyHostRequestsFallBackToTheNextHost) {
  engine::LogCapture quiet;
  const std::string versions = R"({"versions": {"images": 4}})";
  b_.SetFile(Db("versions"), versions);
  struct Case {
    const char* name;
    Mode mode;
    bool dead;
  };
  // The "html 200" case is a successful answer whose text fails the JSON test, and it has to count
  // as a failed host. The "dead" case swaps in an address where nothing answers, so its mode plays
  // no part.
  const Case cases[] = {{"500", Mode::Fail500, false},      {"404", Mode::Fail404, false},
                        {"reset", Mode::Reset, false},      {"truncated", Mode::Truncated, false},
                        {"html 200", Mode::Html200, false}, {"dead", Mode::Normal, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestHttpServer first;
    first.SetFile(Db("versions"), versions);
    first.SetMode(c.mode);
    const std::string firstUrl = c.dead ? TestHttpServer::DeadHostUrl() : first.BaseUrl();
    StoreHosts({firstUrl, b_.BaseUrl()});
    // The current host starts as the failing one, so the check below proves that the fallback
    // moved it.
    core::AppPathsConfig::SetHost(firstUrl);
    connector_ = std::make_shared<ServerConnector>();
    auto root = Await(connector_->GetVersions());
    ASSERT_TRUE(root);
    EXPECT_EQ((*root)["versions"]["images"], 4);
    EXPECT_EQ(core::AppPathsConfig::Host(), b_.BaseUrl());
    // The host that answered comes to the front and the failed one drops behind it, so the next
    // request starts with a working host.
    EXPECT_EQ(HeldHosts(), (Strings{b_.BaseUrl(), firstUrl}));
  }

  a_.SetMode(Mode::Fail500);
  // The last host gets no leniency: its HTML page is turned down as well, and the request ends
  // with nothing.
  b_.SetMode(Mode::Html200);
  StoreHosts({a_.BaseUrl(), b_.BaseUrl()});
  connector_ = std::make_shared<ServerConnector>();
  EXPECT_FALSE(Await(connector_->GetVersions()));
}

TEST_F(HostsTest, AnAnswerFromTheFirstHostMovesNothing) {
  a_.SetFile(Db("versions"), "{}");
  StoreHosts({a_.BaseUrl(), b_.BaseUrl()});
  EXPECT_TRUE(Await(connector_->GetVersions()));
  EXPECT_EQ(HeldHosts(), (Strings{a_.BaseUrl(), b_.BaseUrl()}));
  EXPECT_EQ(b_.TotalCount(), 0);
}

TEST_F(HostsTest, PerTryTimeOutsCountOnTheEngineClock) {
  struct Case {
    const char* file;
    double budget;  // what the first try gets
  };
  // The two files have different first-try budgets. For "versions" the second host must be
  // untouched at 3.9 s and asked by 4.1 s; for "localization" the same holds at 6.9 s and 7.1 s.
  for (const Case& c : {Case{"versions", 4.0}, Case{"localization", 7.0}}) {
    SCOPED_TRACE(c.file);
    TestHttpServer slow;
    slow.SetFile(Db(c.file), "{}");
    slow.SetMode(Mode::Stall);
    b_.SetFile(Db(c.file), R"({"from": "b"})");
    b_.ResetCounts();
    StoreHosts({slow.BaseUrl(), b_.BaseUrl()});
    connector_ = std::make_shared<ServerConnector>();
    // The coroutine reaches its captures through this lambda object, so the lambda needs a name
    // and must outlive the task. Called as a temporary, it would be gone when the coroutine
    // resumes.
    auto fetch = [&]() -> engine::Task<bool> {
      if (std::string(c.file) == "versions") {
        auto root = co_await connector_->GetVersions();
        co_return root.has_value();
      }
      auto text = co_await connector_->GetLockitText();
      // The slow host holds "{}", so this text can only have come from b_.
      co_return text == R"({"from": "b"})";
    };
    auto task = fetch();
    ASSERT_TRUE(Io([&] { return slow.Count(Db(c.file)) == 1; }));
    frames_->Advance(c.budget - 0.1);
    Settle();
    EXPECT_EQ(b_.Count(Db(c.file)), 0);
    frames_->Advance(0.2);
    EXPECT_TRUE(Await(std::move(task)));
    EXPECT_EQ(b_.Count(Db(c.file)), 1);
  }
}

TEST_F(HostsTest, ServersReplyKeepsOnlyHttpAddresses) {
  engine::LogCapture log;
  const std::string b = b_.BaseUrl();
  // One address is sent without its final slash; the expected list has it with the slash, so the
  // reader must add it.
  const std::string cNoSlash = c_.BaseUrl().substr(0, c_.BaseUrl().size() - 1);
  // Besides the foreign schemes, three addresses with a permitted scheme have to go: one without a
  // host, one with a blank and one that ends in a line break.
  a_.SetFile(Db("servers"), catalogue::Json{{"servers",
                                              {b, cNoSlash, "ftp://127.0.0.1/", "file:///etc/", "javascript:alert(1)",
                                               "http://", "http:// 127.0.0.1/", "https://127.0.0.1:1/\n"}}}
                                .dump());
  Await(connector_->Hosts().UpdateHosts(connector_));
  const Strings expected{b, c_.BaseUrl()};
  EXPECT_EQ(HeldHosts(), expected);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "not an http or https address"));
  // The saved file is read back to show that it holds the filtered list and not the raw reply.
  auto saved = Serialization::Serializer::LoadFromFile<ApiUrlInfo>(
      (downloads() / core::AppPathsConfig::ApiUrlInfoFile).string());
  ASSERT_TRUE(saved && saved->DataUrls);
  EXPECT_EQ(Strings(saved->DataUrls->begin(), saved->DataUrls->end()), expected);

  // Replies that are bad as a whole leave the held list alone.
  for (const char* reply : {R"({"servers": ["ftp://x/", "file:///"]})", R"({"servers": "http://x/"})",
                            R"({"servers": [1, 2]})", R"({"hosts": []})"}) {
    SCOPED_TRACE(reply);
    a_.SetFile(Db("servers"), reply);
    Await(connector_->Hosts().UpdateHosts(connector_));
    EXPECT_EQ(HeldHosts(), expected);
  }
}

TEST_F(HostsTest, StoredHostsThatAreNotHttpAreDroppedBeforeUse) {
  engine::LogCapture log;
  // A list from disk passes the same kind of check as one from a server. The two bad entries stand
  // first, so the request succeeds only through the entry that is left.
  StoreHosts({"file:///etc/", "gopher://127.0.0.1/", b_.BaseUrl()});
  b_.SetFile(Db("versions"), "{}");
  EXPECT_TRUE(Await(connector_->GetVersions()));
  EXPECT_EQ(HeldHosts(), (Strings{b_.BaseUrl()}));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "file:///etc/"));
}

TEST_F(HostsTest, WithoutACachedListEveryRequestRefreshesUntilOneSucceeds) {
  a_.SetFile(Db("versions"), "{}");
  auto refreshes = [&] { return a_.Count(Db("servers")); };
  // No list is stored and a_ has no "servers" file yet, so each refresh fails and the next request
  // starts another. The refresh is not part of the request's answer, so its count is waited for
  // separately.
  for (int n = 1; n <= 2; ++n) {
    EXPECT_TRUE(Await(connector_->GetVersions()));
    ASSERT_TRUE(Io([&] { return refreshes() == n; }));
  }
  EXPECT_FALSE(connector_->Hosts().Held());

  a_.SetFile(Db("servers"), catalogue::Json{{"servers", {a_.BaseUrl(), b_.BaseUrl()}}}.dump());
  EXPECT_TRUE(Await(connector_->GetVersions()));
  ASSERT_TRUE(Io([&] { return connector_->Hosts().Held() != nullptr; }));
  EXPECT_EQ(HeldHosts(), (Strings{a_.BaseUrl(), b_.BaseUrl()}));
  EXPECT_TRUE(std::filesystem::exists(downloads() / core::AppPathsConfig::ApiUrlInfoFile));

  EXPECT_TRUE(Await(connector_->GetVersions()));
  // A refresh started by the last request would reach the host only after a while; settling gives
  // it time to show. The count stays at 3: two failed refreshes and the one that succeeded.
  Settle();
  EXPECT_EQ(refreshes(), 3);
}

TEST_F(HostsTest, MainHostModeUsesOnlyTheMainHost) {
  struct Case {
    bool onlyMainHost;
    bool testServer;
    const char* folder;
  };
  // Either flag alone switches to the main host, and the test flag also changes the folder.
  for (const Case& c : {Case{true, false, "db/"}, Case{false, true, "db_test/"}}) {
    SCOPED_TRACE(c.folder);
    config_.IsOnlyMainHost = c.onlyMainHost;
    config_.TestServer = c.testServer;
    ServerConnector::SetMainHost(c_.BaseUrl());
    StoreHosts({a_.BaseUrl(), b_.BaseUrl()});
    c_.SetFile(std::string(c.folder) + "versions", "{}");
    c_.SetFile(std::string(c.folder) + kPackage, "main");
    c_.ResetCounts();
    connector_ = std::make_shared<ServerConnector>();
    EXPECT_TRUE(Await(connector_->GetVersions()));
    EXPECT_EQ(Text(Run(Download())), "main");
    // With a single host there is nothing to compare, so the download skips the timing and goes
    // straight to the GET.
    EXPECT_EQ(c_.Count(std::string(c.folder) + kPackage, "HEAD"), 0);
    EXPECT_EQ(a_.TotalCount() + b_.TotalCount(), 0);
  }
  // The main host is static and would carry over into later tests, so it is put back here.
  config_.IsOnlyMainHost = false;
  config_.TestServer = false;
  ServerConnector::SetMainHost("http://127.0.0.1:8080/");
}

TEST_F(HostsTest, WithoutNetworkFirstHostRequestsAndCataloguesSendNothing) {
  app_->Application().SetInternetReachability(engine::NetworkReachability::NotReachable);
  StoreHosts({a_.BaseUrl()});
  a_.SetFile(Db(kPackage), "p");
  a_.SetFile(Db("versions"), "{}");
  EXPECT_FALSE(Run(Download()));
  EXPECT_FALSE(Await(connector_->GetImagesList()));
  EXPECT_FALSE(Await(connector_->GetBonusImages()));
  EXPECT_FALSE(Await(connector_->GetNewsList()));
  // The count for "versions" is left out of the sum, because that request is sent even without a
  // network.
  EXPECT_EQ(a_.Count(Db(kPackage)) + a_.Count(Db("images")) + a_.Count(Db("news")), 0);
  EXPECT_TRUE(Await(connector_->GetVersions()));  // any-host requests still try
}

}  // namespace
}  // namespace server_test
