/*
 * Lets scene tests step an App frame by frame and decide when a loaded scene counts as ready. A
 * test calls StartApp, sets flags in Script() and starts a load; the scene's builder then adds a
 * TestGrid or TestGameManager, whose Awake copies the flags. After that the test changes readiness
 * through SetInited on the live object, and follows the fade through the overlay helpers.
 */
#pragma once
// A fresh App on a fake clock with the five scenes registered as minimal
// stand-ins: "Initializing" holds the app controller, the scene tools with
// their white overlay, the event system and the window manager; "Menu" one
// library grid; "Game" a colouring-scene controller whose readiness the
// test sets.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "colouring/game_manager.h"
#include "core/device_tools.h"
#include "core/game_config.h"
#include "engine/app.h"
#include "engine/clock.h"
#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/render/camera.h"
#include "engine/scene_manager.h"
#include "engine/templates.h"
#include "engine/time.h"
#include "engine/testing/frame_driver.h"
#include "tests/support/app_fixture.h"
#include "tests/support/windows_support.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "menu/models_scroll.h"
#include "platform/shell_platform.h"
#include "platform/testing/fake_shell_platform.h"
#include "shell/main_manager.h"
#include "shell/scene_tools.h"
#include "shell/windows_manager.h"

namespace shell_test {

// What the stand-in scenes do, set by each test before a load.
struct SceneScript {
  bool gameInited = true;         // the controller reports ready at once
  // With this set, a load of Game ends with input unlocked but the white overlay still up.
  bool gameLoadedCompleted = false;
  // Read once in TestGrid::Awake, so a later change does not reach a grid that already exists.
  bool menuGridInited = true;
  bool menuGridThrows = false;    // the grid's readiness check throws
};
// One instance is shared by the whole process, which is why SetUp puts the defaults back before
// each test.
inline SceneScript& Script() {
  static SceneScript script;
  return script;
}

class TestGameManager : public colouring::GameManager {
 public:
  void SetInited(bool v) { m_isInited = v; }
  void SetLoadedCompleted(bool v) { m_isLoadedCompleted = v; }

 protected:
  void Awake() override {
    // The base runs first so that the scripted values are the last ones written.
    GameManager::Awake();
    m_isInited = Script().gameInited;
    m_isLoadedCompleted = Script().gameLoadedCompleted;
  }
};

class TestGrid : public menu::ModelsScroll {
 public:
  void SetInited(bool v) { m_initialized = v; }
  bool IsInited() const override {
    // Read on every call, unlike the readiness flag, so it also affects a grid that is already
    // awake.
    if (Script().menuGridThrows) throw std::runtime_error("grid check failed");
    return m_initialized;
  }

 protected:
  void Awake() override {
    ModelsScroll::Awake();
    m_initialized = Script().menuGridInited;
  }
};

class ShellSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetStderr(false);
    engine::AppOptions options;
    // The folder belongs to m_tmp and lives as long as the fixture, so a test that calls TearDown
    // and SetUp again gets a fresh App over the same folder.
    options.dataDir = m_dir / "data";
    options.assetsDir = m_dir / "assets";
    options.headless = true;
    m_app.emplace(options, std::make_shared<engine::testing::FakeClock>());
    m_frames.emplace(*m_app);
    m_config.Init();
    Script() = SceneScript{};
    RegisterScenes();
  }
  void TearDown() override {
    m_frames.reset();
    m_app.reset();
    engine::Log::SetStderr(true);
  }

  void RegisterScenes() {
    auto& scenes = m_app->Scenes();
    // The builder runs at load time and uses the fixture through this, so the fixture must outlive
    // the App's scenes.
    scenes.RegisterScene("Initializing", [this] { BuildInitializing(); });
    scenes.RegisterScene("Menu", [] {
      auto grid = engine::GameObject::Create("Grid");
      grid->AddComponent<TestGrid>();
    });
    scenes.RegisterScene("Game", [] {
      auto game = engine::GameObject::Create("GameManager");
      game->AddComponent<TestGameManager>();
    });
    scenes.RegisterScene("Empty", [] {});
    scenes.RegisterScene("Tutorial", [] {});
  }

  void BuildInitializing() {
    auto main = engine::GameObject::Create("MainManager");
    main->AddComponent<shell::MainManager>();
    // Keeps the controller alive when a later load replaces "Initializing"; the event system below
    // needs the same.
    engine::DontDestroyOnLoad(main.get());

    auto toolsObject = engine::ui::CreateUIObject("SceneTools");
    toolsObject->AddComponent<engine::ui::Canvas>()->SetSortingOrder(100);
    auto* tools = toolsObject->AddComponent<shell::SceneTools>();
    auto overlay = engine::ui::CreateUIObject("LoadImage", toolsObject->transform());
    auto* rt = static_cast<engine::ui::RectTransform*>(overlay->transform());
    // Anchors at opposite corners with a zero size delta stretch the overlay over its whole
    // parent.
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetSizeDelta({0, 0});
    auto* image = overlay->AddComponent<engine::ui::Image>();
    // Starts transparent as well as inactive, so a load without animation reads alpha 0
    // throughout.
    image->SetColor(engine::Color{1, 1, 1, 0});
    overlay->SetActive(false);
    tools->loadImage = engine::Ref(image);

    auto es = engine::GameObject::Create("EventSystem");
    es->AddComponent<engine::ui::EventSystem>();
    engine::DontDestroyOnLoad(es.get());

    zelvo_test::MakeWindowsManager();
  }

  // Loads "Initializing" at once and sets up what the app controller would.
  void StartApp() {
    // The scene must stand when this returns, because the next line uses the found SceneTools
    // without a check.
    m_app->Scenes().LoadScene("Initializing");
    engine::FindObjectOfType<shell::SceneTools>(true)->Init();
    windows()->Init();
    m_frames->RunFrames(1);
  }

  static shell::SceneTools* tools() { return shell::SceneTools::Instance(); }
  static shell::WindowsManager* windows() {
    // The search covers the time when no instance is set yet, so that StartApp can reach the
    // manager to call Init.
    if (auto* w = shell::WindowsManager::Instance()) return w;
    return engine::FindObjectOfType<shell::WindowsManager>(true);
  }
  static engine::ui::Image* overlay() { return tools() ? tools()->loadImage.get() : nullptr; }
  // -1 means there is no overlay, which keeps it apart from a transparent one at 0 and never
  // satisfies a wait for a minimum alpha.
  static float OverlayAlpha() { return overlay() ? overlay()->color().a : -1.0f; }
  static bool OverlayActive() { return overlay() && overlay()->gameObject()->activeSelf(); }
  std::string ActiveSceneName() { return m_app->Scenes().GetActiveScene().name; }
  double Now() { return m_app->Time().GameTime(); }

  // The frame limit ends the wait for a load that never finishes, so callers must check the
  // result.
  bool RunUntil(const std::function<bool()>& pred, int maxFrames = 600) { return m_frames->RunUntil(pred, maxFrames); }

  // Declared before m_dir, which is initialised from it, and before m_app, so the folder outlives
  // both.
  zelvo_test::TempDir m_tmp{"zelvo-shell-scenes"};
  std::filesystem::path m_dir = m_tmp.path();
  std::optional<engine::App> m_app;
  std::optional<engine::testing::FrameDriver> m_frames;
  core::GameConfig m_config;
};

}  // namespace shell_test
