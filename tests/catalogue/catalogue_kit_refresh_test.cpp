// The catalogue over what the content kit serves: a refresh keeps an opened
// bonus picture where it is.

#include <gtest/gtest.h>

#include <filesystem>

#include "datamanager_support.h"
#include "tests/support/picture_test_support.h"
#include "tools/picture-kit/kit_commands.h"

namespace catalogue_test {
namespace {

namespace fs = std::filesystem;

// Runs the content kit into a temporary folder, serves the files it wrote through the test server
// and follows one bonus picture through opening and a refresh. The picture is opened under a
// shifted clock, which puts it first, and only then is the version raised so that the list is
// fetched again. Afterwards the record must be the same object with the same order and place, and
// its preview file must still be there.
TEST_F(DataManagerTest, RefreshOverKitContentLeavesAnOpenedBonusPictureAlone) {
  const fs::path kit = root_ / "kit";
  WriteText(kit / "a.svg", package_test::kHitDrawing);
  const Json manifest = {
      {"pictures",
       {{{"key", "embedded_1"}, {"svg", "a.svg"}, {"date", 1736856000000LL}, {"embedded", true}},
        {{"key", "pic_new"}, {"svg", "a.svg"}, {"date", 1736942400000LL}},
        {{"key", "pic_bonus"}, {"svg", "a.svg"}, {"date", 1736769600000LL}, {"bonus", true}}}}};
  WriteText(kit / "manifest.json", manifest.dump());
  // Must come before the server texts are read, as they are the files this call writes.
  ASSERT_EQ(kit::RunContent({"--manifest", (kit / "manifest.json").string(), "--content", (kit / "content").string(),
                             "--assets", assetsDir().string(), "--jobs", "2"}),
            0);
  const fs::path db = kit / "content" / "db";
  server_->versions = ReadText((db / "versions").string());
  server_->images = ReadText((db / "images").string());
  server_->bonusImages = ReadText((db / "bonusimages").string());
  server_->rating = ReadText((db / "rating").string());

  DataManager& dm = Make();
  int updated = 0;
  dm.OnImagesUpdated += [&] { ++updated; };
  Run(dm.Init());
  ASSERT_TRUE(Pump([&] { return dm.BonusImages() != nullptr; }));
  const auto bonus = Run(dm.GetImages(false))->GetImageInfoByID("pic_bonus");
  ASSERT_TRUE(bonus);
  EXPECT_TRUE(bonus->IsBonus);

  // Opened a minute from now: the picture goes to the top of the catalogue.
  const std::int64_t later = core::DateTime::UtcNow().ticks + core::TimeSpan::TicksPerMinute;
  // The later time holds only for the opening; the hook is cleared right after it.
  core::CoreHooks::Get().utcNowTicks = [later] { return later; };
  Run(dm.OpenBonusPictures({"pic_bonus"}, true, nullptr));
  core::CoreHooks::Get().utcNowTicks = nullptr;
  // By its manifest date the picture would be last: 1736769600000 against 1736856000000 and
  // 1736942400000. First place can only come from the opening.
  ASSERT_EQ(Run(dm.GetImages(false))->Images()[0]->Key, "pic_bonus");
  const std::int64_t order = bonus->Order;
  // The content does not matter, only whether the file outlives the refresh.
  WriteText(downloads() / "pic_bonus.asi2", "preview");
  const int updatesBefore = updated;

  // A new catalogue version: the same list is fetched again.
  Json versions = Json::parse(*server_->versions);
  versions["versions"]["images"] = versions["versions"]["images"].get<int>() + 1;
  server_->versions = versions.dump();
  const int callsBefore = server_->imagesCalls;
  Run(dm.UpdateVersions(true));
  Run(dm.GetImages(true));
  // Shows that the list really was fetched; otherwise the checks below would pass on an untouched
  // catalogue.
  EXPECT_EQ(server_->imagesCalls, callsBefore + 1);

  const auto images = Run(dm.GetImages(false));
  ASSERT_TRUE(images->GetImageInfoByID("pic_bonus"));
  // Compares pointers: the record is kept, not replaced by an equal one.
  EXPECT_EQ(images->GetImageInfoByID("pic_bonus"), bonus);
  EXPECT_EQ(images->Images()[0]->Key, "pic_bonus");
  EXPECT_EQ(bonus->Order, order);
  EXPECT_TRUE(fs::exists(downloads() / "pic_bonus.asi2"));
  EXPECT_EQ(updated, updatesBefore);
}

}  // namespace
}  // namespace catalogue_test
