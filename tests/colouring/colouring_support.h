#pragma once
// Shared helpers of the colouring tests: a tiny picture package built in
// memory (squares for pieces, one art shape per piece), its numbers file,
// and an App with the game's configuration and the package binder.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "colouring/asset_image.h"
#include "colouring/layer_image_item.h"
#include "colouring/layer_symbol_item.h"
#include "colouring/numbers_model.h"
#include "core/game_config.h"
#include "engine/package/asset_package.h"
#include "engine/package/picture_package.h"
#include "engine/physics/layer_mask.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/templates.h"
#include "tests/support/app_fixture.h"
#include "tests/support/picture_test_support.h"
#include "works/work_data.h"
#include "catalogue/image_info.h"

namespace colouring_test {

using engine::package::ArtList;
using engine::package::kNone;
using engine::package::PictureData;

struct TestPiece {
  int colour = 0;                 // index into the colours
  engine::Vector2 center;         // of the piece's object, in the picture
  float half = 1;                 // half the side of its square
  bool polygon = true;            // a child with a 2D polygon collider
  bool meshCollider = false;      // a mesh collider on the piece
};

struct TestPicture {
  std::vector<std::string> colours = {"FF0000", "00FF00"};
  std::vector<TestPiece> pieces = {{0, {-2, 0}, 1}, {1, {2, 0}, 1}};
  bool isCollider3D = false;
  bool rectCalculated = false;
  engine::Vector2 topLeft, bottomRight, center;  // with rectCalculated
  ArtList coloredList = ArtList::ByDepth;       // how the art records list themselves
  ArtList outlineList = ArtList::ByDepth;
  float coloredZ = 2, outlineZ = 0;
  engine::Vector3 coloredScale = engine::Vector3::one();
};

// A square of side 2 × half around `c`, counter-clockwise.
inline engine::package::MeshData Square(engine::Vector2 c, float half) {
  engine::package::MeshData m;
  m.vertices = {{c.x - half, c.y - half}, {c.x + half, c.y - half}, {c.x + half, c.y + half}, {c.x - half, c.y + half}};
  m.indices = {0, 1, 2, 0, 2, 3};
  return m;
}

inline engine::Color KeyColour(const std::string& key) {
  const unsigned v = unsigned(std::stoul(key.size() == 6 ? key : "808080", nullptr, 16));
  return {float((v >> 16) & 255) / 255.0f, float((v >> 8) & 255) / 255.0f, float(v & 255) / 255.0f, 1.0f};
}

// The picture as package data:
//   pic / Art / Colored (one shape per piece) and Outline (one per piece),
//   pic / Pieces / Piece_i (z 1) [/ Collider], pic / Colors / Color_key.
inline PictureData MakePicture(const TestPicture& t) {
  PictureData p;
  auto node = [&](std::uint32_t parent, std::string name, engine::Vector3 position = {}, std::uint8_t layer = 0) {
    engine::package::Node n;
    n.parent = parent;
    n.name = std::move(name);
    n.position = position;
    n.layer = layer;
    p.nodes.push_back(n);
    return std::uint32_t(p.nodes.size() - 1);
  };
  auto mesh = [&](engine::package::MeshData m) {
    p.meshes.push_back(std::move(m));
    return std::uint32_t(p.meshes.size() - 1);
  };
  node(kNone, "pic");
  const std::uint32_t art = node(0, "Art");
  const std::uint32_t colored = node(art, "Colored", {0, 0, t.coloredZ});
  p.nodes[colored].scale = t.coloredScale;
  const std::uint32_t outline = node(art, "Outline", {0, 0, t.outlineZ}, engine::kBordersLayer);
  engine::package::ArtData coloredArt{colored, t.coloredList, {}}, outlineArt{outline, t.outlineList, {}};
  for (const TestPiece& piece : t.pieces) {
    const engine::Color32 fill(KeyColour(t.colours[std::size_t(piece.colour)]));
    coloredArt.shapes.push_back({mesh(Square(piece.center, piece.half)), fill});
    outlineArt.shapes.push_back({mesh(Square(piece.center, piece.half * 1.02f)), {0, 0, 0, 255}});
  }
  p.art = {coloredArt, outlineArt};
  const std::uint32_t pieces = node(0, "Pieces");
  for (std::size_t i = 0; i < t.pieces.size(); ++i) {
    const TestPiece& piece = t.pieces[i];
    engine::package::PieceData d;
    d.node = node(pieces, "Piece_" + std::to_string(i), {piece.center.x, piece.center.y, 1});
    d.mesh = mesh(Square({0, 0}, piece.half));
    d.colour = std::uint32_t(piece.colour);
    d.meshCollider = piece.meshCollider;
    if (piece.polygon) {
      d.colliderNode = node(d.node, "Collider");
      engine::package::PolygonData poly;
      poly.rings = {Square({0, 0}, piece.half).vertices};
      p.polygons.push_back(std::move(poly));
      d.polygon = std::uint32_t(p.polygons.size() - 1);
    }
    p.pieces.push_back(d);
  }
  const std::uint32_t colours = node(0, "Colors");
  for (const std::string& key : t.colours)
    p.colours.push_back({node(colours, "Color_" + key), key, KeyColour(key), 0});
  p.info.isCollider3D = t.isCollider3D;
  p.info.rectCalculated = t.rectCalculated;
  p.info.topLeft = t.topLeft;
  p.info.bottomRight = t.bottomRight;
  p.info.center = t.center;
  return p;
}

// A numbers file with `count` entries (pieces 0 .. count - 1).
inline std::shared_ptr<colouring::NumbersModel> Numbers(int count, float scale = 0.5f) {
  auto model = std::make_shared<colouring::NumbersModel>();
  for (int i = 0; i < count; ++i) {
    auto n = std::make_shared<colouring::NumbersModel::NumberModel>();
    n->PositionX = 0.1f * float(i);
    n->PositionY = -0.1f;
    n->Scale = scale;
    n->Number = i + 1;
    model->Numbers.Add(i, std::move(n));
  }
  return model;
}

// An App with the game's configuration (its scene assets made), the
// package binder and a number template.
class ColouringTest : public zelvo_test::AppTest {
 protected:
  ColouringTest() : zelvo_test::AppTest("zelvo-colouring", true) {}
  void SetUp() override {
    AppTest::SetUp();
    config = core::DefaultGameConfig(false);
    config.Init();
    config.LoadSceneAssets();
    engine::AssetPackage::SetBinder(&colouring::AssetImage::Bind);
    engine::Templates::Register(config.NumberMeshRenderer, [] {
      auto number = engine::GameObject::Create("Number");
      number->AddComponent<engine::MeshFilter>();
      number->AddComponent<engine::MeshRenderer>();
      return number;
    });
  }
  void TearDown() override {
    for (auto& package : m_packages) package->Unload(true);
    m_packages.clear();
    AppTest::TearDown();
  }

  // A placed copy of the picture (not yet Init), with the numbers file.
  colouring::AssetImage* Place(const PictureData& data, std::shared_ptr<colouring::NumbersModel> numbers = nullptr) {
    std::string error;
    const auto bytes = engine::package::WritePackage(data, &error);
    EXPECT_FALSE(bytes.empty()) << error;
    auto package = engine::AssetPackage::LoadFromMemory(bytes, "test");
    if (!package) return nullptr;
    m_packages.push_back(package);
    auto copy = package->Instantiate();
    auto* image = copy ? copy->GetComponent<colouring::AssetImage>() : nullptr;
    if (image) image->NumberModelPtr(std::move(numbers));
    return image;
  }
  colouring::AssetImage* PlaceInit(const TestPicture& t, std::shared_ptr<colouring::NumbersModel> numbers = nullptr) {
    colouring::AssetImage* image = Place(MakePicture(t), std::move(numbers));
    if (image) image->Init();
    return image;
  }

  core::GameConfig config;

 private:
  std::vector<std::shared_ptr<engine::AssetPackage>> m_packages;
};

// The piece's overlay colour as its property block holds it.
inline engine::Color Overlay(const colouring::LayerImageItem& piece) {
  engine::MaterialPropertyBlock block;
  piece.MeshRendererPtr()->GetPropertyBlock(block);
  return block.GetColor(engine::Shader::ColorId());
}
// A float of the number's property block (fallback when unset).
inline float NumberValue(const colouring::LayerImageItem& piece, int id, float fallback = -1) {
  if (!piece.NumberRenderer()) return fallback;
  engine::MaterialPropertyBlock block;
  piece.NumberRenderer()->GetPropertyBlock(block);
  return block.GetFloat(id, fallback);
}
inline bool NumberShown(const colouring::LayerImageItem& piece) {
  return piece.NumberRenderer() && piece.NumberRenderer()->enabled();
}

}  // namespace colouring_test

// ---- works of pictures drawn for a test ----

namespace colouring_test {

// A package of the SVG's shapes (one piece per shape), under the key "grid".
inline std::shared_ptr<engine::AssetPackage> SvgPackage(const std::string& svg) {
  const kit::BuiltPicture picture = package_test::BuildSvg(svg, "grid");
  const auto bytes = engine::package::WritePackage(picture.package);
  return engine::AssetPackage::LoadFromMemory(bytes, "grid");
}

// A new work of the package's picture.
inline works::WorkDataPtr WorkOf(std::shared_ptr<engine::AssetPackage> package) {
  auto info = catalogue::ImageInfo::CreateNew("grid", 1, false, 0);
  auto work = works::WorkData::CreateNew("grid", false, "", nullptr, info);
  EXPECT_TRUE(work->SetAssetPackage(std::move(package), nullptr));
  return work;
}

}  // namespace colouring_test
