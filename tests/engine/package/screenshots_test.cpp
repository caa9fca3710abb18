// Headless pictures of every sample, drawn through the engine from a loaded
// package: fully coloured (the pieces' overlays off) and, for one sample,
// uncoloured. They must match what the kit's previews show. The PNGs land in
// the build folder (package-screenshots/) for a look by eye.

#include <gtest/gtest.h>

#include <fstream>

#include "engine/render/mesh_renderer.h"
#include "engine/package/asset_package.h"
#include "engine/render/camera.h"
#include "engine/render/image_codec.h"
#include "engine/render/detail/raster.h"
#include "engine/render/renderer.h"
#include "tests/support/picture_test_support.h"
#include "tools/picture-kit/preview.h"

namespace package_test {
namespace {

constexpr int kSide = 768;

std::vector<engine::Color32> Shoot(const engine::package::PictureData& data, engine::PictureObjects& objects) {
  auto cameraObject = engine::GameObject::Create("PhotoCamera");
  auto* camera = cameraObject->AddComponent<engine::Camera>();
  const auto& info = data.info;
  const float w = info.bottomRight.x - info.topLeft.x, h = info.topLeft.y - info.bottomRight.y;
  camera->transform()->SetPosition({info.center.x, info.center.y, -10});
  camera->SetOrthographicSize(std::max(w, h) * 0.5f);
  camera->SetBackgroundColor(engine::Color::white());
  engine::raster::Surface surface(kSide, kSide);
  EXPECT_TRUE(engine::RenderCameraInto(*camera, surface));
  engine::DestroyImmediate(cameraObject.get());
  std::vector<engine::Color32> px(surface.size());
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = engine::Color32::FromPacked(surface.data()[i]);
  (void)objects;
  return px;
}

void Save(const std::string& name, const std::vector<engine::Color32>& px) {
  const auto dir = std::filesystem::path(ZELVO_BINARY_DIR) / "package-screenshots";
  std::filesystem::create_directories(dir);
  const auto png = engine::image::EncodePng(px.data(), kSide, kSide, false);
  std::ofstream(dir / (name + ".png"), std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}

// Mean difference of 16 × 16 block averages: small when two pictures show the same thing.
double BlockDifference(const std::vector<engine::Color32>& a, const std::vector<engine::Color32>& b) {
  constexpr int kBlock = 16;
  double total = 0;
  int blocks = 0;
  for (int by = 0; by < kSide; by += kBlock)
    for (int bx = 0; bx < kSide; bx += kBlock) {
      double d[3] = {0, 0, 0};
      for (int y = by; y < by + kBlock; ++y)
        for (int x = bx; x < bx + kBlock; ++x) {
          const auto p = a[std::size_t(y) * kSide + x], q = b[std::size_t(y) * kSide + x];
          d[0] += p.r - q.r;
          d[1] += p.g - q.g;
          d[2] += p.b - q.b;
        }
      total += (std::fabs(d[0]) + std::fabs(d[1]) + std::fabs(d[2])) / (3.0 * kBlock * kBlock);
      ++blocks;
    }
  return total / blocks;
}

class PackageScreenshots : public AppTest {};

TEST_F(PackageScreenshots, EverySampleDrawsAsItsPreview) {
  for (const auto& [design, picture] : Samples()) {
    SCOPED_TRACE(design.key);
    auto package = engine::AssetPackage::LoadFromMemory(engine::package::WritePackage(picture.package), design.key);
    ASSERT_TRUE(package);
    engine::PictureObjects objects;
    auto root = package->Instantiate(nullptr, &objects);
    frames().RunFrames(1);
    const bool uncolouredToo = design.key == "zv_owl";
    kit::PreviewOptions opt;
    opt.size = kSide;
    if (uncolouredToo) {
      const auto shot = Shoot(package->data(), objects);
      Save(design.key + "_uncoloured", shot);
      EXPECT_LT(BlockDifference(shot, kit::RenderPreview(package->data(), kit::PreviewLook::Uncoloured, opt)), 6.0);
    }
    // Every piece filled: the overlays go, the coloured art shows.
    for (auto* piece : objects.pieces) piece->SetEnabled(false);
    const auto shot = Shoot(package->data(), objects);
    Save(design.key + "_coloured", shot);
    EXPECT_LT(BlockDifference(shot, kit::RenderPreview(package->data(), kit::PreviewLook::Coloured, opt)), 6.0);
    // A picture, not a blank: many colours and few pure white pixels.
    std::size_t white = 0;
    for (const auto& p : shot) white += p.r == 255 && p.g == 255 && p.b == 255;
    EXPECT_LT(white, shot.size() / 3);
    package->Unload(true);
    frames().RunFrames(1);
  }
}

}  // namespace
}  // namespace package_test
