// Photos of the picture: framing, square pooled RGB photos of a known
// picture, the callbacks around the render, overlapping captures, a camera
// that renders a replay into a texture, and the replay camera.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "colouring/picture_photographer.h"
#include "colouring/replay_cam.h"
#include "core/textures_pools_controller.h"
#include "engine/object.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"
#include "engine/task.h"
#include "tests/support/app_fixture.h"

namespace colouring_test {
namespace {

using colouring::PicturePhotographer;
using colouring::ReplayCam;
using core::TexturesPoolsController;
using engine::Color;
using engine::Color32;
using core::TexturePtr;

constexpr int kSide = PicturePhotographer::PHOTO_SIZE;
const Color kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1}, kGreen{0, 1, 0, 1}, kWhite{1, 1, 1, 1};

bool Near(Color a, Color b) {
  return std::abs(a.r - b.r) < 0.02f && std::abs(a.g - b.g) < 0.02f && std::abs(a.b - b.b) < 0.02f;
}

class PhotographerTest : public zelvo_test::AppTest {
 protected:
  PhotographerTest() : zelvo_test::AppTest("zelvo-photo", /*quiet=*/true) {}

  void SetUp() override {
    zelvo_test::AppTest::SetUp();
    // The picture: 20 × 30 world units at the origin, its left half red,
    // its right half blue.
    m_left = Quad("Left", -10, -15, 0, 15, kRed);
    Quad("Right", 0, -15, 10, 15, kBlue);
    auto photoObject = engine::GameObject::Create("PhotoCamera");
    m_photoCamera = photoObject->AddComponent<engine::Camera>();
    m_photoCamera->SetBackgroundColor(kWhite);
    m_photoCamera->SetEnabled(false);
    auto mainObject = engine::GameObject::Create("GameCamera");
    m_mainCamera = mainObject->AddComponent<engine::Camera>();
    m_mainCamera->SetBackgroundColor(kWhite);
    auto holder = engine::GameObject::Create("Photographer");
    m_photographer = holder->AddComponent<PicturePhotographer>();
    m_photographer->m_photoCamera = engine::Ref(m_photoCamera);
    m_photographer->m_mainCamera = engine::Ref(m_mainCamera);
    m_photographer->PlaceCamera({0, 0}, {20, 30});
  }

  engine::MeshRenderer* Quad(const std::string& name, float x0, float y0, float x1, float y1, Color color) {
    auto object = engine::GameObject::Create(name);
    auto mesh = engine::Mesh::Create(name);
    mesh->SetVertices({{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}});
    mesh->SetTriangles({0, 1, 2, 0, 2, 3});
    object->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
    auto* renderer = object->AddComponent<engine::MeshRenderer>();
    if (!m_material) m_material = engine::Material::Create(engine::ShaderKind::Tinted, "Tinted");
    renderer->SetSharedMaterial(m_material);
    Paint(renderer, color);
    return renderer;
  }
  static void Paint(engine::MeshRenderer* renderer, Color color) {
    engine::MaterialPropertyBlock block;
    block.SetColor("_Color", color);
    renderer->SetPropertyBlock(block);
  }

  // Runs a capture to its end.
  TexturePtr Finish(engine::Task<TexturePtr>& task) {
    EXPECT_TRUE(frames().RunUntil([&] { return task.IsCompleted(); }, 10));
    return task.IsCompleted() ? task.Result() : nullptr;
  }

  // The colour of the photo at a point of the picture's world frame.
  static Color At(const TexturePtr& photo, float worldX, float worldY, float halfView) {
    const int x = static_cast<int>((worldX + halfView) / (2 * halfView) * kSide);
    const int y = static_cast<int>((worldY + halfView) / (2 * halfView) * kSide);
    return photo->GetPixel(x, y);
  }

  engine::MeshRenderer* m_left = nullptr;
  engine::Camera* m_photoCamera = nullptr;
  engine::Camera* m_mainCamera = nullptr;
  PicturePhotographer* m_photographer = nullptr;
  std::shared_ptr<engine::Material> m_material;
};

TEST_F(PhotographerTest, FramesThePictureEdgeToEdgeOrWithAMargin) {
  EXPECT_FLOAT_EQ(m_photographer->OrtosizeFullscreen(), 15.0f);
  EXPECT_FLOAT_EQ(m_photographer->Ortosize(), 15.75f);
  m_photographer->SetFullscreen(true);
  EXPECT_FLOAT_EQ(m_photoCamera->orthographicSize(), 15.0f);
  m_photographer->SetFullscreen(false);
  EXPECT_FLOAT_EQ(m_photoCamera->orthographicSize(), 15.75f);
  const engine::Vector3 at = m_photoCamera->transform()->position();
  EXPECT_EQ(at, (engine::Vector3{0, 0, 0}));
  EXPECT_EQ(m_photoCamera->rect(), (engine::Rect{0, 0, 1, 1}));
}

TEST_F(PhotographerTest, APhotoIsASquarePooledRgbTextureOfThePicture) {
  m_photographer->SetFullscreen(true);
  auto task = m_photographer->TakeAPhoto(false);
  EXPECT_FALSE(task.IsCompleted());  // it waits two frames
  TexturePtr photo = Finish(task);
  ASSERT_TRUE(photo);
  EXPECT_EQ(photo->width(), kSide);
  EXPECT_EQ(photo->height(), kSide);
  EXPECT_EQ(photo->format(), engine::TextureFormat::RGB24);
  auto* pool =
      TexturesPoolsController::FindPool(TexturesPoolsController::Key(kSide, kSide, engine::TextureFormat::RGB24));
  ASSERT_NE(pool, nullptr);
  EXPECT_TRUE(pool->IsActive(photo));

  // Full screen the view is 30 × 30 units: the picture's 20 units of width
  // in the middle, the background on either side.
  struct Case {
    float x, y;
    Color color;
  };
  for (const Case c : {Case{-12.5f, 0, kWhite}, Case{-5, 10, kRed}, Case{5, -10, kBlue}, Case{12.5f, 0, kWhite},
                       Case{-5, 14.5f, kRed}}) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    EXPECT_TRUE(Near(At(photo, c.x, c.y, 15), c.color));
  }
  // The camera is as it was: no target, nothing active.
  EXPECT_EQ(m_photoCamera->targetTexture(), nullptr);
  EXPECT_EQ(engine::RenderTexture::active(), nullptr);

  // With the margin the picture's top edge is inside the photo.
  TexturesPoolsController::ReleaseTexture(photo);
  EXPECT_TRUE(pool->IsFree(photo));
  m_photographer->SetFullscreen(false);
  auto framed = m_photographer->TakeAPhoto(false);
  TexturePtr second = Finish(framed);
  ASSERT_TRUE(second);
  EXPECT_TRUE(Near(At(second, -5, 15.5f, 15.75f), kWhite));
  EXPECT_TRUE(Near(At(second, -5, 14.5f, 15.75f), kRed));
  TexturesPoolsController::ReleaseTexture(second);
}

TEST_F(PhotographerTest, TheCallbacksRunAroundTheRenderAndThePhotoShowsWhatWasBetween) {
  std::string order;
  auto task = m_photographer->TakeAPhoto(
      false,
      [&] {
        order += "before ";
        Paint(m_left, kGreen);  // as a highlight switched off for the photo
      },
      [&] {
        order += "after";
        Paint(m_left, kRed);
      });
  EXPECT_EQ(order, "before after");  // both at once, around the one render
  TexturePtr photo = Finish(task);
  ASSERT_TRUE(photo);
  EXPECT_TRUE(Near(At(photo, -5, 0, 15.75f), kGreen));
  TexturesPoolsController::ReleaseTexture(photo);
}

TEST_F(PhotographerTest, TwoCapturesInOneFrameEachGetTheirOwnPhoto) {
  m_mainCamera->transform()->SetPosition({5, 0, 0});  // the game camera on the blue half
  m_mainCamera->SetOrthographicSize(2);
  auto first = m_photographer->TakeAPhoto(false);
  auto second = m_photographer->TakeAPhoto(true);
  auto third = m_photographer->TakeAPhotoShare(m_photoCamera);
  TexturePtr a = Finish(first), b = Finish(second), c = Finish(third);
  ASSERT_TRUE(a && b && c);
  EXPECT_NE(a, b);
  EXPECT_NE(a, c);
  EXPECT_TRUE(Near(a->GetPixel(kSide / 4, kSide / 2), kRed));
  EXPECT_TRUE(Near(b->GetPixel(kSide / 4, kSide / 2), kBlue));  // the main camera's view
  EXPECT_TRUE(Near(c->GetPixel(kSide / 4, kSide / 2), kRed));
  EXPECT_EQ(m_photoCamera->targetTexture(), nullptr);
  EXPECT_EQ(m_mainCamera->targetTexture(), nullptr);
  for (const auto& t : {a, b, c}) TexturesPoolsController::ReleaseTexture(t);
}

TEST_F(PhotographerTest, APhotoDuringAReplayGivesTheCameraItsReplayTextureBack) {
  // The completion window's replay renders through the photo camera into a texture.
  auto replay = engine::RenderTexture::Create(256, 256);
  m_photoCamera->SetTargetTexture(replay);
  auto first = m_photographer->TakeAPhoto(false);
  frames().RunFrames(1);
  auto second = m_photographer->TakeAPhoto(false);  // overlapping the first
  TexturePtr a = Finish(first), b = Finish(second);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(m_photoCamera->targetTexture(), replay);
  TexturesPoolsController::ReleaseTexture(a);
  TexturesPoolsController::ReleaseTexture(b);
}

TEST_F(PhotographerTest, APhotographerDestroyedDuringTheCaptureGivesNoPhoto) {
  auto task = m_photographer->TakeAPhoto(false);
  engine::DestroyImmediate(m_photographer->gameObject());
  TexturePtr photo = Finish(task);
  EXPECT_EQ(photo, nullptr);
  EXPECT_FALSE(task.IsFaulted());
  EXPECT_EQ(m_photoCamera->targetTexture(), nullptr);

  // No camera to photograph: logged, no photo.
  auto holder = engine::GameObject::Create("Bare");
  auto* bare = holder->AddComponent<PicturePhotographer>();
  auto none = bare->TakeAPhoto(false);
  EXPECT_TRUE(none.IsCompleted());
  EXPECT_EQ(none.Result(), nullptr);
}

TEST_F(PhotographerTest, RetakingStopsAtAFullPhotoOrAfterItsLastTry) {
  // Each row: the photos the taker gives, in order (0: none), and the side
  // of the photo kept (0: none).
  struct Case {
    const char* name;
    std::vector<int> sides;
    int kept;
    int takes;
  };
  const Case cases[] = {
      {"full at once", {kSide}, kSide, 1},
      {"a small one retaken", {512, kSide}, kSide, 2},
      {"bigger is full too", {0, 1024}, 1024, 2},
      {"never full: bounded", {512, 512, 512, 512, 512}, 0, PicturePhotographer::MAX_PHOTO_TRIES},
      // No photographer left: every photo is missing at once, without a wait.
      {"always missing: bounded", {0, 0, 0, 0, 0}, 0, PicturePhotographer::MAX_PHOTO_TRIES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int takes = 0;
    std::vector<TexturePtr> given;
    auto take = [&]() -> engine::Task<TexturePtr> {
      const int side = c.sides[static_cast<std::size_t>(takes++)];
      TexturePtr photo =
          side ? TexturesPoolsController::GetTexture2D(side, side, engine::TextureFormat::RGB24) : nullptr;
      given.push_back(photo);
      co_return photo;
    };
    auto task = PicturePhotographer::RetakeUntilFull(take, nullptr);
    ASSERT_TRUE(task.IsCompleted());
    TexturePtr kept = task.Result();
    EXPECT_EQ(takes, c.takes);
    EXPECT_EQ(kept ? kept->width() : 0, c.kept);
    // Every photo not kept went back to its pool.
    for (const auto& photo : given) {
      if (!photo || photo == kept) continue;
      auto* pool = TexturesPoolsController::FindPool(
          TexturesPoolsController::Key(photo->width(), photo->height(), engine::TextureFormat::RGB24));
      ASSERT_NE(pool, nullptr);
      EXPECT_TRUE(pool->IsFree(photo));
    }
    TexturesPoolsController::ReleaseTexture(kept);
  }

  // The caller's owner gone after a failed photo: no retake.
  int takes = 0;
  auto missing = [&]() -> engine::Task<TexturePtr> {
    ++takes;
    co_return nullptr;
  };
  auto stop = [] { return true; };
  auto task = PicturePhotographer::RetakeUntilFull(missing, stop);
  ASSERT_TRUE(task.IsCompleted());
  EXPECT_EQ(task.Result(), nullptr);
  EXPECT_EQ(takes, 1);

  // Real captures through the photographer: the first one full.
  auto* photographer = m_photographer;
  auto real = PicturePhotographer::RetakeUntilFull([photographer] { return photographer->TakeAPhoto(false); }, nullptr);
  TexturePtr photo = Finish(real);
  ASSERT_TRUE(photo);
  EXPECT_EQ(photo->width(), kSide);
  TexturesPoolsController::ReleaseTexture(photo);
}

TEST_F(PhotographerTest, TheReplayCameraStartsOffAndFramesThePicture) {
  auto marker = engine::GameObject::Create("Watermark");
  auto object = engine::GameObject::Create("ReplayCamera");
  auto* camera = object->AddComponent<engine::Camera>();
  ReplayCam* replay = nullptr;
  {
    engine::BuildScope scope;  // fields set before it wakes, as a template does
    replay = object->AddComponent<ReplayCam>();
    replay->watermarkPlacer = engine::Ref(marker.get());
  }
  EXPECT_EQ(replay->Camera(), camera);
  EXPECT_FALSE(camera->enabled());
  EXPECT_FALSE(marker->activeSelf());

  struct Case {
    bool fullScreen;
    float size;
  };
  for (const Case c : {Case{true, 15}, Case{false, 15.75f}}) {
    replay->PlaceCamera({3, -2}, {20, 30}, c.fullScreen);
    EXPECT_FLOAT_EQ(camera->orthographicSize(), c.size);
    EXPECT_EQ(camera->transform()->position(), (engine::Vector3{3, -2, 0}));
  }
  replay->SetWatermark(true);
  EXPECT_TRUE(marker->activeSelf());
  marker->transform()->SetEulerAngles({0, 0, 30});
  replay->WatermarkPosition({1, 2, 3});
  EXPECT_EQ(marker->transform()->position(), (engine::Vector3{1, 2, 3}));
  EXPECT_EQ(marker->transform()->rotation(), engine::Quaternion::identity());
}

}  // namespace
}  // namespace colouring_test
