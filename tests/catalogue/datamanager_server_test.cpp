// The data manager against a real content host: offline first, then the
// refresh through the server client as the versions say.

#include "datamanager_support.h"

#include "catalogue/server_connector.h"
#include "tests/support/test_http_server.h"

namespace catalogue_test {
namespace {

using catalogue::ServerConnector;

class DataManagerServerTest : public DataManagerTest {
 protected:
  void SetUp() override {
    DataManagerTest::SetUp();
    config_.IsOnlyMainHost = true;
    ServerConnector::SetMainHost(host_.BaseUrl());
  }
  void TearDown() override {
    ServerConnector::SetMainHost("http://127.0.0.1:8080/");
    DataManagerTest::TearDown();
  }
  testsupport::TestHttpServer host_;
};

TEST_F(DataManagerServerTest, StartsOfflineThenRefreshesFromTheHost) {
  ShipCatalogue({"embedded_1", "embedded_2", "s1"});
  Json bad = Record("broken", 5);
  bad["le"] = "soon";
  host_.SetFile("db/versions", R"({"versions": {"images": 3, "localization": 1}})");
  host_.SetFile("db/images", Reply({Record("srv1", 700), bad, Record("embedded_1", 1)}));
  host_.SetFile("db/rating", R"({"r": {"id": "srv1", "popularity": 12}})");
  host_.SetFile("db/news", ReadText(FixturePath("news.json")));

  object_ = engine::GameObject::Create("DataManager");
  auto* dm = object_->AddComponent<DataManager>();
  dm->SetServer(std::make_shared<ServerConnector>());
  auto init = dm->Init();
  // The local part needs no host: the shipped catalogue is there at once.
  ASSERT_TRUE(frames_->WaitFor([&] { return dm->Inited(); }));
  EXPECT_TRUE(Run(dm->GetImages(false))->GetImageInfoByID("s1"));
  ASSERT_TRUE(frames_->WaitFor([&] { return init.IsCompleted(); }));
  std::move(init).Result();

  auto images = Run(dm->GetImages(false));
  ASSERT_TRUE(images->GetImageInfoByID("srv1"));
  EXPECT_EQ(images->GetImageInfoByID("srv1")->Popularity, 12);
  EXPECT_FALSE(images->GetImageInfoByID("broken"));
  EXPECT_FALSE(images->GetImageInfoByID("s1"));  // dropped: the server lacks it and it has no saved work
  EXPECT_EQ(core::AppData::VersionImages(), 3);
  EXPECT_EQ(host_.Count("db/images"), 1);
  auto news = Run(dm->GetNews(false));
  EXPECT_EQ(news->NewsList.size(), 3u);
}

}  // namespace
}  // namespace catalogue_test
