#pragma once
// A fresh App on a fake clock per test, with helpers to build canvases and
// drive touches frame by frame.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/app.h"
#include "engine/clock.h"
#include "engine/input/input.h"
#include "engine/input/input_injector.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/testing/frame_driver.h"
#include "tests/support/app_fixture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"

namespace ui_test {

using engine::Vector2;
using engine::ui::RectTransform;

using TempDir = zelvo_test::TempDir;

class UITest : public zelvo_test::AppTest {
 protected:
  UITest() : zelvo_test::AppTest("zelvo-ui", /*quiet=*/true) {}

  // The data folder is the scratch folder itself; assets are the installed ones.
  void ConfigureOptions(engine::AppOptions& options) override {
    options.dataDir = dir();
    options.assetsDir.clear();
  }
  void Frame(int n = 1) { m_frames->RunFrames(n); }

  // A rectangle object under `parent`.
  static RectTransform* MakeRect(const std::string& name, engine::Transform* parent, Vector2 anchorMin = {0.5f, 0.5f},
                                 Vector2 anchorMax = {0.5f, 0.5f}, Vector2 pivot = {0.5f, 0.5f},
                                 Vector2 position = {0, 0}, Vector2 size = {100, 100}) {
    auto go = engine::ui::CreateUIObject(name, parent);
    auto* rt = static_cast<RectTransform*>(go->transform());
    rt->SetAnchors(anchorMin, anchorMax);
    rt->SetPivot(pivot);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(position);
    return rt;
  }

  // A screen-filling overlay canvas (1080 × 1920 pixels, scale 1) with a
  // raycaster; the first call also makes the event system.
  engine::ui::Canvas* MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
    auto go = engine::ui::CreateUIObject(name);
    auto* canvas = go->AddComponent<engine::ui::Canvas>();
    canvas->SetSortingOrder(sortingOrder);
    go->AddComponent<engine::ui::GraphicRaycaster>();
    if (!m_eventSystem) {
      auto es = engine::GameObject::Create("EventSystem");
      m_eventSystem = es->AddComponent<engine::ui::EventSystem>();
    }
    canvas->UpdateDrivenRect();
    return canvas;
  }
  engine::ui::EventSystem* eventSystem() const { return m_eventSystem; }

  // A touch down in one frame, moved through `path` one point per frame,
  // then up in the next frame.
  void Touch(Vector2 down) {
    engine::testing::InputInjector::TouchDown(0, down);
    Frame();
  }
  void Move(Vector2 p) {
    engine::testing::InputInjector::TouchMove(0, p);
    Frame();
  }
  void Up(Vector2 p) {
    engine::testing::InputInjector::TouchUp(0, p);
    Frame();
  }
  void Tap(Vector2 p) {
    Touch(p);
    Up(p);
  }
  // A straight drag in `steps` frames.
  void Drag(Vector2 from, Vector2 to, int steps, bool release = true) {
    Touch(from);
    for (int i = 1; i <= steps; ++i) Move(from + (to - from) * (static_cast<float>(i) / steps));
    if (release) Up(to);
  }

 private:
  engine::ui::EventSystem* m_eventSystem = nullptr;
};

}  // namespace ui_test
