// Texture pools and texture scaling.

#include <gtest/gtest.h>

#include <cmath>

#include "core/texture_scale.h"
#include "core/textures_pools_controller.h"
#include "engine/scheduler.h"
#include "engine/time.h"
#include "pools_support.h"

namespace {

using core::TexturePtr;
using core::TextureScale;
using core::TexturesPool;
using core::TexturesPoolsController;
using engine::TextureFormat;
using pools_test::Pattern;
using pools_test::PoolsFixture;

using TexturePools = PoolsFixture;

// A pool is found by the string width|height|format, so swapping the two sides leads to another
// pool. The test borrows under four keys, then checks reuse within one of them.
TEST_F(TexturePools, KeyedByWidthHeightAndFormat) {
  auto a = TexturesPoolsController::GetTexture2D(128, 128, TextureFormat::RGB24);
  ASSERT_TRUE(engine::Alive(a));
  EXPECT_EQ(a->width(), 128);
  EXPECT_EQ(a->height(), 128);
  EXPECT_EQ(a->format(), TextureFormat::RGB24);
  EXPECT_EQ(a->mipmapCount(), 1);
  EXPECT_EQ(a->wrapMode(), engine::TextureWrapMode::Clamp);
  EXPECT_EQ(TexturesPoolsController::Key(128, 128, TextureFormat::RGB24), "128|128|RGB24");
  ASSERT_NE(TexturesPoolsController::FindPool("128|128|RGB24"), nullptr);

  // Each of width, height and format makes a key of its own.
  struct Case {
    int w, h;
    TextureFormat f;
    const char* key;
  } cases[] = {{128, 64, TextureFormat::RGB24, "128|64|RGB24"},
               {64, 128, TextureFormat::RGB24, "64|128|RGB24"},
               {128, 128, TextureFormat::RGBA32, "128|128|RGBA32"}};
  for (const auto& c : cases) {
    auto t = TexturesPoolsController::GetTexture2D(c.w, c.h, c.f);
    EXPECT_NE(t, a) << c.key;
    EXPECT_EQ(t->width(), c.w);
    EXPECT_EQ(t->height(), c.h);
    EXPECT_EQ(t->format(), c.f);
    EXPECT_NE(TexturesPoolsController::FindPool(c.key), nullptr) << c.key;
  }
  // One pool for `a` and one for each of the three cases; borrowing creates a pool, looking one up
  // with FindPool does not.
  EXPECT_EQ(TexturesPoolsController::PoolCount(), 4u);

  // Given back and asked again: the same texture.
  TexturesPoolsController::ReleaseTexture(a);
  // `a` is the one free texture under this key, so this borrow has to return it, which leaves
  // nothing free for the borrow below.
  EXPECT_EQ(TexturesPoolsController::GetTexture2D(128, 128, TextureFormat::RGB24), a);
  // A second borrow while the first is out makes a new one.
  EXPECT_NE(TexturesPoolsController::GetTexture2D(128, 128, TextureFormat::RGB24), a);
}

TEST_F(TexturePools, ReleaseRules) {
  // No pool for the size: destroyed.
  auto stray = engine::Texture2D::Create(33, 33, TextureFormat::RGB24);
  TexturesPoolsController::ReleaseTexture(stray);
  EXPECT_FALSE(engine::Alive(stray));
  TexturesPoolsController::ReleaseTexture(nullptr);  // ignored

  // Twice back: queued once, so two borrows give two textures.
  auto t = TexturesPoolsController::GetTexture2D(16, 16, TextureFormat::RGB24);
  TexturesPoolsController::ReleaseTexture(t);
  TexturesPoolsController::ReleaseTexture(t);
  TexturesPool* pool = TexturesPoolsController::FindPool("16|16|RGB24");
  // A second entry for `t` would hand one texture to two borrowers, who would then overwrite each
  // other's pixels.
  EXPECT_EQ(pool->FreeCount(), 1u);
  EXPECT_EQ(TexturesPoolsController::GetTexture2D(16, 16, TextureFormat::RGB24), t);
  EXPECT_NE(TexturesPoolsController::GetTexture2D(16, 16, TextureFormat::RGB24), t);

  // A texture that does not fit the pool it is given to is destroyed.
  auto wrong = engine::Texture2D::Create(8, 8, TextureFormat::RGB24);
  // The 8 by 8 texture goes straight to the 16 by 16 pool. Had the pool kept it, a later borrower
  // would get a texture smaller than the key promises.
  pool->Despawn(wrong);
  EXPECT_FALSE(engine::Alive(wrong));
}

TEST_F(TexturePools, DestroyedFreeTextureIsSkipped) {
  auto a = TexturesPoolsController::GetTexture2D(16, 16, TextureFormat::RGB24);
  auto b = TexturesPoolsController::GetTexture2D(16, 16, TextureFormat::RGB24);
  TexturesPoolsController::ReleaseTexture(a);
  TexturesPoolsController::ReleaseTexture(b);
  a->Destroy();  // destroyed elsewhere while free
  auto next = TexturesPoolsController::GetTexture2D(16, 16, TextureFormat::RGB24);
  EXPECT_EQ(next, b);
  // `b` is out at this point and `a` is already destroyed, so nothing live is left to reuse and
  // the next borrow has to create a texture.
  b->Destroy();
  auto fresh = TexturesPoolsController::GetTexture2D(16, 16, TextureFormat::RGB24);
  EXPECT_TRUE(engine::Alive(fresh));
  EXPECT_NE(fresh, a);
  EXPECT_NE(fresh, b);
}

TEST_F(TexturePools, HardAndSoftClear) {
  auto borrowed = TexturesPoolsController::GetTexture2D(32, 32, TextureFormat::RGB24);
  auto free = TexturesPoolsController::GetTexture2D(32, 32, TextureFormat::RGB24);
  TexturesPoolsController::ReleaseTexture(free);

  // The argument selects the kind of clear: true is soft, false is hard. Both drop the pools and
  // destroy the free textures; they differ in what happens to textures still borrowed.
  TexturesPoolsController::ClearAllPools(true);
  EXPECT_EQ(TexturesPoolsController::PoolCount(), 0u);
  EXPECT_TRUE(engine::Alive(borrowed)) << "soft clear keeps what borrowers hold";
  EXPECT_FALSE(engine::Alive(free)) << "soft clear destroys the free textures";
  // Given back after the clear: no pool for it any more, so it is destroyed.
  TexturesPoolsController::ReleaseTexture(borrowed);
  EXPECT_FALSE(engine::Alive(borrowed));

  auto out = TexturesPoolsController::GetTexture2D(32, 32, TextureFormat::RGB24);
  auto back = TexturesPoolsController::GetTexture2D(32, 32, TextureFormat::RGB24);
  TexturesPoolsController::ReleaseTexture(back);
  TexturesPoolsController::ClearAllPools(false);
  EXPECT_FALSE(engine::Alive(out)) << "hard clear destroys handed-out textures";
  EXPECT_FALSE(engine::Alive(back));
  TexturesPoolsController::ReleaseTexture(out);  // ignored
  EXPECT_EQ(TexturesPoolsController::PoolCount(), 0u);
}

TEST_F(TexturePools, TextureChangedInPlaceMovesPools) {
  auto t = TexturesPoolsController::GetTexture2D(400, 400, TextureFormat::RGB24);
  ASSERT_TRUE(t->Reinitialize(768, 768));
  // The old size and format are passed in because the texture itself now reports 768 by 768 and
  // can no longer tell which pool it came from. The call also sets up the 768 pool.
  TexturesPoolsController::OnTextureChanged(t, 400, 400, TextureFormat::RGB24);
  EXPECT_TRUE(engine::Alive(t));
  EXPECT_FALSE(TexturesPoolsController::FindPool("400|400|RGB24")->IsActive(t));
  TexturesPool* big = TexturesPoolsController::FindPool("768|768|RGB24");
  ASSERT_NE(big, nullptr);
  EXPECT_TRUE(big->IsActive(t));
  TexturesPoolsController::ReleaseTexture(t);
  EXPECT_TRUE(big->IsFree(t));
  // If `t` had landed here, the next 400 by 400 borrow would receive a 768 by 768 texture.
  EXPECT_EQ(TexturesPoolsController::FindPool("400|400|RGB24")->FreeCount(), 0u);
}

TEST_F(TexturePools, AddInstanceToPoolChecks) {
  engine::LogCapture log;
  TexturesPoolsController::GetTexture2D(8, 8, TextureFormat::RGB24);
  TexturesPool* pool = TexturesPoolsController::FindPool("8|8|RGB24");
  auto other = engine::Texture2D::Create(9, 9, TextureFormat::RGB24);
  pool->AddInstanceToPool(other);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "Instance is wrong"));
  EXPECT_FALSE(pool->IsActive(other));
  pool->AddInstanceToPool(nullptr);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "Instance is null"));
}

using TextureScaling = PoolsFixture;

TEST_F(TextureScaling, ApplyUVCropsByFractions) {
  auto src = Pattern(1024, 1024);
  // The rectangle is in fractions of the source: the origin is 0.1 × 1024 = 102.4, cut to 102, and
  // the side is 0.8 × 1024 = 819.2, cut to 819.
  auto crop = TextureScale::ApplyUV(src, engine::Rect(0.1f, 0.1f, 0.8f, 0.8f));
  ASSERT_TRUE(engine::Alive(crop));
  EXPECT_EQ(crop->width(), 819);
  EXPECT_EQ(crop->height(), 819);
  EXPECT_EQ(crop->format(), TextureFormat::RGB24);
  // The pattern keeps the low byte of x in red, of y in green and of x ^ y in blue. Crop pixel (0,
  // 0) is source pixel (102, 102), and 102 ^ 102 = 0.
  EXPECT_EQ(engine::Color32(crop->GetPixel(0, 0)), engine::Color32(102, 102, 0, 255));
  EXPECT_EQ(engine::Color32(crop->GetPixel(10, 3)), engine::Color32(112, 105, (112 ^ 105) & 0xFF, 255));
  // The source went back to its pool.
  EXPECT_TRUE(TexturesPoolsController::FindPool("1024|1024|RGB24")->IsFree(src));
  EXPECT_EQ(TextureScale::ApplyUV(nullptr, engine::Rect(0, 0, 1, 1)), nullptr);
}

TEST_F(TextureScaling, ApplyUVWithABadBlockStillGivesTheSourceBack) {
  // Three ways for a block to be invalid: 0.5 + 0.8 = 1.3 runs past the far edge, -0.1 starts
  // before the near one, and a width of 0 holds no pixels.
  const engine::Rect bad[] = {{0.5f, 0.5f, 0.8f, 0.8f}, {-0.1f, 0, 0.5f, 0.5f}, {0, 0, 0, 1}};
  for (const engine::Rect& uv : bad) {
    auto src = Pattern(256, 256);
    // ApplyUV takes the source over whether or not it succeeds, so a caller that gets null back
    // has nothing left to release.
    EXPECT_EQ(TextureScale::ApplyUV(src, uv), nullptr);
    EXPECT_TRUE(TexturesPoolsController::FindPool("256|256|RGB24")->IsFree(src)) << uv.x << " " << uv.width;
  }
}

TEST_F(TextureScaling, ByGraphicBlitRescalesOnPooledTextures) {
  // A flat colour rescales to the same colour.
  auto src = TexturesPoolsController::GetTexture2D(64, 32, TextureFormat::RGB24);
  src->SetPixels32(std::vector<engine::Color32>(64 * 32, engine::Color32(10, 200, 90, 255)));
  src->Apply();
  auto out = TextureScale::ByGraphicBlit(src, 16, 16, nullptr, false);
  ASSERT_TRUE(engine::Alive(out));
  EXPECT_EQ(out->width(), 16);
  EXPECT_EQ(out->format(), TextureFormat::RGB24);
  EXPECT_EQ(engine::Color32(out->GetPixel(7, 9)), engine::Color32(10, 200, 90, 255));
  EXPECT_TRUE(engine::Alive(src));
  EXPECT_TRUE(TexturesPoolsController::FindPool("64|32|RGB24")->IsActive(src)) << "destroySource false keeps it";
  EXPECT_TRUE(TexturesPoolsController::FindPool("16|16|RGB24")->IsActive(out));
  // The active render target is global state: a blit that left its own in place would misdirect
  // later drawing and pixel reads.
  EXPECT_EQ(engine::RenderTexture::active(), nullptr);

  // With destroySource true, `src` goes back to its pool rather than being destroyed. Its alpha is
  // 255 throughout, so the Alpha8 result reads 1.
  auto out2 = TextureScale::ByGraphicBlit(src, 8, 8, nullptr, true, TextureFormat::Alpha8);
  EXPECT_TRUE(TexturesPoolsController::FindPool("64|32|RGB24")->IsFree(src));
  EXPECT_EQ(out2->format(), TextureFormat::Alpha8);
  EXPECT_EQ(out2->GetPixel(3, 3).a, 1.0f);
}

TEST_F(TextureScaling, BilinearDownscaleOnThePool) {
  auto tex = Pattern(819, 819);
  auto task = TextureScale::Bilinear(tex, 768, 768);
  EXPECT_TRUE(TextureScale::IsExecuting());
  ASSERT_TRUE(Finish(task));
  // Finish also reports true for a task that ended in an exception; Result rethrows it, so a
  // failed scale cannot pass for a finished one.
  task.Result();
  EXPECT_FALSE(TextureScale::IsExecuting());
  EXPECT_EQ(tex->width(), 768);
  EXPECT_EQ(tex->height(), 768);
  EXPECT_EQ(tex->format(), TextureFormat::RGB24);

  // Pixel (x, y) mixes the four source pixels around (x, y) × 818 / 768.
  const float r = 818.0f / 768.0f;
  // The point (240, 250) probes the wrap: 240 × r ≈ 255.6 gives xf = 255, so its red is left out,
  // while 250 × r ≈ 266.3 gives a green near 10.3, which is compared.
  for (auto [x, y] : {std::pair{0, 0}, {100, 37}, {767, 767}, {240, 250}}) {
    const float sx = x * r, sy = y * r;
    const int xf = static_cast<int>(std::floor(sx)), yf = static_cast<int>(std::floor(sy));
    const float tx = sx - xf, ty = sy - yf;
    // Where xf & 0xFF is 255 the two neighbours are 255 and 0 instead of one apart, so a tiny
    // difference in tx shifts the mix a lot.
    const float red = ((xf & 0xFF) * (1 - tx) + ((xf + 1) & 0xFF) * tx);
    const float green = ((yf & 0xFF) * (1 - ty) + ((yf + 1) & 0xFF) * ty);
    const engine::Color32 got(tex->GetPixel(x, y));
    // Channels wrap at 256 in the pattern; compare away from the wrap.
    if ((xf & 0xFF) != 255) {
      EXPECT_NEAR(got.r, red, 1.0) << x << "," << y;
    }
    if ((yf & 0xFF) != 255) {
      EXPECT_NEAR(got.g, green, 1.0) << x << "," << y;
    }
  }

  // Counted under its new size: giving it back puts it in the 768 pool.
  TexturesPoolsController::ReleaseTexture(tex);
  EXPECT_TRUE(TexturesPoolsController::FindPool("768|768|RGB24")->IsFree(tex));
}

TEST_F(TextureScaling, BilinearNeverScalesUp) {
  auto tex = Pattern(100, 100);
  auto task = TextureScale::Bilinear(tex, 200, 50);
  // The width would grow from 100 to 200, which is enough to turn the request down although the
  // height would shrink. No frame has to run.
  EXPECT_TRUE(task.IsCompleted());
  EXPECT_EQ(tex->width(), 100);
  auto none = TextureScale::Bilinear(nullptr, 10, 10);
  EXPECT_TRUE(none.IsCompleted());
}

TEST_F(TextureScaling, BilinearScalesRunOneAtATime) {
  auto a = Pattern(64, 64);
  auto b = Pattern(64, 64);
  auto first = TextureScale::Bilinear(a, 32, 32);
  auto second = TextureScale::Bilinear(b, 16, 16);
  // Both hold frame numbers, with -1 for not seen yet. `secondStartedBefore` records when `b`
  // first shows its new width, which is the end of the second scale, not its start.
  std::int64_t firstDone = -1, secondStartedBefore = -1;
  ASSERT_TRUE(RunUntil(
      [&] {
        if (first.IsCompleted() && firstDone < 0) firstDone = engine::Time::frameCount();
        if (b->width() == 16 && secondStartedBefore < 0) secondStartedBefore = engine::Time::frameCount();
        return first.IsCompleted() && second.IsCompleted();
      },
      600));
  first.Result();
  second.Result();
  EXPECT_EQ(a->width(), 32);
  EXPECT_EQ(b->width(), 16);
  ASSERT_GE(firstDone, 0);
  EXPECT_GT(secondStartedBefore, firstDone) << "the second scale ends in a later frame";
}

TEST_F(TextureScaling, FailedBilinearReleasesTheBusyMark) {
  // Compressed pixels cannot be set: the scale fails...
  auto etc = engine::Texture2D::Create(64, 64, TextureFormat::ETC_RGB4);
  auto failing = TextureScale::Bilinear(etc, 32, 32);
  ASSERT_TRUE(Finish(failing));
  EXPECT_THROW(failing.Result(), std::runtime_error);
  EXPECT_EQ(etc->width(), 64) << "a failed scale leaves the texture as it was";
  // ...and does not keep later scales waiting.
  EXPECT_FALSE(TextureScale::IsExecuting());
  auto tex = Pattern(64, 64);
  auto next = TextureScale::Bilinear(tex, 32, 32);
  // A mark left behind by the failed scale would keep this one waiting for its turn, and it would
  // not complete.
  ASSERT_TRUE(Finish(next, 10));
  EXPECT_EQ(tex->width(), 32);

  // A waiter destroyed mid-scale leaves no mark behind either.
  auto other = Pattern(64, 64);
  {
    // `dropped` is destroyed at the closing brace before it has finished, so the mark has to be
    // cleared by the destruction itself, not by a last step of the scale.
    auto dropped = TextureScale::Bilinear(other, 32, 32);
    EXPECT_TRUE(TextureScale::IsExecuting());
  }
  EXPECT_FALSE(TextureScale::IsExecuting());
  frames_->RunFrames(3);
}

TEST_F(TextureScaling, ApplyUVAndScale) {
  auto big = Pattern(1000, 1000);
  auto task = TextureScale::ApplyUVAndScale(big, engine::Rect(0, 0, 0.9f, 0.9f));
  ASSERT_TRUE(Finish(task));
  auto scaled = task.Result();
  EXPECT_EQ(scaled->width(), 768);
  EXPECT_EQ(scaled->height(), 768);

  auto small = Pattern(1000, 1000);
  // This crop is 500 by 900. The height alone exceeds 768, which is not enough, since scaling to
  // 768 would stretch the width.
  auto task2 = TextureScale::ApplyUVAndScale(small, engine::Rect(0, 0, 0.5f, 0.9f));
  ASSERT_TRUE(Finish(task2));
  auto crop = task2.Result();
  EXPECT_EQ(crop->width(), 500) << "a crop narrower than 768 is returned unscaled";
  EXPECT_EQ(crop->height(), 900);
}

}  // namespace
