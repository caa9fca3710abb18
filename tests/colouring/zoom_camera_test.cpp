// The zoom-and-pan camera: the fit, the zoom limits, zoom about a point,
// the pan limits, the smoothing, the glides, and the freeze under windows.

#include <gtest/gtest.h>

#include <vector>

#include "camera_support.h"
#include "colouring/zoom_camera.h"
#include "engine/input/input_injector.h"
#include "engine/render/camera.h"
#include "engine/task.h"

namespace colouring_test {
namespace {

using engine::Vector2;
using engine::Vector3;

constexpr float kEps = 1e-3f;

Vector2 XY(Vector3 v) { return {v.x, v.y}; }

class ZoomCameraTest : public CameraTest {};

TEST_F(ZoomCameraTest, FitsThePictureIntoTheViewBoxAndCentresItThere) {
  auto* zoom = MakeZoomCamera();
  std::vector<float> sizes;
  auto listen = zoom->OnSizeCamera.Subscribe([&](float s) { sizes.push_back(s); });
  zoom->InitStart({-5, 5}, {5, -5}, {0, 0});
  // Vertical spare: min(5 − 2, 5 − 4) = 1; horizontal: 0.625 × 1920 / 1080.
  EXPECT_NEAR(zoom->CurrentZoom(), 9.0f, kEps);
  EXPECT_NEAR(zoom->MaxZoom(), 9.0f, kEps);
  EXPECT_NEAR(zoom->MinZoom(), 1.5f, kEps);
  EXPECT_NEAR(zoom->GameOverZoom(), 10.0f - 0.625f * 1920.0f / 1080.0f, kEps);
  EXPECT_EQ(sizes, std::vector<float>{zoom->CurrentZoom()});
  EXPECT_FALSE(zoom->Initialized());

  zoom->SetModelBounds({0, 0}, {10, 10});
  EXPECT_TRUE(zoom->Initialized());
  // The view box sits 1 above the camera at the interface scale, 0.9 at
  // size 9: the camera goes 0.9 down at once to centre it on the picture.
  EXPECT_NEAR(zoom->CurrentPosition().x, 0.0f, kEps);
  EXPECT_NEAR(zoom->CurrentPosition().y, -0.9f, kEps);
  EXPECT_NEAR(zoom->Coefficient(), (9.0f - 1.5f) / 9.0f, kEps);

  // A displacement of the picture's centre shifts the fit by its vertical part only.
  auto* shifted = MakeZoomCamera();
  shifted->InitStart({-5, 5}, {5, -5}, {3, -1});
  EXPECT_NEAR(shifted->CurrentZoom(), 9.0f + 1 * (1 - 1080.0f / 1920.0f) * 0.8f, kEps);
}

TEST_F(ZoomCameraTest, APictureWiderThanTheScreenIsZoomedOutToFitTheViewBox) {
  auto* zoom = MakeZoomCamera();
  // 16 × 10: 2.375 beyond the screen on either side.
  zoom->InitStart({-8, 5}, {8, -5}, {0, 0});
  zoom->SetModelBounds({0, 0}, {16, 10});
  EXPECT_NEAR(zoom->CurrentZoom(), 10 + 2.375f * 1920.0f / 1080.0f, kEps);
  // The view box, scaled with the zoom, holds the picture's whole width.
  const float halfView = 11.25f / 2 * zoom->CurrentZoom() / 10;
  EXPECT_GE(halfView + 1e-3f, 8.0f);
}

TEST_F(ZoomCameraTest, ZoomStopsAtTheFittedSizeAndAtOnePointFive) {
  auto* zoom = FittedCamera();
  struct Case {
    float asked, reached;
  };
  for (const Case c : {Case{100, 9}, Case{0.1f, 1.5f}, Case{-3, 1.5f}, Case{4, 4}, Case{9.5f, 9}}) {
    SCOPED_TRACE(c.asked);
    zoom->SetZoom(zoom->Current().Position, c.asked);
    EXPECT_NEAR(zoom->Current().Zoom, c.reached, kEps);
    ASSERT_TRUE(Settle(zoom));
    EXPECT_NEAR(zoom->CurrentZoom(), c.reached, kEps);
    EXPECT_GE(zoom->Coefficient(), 0.0f);
    EXPECT_LT(zoom->Coefficient(), 1.0f);
  }
  zoom->SetZoom(zoom->Current().Position, 1.5f);
  EXPECT_NEAR(zoom->Coefficient(), 0.0f, kEps);
}

TEST_F(ZoomCameraTest, TheZoomedPointStaysUnderThePointer) {
  auto* zoom = FittedCamera();
  engine::Camera* camera = zoom->CameraPtr();
  for (const Vector2 p : {Vector2{2, 1}, Vector2{-1.5f, -2}, Vector2{0.5f, 1}}) {
    SCOPED_TRACE(p.x);
    const Vector3 screen = camera->WorldToScreenPoint(Vector3(p));
    zoom->SetZoom(p, zoom->Current().Zoom * 0.6f);
    ASSERT_TRUE(Settle(zoom));
    const Vector2 under = XY(camera->ScreenToWorldPoint(screen));
    EXPECT_NEAR(under.x, p.x, 0.02f);
    EXPECT_NEAR(under.y, p.y, 0.02f);
  }
}

TEST_F(ZoomCameraTest, AZoomStepOutsideTheViewBoxChangesNothing) {
  auto* zoom = FittedCamera();
  frames().RunFrames(1);
  // The pointer over the palette, below the view box (y 50 of 1920 pixels).
  engine::testing::InputInjector::MouseMove({540, 50});
  frames().RunFrames(1);
  zoom->ChangeZoom(-400);
  EXPECT_NEAR(zoom->Current().Zoom, 9.0f, kEps);
  zoom->SetZoom({0, -9}, 3);
  EXPECT_NEAR(zoom->Current().Zoom, 9.0f, kEps);

  // Over the picture, a negative step in pixels zooms in by its world length.
  engine::testing::InputInjector::MouseMove({540, 960});
  frames().RunFrames(1);
  const float step = zoom->ScreenFloatToWorld(-400);
  EXPECT_NEAR(step, -400 * 2 * 9.0f / 1920, kEps);
  zoom->ChangeZoom(-400);
  EXPECT_NEAR(zoom->Current().Zoom, 9.0f + step, kEps);
}

TEST_F(ZoomCameraTest, PanningKeepsThePanBoxOnThePicture) {
  auto* zoom = FittedCamera();
  // Fully zoomed out the view box is wider and taller than the picture:
  // the camera stays centred on both axes.
  zoom->Move({100, -100}, false);
  EXPECT_NEAR(zoom->CurrentPosition().x, 0.0f, kEps);
  EXPECT_NEAR(zoom->CurrentPosition().y, -0.9f, kEps);

  // Fully zoomed in the pan box is nearly the move box (6 × 8 at the
  // interface scale, × 0.15), grown a sixth of the way to the view box.
  zoom->SetZoom(zoom->Current().Position, 1.5f);
  ASSERT_TRUE(Settle(zoom));
  const float t = 1.5f / 9.0f, k = 1.5f / 10.0f;
  const float halfWidth = (6 + (11.25f - 6) * t) * k / 2, halfHeight = (8 + (14 - 8) * t) * k / 2;
  const float offsetY = 1 * k;  // both boxes' centres sit 1 above the camera at the interface scale
  struct Case {
    Vector2 delta;
    Vector2 position;
  };
  const Case cases[] = {
      {{100, 0}, {5 - halfWidth, zoom->Current().Position.y}},
      {{-100, 0}, {-5 + halfWidth, zoom->Current().Position.y}},
      {{0, 100}, {-5 + halfWidth, 5 - halfHeight - offsetY}},
      {{0, -100}, {-5 + halfWidth, -5 + halfHeight - offsetY}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delta.x + c.delta.y);
    zoom->Move(c.delta, false);
    EXPECT_NEAR(zoom->CurrentPosition().x, c.position.x, kEps);
    EXPECT_NEAR(zoom->CurrentPosition().y, c.position.y, kEps);
  }
  // A small pan inside the limits moves by exactly its displacement.
  const Vector2 before = zoom->CurrentPosition();
  zoom->Move({1, 1}, false);
  EXPECT_NEAR(zoom->CurrentPosition().x, before.x + 1, kEps);
  EXPECT_NEAR(zoom->CurrentPosition().y, before.y + 1, kEps);
}

TEST_F(ZoomCameraTest, APanStepOfOneScreenHeightMovesTwoSizes) {
  auto* zoom = FittedCamera();
  zoom->SetZoom(zoom->Current().Position, 2);
  ASSERT_TRUE(Settle(zoom));
  const Vector2 before = zoom->Current().Position;
  zoom->ChangeMove({0, 480});  // a quarter of the screen: half the size
  EXPECT_NEAR(zoom->Current().Position.y - before.y, 1.0f, kEps);
  ASSERT_TRUE(Settle(zoom));
  EXPECT_NEAR(zoom->CurrentPosition().y, before.y + 1.0f, 0.011f);
}

TEST_F(ZoomCameraTest, ChangesEaseInOverTheFollowingFrames) {
  auto* zoom = FittedCamera();
  std::vector<float> sizes;
  auto listen = zoom->OnSizeCamera.Subscribe([&](float s) { sizes.push_back(s); });
  // At the normal rate a 1/60 s frame reaches the target at once.
  zoom->SetZoom(zoom->Current().Position, 4);
  frames().RunFrames(1);
  EXPECT_NEAR(zoom->CurrentZoom(), 4.0f, kEps);
  ASSERT_EQ(sizes.size(), 1u);

  // At the slow rate each frame goes a fifth of the way (12 / 60).
  sizes.clear();
  zoom->SetSlowMoving(true);
  zoom->SetZoom(zoom->Current().Position, 2);
  frames().RunFrames(1);
  EXPECT_NEAR(zoom->CurrentZoom(), 4.0f - 2 * 0.2f, kEps);
  EXPECT_TRUE(zoom->IsCameraChanged());
  ASSERT_TRUE(Settle(zoom));
  EXPECT_NEAR(zoom->CurrentZoom(), 2.0f, 1e-4f);
  EXPECT_GT(sizes.size(), 10u);
  EXPECT_NEAR(sizes.back(), zoom->CurrentZoom(), 1e-6f);
}

TEST_F(ZoomCameraTest, ZoomToElementFramesThePieceAndCompletesOnceSettled) {
  auto* zoom = FittedCamera();
  zoom->SetZoom(zoom->Current().Position, 4);  // close enough for the pan to reach the piece
  ASSERT_TRUE(Settle(zoom));
  zoom->SetSlowMoving(true);
  engine::Task<void> glide = zoom->ZoomToElement({2, 2}, 2);
  frames().RunFrames(2);
  EXPECT_FALSE(glide.IsCompleted());
  ASSERT_TRUE(frames().RunUntil([&] { return glide.IsCompleted(); }, 600));
  // It ended in a frame in which the smoothing left the camera as it was.
  EXPECT_FALSE(zoom->IsCameraChanged());
  EXPECT_NEAR(zoom->CurrentZoom(), 2.5f, 1e-3f);
  EXPECT_NEAR(zoom->CurrentPosition().x, 2.0f, 0.02f);
  EXPECT_NEAR(zoom->CurrentPosition().y, 2.0f, 0.02f);
}

TEST_F(ZoomCameraTest, ChangeToInitCompletesWithinAFrameWhileTheCameraGlidesOn) {
  auto* zoom = FittedCamera();
  zoom->SetZoom({2, 2}, 2);
  ASSERT_TRUE(Settle(zoom));
  zoom->SetSlowMoving(true);
  engine::Task<void> glide = zoom->ChangeToInit();
  frames().RunFrames(1);
  EXPECT_TRUE(glide.IsCompleted());
  EXPECT_TRUE(zoom->IsCameraChanged());
  ASSERT_TRUE(Settle(zoom));
  EXPECT_NEAR(zoom->CurrentZoom(), zoom->GameOverZoom(), 1e-3f);
  EXPECT_NEAR(zoom->CurrentPosition().x, 0.0f, 0.011f);
  EXPECT_NEAR(zoom->CurrentPosition().y, 0.0f, 0.011f);  // where the camera stood before the fit

  // Already there: complete at once.
  engine::Task<void> again = zoom->ChangeToInit();
  EXPECT_TRUE(again.IsCompleted());
}

TEST_F(ZoomCameraTest, AnOpenWindowFreezesTheCameraUntilTheLastOneCloses) {
  auto* zoom = FittedCamera();
  auto* first = Windows().OpenWindow<PlainWindow>();
  auto* second = Windows().OpenWindow<PlainWindow>();
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(zoom->Initialized());
  zoom->SetZoom(zoom->Current().Position, 3);
  frames().RunFrames(5);
  EXPECT_NEAR(zoom->CurrentZoom(), 9.0f, kEps);
  second->Close();
  frames().RunFrames(5);
  EXPECT_NEAR(zoom->CurrentZoom(), 9.0f, kEps);
  first->Close();
  frames().RunFrames(1);
  EXPECT_NEAR(zoom->CurrentZoom(), 3.0f, kEps);
  EXPECT_TRUE(zoom->CameraPtr()->enabled());  // ordinary windows leave the camera on
}

TEST_F(ZoomCameraTest, AGlideOntoAPieceEndsWhenAWindowOpensDuringIt) {
  auto* zoom = FittedCamera();
  zoom->SetSlowMoving(true);
  engine::Task<void> glide = zoom->ZoomToElement({2, 2}, 2);
  frames().RunFrames(2);
  ASSERT_FALSE(glide.IsCompleted());
  auto* window = Windows().OpenWindow<PlainWindow>();
  ASSERT_NE(window, nullptr);
  const float frozenAt = zoom->CurrentZoom();
  EXPECT_TRUE(frames().RunUntil([&] { return glide.IsCompleted(); }, 5));
  EXPECT_NEAR(zoom->CurrentZoom(), frozenAt, 1e-6f);
  // The targets stay: the camera gets there once the window closes.
  window->Close();
  ASSERT_TRUE(Settle(zoom));
  EXPECT_NEAR(zoom->CurrentZoom(), 2.5f, 1e-3f);
}

TEST_F(ZoomCameraTest, TheGameCameraGoesOffUnderTheCompletionWindowOnceItIsSetUp) {
  auto* zoom = FittedCamera();
  engine::Camera* camera = zoom->CameraPtr();
  auto* window = Windows().OpenWindow<CompletionWindow>();
  ASSERT_NE(window, nullptr);
  frames().RunFrames(3);
  EXPECT_TRUE(camera->enabled());  // its set-up has not ended
  window->SetWindowInited(true);
  frames().RunFrames(1);
  EXPECT_FALSE(camera->enabled());
  // Another window on top keeps it off; closing them all turns it back on.
  auto* plain = Windows().OpenWindow<PlainWindow>();
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(camera->enabled());
  Windows().CloseAll();
  EXPECT_TRUE(camera->enabled());

  // Opened again already set up: off at once.
  window = Windows().OpenWindow<CompletionWindow>();
  ASSERT_TRUE(window && window->WindowInited());
  EXPECT_FALSE(camera->enabled());
  window->Close();
  EXPECT_TRUE(camera->enabled());
}

TEST_F(ZoomCameraTest, ACompletionWindowClosedBeforeItsSetUpLeavesTheCameraOn) {
  auto* zoom = FittedCamera();
  auto* window = Windows().OpenWindow<CompletionWindow>();
  ASSERT_NE(window, nullptr);
  frames().RunFrames(1);
  window->Close();
  window->SetWindowInited(true);
  frames().RunFrames(2);
  EXPECT_TRUE(zoom->CameraPtr()->enabled());
}

}  // namespace
}  // namespace colouring_test
