// A scene change as the screen shows it: the old scene, the white fade
// half-way, the new scene. Set ZELVO_SHELL_SHOTS to a folder to keep the
// three frames as PNG files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/render/graphics.h"
#include "scene_support.h"

namespace shell_test {
namespace {

// Renders a change from the Menu scene to the Game scene on a 216 by 384 screen and checks the
// centre pixel before, during and after the white fade. The fixture gives both scenes a camera
// with its own solid background, so one pixel tells which scene is drawn and how much white covers
// it.
class SceneScreensTest : public ShellSceneTest {
 protected:
  void SetUp() override {
    // The base has to run first: it creates m_app, and it registers the plain Menu and Game scenes
    // that are replaced below.
    ShellSceneTest::SetUp();
    engine::GraphicsOptions options;
    options.screenWidth = 216;
    options.screenHeight = 384;
    m_graphics = std::make_unique<engine::Graphics>(*m_app, options);
    auto camera = [](const char* name, engine::Color color) {
      auto object = engine::GameObject::Create(name);
      object->transform()->SetLocalPosition({0, 0, -10});
      auto* cam = object->AddComponent<engine::Camera>();
      cam->SetClearFlags(engine::CameraClearFlags::SolidColor);
      cam->SetBackgroundColor(color);
    };
    // The helper is captured by value because the scene is built during a later load, when SetUp's
    // locals are gone.
    m_app->Scenes().RegisterScene("Menu", [camera] {
      camera("MenuCamera", {0.2f, 0.4f, 0.8f, 1});
      auto grid = engine::GameObject::Create("Grid");
      grid->AddComponent<TestGrid>();
    });
    m_app->Scenes().RegisterScene("Game", [camera] {
      camera("GameCamera", {0.2f, 0.7f, 0.3f, 1});
      engine::GameObject::Create("GameManager")->AddComponent<TestGameManager>();
    });
  }
  void TearDown() override {
    // Graphics was built on *m_app, so it is released before the base destroys the App.
    m_graphics.reset();
    ShellSceneTest::TearDown();
  }
  engine::Color32 Centre() const {
    const auto& s = m_graphics->screen();
    return s.At(s.width() / 2, s.height() / 2);
  }
  void Shot(const char* name) {
    if (const char* dir = std::getenv("ZELVO_SHELL_SHOTS")) {
      EXPECT_TRUE(m_graphics->WriteScreenPNG(std::filesystem::path(dir) / name));
    }
  }
  std::unique_ptr<engine::Graphics> m_graphics;
};

TEST_F(SceneScreensTest, BeforeMidFadeAndAfter) {
  StartApp();
  shell::SceneTools::LoadScene(shell::BuildScene::Menu, true, false);
  ASSERT_TRUE(RunUntil([] { return !shell::SceneTools::SceneNowLoading; }));
  m_frames->RunFrames(1);
  const auto before = Centre();
  // The Menu background in bytes: 0.8 * 255 = 204 for blue and 0.2 * 255 = 51 for red.
  EXPECT_NEAR(before.b, 204, 3);
  EXPECT_NEAR(before.r, 51, 3);
  Shot("scene_before.png");

  shell::SceneTools::LoadScene(shell::BuildScene::Game, true, true);
  ASSERT_TRUE(RunUntil([] { return OverlayAlpha() >= 0.45f; }));
  const auto mid = Centre();
  // A plain blend at 0.45 gives 51 + 0.45 * 204, about 143, well inside the bounds of 91 and 230.
  EXPECT_GT(mid.r, before.r + 40);  // blended towards white
  EXPECT_LT(mid.r, 230);
  EXPECT_EQ(ActiveSceneName(), "Menu");  // still the old scene under the fade
  Shot("scene_mid_fade.png");

  ASSERT_TRUE(RunUntil([] { return !shell::SceneTools::SceneNowLoading; }));
  m_frames->RunFrames(1);
  const auto after = Centre();
  EXPECT_NEAR(after.g, 178, 3);
  EXPECT_NEAR(after.r, 51, 3);
  Shot("scene_after.png");
}

}  // namespace
}  // namespace shell_test
