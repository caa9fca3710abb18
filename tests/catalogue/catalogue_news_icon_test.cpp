// News icons come from the content hosts within the icons' own size limit.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "catalogue/data_manager.h"
#include "engine/log.h"
#include "engine/object.h"
#include "server_support.h"

namespace server_test {
namespace {

using catalogue::DataManager;

// Runs a data manager against a test server to check that an icon of normal size arrives whole,
// while one whose body never ends is given up at the connector's byte limit.
class NewsIconTest : public ServerFixture {};

TEST_F(NewsIconTest, DownloadStopsAtTheIconLimit) {
  StoreHosts({a_.BaseUrl()});
  connector_ = std::make_shared<ServerConnector>();
  auto object = engine::GameObject::Create("DataManager");
  auto* dm = object->AddComponent<DataManager>();
  dm->SetServer(connector_);
  a_.SetFile(Db("news_small.png"), "png");
  a_.SetMode(Db("news_endless.png"), Mode::Endless);

  const auto small = Await(dm->GetNewsIconBytes("news_small.png"));
  ASSERT_TRUE(small);
  EXPECT_EQ(small->size(), 3u);

  // The capture starts after the good download, so the entries searched below belong to the
  // endless one.
  engine::LogCapture log;
  EXPECT_FALSE(Await(dm->GetNewsIconBytes("news_endless.png")));
  EXPECT_TRUE(TransfersEnded());
  const std::string limit = "Reply over " + std::to_string(ServerConnector::MaxIconBytes) + " bytes";
  bool logged = false;
  // Path and limit must stand in the same message, so a limit hit by some other request would not
  // count.
  for (const auto& e : log.Entries())
    if (e.message.find("/db/news_endless.png") != std::string::npos && e.message.find(limit) != std::string::npos)
      logged = true;
  EXPECT_TRUE(logged) << limit;
  object.reset();
}

}  // namespace
}  // namespace server_test
