// The colouring scene on the largest sample picture of the content kit:
//   - a tap, from the touch to the filled piece (the hit test through the
//     overlap query, the fill and its counters and history step);
//   - a frame at 1080 × 1920 while a pinch changes the zoom every frame
//     (the numbers' fade rule runs on every zoom change);
//   - opening the picture with a saved history of all its pieces, from Init
//     to a playable scene (fake clock: the frames' waits take no real time).
// Targets: 50 µs, 16 ms on one core (run under taskset -c N), 150 ms.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue/image_info.h"
#include "colouring/asset_image.h"
#include "colouring/game_manager.h"
#include "colouring/layer_image_item.h"
#include "colouring/layer_symbol_item.h"
#include "colouring/zoom_camera.h"
#include "engine/app.h"
#include "engine/clock.h"
#include "engine/input/input.h"
#include "engine/input/input_injector.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/package/asset_package.h"
#include "engine/package/picture_package.h"
#include "engine/render/camera.h"
#include "engine/render/graphics.h"
#include "engine/testing/frame_driver.h"
#include "engine/ui/rect_transform.h"
#include "tools/picture-kit/picture_build.h"
#include "tools/picture-kit/svg.h"
#include "tools/sample-pictures/designs.h"
#include "works/work_data.h"

namespace {

using colouring::GameManager;

// The package bytes of the sample picture with the most pieces.
const std::vector<std::uint8_t>& LargestSample() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> best;
    std::size_t most = 0;
    for (const samples::Design& d : samples::AllDesigns()) {
      std::string error;
      auto doc = kit::ParseSvg(d.draw(), 0.0004, &error);
      if (!doc) throw std::runtime_error(d.key + ": " + error);
      kit::BuildOptions options;
      options.key = d.key;
      options.outlineWidth = d.outlineWidth;
      auto picture = kit::BuildPicture(*doc, options, &error);
      if (!picture) throw std::runtime_error(d.key + ": " + error);
      if (picture->package.pieces.size() > most) {
        most = picture->package.pieces.size();
        best = engine::package::WritePackage(picture->package, &error);
      }
    }
    return best;
  }();
  return bytes;
}

// An App with the game's cameras and anchors and a controller that opened
// the largest sample (with `fullHistory`, every piece already filled).
struct GameScene {
  explicit GameScene(bool withGraphics, bool fullHistory) {
    engine::Log::SetStderr(false);
    engine::AppOptions options;
    options.headless = true;
    options.dataDir = std::filesystem::temp_directory_path() / "zelvo-bench-colouring";
    app = std::make_unique<engine::App>(options, std::make_shared<engine::testing::FakeClock>());
    if (withGraphics) graphics = std::make_unique<engine::Graphics>(*app, engine::GraphicsOptions{1080, 1920});
    frames = std::make_unique<engine::testing::FrameDriver>(*app);
    engine::AssetPackage::SetBinder(&colouring::AssetImage::Bind);
    package = engine::AssetPackage::LoadFromMemory(LargestSample(), "largest");

    auto cameraObject = engine::GameObject::Create("GameCamera");
    cameraObject->transform()->SetPosition({0, 0, -10});
    camera = cameraObject->AddComponent<engine::Camera>();
    camera->SetOrthographicSize(20);
    camera->SetBackgroundColor({1, 1, 1, 1});
    zoom = cameraObject->AddComponent<colouring::ZoomCamera>();
    auto global = engine::GameObject::CreateWith<engine::ui::RectTransform>("GlobalCenter");
    auto center = engine::GameObject::CreateWith<engine::ui::RectTransform>("Center", global->transform());
    auto controller = engine::GameObject::Create("GameManager");
    game = controller->AddComponent<GameManager>();
    game->m_zoomCamera = engine::Ref(zoom);
    game->m_globalCenter = engine::Ref(static_cast<engine::ui::RectTransform*>(global->transform()));
    game->m_center = engine::Ref(static_cast<engine::ui::RectTransform*>(center->transform()));
    objects = {cameraObject, global, controller};

    work = works::WorkData::CreateNew("largest", false, "", nullptr,
                                      catalogue::ImageInfo::CreateNew("largest", 1, false, 0));
    if (fullHistory)
      for (std::size_t i = 0; i < package->data().pieces.size(); ++i) work->History->Add(static_cast<int>(i), {0, 0, 0});
    if (!work->SetAssetPackage(package, nullptr)) throw std::runtime_error("no picture");
  }
  bool Open() {
    game->Init(work, "library");
    GameManager* g = game;
    return frames->RunUntil([g] { return g->IsInited(); }, 2000);
  }
  ~GameScene() {
    objects.clear();
    work.reset();
    frames.reset();
    graphics.reset();
    app.reset();
  }

  std::unique_ptr<engine::App> app;
  std::unique_ptr<engine::Graphics> graphics;
  std::unique_ptr<engine::testing::FrameDriver> frames;
  std::shared_ptr<engine::AssetPackage> package;
  std::vector<std::shared_ptr<engine::GameObject>> objects;
  engine::Camera* camera = nullptr;
  colouring::ZoomCamera* zoom = nullptr;
  GameManager* game = nullptr;
  works::WorkDataPtr work;
};

// The next unfilled piece of the selected colour (selecting the next colour
// when it is finished); null when the picture is done.
colouring::LayerImageItem* NextPiece(GameScene& s) {
  for (int pass = 0; pass < 2; ++pass) {
    colouring::LayerSymbolItem* selected = s.game->CurrentSelectedSymbol();
    if (selected)
      for (const auto& handle : selected->GetItems())
        if (auto* piece = handle.get(); piece && !piece->IsComplete) return piece;
    s.game->SelectFirstUncompleteSymbol();
  }
  return nullptr;
}

void BM_TapToFill(benchmark::State& state) {
  GameScene s(false, false);
  if (!s.Open()) state.SkipWithError("the picture did not open");
  std::size_t taps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    colouring::LayerImageItem* piece = NextPiece(s);
    if (!piece) {
      state.ResumeTiming();
      break;
    }
    const engine::Vector3 at = s.camera->WorldToScreenPoint(piece->transform()->position());
    engine::testing::InputInjector::MouseMove({at.x, at.y});
    engine::Input::Update();
    state.ResumeTiming();
    s.game->CheckClickItem();
    benchmark::DoNotOptimize(piece->IsComplete);
    ++taps;
  }
  state.counters["pieces"] = static_cast<double>(s.work->TotalCount());
  state.counters["taps"] = static_cast<double>(taps);
}
BENCHMARK(BM_TapToFill)->Unit(benchmark::kMicrosecond)->Iterations(400);

void BM_PinchFrame(benchmark::State& state) {
  GameScene s(true, false);
  if (!s.Open()) state.SkipWithError("the picture did not open");
  // Half the picture filled, as in the middle of play.
  for (int i = 0; i < s.work->TotalCount() / 2; ++i)
    if (auto* piece = NextPiece(s)) s.game->TryClick(piece, false, false, false, false);
  const float fitted = s.camera->orthographicSize();
  std::size_t frame = 0;
  for (auto _ : state) {
    // The pinch's smoothing sets the size every frame; the numbers follow.
    const float t = static_cast<float>(frame++ % 60) / 60.0f;
    s.zoom->CurrentZoom(fitted * (1.0f - 0.8f * t));
    s.app->Frame();
    benchmark::DoNotOptimize(s.graphics->screen().data());
  }
  state.counters["pieces"] = static_cast<double>(s.work->TotalCount());
}
BENCHMARK(BM_PinchFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->Repetitions(3)->ReportAggregatesOnly(true);

void BM_OpenWithFullHistory(benchmark::State& state) {
  std::size_t pieces = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto s = std::make_unique<GameScene>(false, true);
    state.ResumeTiming();
    if (!s->Open()) state.SkipWithError("the picture did not open");
    pieces = static_cast<std::size_t>(s->work->TotalCount());
    state.PauseTiming();
    s.reset();
    state.ResumeTiming();
  }
  state.counters["pieces"] = static_cast<double>(pieces);
}
BENCHMARK(BM_OpenWithFullHistory)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
