// User-interface figures at 1080 × 1920: a scroll view holding a grid of
// 2,000 cells (frame, preview image, label, progress ring each): one frame
// with a drag in progress (events, scrolling, layout check, drawing), the
// same without drawing, drawing alone, an idle frame, and a full rebuild of
// the grid's layout. The drag frame again with a distinct 256 × 256 preview
// in every cell, as a real library has. CPU figures are the whole process's
// (the pool's bands included).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "engine/app.h"
#include "engine/clock.h"
#include "engine/input/input.h"
#include "engine/input/input_injector.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/render/graphics.h"
#include "engine/testing/frame_driver.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/rect_transform.h"
#include "engine/testing/sample_screen.h"
#include "engine/ui/detail/ui_system.h"

namespace {

struct Scene {
  std::unique_ptr<engine::App> app;
  std::unique_ptr<engine::Graphics> graphics;
  std::shared_ptr<engine::GameObject> root;
};

Scene MakeGridScene(int distinctPreviewSize) {
  Scene s;
  engine::Log::SetStderr(false);
  engine::AppOptions options;
  options.headless = true;
  options.dataDir = std::filesystem::temp_directory_path() / "zelvo-bench-ui";
  s.app = std::make_unique<engine::App>(options, std::make_shared<engine::testing::FakeClock>());
  s.graphics = std::make_unique<engine::Graphics>(*s.app, engine::GraphicsOptions{1080, 1920});
  engine::ui::SampleScreenOptions screen;
  screen.cells = 2000;
  screen.columns = 3;
  screen.distinctPreviewSize = distinctPreviewSize;
  s.root = engine::ui::BuildSampleScreen(screen);
  engine::testing::FrameDriver frames(*s.app);
  frames.RunFrames(3);
  return s;
}

// One scene at a time: a new App replaces the world of the last.
std::unique_ptr<Scene> g_scene;
int g_sceneKind = -1;

Scene& SceneOf(int distinctPreviewSize) {
  if (!g_scene || g_sceneKind != distinctPreviewSize) {
    g_scene.reset();
    g_scene = std::make_unique<Scene>(MakeGridScene(distinctPreviewSize));
    g_sceneKind = distinctPreviewSize;
  }
  return *g_scene;
}

Scene& GridScene() { return SceneOf(0); }

// Frames with a finger dragging up and down by 12 pixels a frame, so the
// drag never runs out; then the finger lifts and the scrolling settles.
// Returns the drawing counts of the last drag frame.
engine::ui::detail::DrawStats DragFrames(benchmark::State& state, Scene& s) {
  engine::testing::FrameDriver frames(*s.app);
  using engine::testing::InputInjector;
  float y = 900;
  InputInjector::TouchDown(0, {540, y});
  frames.RunFrames(1);
  int step = 0;
  for (auto _ : state) {
    y += (step++ / 40) % 2 == 0 ? 12.0f : -12.0f;
    InputInjector::TouchMove(0, {540, y});
    s.app->Frame();
  }
  const auto stats = engine::ui::detail::LastDrawStats();
  InputInjector::TouchUp(0, {540, y});
  frames.RunFrames(120);
  return stats;
}

void BM_DragFrame(benchmark::State& state) {
  Scene& s = GridScene();
  const auto stats = DragFrames(state, s);
  state.counters["drawn"] = stats.drawn;
  state.counters["culled"] = stats.culled;
}
BENCHMARK(BM_DragFrame)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same frame with nothing drawn: events, scrolling and the layout check.
void BM_DragFrameWithoutDrawing(benchmark::State& state) {
  Scene& s = GridScene();
  s.graphics.reset();
  DragFrames(state, s);
  s.graphics = std::make_unique<engine::Graphics>(*s.app, engine::GraphicsOptions{1080, 1920});
  engine::testing::FrameDriver(*s.app).RunFrames(1);  // the canvases find the new screen
}
BENCHMARK(BM_DragFrameWithoutDrawing)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Drawing alone: every canvas into the screen (the walk, culling, and the
// rasteriser's work on the pixels shown).
void BM_DrawOnly(benchmark::State& state) {
  Scene& s = GridScene();
  for (auto _ : state) {
    engine::ui::detail::ResetDrawStats();
    s.graphics->RenderFrame(false);
  }
  const auto stats = engine::ui::detail::LastDrawStats();
  state.counters["drawn"] = stats.drawn;
  state.counters["culled"] = stats.culled;
}
BENCHMARK(BM_DrawOnly)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_DragFrameDistinctPreviews(benchmark::State& state) {
  Scene& s = SceneOf(256);
  const auto stats = DragFrames(state, s);
  state.counters["drawn"] = stats.drawn;
  state.counters["culled"] = stats.culled;
}
BENCHMARK(BM_DragFrameDistinctPreviews)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_IdleFrame(benchmark::State& state) {
  Scene& s = GridScene();
  for (auto _ : state) s.app->Frame();
}
BENCHMARK(BM_IdleFrame)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_GridRelayout(benchmark::State& state) {
  Scene& s = GridScene();
  auto* content = engine::ui::SampleScreenContent(s.root.get());
  for (auto _ : state) engine::ui::LayoutRebuilder::ForceRebuildLayoutImmediate(content);
}
BENCHMARK(BM_GridRelayout)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
