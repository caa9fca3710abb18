#pragma once
// A headless App with a window manager and two test windows (an ordinary
// one and a completion window), and a game camera with its zoom component
// over the marked boxes of a 1080 × 1920 screen:
//
//   interface camera: size 10 at the origin (the screen is 11.25 × 20 world units)
//   outer box:  (−5.625, 10) .. (5.625, −10), the whole screen
//   view box:   (−5.625, 8) .. (5.625, −6), under a top bar, above the palette
//   move box:   (−3, 5) .. (3, −3)
//   ending box: (−5.625, 10) .. (5.625, −10)
//
// A 10 × 10 picture at the origin fits at size 9 (correction 1) with the
// camera at (0, −0.9), which centres the view box on the picture.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "colouring/zoom_camera.h"
#include "engine/object.h"
#include "engine/render/camera.h"
#include "engine/templates.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/rect_transform.h"
#include "platform/testing/fake_shell_platform.h"
#include "shell/base_window.h"
#include "shell/windows_manager.h"
#include "tests/support/app_fixture.h"
#include "tests/support/windows_support.h"

namespace colouring_test {

class PlainWindow : public shell::BaseWindow {
 public:
  static constexpr const char* ClassName = "CameraTestWindow";
  WindowType Type() const override { return WindowType::SettingsWindow; }
  platform::ScreenId GetScreen() const override { return platform::ScreenId::none; }
};

// A completion window whose set-up the test finishes by hand.
class CompletionWindow : public shell::BaseWindow {
 public:
  static constexpr const char* ClassName = "CameraTestCompletionWindow";
  WindowType Type() const override { return WindowType::GameOver; }
  platform::ScreenId GetScreen() const override { return platform::ScreenId::none; }
};

class CameraTest : public zelvo_test::AppTest {
 protected:
  CameraTest() : zelvo_test::AppTest("zelvo-camera", /*quiet=*/true) {}

  void SetUp() override {
    zelvo_test::AppTest::SetUp();
    m_platform.emplace();
    Register<PlainWindow>();
    Register<CompletionWindow>();
    BuildWindowsManager();
  }
  void TearDown() override {
    engine::Templates::Unregister(std::string("Windows/") + PlainWindow::ClassName);
    engine::Templates::Unregister(std::string("Windows/") + CompletionWindow::ClassName);
    StopApp();
    m_platform.reset();
    zelvo_test::AppTest::TearDown();
  }

  template <class T>
  static void Register() {
    engine::Templates::Register(std::string("Windows/") + T::ClassName, [] {
      std::shared_ptr<engine::GameObject> root = engine::ui::CreateUIObject(T::ClassName);
      root->AddComponent<T>();
      return root;
    });
  }

  void BuildWindowsManager() {
    auto* windows = zelvo_test::MakeWindowsManager();
    windows->Init();
  }
  static shell::WindowsManager& Windows() { return *shell::WindowsManager::Instance(); }

  static engine::Transform* Marker(const std::string& name, engine::Vector2 at) {
    auto object = engine::GameObject::Create(name);
    object->transform()->SetPosition({at.x, at.y, 0});
    return object->transform();
  }
  static void Mark(colouring::TransfromBounds& box, const std::string& name, engine::Vector2 lt, engine::Vector2 rb) {
    box.m_leftTop = engine::Ref(Marker(name + "LT", lt));
    box.m_rightBottom = engine::Ref(Marker(name + "RB", rb));
  }

  // The game camera (size 10 at the origin) with its zoom component and the
  // boxes above; not yet fitted.
  colouring::ZoomCamera* MakeZoomCamera() {
    auto ui = engine::GameObject::Create("UICamera");
    auto* uiCamera = ui->AddComponent<engine::Camera>();
    uiCamera->SetOrthographicSize(10);
    auto object = engine::GameObject::Create("GameCamera");
    object->AddComponent<engine::Camera>()->SetOrthographicSize(10);
    auto* zoom = object->AddComponent<colouring::ZoomCamera>();
    zoom->m_uiCamera = engine::Ref(uiCamera);
    Mark(zoom->m_maxBoundsBox, "Max", {-5.625f, 10}, {5.625f, -10});
    Mark(zoom->m_boundsView, "View", {-5.625f, 8}, {5.625f, -6});
    Mark(zoom->m_moveBoundsBox, "Move", {-3, 5}, {3, -3});
    Mark(zoom->m_gameOverBoundsBox, "Over", {-5.625f, 10}, {5.625f, -10});
    return zoom;
  }
  // The camera fitted to the 10 × 10 picture at the origin.
  colouring::ZoomCamera* FittedCamera() {
    auto* zoom = MakeZoomCamera();
    zoom->InitStart({-5, 5}, {5, -5}, {0, 0});
    zoom->SetModelBounds({0, 0}, {10, 10});
    return zoom;
  }

  // Frames until the camera stops moving, at most `maxFrames`.
  bool Settle(colouring::ZoomCamera* zoom, int maxFrames = 600) {
    frames().RunFrames(1);
    return frames().RunUntil([zoom] { return !zoom->IsCameraChanged(); }, maxFrames);
  }

  std::optional<platform::testing::FakeShellPlatform> m_platform;
};

}  // namespace colouring_test
