#pragma once
// The server client's tests: an App on a fake clock (catalogue_support.h),
// three content hosts on 127.0.0.1, a ServerConnector, and a wall clock
// that the test sets.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_http_server.h"
#include "catalogue/api_url_info.h"
#include "catalogue/server_connector.h"
#include "catalogue_support.h"
#include "core/app_paths_config.h"
#include "core/date_time.h"
#include "core/core_hooks.h"
#include "engine/application.h"
#include "engine/web/web_request.h"

namespace server_test {

using catalogue::ApiUrlInfo;
using catalogue::ServerConnector;
using testsupport::Mode;
using testsupport::TestHttpServer;

class ServerFixture : public catalogue_test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    nowTicks_ = core::DateTime::Create(2026, 3, 1, 12, 0, 0).ticks;
    core::CoreHooks::Get().utcNowTicks = [this] { return nowTicks_; };
    core::AppPathsConfig::SetHost(a_.BaseUrl());
    connector_ = std::make_shared<ServerConnector>();
  }
  void TearDown() override {
    connector_.reset();
    AppFixture::TearDown();
  }

  void AdvanceWallClock(double minutes) {
    nowTicks_ += static_cast<std::int64_t>(minutes * 60.0 * core::TimeSpan::TicksPerSecond);
  }

  // The cached host list, as a previous run left it.
  void StoreHosts(const std::vector<std::string>& hosts) {
    ApiUrlInfo info;
    info.DataUrls = std::make_shared<ApiUrlInfo::HostList>(hosts);
    SaveRecord(downloads() / core::AppPathsConfig::ApiUrlInfoFile, info);
  }
  std::vector<std::string> HeldHosts() {
    auto& held = connector_->Hosts().Held();
    return held ? held->Snapshot() : std::vector<std::string>{};
  }

  // Waits until `done` while real I/O runs, on frames of zero length: game
  // time stands still. (Run, for a task that needs game time to pass.)
  bool Io(const std::function<bool()>& done) { return frames_->WaitFor(done, 15.0); }
  template <class T>
  T Await(engine::Task<T> task) {
    EXPECT_TRUE(Io([&] { return task.IsCompleted(); }));
    if constexpr (!std::is_void_v<T>) return std::move(task).Result();
    else std::move(task).Result();
  }
  // Lets bytes already sent by a host reach the web worker.
  void Settle() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
    Io([&] { return std::chrono::steady_clock::now() >= until; });
  }
  bool TransfersEnded() {
    return Io([] { return engine::web::ActiveTransfers() == 0; });
  }

  static std::string Db(const std::string& path) { return "db/" + path; }

  TestHttpServer a_, b_, c_;
  std::shared_ptr<ServerConnector> connector_;
  std::int64_t nowTicks_ = 0;
};

}  // namespace server_test
