// The data manager's news, news icons, localisation requests and today's picture.

#include "datamanager_support.h"

namespace catalogue_test {
namespace {

class DataManagerContentTest : public DataManagerTest {
 protected:
  // Moves the wall clock on by `hours` from the real now.
  void ClockAhead(double hours) {
    const std::int64_t at = base_ + static_cast<std::int64_t>(hours * core::TimeSpan::TicksPerHour);
    core::CoreHooks::Get().utcNowTicks = [at] { return at; };
  }
  std::string Ids(const catalogue::NewsInfo& news) {
    std::string out;
    for (const auto& p : news.NewsList) out += (out.empty() ? "" : ",") + p->Id;
    return out;
  }
  std::int64_t base_ = core::DateTime::UtcNow().ticks;
};

TEST_F(DataManagerContentTest, NewsRefreshAtMostEveryEightHoursAfterAChange) {
  server_->news = ReadText(FixturePath("news.json"));
  ClockAhead(0);
  DataManager& dm = Make();
  int events = 0;
  dm.OnNewsUpdated += [&] { ++events; };
  auto news = Run(dm.GetNews(true));
  ASSERT_TRUE(news);
  EXPECT_EQ(Ids(*news), "welcome,mosaic_week,bonus_pictures");  // by priority, "20" read as a number
  EXPECT_EQ(events, 1);
  ASSERT_TRUE(news->NewsList[0]->m_lockitInfo);
  EXPECT_TRUE(news->NewsList[0]->IsNew);

  // Stored whole, texts included.
  auto stored = Serialization::Serializer::LoadFromFile<catalogue::NewsInfo>(downloads().string() + "/news.bin");
  ASSERT_TRUE(stored);
  EXPECT_EQ(Ids(*stored), Ids(*news));
  const auto* title = stored->NewsList[0]->m_lockitInfo->Find("en-US", "title");
  ASSERT_TRUE(title && *title);
  EXPECT_EQ(**title, "Welcome to Zelvo!");

  // Within 8 hours the server is not asked.
  ClockAhead(7);
  Run(dm.GetNews(true));
  EXPECT_EQ(server_->newsCalls, 1);
  // Later, the same list changes nothing: no event, the stamp stays.
  ClockAhead(9);
  Run(dm.GetNews(true));
  EXPECT_EQ(server_->newsCalls, 2);
  EXPECT_EQ(events, 1);
  // A post removed and another reprioritised is a change.
  auto changed = Json::parse(*server_->news);
  changed["news"].erase("post1");
  changed["news"]["post3"]["priority"] = 99;
  server_->news = changed.dump();
  ClockAhead(10);
  EXPECT_EQ(Ids(*Run(dm.GetNews(true))), "bonus_pictures,mosaic_week");
  EXPECT_EQ(events, 2);
  // No answer: the held list stays.
  server_->news.reset();
  ClockAhead(30);
  EXPECT_EQ(Ids(*Run(dm.GetNews(true))), "bonus_pictures,mosaic_week");
}

TEST_F(DataManagerContentTest, NewsIconsAreCachedUnderPlainNamesOnly) {
  server_->files["icon.png"] = "PNGDATA";
  server_->files["../icon.png"] = "EVIL";
  DataManager& dm = Make();
  auto bytes = Run(dm.GetNewsIconBytes("icon.png"));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "PNGDATA");
  EXPECT_EQ(ReadText(downloads() / "news_icons" / "icon.png"), "PNGDATA");
  server_->files.clear();
  EXPECT_TRUE(Run(dm.GetNewsIconBytes("icon.png")).has_value());  // from the cache now

  server_->files["../icon.png"] = "EVIL";
  engine::LogCapture log;
  auto evil = Run(dm.GetNewsIconBytes("../icon.png"));
  ASSERT_TRUE(evil);  // downloaded, never stored
  EXPECT_FALSE(std::filesystem::exists(root_ / "data" / "icon.png"));
  EXPECT_FALSE(std::filesystem::exists(downloads() / "icon.png"));
  EXPECT_EQ(ReadText(downloads() / "news_icons" / "icon.png"), "PNGDATA");
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "not a plain file name"));
  DataManager::DeleteNewsIcon("icon.png");
  EXPECT_FALSE(std::filesystem::exists(downloads() / "news_icons" / "icon.png"));
}

// An icon name with a folder in it is never cached, so it cannot take the
// name of one of the app's own files.
TEST_F(DataManagerContentTest, NewsIconNamedLikeAnAppFileLeavesItAlone) {
  server_->files["bsaves.bin/x.png"] = "PNG";
  DataManager& dm = Make();
  auto bytes = Run(dm.GetNewsIconBytes("bsaves.bin/x.png"));
  ASSERT_TRUE(bytes);
  EXPECT_FALSE(std::filesystem::exists(downloads() / "bsaves.bin"));
  Run(dm.InitBonusList());
  Run(dm.OpenBonusPictures({"b1"}, false, {}));
  EXPECT_TRUE(std::filesystem::is_regular_file(downloads() / "bsaves.bin"));
}

TEST_F(DataManagerContentTest, LocalisationChecksFollowTheRefreshedVersions) {
  DataManager& dm = Make();
  // No refreshed versions: false after the 30 s wait.
  EXPECT_FALSE(Run(dm.IsNeedUpdateLocalizationAsync()));
  server_->versions = R"({"versions": {"images": 1, "localization": 3}})";
  Run(dm.UpdateVersions(true));
  core::AppData::VersionLocalization(1);
  EXPECT_TRUE(Run(dm.IsNeedUpdateLocalizationAsync()));
  core::AppData::SetVersionLocalizationByLocal("de", 0);
  EXPECT_TRUE(Run(dm.IsNeedUpdateLocalizationAsync("de")));
  core::AppData::VersionLocalization(3);
  EXPECT_FALSE(Run(dm.IsNeedUpdateLocalizationAsync("de")));

  // The local table: downloaded, else shipped.
  core::LockitInfo table;
  table.m_dict.Add("en-US", core::LockitInfo::Texts{{"yes", std::string("Yes")}});
  SaveRecord(assetsDir() / "lockit.bin", table);
  auto local = Run(dm.GetLockit(false));
  ASSERT_TRUE(local);
  EXPECT_TRUE(local->m_dict.ContainsKey("en-US"));
}

// A newer shipped table replaces the downloaded one; a table of the same version
// is kept, so the per-locale updates stored in it survive a restart.
TEST_F(DataManagerContentTest, ShippedVersionsDropOnlyAnOlderDownloadedTable) {
  struct Case {
    int shippedVersion;
    int heldVersion;
    bool downloadedKept;
    int versionAfter;
  };
  for (const Case c : {Case{5, 4, false, 5}, Case{4, 4, true, 4}, Case{3, 4, true, 4}}) {
    SCOPED_TRACE(c.shippedVersion);
    catalogue::VersionsInfo shipped;
    shipped.Localization = c.shippedVersion;
    SaveRecord(assetsDir() / "ver.bin", shipped);
    WriteText(assetsDir() / "lockit.bin", "shipped table");
    WriteText(downloads() / "lockit.bin", "downloaded table");
    core::AppData::VersionLocalization(c.heldVersion);
    DataManager& dm = Make();
    Run(dm.UpdateVersions(false));
    EXPECT_EQ(std::filesystem::exists(downloads() / "lockit.bin"), c.downloadedKept);
    EXPECT_EQ(core::AppData::VersionLocalization(), c.versionAfter);
  }
}

// A newer shipped table replacing the downloaded one brings a locale's own
// version down to it, so a locale downloaded newer is fetched again.
TEST_F(DataManagerContentTest, ShippedTableLowersNewerLocaleVersions) {
  catalogue::VersionsInfo shipped;
  shipped.Localization = 5;
  SaveRecord(assetsDir() / "ver.bin", shipped);
  core::LockitInfo table;
  table.m_dict.Add("de", core::LockitInfo::Texts{{"yes", std::string("Ja")}});
  SaveRecord(assetsDir() / "lockit.bin", table);
  SaveRecord(downloads() / "lockit.bin", table);
  core::AppData::VersionLocalization(4);
  core::AppData::SetVersionLocalizationByLocal("de", 7);
  DataManager& dm = Make();
  Run(dm.UpdateVersions(false));
  EXPECT_FALSE(std::filesystem::exists(downloads() / "lockit.bin"));
  EXPECT_EQ(core::AppData::GetVersionLocalizationByLocal("de"), 5);
  server_->versions = R"({"versions": {"images": 1, "localization": 7}})";
  Run(dm.UpdateVersions(true));
  EXPECT_TRUE(Run(dm.IsNeedUpdateLocalizationAsync("de")));
}

TEST_F(DataManagerContentTest, TodaysPictureFromMemoryAndTheRetryLoop) {
  const core::DateTime today = core::DateTime::Today();
  const std::string date =
      std::to_string(today.Year()) + "-" + std::to_string(today.Month()) + "-" + std::to_string(today.Day());
  auto daily = [&](const std::string& key, std::int64_t order) {
    Json j = Record(key, order);
    j["daily"] = true;
    j["dailydate"] = date;
    return j;
  };
  ImagesInfo::ImageList cache;
  cache.Images.push_back(ImageInfo::CreateNew("embedded_1", 10, false, 0));
  cache.Images.push_back(ImageInfo::CreateNew(Record("plain", 9)));
  SaveRecord(downloads() / "image_list.bin", cache);
  core::AppData::IsNewEmbeddedImagesUpdated_v2(true);
  core::AppData::IsFirstUpdateToPreviewV2(true);
  DataManager& dm = Make();
  auto banner = engine::GameObject::Create("Banner");
  auto* stopper = banner->AddComponent<engine::Component>();
  Run(dm.GetImages(false));
  EXPECT_FALSE(Run(dm.GetTodayImageInMemory(engine::Ref(stopper))));

  // The loop refreshes every 3 s until the server has today's picture.
  auto loop = dm.GetTodayImage(engine::Ref(stopper));
  server_->versions = R"({"versions": {"images": 9}})";
  server_->images = Reply({daily("second", 5), daily("first", 8), Record("embedded_1", 10)});
  auto found = Run(std::move(loop));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Key, "first");  // the first in catalogue order
  EXPECT_EQ(Run(dm.GetTodayImageInMemory(engine::Ref(stopper))), found);

  // A destroyed banner ends the loop with nothing.
  server_->images = Reply({Record("embedded_1", 10)});
  server_->versions = R"({"versions": {"images": 10}})";
  Run(dm.UpdateVersions(true));
  Run(dm.GetImages(true));
  ASSERT_FALSE(Run(dm.GetTodayImageInMemory(engine::Ref(stopper))));
  auto again = dm.GetTodayImage(engine::Ref(stopper));
  frames_->RunFrames(2);
  engine::Destroy(banner.get());
  EXPECT_FALSE(Run(std::move(again)));
}

// The manager going while today's picture waits on the pool ends the wait
// with nothing; the wait never touches the manager again.
TEST_F(DataManagerContentTest, TodaysPictureEndsWithNothingWhenTheManagerGoesMidWait) {
  ImagesInfo::ImageList cache;
  cache.Images.push_back(ImageInfo::CreateNew(Record("plain", 9)));
  SaveRecord(downloads() / "image_list.bin", cache);  // read on the pool
  DataManager& dm = Make();
  auto banner = engine::GameObject::Create("Banner");
  auto* stopper = banner->AddComponent<engine::Component>();

  zelvo_test::PoolGate gate(app_->Pool());  // the read waits until the manager's memory is gone
  auto today = dm.GetTodayImage(engine::Ref(stopper));
  ASSERT_FALSE(today.IsCompleted());
  engine::Destroy(object_.get());
  object_.reset();
  frames_->RunFrames(1);
  gate.Open();
  EXPECT_FALSE(Run(std::move(today)));
}

}  // namespace
}  // namespace catalogue_test
