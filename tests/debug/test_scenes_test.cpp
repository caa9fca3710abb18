// The developer test components: the shuffle's steps (short values
// included), the texture fill (values, and writes on the main thread), the
// tiled preview walk, and the window screenshot tool's files per locale.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "debug/test_shuffle.h"
#include "debug/test_texture_create.h"
#include "debug/test_texture_map.h"
#include "debug/windows_testing_tool.h"
#include "engine/input/input_injector.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/render/camera.h"
#include "engine/render/graphics.h"
#include "engine/render/image_codec.h"
#include "engine/render/texture.h"
#include "engine/scheduler.h"
#include "engine/templates.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "platform/testing/fake_shell_platform.h"
#include "shell/base_window.h"
#include "shell/localization_manager.h"
#include "shell/windows_manager.h"
#include "tests/support/app_fixture.h"
#include "tests/support/windows_support.h"

namespace debug_test {
namespace {

using debug::TestShuffle;
using debug::TestTextureCreate;
using debug::Tools::WindowsTestingTool;

// Runs the developer test components to their end and checks what they log, draw or write to disk.
// The shuffle is a plain call that returns its log lines, while the texture tests run frames until
// a task or component reports that it is done. The screenshot tool needs more around it:
// WindowsToolTest sets up a platform, a window template, a windows manager and graphics on top of
// the app, and takes them down in an order that respects what depends on what.
TEST(TestShuffleTest, LogsEachStepAndStaysInsideShortValues) {
  struct Case {
    const char* value;
    // One backquoted line for each step that was done, then the summary and "end".
    std::vector<std::string> lines;
  };
  // Each step swaps two places and then their mirror images, counted from the other end. In the
  // first case places 0 and 2 swap, and so do 9 and 7, giving 2103456987; next come 1 and 4 with 8
  // and 5, giving 2403186957. In "abc" the mirror of 0 and 2 is the same pair, so it is swapped
  // once. "ab" has no place 2, so no step is done or logged.
  const Case cases[] = {
      {"0123456789",
       {"`2103456987`", "`2403186957`", "`2469180357`", "`2065184397`", "0123456789 -> 2065184397", "end"}},
      // Only the first ten characters are shuffled.
      {"0123456789ABCDEF",
       {"`2103456987`", "`2403186957`", "`2469180357`", "`2065184397`", "0123456789 -> 2065184397", "end"}},
      // The mirrored swap is left out where it would undo the step.
      {"abc", {"`cba`", "abc -> cba", "end"}},
      {"ab", {"ab -> ab", "end"}},
      {"", {" -> ", "end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(TestShuffle::Run(c.value), c.lines);
  }
}

class TestScenesTest : public zelvo_test::AppTest {
 protected:
  TestScenesTest() : zelvo_test::AppTest("zelvo-testscenes", /*quiet=*/true) {}
};

TEST_F(TestScenesTest, TheTextureFillWritesItsPixelsOnTheMainThread) {
  auto texture = engine::Texture2D::Create(TestTextureCreate::kSide, TestTextureCreate::kSide,
                                           engine::TextureFormat::RGB24);
  int runs = 0;
  bool offMain = false;
  auto task = TestTextureCreate::FillTexture(texture, 10000, [&] {
    ++runs;
    // Once set it stays set, so one run off the main thread is enough to fail the check.
    offMain = offMain || !engine::IsMainThread();
  });
  ASSERT_TRUE(zelvo_test::RunFramesSettled(frames(), app(), [&] { return task.IsCompleted(); }, 2000));
  EXPECT_FALSE(offMain);
  EXPECT_EQ(runs, 81);  // 810,000 pixels in runs of 10,000
  // The last pixel, at index 899 * 900 + 899 = 809,999, so the final run must have been written
  // too.
  const engine::Color32 corner = texture->GetPixels32()[static_cast<std::size_t>(899) * 900 + 899];
  EXPECT_NEAR(corner.r, 127, 1);
  EXPECT_NEAR(corner.g, 127, 1);
  EXPECT_EQ(corner.b, 255);
  // Row 450, column 0: red follows the column and is 0, while green is about half the 127 it has
  // in the last row. The tolerance of 1 allows for rounding.
  const engine::Color32 row = texture->GetPixels32()[static_cast<std::size_t>(450) * 900 + 0];
  EXPECT_EQ(row.r, 0);
  EXPECT_NEAR(row.g, 64, 1);
  EXPECT_NEAR(row.b, 64, 1);
}

TEST_F(TestScenesTest, TheTextureMapWalkCutsTheImageIntoNineCells) {
  const auto file = dir() / "map.jpg";
  std::vector<engine::Color32> pixels(512 * 512, engine::Color32(200, 40, 10, 255));
  const auto jpeg = engine::image::EncodeJpeg(pixels.data(), 512, 512, 90);
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // component opens it.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
  auto holder = engine::GameObject::Create("TestTextureMap");
  auto* test = holder->AddComponent<debug::TestTextureMap>();
  test->texturePath = file.string();
  test->width = 512;
  test->height = 512;
  engine::LogCapture log;
  frames().RunFrames(2);
  engine::testing::InputInjector::KeyPress(engine::KeyCode::Space);
  // The walk takes two presses: the first creates the texture and the second cuts the map. The
  // second waits for the prompt, which shows that the first stage is over.
  ASSERT_TRUE(zelvo_test::RunFramesSettled(frames(), app(), [&] {
    return log.Contains(engine::LogType::Log, "Press space to create ImageMap");
  }, 600));
  EXPECT_TRUE(log.Contains(engine::LogType::Log, "Created texture [512x512]"));
  EXPECT_FALSE(test->Done());
  engine::testing::InputInjector::KeyPress(engine::KeyCode::Space);
  ASSERT_TRUE(zelvo_test::RunFramesSettled(frames(), app(), [&] { return test->Done(); }, 600));
  ASSERT_EQ(test->textures.size(), 9u);
  for (const auto& cell : test->textures) {
    ASSERT_TRUE(cell);
    // Half of the image's 512, so three such cells in a row fit inside it only by overlapping.
    EXPECT_EQ(cell->width(), 256);
  }
}

// A window for the screenshot tool: a coloured panel with a label.
class ShotWindow : public shell::BaseWindow {
 public:
  // Used both in the template's key and as the name of the screenshot folder.
  static constexpr const char* ClassName = "DebugShotWindow";
  WindowType Type() const override { return WindowType::AboutWindow; }
  platform::ScreenId GetScreen() const override { return platform::ScreenId::none; }
};

class WindowsToolTest : public TestScenesTest {
 protected:
  void SetUp() override {
    TestScenesTest::SetUp();
    m_platform.emplace();
    // Registered before a window is asked for, under "Windows/" plus the class name.
    engine::Templates::Register(std::string("Windows/") + ShotWindow::ClassName, [] {
      auto root = engine::ui::CreateUIObject(ShotWindow::ClassName);
      auto* rect = static_cast<engine::ui::RectTransform*>(root->transform());
      // Anchors at opposite corners with no extra size make the panel fill its parent.
      rect->SetAnchors({0, 0}, {1, 1});
      rect->SetSizeDelta({0, 0});
      root->AddComponent<engine::ui::Image>()->SetColor({0.9f, 0.3f, 0.2f, 1});
      root->AddComponent<ShotWindow>();
      return root;
    });
    auto* windows = zelvo_test::MakeWindowsManager();
    windows->Init();
    m_graphics = std::make_unique<engine::Graphics>(app(), engine::GraphicsOptions{108, 192});
  }
  void TearDown() override {
    // The registry is static and outlives the fixture, so the template would otherwise remain for
    // later tests.
    engine::Templates::Unregister(std::string("Windows/") + ShotWindow::ClassName);
    // Graphics was built on the app and has to go before StopApp; the platform stays until the app
    // has stopped.
    m_graphics.reset();
    StopApp();
    m_platform.reset();
    TestScenesTest::TearDown();
  }

  // Held in an optional and a pointer so that SetUp and TearDown decide when each is made and
  // destroyed.
  std::optional<platform::testing::FakeShellPlatform> m_platform;
  std::unique_ptr<engine::Graphics> m_graphics;
};

TEST_F(WindowsToolTest, PhotographsTheWindowOncePerLocaleIntoItsFolder) {
  const auto& locales = shell::LocalizationManager::SupportedLocales();
  const auto folder = WindowsTestingTool::FolderOf(ShotWindow::ClassName);
  EXPECT_EQ(folder, dataDir() / "UIScreenshots" / ShotWindow::ClassName);
  // The second run finds the first one's files in the folder and must end with the same set, with
  // no extra or renamed copies.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    std::vector<std::string> seen;
    // A coroutine lambda's captures live in the lambda object, not in the coroutine's frame, so
    // the callback is a named variable that outlasts the task.
    std::function<engine::Task<void>(ShotWindow*)> callback = [&](ShotWindow* window) -> engine::Task<void> {
      seen.push_back(shell::LocalizationManager::Instance()->CurrentLocale());
      EXPECT_TRUE(window->gameObject()->activeInHierarchy());
      co_return;
    };
    auto task = WindowsTestingTool::TestWindow<ShotWindow>(callback, "ignored");
    // The limit grows with the number of locales, as the window is shown once for each.
    ASSERT_TRUE(frames().RunUntil([&] { return task.IsCompleted(); }, 20 * static_cast<std::int64_t>(locales.size())));
    EXPECT_EQ(task.Result(), static_cast<int>(locales.size()));
    EXPECT_EQ(seen, locales);
    EXPECT_FALSE(shell::WindowsManager::Instance()->IsHasOpened());
    EXPECT_TRUE(shell::LocalizationManager::Instance()->Initialized());

    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      files.insert(entry.path().filename().string());
      std::ifstream in(entry.path(), std::ios::binary);
      char magic[4] = {};
      in.read(magic, 4);
      // A PNG starts with one non-text byte followed by the letters "PNG", hence the offset of 1.
      // The zeroed buffer makes a file that is too short fail the comparison.
      EXPECT_EQ(std::string(magic + 1, 3), "PNG") << entry.path();
    }
    std::set<std::string> expected;
    for (const auto& locale : locales) expected.insert(locale + ".png");
    EXPECT_EQ(files, expected);
  }
}

}  // namespace
}  // namespace debug_test
