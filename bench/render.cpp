// Rendering figures: a picture-like frame at 1080 × 1920 and the JPEG encode
// of a 768 × 768 photo.
//
// The picture: about 100,000 coloured triangles. Coloured art (z 2) of 5,000
// cells, 5,000 piece overlays (z 1, one mesh renderer each: a third filled and
// transparent, a third idle and opaque, a third highlighted and half
// transparent) and outline art (z 0) along the cell edges.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>

#include "engine/app.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/render/camera.h"
#include "engine/render/graphics.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/vector_art_renderer.h"
#include "engine/render/texture.h"

namespace {

// Times drawing a dense synthetic picture and encoding a generated image as JPEG. PictureScene
// builds the app, camera and three layers of geometry once, on first use, and keeps them for later
// repetitions, so the frame benchmark's loop holds only RenderFrame. AddCell supplies the same
// cell shape to the coloured art and to the pieces, which therefore line up exactly. The scene
// counts its triangles as it builds them, and the benchmark reports that total. The JPEG benchmark
// needs no scene and prepares its pixels before its loop.
constexpr int kCells = 71;            // 71 × 71 ≈ 5,000 pieces
constexpr float kSide = 10.8f;        // world units across the picture
// Tied to the eight ring points in AddCell: another value needs another ring and another modulus
// there.
constexpr int kFan = 8;               // triangles per cell

// Graphics is built on *app, so it is declared after app and destroyed before it.
struct Scene {
  std::unique_ptr<engine::App> app;
  std::unique_ptr<engine::Graphics> graphics;
  std::size_t triangles = 0;
};

// A cell as a fan of kFan triangles around its centre.
void AddCell(std::vector<engine::Vector2>& v, std::vector<int>& t, float x, float y, float s) {
  // Taken before the centre is added, so base is the centre's index and the ring is base + 1 to
  // base + 8. This lets a cell be appended to arrays that already hold others.
  const int base = static_cast<int>(v.size());
  v.push_back({x + s / 2, y + s / 2});
  const engine::Vector2 ring[8] = {{x, y}, {x + s / 2, y}, {x + s, y}, {x + s, y + s / 2},
                                   {x + s, y + s}, {x + s / 2, y + s}, {x, y + s}, {x, y + s / 2}};
  for (const auto& p : ring) v.push_back(p);
  // The modulus closes the fan: at i = 7 the triangle is base, base + 8, base + 1.
  for (int i = 0; i < kFan; ++i) {
    t.push_back(base);
    t.push_back(base + 1 + i);
    t.push_back(base + 1 + (i + 1) % 8);
  }
}

Scene& PictureScene() {
  // The lambda runs once, and its result lives until the program exits. Graphics refers to the App
  // on the heap, so moving the Scene out leaves that reference valid.
  static Scene scene = [] {
    Scene s;
    engine::Log::SetStderr(false);
    engine::AppOptions options;
    options.headless = true;
    options.dataDir = std::filesystem::temp_directory_path() / "zelvo-bench-render";
    s.app = std::make_unique<engine::App>(options, std::make_shared<engine::testing::FakeClock>());
    s.graphics = std::make_unique<engine::Graphics>(*s.app, engine::GraphicsOptions{1080, 1920});

    auto camObj = engine::GameObject::Create("Camera");
    auto* cam = camObj->AddComponent<engine::Camera>();
    // Half the visible height: 19.2 units over 1920 pixels is 100 pixels a unit, so the 1080-pixel
    // width shows 10.8 units, which is kSide.
    cam->SetOrthographicSize(9.6f);
    cam->SetBackgroundColor({1, 1, 1, 1});

    auto picture = engine::GameObject::Create("Picture");
    const float cell = kSide / kCells;
    // Centres the picture on x = 0 and y = 0, from -5.4 to 5.4; each cell is about 0.152 units
    // wide.
    const float origin = -kSide / 2;
    std::mt19937 rng(7);

    // Coloured art: one shape per cell.
    engine::VectorGraphic art;
    art.layers.emplace_back();
    for (int cy = 0; cy < kCells; ++cy)
      for (int cx = 0; cx < kCells; ++cx) {
        engine::VectorShape shape;
        // Each cast keeps the low byte of a draw. Braces evaluate left to right, so the fixed seed
        // gives the same colours on every run.
        shape.fillColor = {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                           static_cast<std::uint8_t>(rng()), 255};
        AddCell(shape.vertices, shape.triangles, origin + cx * cell, origin + cy * cell, cell);
        // Counted before the shape is moved away below. 5,041 cells of 8 triangles make 40,328.
        s.triangles += shape.triangles.size() / 3;
        art.layers[0].shapes.push_back(std::move(shape));
      }
    auto artObj = engine::GameObject::Create("Art", picture->transform());
    artObj->transform()->SetLocalPosition({0, 0, 2});
    artObj->AddComponent<engine::VectorArtRenderer>()->SetGraphic(std::move(art));

    // Pieces: one mesh renderer each, sharing one material.
    auto pieceMaterial = engine::Material::Create(engine::ShaderKind::Tinted, "Piece");
    const int colorId = engine::Shader::PropertyToID("_Color");
    for (int cy = 0; cy < kCells; ++cy)
      for (int cx = 0; cx < kCells; ++cx) {
        std::vector<engine::Vector2> v2;
        std::vector<int> t;
        AddCell(v2, t, origin + cx * cell, origin + cy * cell, cell);
        std::vector<engine::Vector3> v3(v2.begin(), v2.end());
        auto mesh = engine::Mesh::Create();
        mesh->SetVertices(std::move(v3));
        mesh->SetTriangles(std::move(t));
        // Read back from the mesh because t has been moved from.
        s.triangles += mesh->triangles().size() / 3;
        auto obj = engine::GameObject::Create("Piece", picture->transform());
        // The vertices already hold the cell's place in the picture, so the object only sets the
        // depth.
        obj->transform()->SetLocalPosition({0, 0, 1});
        obj->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
        auto* r = obj->AddComponent<engine::MeshRenderer>();
        r->SetSharedMaterial(pieceMaterial);
        // The colour goes in a block per renderer, so the pieces can differ while sharing one
        // material.
        engine::MaterialPropertyBlock block;
        // Kinds run in diagonals: the cells (0, 0), (1, 0) and (2, 0) get 0, 1 and 2, and (0, 1)
        // gets 1 again.
        const int kind = (cx + cy) % 3;
        block.SetColor(colorId, kind == 0   ? engine::Color(1, 1, 1, 0)
                                : kind == 1 ? engine::Color(0.93f, 0.93f, 0.93f, 1)
                                            : engine::Color(0.6f, 0.8f, 1.0f, 0.5f));
        r->SetPropertyBlock(block);
      }

    // Outlines: thin quads along the bottom and left edge of every cell.
    engine::VectorGraphic outline;
    outline.layers.emplace_back();
    // About 0.012 units, or 1.2 pixels at this camera size.
    const float w = cell * 0.08f;
    for (int cy = 0; cy < kCells; ++cy)
      for (int cx = 0; cx < kCells; ++cx) {
        engine::VectorShape shape;
        shape.fillColor = {255, 255, 255, 255};
        const float x = origin + cx * cell, y = origin + cy * cell;
        shape.vertices = {{x, y}, {x + cell, y}, {x + cell, y + w}, {x, y + w},
                          {x, y + w}, {x + w, y + w}, {x + w, y + cell}, {x, y + cell}};
        // Vertices 0 to 3 are the bottom quad and 4 to 7 the left one, two triangles each. That
        // adds 20,164 in all, for a scene total of 100,820.
        shape.triangles = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
        s.triangles += 4;
        outline.layers[0].shapes.push_back(std::move(shape));
      }
    auto outlineObj = engine::GameObject::Create("Outline", picture->transform());
    auto* outlineRenderer = outlineObj->AddComponent<engine::VectorArtRenderer>();
    outlineRenderer->SetGraphic(std::move(outline));
    outlineRenderer->SetTint({0.2f, 0.2f, 0.2f, 1});
    return s;
  }();
  return scene;
}

// One frame through the camera pass: recorded, then rasterised in bands on the app's pool.
void BM_PictureFrame1080x1920(benchmark::State& state) {
  // The first call builds the scene, outside the timed loop.
  Scene& s = PictureScene();
  for (auto _ : state) {
    s.graphics->RenderFrame(false);
    benchmark::DoNotOptimize(s.graphics->screen().data());
  }
  state.counters["triangles"] = static_cast<double>(s.triangles);
}
BENCHMARK(BM_PictureFrame1080x1920)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_EncodeJpeg768Quality75(benchmark::State& state) {
  auto tex = engine::Texture2D::Create(768, 768, engine::TextureFormat::RGB24);
  std::vector<engine::Color32> px(768 * 768);
  // Red and green are smooth ramps, 767 / 3 giving 255 at the far edge; blue jumps between 40 and
  // 200 in squares of 48 pixels, so the encoder meets both gradients and hard edges.
  for (int y = 0; y < 768; ++y)
    for (int x = 0; x < 768; ++x)
      px[static_cast<std::size_t>(y) * 768 + x] = {static_cast<std::uint8_t>(x / 3), static_cast<std::uint8_t>(y / 3),
                                                    static_cast<std::uint8_t>(((x / 48) + (y / 48)) % 2 ? 200 : 40), 255};
  tex->SetPixels32(px);
  for (auto _ : state) {
    auto jpg = tex->EncodeToJPG(75);
    benchmark::DoNotOptimize(jpg.data());
  }
}
BENCHMARK(BM_EncodeJpeg768Quality75)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
