// The completion window's share: the hashtag, the photo handed to the share
// sheet with its event, single flight, the wait for a running replay, and
// the photo going back to the pool whatever ends the share.

#include "colouring/picture_share.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "colouring/game_manager.h"
#include "colouring/picture_photographer.h"
#include "core/app_paths_config.h"
#include "core/core_hooks.h"
#include "core/textures_pools_controller.h"
#include "engine/clipboard.h"
#include "native/class_names.h"
#include "tests/colouring/colouring_support.h"
#include "tests/colouring/game_scene_support.h"
#include "tests/platform/platform_support.h"

namespace {

using colouring::GameManager;
using colouring::PictureShare;

// Tests PictureShare first through the plain values it reports about a picture, then through whole
// shares run in an open game scene. The scene tests start UIShare without awaiting it and move
// fake time on until sharing ends. They judge the outcome from outside: the share calls recorded
// by the host, the photos still out of the pool and the last event sent.
TEST(PictureShareDictionary, ReportsTheProgressBucketAndThePieceCount) {
  struct Case {
    std::size_t steps;
    std::int32_t total;
    const char* progress;
  };
  // A percentage is rounded down to its bucket: 3 of 10 is 30 percent and reports 25, 1 of 200 is
  // half a percent and reports 0. A total of 0 reports 0 instead of dividing by it.
  const Case cases[] = {{0, 10, "0"},  {10, 10, "100"}, {3, 10, "25"}, {1, 200, "0"},
                        {1, 100, "1"}, {5, 10, "50"},   {4, 0, "0"}};
  for (const Case& c : cases)
    EXPECT_EQ(PictureShare::ProgressBucket(c.steps, c.total), c.progress) << c.steps << " of " << c.total;

  auto work = works::WorkData::CreateNew("grid", false, "", nullptr, nullptr);
  work->TotalCount(10);
  for (int key : {4, 7, 1}) work->History->Add(key, {0, 0, 0});
  const platform::EventArgs args = PictureShare::GetDictionary(work);
  EXPECT_EQ(args.Count(), 3u);
  EXPECT_EQ(args.at("watermark"), "no");
  EXPECT_EQ(args.at("progress"), "25");
  EXPECT_EQ(args.at("pieces"), "10") << "the picture's pieces, not the filled ones";
  EXPECT_EQ(PictureShare::GetDictionary(nullptr).at("progress"), "0");
}

class PictureShareTest : public colouring_test::GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    work = Work(9, 3, {0, 1, 2});
    game = Open(work);
    ASSERT_NE(game, nullptr);
    share = Keep(engine::GameObject::Create("GameOverWindow"))->AddComponent<PictureShare>();
  }
  void TearDown() override {
    // The hook set by the throwing-clock test refers to a local of that test, which is gone by
    // now, so it is cleared before the base class tears down.
    core::CoreHooks::Get().utcNowTicks = nullptr;
    GameSceneTest::TearDown();
  }

  void Pass(double seconds) {
    // The small margin absorbs rounding: ten additions of 0.1 give slightly less than 1, and
    // without it Pass(1) would run an eleventh frame.
    for (double t = 0; t < seconds - 1e-9; t += 0.1) frames().Advance(0.1);
  }
  std::size_t Shared() const { return host->Count(native::classes::kShare, "shareImage"); }
  // Runs until the share has ended, its file written on the pool.
  bool ShareEnds() {
    // The condition itself advances fake time, so the share's timed waits run out while the file
    // is being written.
    return frames().WaitFor([this] {
      frames().Advance(0.1);
      return !share->IsSharing();
    });
  }
  // Share photos handed out by the pools and not given back.
  static std::size_t PhotosOut() {
    const auto* pool = core::TexturesPoolsController::FindPool(core::TexturesPoolsController::Key(
        colouring::PicturePhotographer::PHOTO_SIZE, colouring::PicturePhotographer::PHOTO_SIZE,
        engine::TextureFormat::RGB24));
    // No pool for this size and format counts as no photos out.
    return pool ? pool->ActiveCount() : 0;
  }

  works::WorkDataPtr work;
  GameManager* game = nullptr;
  PictureShare* share = nullptr;
};

TEST_F(PictureShareTest, AShareCopiesTheHashtagAndHandsThePhotoToTheShareSheetWithItsEvent) {
  engine::Forget(share->UIShare(work));
  // No frame has run yet, so the hashtag is copied and the sharing flag set before the share's
  // first wait.
  EXPECT_EQ(engine::Clipboard::GetText(), "#zelvoapp");
  EXPECT_TRUE(share->IsSharing());
  ASSERT_TRUE(ShareEnds());
  ASSERT_EQ(Shared(), 1u);
  const native::Call call = host->CallsTo(native::classes::kShare, "shareImage").front();
  const std::string path = std::get<std::string>(call.args.at(3));
  EXPECT_TRUE(std::filesystem::path(path).filename().string().starts_with("zelvo_share_")) << path;
  // parent_path() drops the trailing slash that SavesPath() carries, so it is added back.
  EXPECT_EQ(std::filesystem::path(path).parent_path().string() + "/", core::AppPathsConfig::SavesPath());
  EXPECT_GT(std::filesystem::file_size(path), 0u);
  EXPECT_EQ(PhotosOut(), 0u) << "the photo went back to the pool";

  Pass(2);
  const std::string event = LastEvent("share_art");
  EXPECT_NE(event.find(R"("watermark":"no")"), std::string::npos) << event;
  EXPECT_NE(event.find(R"("progress":"25")"), std::string::npos) << event;
  EXPECT_NE(event.find(R"("pieces":"9")"), std::string::npos) << event;
  EXPECT_NE(event.find(R"("type":"picture")"), std::string::npos) << event;
}

TEST_F(PictureShareTest, TwoQuickTapsShareOnce) {
  engine::Forget(share->UIShare(work));
  // One frame later the first share is still under way, so the second tap meets it.
  frames().Advance(0.1);
  engine::Forget(share->UIShare(work));
  ASSERT_TRUE(ShareEnds());
  Pass(1);
  EXPECT_EQ(Shared(), 1u);
}

TEST_F(PictureShareTest, AShareDuringTheReplayWaitsForItsEnd) {
  game->StartTask(game->ShowPaintAnimation(5));
  ASSERT_TRUE(game->IsPaintingAnimationCoroutine());
  engine::Forget(share->UIShare(work));
  // Longer than the toast's wait, which is over after 0.6 s, so only the replay can still be
  // holding the photo back.
  Pass(1.5);
  EXPECT_EQ(Shared(), 0u);
  EXPECT_EQ(PhotosOut(), 0u) << "no photo of a half-replayed picture";
  ASSERT_TRUE(frames().RunUntil([&] { return !game->IsPaintingAnimationCoroutine(); }, 600));
  ASSERT_TRUE(ShareEnds());
  EXPECT_EQ(Shared(), 1u);
}

TEST_F(PictureShareTest, AShareThatThrowsLeavesSharingUsable) {
  // The share file's name reads the clock: a clock that fails once.
  bool armed = true;
  core::CoreHooks::Get().utcNowTicks = [&armed]() -> std::int64_t {
    if (armed) {
      armed = false;
      throw std::runtime_error("clock broke");
    }
    return core::DateTime::Create(2026, 3, 15, 12).ticks;
  };
  Pass(1);
  // Armed again just before the share, in case something else read the clock during the second
  // above and used up the failure.
  armed = true;
  engine::Forget(share->UIShare(work));
  ASSERT_TRUE(ShareEnds());
  EXPECT_FALSE(armed) << "the share met the failure";
  EXPECT_EQ(Shared(), 0u);
  EXPECT_EQ(PhotosOut(), 0u);

  // The same component shares again; a sharing flag left set by the failure would block this tap.
  engine::Forget(share->UIShare(work));
  ASSERT_TRUE(ShareEnds());
  EXPECT_EQ(Shared(), 1u);
}

TEST_F(PictureShareTest, AWindowGoneBeforeThePhotoArrivesGivesThePhotoBack) {
  engine::Forget(share->UIShare(work));
  Pass(0.6);  // the toast's wait is over; the photo is on its way
  EXPECT_TRUE(share->IsSharing());
  engine::Destroy(share->gameObject());
  // Time is passed directly because ShareEnds() would read the destroyed component.
  Pass(2);
  EXPECT_EQ(Shared(), 0u);
  EXPECT_EQ(PhotosOut(), 0u);
}

}  // namespace
