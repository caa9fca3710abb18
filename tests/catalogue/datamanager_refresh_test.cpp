// The data manager: start offline from local files, then refresh from the
// content server as the versions say.

#include "datamanager_support.h"

namespace catalogue_test {
namespace {

TEST_F(DataManagerTest, FirstStartOfflineUsesShippedCatalogueAndBuiltIns) {
  ShipCatalogue({"embedded_1", "s1"});
  DataManager& dm = Make();
  EXPECT_EQ(DataManager::Instance(), &dm);
  auto init = dm.Init();
  EXPECT_TRUE(Pump([&] { return dm.Inited(); }));
  Run(std::move(init));
  auto images = Run(dm.GetImages(false));
  ASSERT_TRUE(images);
  // The built-in pictures are re-stamped to the top in their configured order.
  EXPECT_EQ(Keys(*images), "embedded_1,embedded_2,s1");
  auto stored = StoredCatalogue();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->Images.size(), 3u);
  // No server: the first refresh has not succeeded, so the next one asks again.
  EXPECT_FALSE(core::AppData::IsFirstUpdateToPreviewV2());
  EXPECT_EQ(server_->imagesCalls, 1);
}

TEST_F(DataManagerTest, WithoutAnyCatalogueTheBuiltInsAlone) {
  DataManager& dm = Make();
  Run(dm.Init());
  EXPECT_TRUE(dm.Inited());
  EXPECT_EQ(Keys(*Run(dm.GetImages(false))), "embedded_1,embedded_2");
}

TEST_F(DataManagerTest, CacheWinsOverShippedCatalogue) {
  ShipCatalogue({"embedded_1", "s1"});
  ImagesInfo::ImageList cache;
  cache.Images.push_back(ImageInfo::CreateNew(Record("c1", 50)));
  cache.Images.push_back(ImageInfo::CreateNew("embedded_1", 10, false, 0));
  SaveRecord(downloads() / "image_list.bin", cache);
  core::AppData::IsNewEmbeddedImagesUpdated_v2(true);
  DataManager& dm = Make();
  Run(dm.Init());
  EXPECT_EQ(Keys(*Run(dm.GetImages(false))), "c1,embedded_1");
}

TEST_F(DataManagerTest, RefreshFollowsTheVersionsAndRecordsThemEvenWithoutChange) {
  ShipCatalogue({"embedded_1", "embedded_2"});
  server_->versions = R"({"versions": {"images": 5, "localization": 1}})";
  server_->images = Reply({Record("n1", 500), Record("embedded_1", 1)});
  server_->rating = R"({"a": {"id": "n1", "popularity": 77}})";
  DataManager& dm = Make();
  int updated = 0;
  dm.OnImagesUpdated += [&] { ++updated; };
  Run(dm.Init());
  EXPECT_EQ(dm.VersionImages(), 5);
  EXPECT_EQ(updated, 1);
  EXPECT_EQ(core::AppData::VersionImages(), 5);
  EXPECT_TRUE(core::AppData::IsFirstUpdateToPreviewV2());
  auto images = Run(dm.GetImages(false));
  EXPECT_EQ(images->GetImageInfoByID("n1")->Popularity, 77);
  ASSERT_TRUE(StoredCatalogue());
  EXPECT_EQ(StoredCatalogue()->Images.size(), 3u);

  // Same versions: no fetch.
  Run(dm.UpdateVersions(true));
  Run(dm.GetImages(true));
  EXPECT_EQ(server_->imagesCalls, 1);

  // A new catalogue version whose list changes nothing: fetched once, the
  // version is recorded, and the next refresh does not fetch again.
  server_->versions = R"({"versions": {"images": 6, "localization": 1}})";
  Run(dm.UpdateVersions(true));
  Run(dm.GetImages(true));
  EXPECT_EQ(server_->imagesCalls, 2);
  EXPECT_EQ(updated, 1);
  EXPECT_EQ(core::AppData::VersionImages(), 6);
  Run(dm.GetImages(true));
  EXPECT_EQ(server_->imagesCalls, 2);
}

TEST_F(DataManagerTest, MalformedAndUnsafeServerRecordsAreSkipped) {
  ShipCatalogue({"embedded_1", "embedded_2"});
  Json bad = Record("bad", 7);
  bad["date"] = 1.5;
  server_->versions = R"({"versions": {"images": 1}})";
  server_->images = Reply({Record("ok", 9), bad, Record("../../x", 8)});
  engine::LogCapture log;
  DataManager& dm = Make();
  Run(dm.Init());
  auto images = Run(dm.GetImages(false));
  EXPECT_TRUE(images->GetImageInfoByID("ok"));
  EXPECT_FALSE(images->GetImageInfoByID("bad"));
  EXPECT_FALSE(images->GetImageInfoByID("../../x"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "not a plain file name"));
  EXPECT_EQ(core::AppData::VersionImages(), 1);
}

TEST_F(DataManagerTest, ServerDropsPicturesWithoutSavedWorksAndTheirFiles) {
  ShipCatalogue({"embedded_1", "embedded_2", "gone", "kept"});
  WriteText(downloads() / "gone.asi2", "preview");
  server_->versions = R"({"versions": {"images": 2}})";
  server_->images = Reply({Record("fresh", 9000000000000000)});
  DataManager& dm = Make();
  catalogue::CatalogueHooks::Get().IsHaveSaves = [](const std::string& key) { return key == "kept"; };
  Run(dm.Init());
  EXPECT_EQ(Keys(*Run(dm.GetImages(false))), "fresh,embedded_1,embedded_2,kept");
  EXPECT_FALSE(std::filesystem::exists(downloads() / "gone.asi2"));
}

// A record skipped as malformed still names a picture the server lists: the
// picture and its cached files stay.
TEST_F(DataManagerTest, MalformedRecordKeepsItsCachedPicture) {
  ShipCatalogue({"embedded_1", "embedded_2", "cached"});
  WriteText(downloads() / "cached.asi2", "preview");
  Json bad = Record("cached", 7);
  bad["le"] = "soon";
  server_->versions = R"({"versions": {"images": 2}})";
  server_->images = Reply({Record("fresh", 9000000000000000), bad});
  DataManager& dm = Make();
  Run(dm.Init());
  auto images = Run(dm.GetImages(false));
  EXPECT_TRUE(images->GetImageInfoByID("fresh"));
  EXPECT_TRUE(images->GetImageInfoByID("cached"));
  EXPECT_TRUE(std::filesystem::exists(downloads() / "cached.asi2"));
}

// Without a saved-works check no picture is dropped, and that is logged.
TEST_F(DataManagerTest, WithoutSavedWorksCheckNoPictureIsDeleted) {
  catalogue::CatalogueHooks hooks;
  EXPECT_FALSE(hooks.HasSavedWorksCheck());
  hooks.IsHaveSaves = nullptr;
  EXPECT_FALSE(hooks.HasSavedWorksCheck());
  hooks.IsHaveSaves = [](const std::string&) { return false; };
  EXPECT_TRUE(hooks.HasSavedWorksCheck());

  catalogue::CatalogueHooks::Get().IsHaveSaves = catalogue::CatalogueHooks::Defaults().IsHaveSaves;
  ShipCatalogue({"embedded_1", "embedded_2", "worked"});
  WriteText(downloads() / "worked.asi2", "preview");
  server_->versions = R"({"versions": {"images": 2}})";
  server_->images = Reply({Record("fresh", 9000000000000000)});
  engine::LogCapture log;
  DataManager& dm = Make();
  Run(dm.Init());
  auto images = Run(dm.GetImages(false));
  EXPECT_TRUE(images->GetImageInfoByID("fresh"));
  EXPECT_TRUE(images->GetImageInfoByID("worked"));
  EXPECT_TRUE(std::filesystem::exists(downloads() / "worked.asi2"));
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "No saved-works check"));
}

// A refresh that receives the list records the full-catalogue flag even when
// the list changes nothing, so unchanged versions fetch no more.
TEST_F(DataManagerTest, UnchangedListStillEndsTheFullCatalogueFetches) {
  ShipCatalogue({"embedded_1", "embedded_2", "s1"});
  server_->versions = R"({"versions": {"images": 1}})";
  server_->images = Reply({Record("embedded_1", 100), Record("embedded_2", 99), Record("s1", 98)});
  DataManager& dm = Make();
  int updated = 0;
  dm.OnImagesUpdated += [&] { ++updated; };
  Run(dm.Init());
  for (int i = 0; i < 3; ++i) Run(dm.GetImages(true));
  EXPECT_EQ(updated, 0);
  EXPECT_TRUE(core::AppData::IsFirstUpdateToPreviewV2());
  EXPECT_EQ(server_->imagesCalls, 1);
}

// A versions reply that cannot be read keeps the held versions; the start
// goes on and the next refresh asks again.
TEST_F(DataManagerTest, UnreadableVersionsReplyKeepsTheHeldVersions) {
  catalogue::VersionsInfo held;
  held.Images = 4;
  held.Localization = 2;
  SaveRecord(downloads() / "ver.bin", held);
  server_->versions = R"({"versions": {"localization": 3, "images": 1.5}})";
  engine::LogCapture log;
  DataManager& dm = Make();
  Run(dm.Init());
  EXPECT_TRUE(dm.Inited());
  EXPECT_EQ(server_->newsCalls, 1) << "the start went on to the news refresh";
  EXPECT_EQ(dm.VersionImages(), 4);
  EXPECT_EQ(dm.VersionLocalization(), 2);
  EXPECT_TRUE(dm.Versions()->IsUpdated);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "Versions reply not usable"));

  server_->versions = R"({"versions": {"localization": 3, "images": 5}})";
  Run(dm.UpdateVersions(true));
  EXPECT_EQ(server_->versionsCalls, 2);
  EXPECT_EQ(dm.VersionImages(), 5);
}

TEST_F(DataManagerTest, BonusPicturesOpenAndMoveToTheTop) {
  ShipCatalogue({"embedded_1", "embedded_2", "b1"});
  DataManager& dm = Make();
  Run(dm.Init());
  EXPECT_TRUE(Pump([&] { return dm.BonusImages() != nullptr; }));
  EXPECT_FALSE(dm.IsOpenBonusPicture("b1"));
  int events = 0;
  dm.OnBonusImagesUpdated += [&] { ++events; };
  // Opened a minute after the built-in pictures were stamped.
  const std::int64_t later = core::DateTime::UtcNow().ticks + core::TimeSpan::TicksPerMinute;
  core::CoreHooks::Get().utcNowTicks = [later] { return later; };
  Run(dm.OpenBonusPictures({"b1", "unknown"}, true, nullptr));
  core::CoreHooks::Get().utcNowTicks = nullptr;  // the system clock again
  EXPECT_TRUE(dm.IsOpenBonusPicture("b1"));
  EXPECT_TRUE(dm.IsOpenBonusPicture("unknown"));
  EXPECT_EQ(events, 1);
  EXPECT_EQ(Run(dm.GetImages(false))->Images()[0]->Key, "b1");
  auto saved = Serialization::Serializer::LoadFromFile<catalogue::BonusImagesInfo>(downloads().string() + "/bsaves.bin");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->Images.size(), 2u);
}

}  // namespace
}  // namespace catalogue_test
