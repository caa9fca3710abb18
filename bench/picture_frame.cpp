// Frames of real picture packages at 1080 × 1920: mosaics of n × n jittered
// Voronoi pieces (5,041, 10,000 and 20,164), built by the picture kit,
// written and read back as packages and instantiated as the game does.
// Pieces draw through a shared tinted material with per-piece blocks: a third
// filled (transparent), a third idle (opaque grey), a third highlighted (half
// transparent).
//
// Frames: redrawn with nothing moved (one piece changes colour each frame, as
// a tap does), at the fitted zoom and at zoom × 8; a frame with the camera
// panning; and an App frame in which nothing changed at all. CPU figures are
// the whole process's (the pool's bands included).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>

#include "engine/app.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/package/asset_package.h"
#include "engine/package/picture_package.h"
#include "engine/render/camera.h"
#include "engine/render/graphics.h"
#include "engine/render/mesh_renderer.h"
#include "engine/testing/frame_driver.h"
#include "tools/picture-kit/picture_build.h"
#include "tools/picture-kit/svg.h"
#include "tools/sample-pictures/svg_writer.h"

namespace {

constexpr float kWorldSize = 20.0f;

std::string MosaicSvg(int n) {
  samples::SvgWriter s(1000, 1000);
  samples::Random rnd(static_cast<std::uint64_t>(n));
  std::vector<samples::P> sites;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      sites.push_back({(i + rnd.Uniform(0.15, 0.85)) * 1000.0 / n, (j + rnd.Uniform(0.15, 0.85)) * 1000.0 / n});
  const auto cells = samples::Voronoi(sites, 1000, 1000, 0);
  const char* palette[] = {"#2b2d6e", "#4b3f8f", "#7b4f9d", "#b85c9e", "#e0709b", "#f2937a", "#f7b267",
                           "#3b82a8", "#31688f", "#274c77", "#1d3557", "#ffe169", "#ffc53d", "#3c2a4d"};
  for (const auto& cell : cells) {
    if (cell.polygon.size() < 3) continue;
    s.Polygon(cell.polygon, samples::Hex(palette[rnd.Int(0, 13)]));
  }
  return s.Finish();
}

std::vector<std::uint8_t> MosaicPackage(int n) {
  std::string error;
  auto doc = kit::ParseSvg(MosaicSvg(n), 0.0004, &error);
  if (!doc) throw std::runtime_error("svg: " + error);
  kit::BuildOptions options;
  options.key = "mosaic" + std::to_string(n);
  options.worldSize = kWorldSize;
  auto picture = kit::BuildPicture(*doc, options, &error);
  if (!picture) throw std::runtime_error("build: " + error);
  return engine::package::WritePackage(picture->package, &error);
}

struct Scene {
  std::unique_ptr<engine::App> app;
  std::unique_ptr<engine::Graphics> graphics;
  std::shared_ptr<engine::AssetPackage> package;
  std::shared_ptr<engine::GameObject> picture;
  engine::PictureObjects objects;
  engine::Camera* camera = nullptr;
  float fittedSize = 0;
  std::size_t triangles = 0;
};

Scene& PictureScene(int n) {
  static std::map<int, std::unique_ptr<Scene>> scenes;
  auto& slot = scenes[n];
  if (slot) return *slot;
  scenes.clear();  // one App at a time
  slot = std::make_unique<Scene>();
  Scene& s = *slot;
  engine::Log::SetStderr(false);
  engine::AppOptions options;
  options.headless = true;
  options.dataDir = std::filesystem::temp_directory_path() / "zelvo-bench-picture-frame";
  s.app = std::make_unique<engine::App>(options, std::make_shared<engine::testing::FakeClock>());
  s.graphics = std::make_unique<engine::Graphics>(*s.app, engine::GraphicsOptions{1080, 1920});
  s.package = engine::AssetPackage::LoadFromMemory(MosaicPackage(n), "mosaic");
  s.picture = s.package->Instantiate(nullptr, &s.objects);

  auto camObj = engine::GameObject::Create("Camera");
  camObj->transform()->SetPosition({0, 0, -10});
  s.camera = camObj->AddComponent<engine::Camera>();
  s.fittedSize = kWorldSize * 1920.0f / 1080.0f / 2.0f;  // the picture's width fills the screen
  s.camera->SetOrthographicSize(s.fittedSize);
  s.camera->SetBackgroundColor({1, 1, 1, 1});

  auto material = engine::Material::Create(engine::ShaderKind::Tinted, "Piece");
  const int colorId = engine::Shader::PropertyToID("_Color");
  for (std::size_t i = 0; i < s.objects.pieces.size(); ++i) {
    engine::MaterialPropertyBlock block;
    const std::size_t kind = i % 3;
    block.SetColor(colorId, kind == 0   ? engine::Color(1, 1, 1, 0)
                            : kind == 1 ? engine::Color(0.93f, 0.93f, 0.93f, 1)
                                        : engine::Color(0.6f, 0.8f, 1.0f, 0.5f));
    s.objects.pieces[i]->SetSharedMaterial(material);
    s.objects.pieces[i]->SetPropertyBlock(block);
  }
  for (const auto& mesh : s.package->data().meshes) s.triangles += mesh.indices.size() / 3;
  engine::testing::FrameDriver(*s.app).RunFrames(2);
  return s;
}

// One piece changes colour (filled, then idle again): the frame is drawn
// again while nothing moved.
void TapOnePiece(Scene& s, std::size_t frame) {
  static const int colorId = engine::Shader::PropertyToID("_Color");
  engine::MaterialPropertyBlock block;
  const std::size_t piece = (frame * 3 + 1) % s.objects.pieces.size();
  block.SetColor(colorId, frame % 2 ? engine::Color(1, 1, 1, 0) : engine::Color(0.93f, 0.93f, 0.93f, 1));
  s.objects.pieces[piece]->SetPropertyBlock(block);
}

void Report(benchmark::State& state, const Scene& s) {
  state.counters["pieces"] = static_cast<double>(s.objects.pieces.size());
  state.counters["triangles"] = static_cast<double>(s.triangles);
}

void BM_PackageFrame(benchmark::State& state) {
  Scene& s = PictureScene(static_cast<int>(state.range(0)));
  s.camera->SetOrthographicSize(s.fittedSize / static_cast<float>(state.range(1)));
  s.camera->transform()->SetPosition({2.5f, 1.5f, -10});
  std::size_t frame = 0;
  for (auto _ : state) {
    TapOnePiece(s, frame++);
    s.graphics->RenderFrame(false);
    benchmark::DoNotOptimize(s.graphics->screen().data());
  }
  Report(state, s);
}
// {pieces per side, zoom}
BENCHMARK(BM_PackageFrame)
    ->ArgNames({"side", "zoom"})
    ->Args({71, 1})
    ->Args({71, 8})
    ->Args({100, 1})
    ->Args({100, 8})
    ->Args({142, 1})
    ->Args({142, 8})
    ->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The camera pans a little every frame: every vertex moves on the screen.
void BM_PackageFramePanning(benchmark::State& state) {
  Scene& s = PictureScene(static_cast<int>(state.range(0)));
  s.camera->SetOrthographicSize(s.fittedSize);
  std::size_t frame = 0;
  for (auto _ : state) {
    s.camera->transform()->SetPosition({0.01f * static_cast<float>(frame++ % 16), 0, -10});
    s.graphics->RenderFrame(false);
    benchmark::DoNotOptimize(s.graphics->screen().data());
  }
  Report(state, s);
}
BENCHMARK(BM_PackageFramePanning)
    ->ArgName("side")
    ->Arg(71)
    ->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A whole App frame in which nothing changed.
void BM_PackageStillFrame(benchmark::State& state) {
  Scene& s = PictureScene(static_cast<int>(state.range(0)));
  s.camera->SetOrthographicSize(s.fittedSize);
  s.camera->transform()->SetPosition({0, 0, -10});
  s.app->Frame();
  for (auto _ : state) {
    s.app->Frame();
    benchmark::DoNotOptimize(s.graphics->screen().data());
  }
  Report(state, s);
}
BENCHMARK(BM_PackageStillFrame)
    ->ArgName("side")
    ->Arg(71)
    ->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
