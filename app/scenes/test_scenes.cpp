// The developer test scenes, registered after the game's own scenes and only
// outside release builds: "TestTextureCreate", "TestTextureMap",
// "TestShuffle", "TestAsyncCoroutines", "TestCompression" and
// "WindowScreenshots" (which photographs every window in every language;
// it needs the app's window manager, so it is loaded once the app is up:
// zelvo --test-scene WindowScreenshots).

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/scenes/scenes.h"
#include "app/templates/ui_build.h"
#include "core/game_config.h"
#include "debug/test_async_coroutines.h"
#include "debug/test_shuffle.h"
#include "debug/test_texture_create.h"
#include "debug/test_texture_map.h"
#include "debug/windows_testing_tool.h"
#include "engine/app.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/render/camera.h"
#include "engine/render/image_codec.h"
#include "engine/scene_manager.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/raw_image.h"

namespace app {
namespace {

// The image TestTextureMap loads: a gradient written to the cache folder.
constexpr int kMapImageSide = 1024;

// Gives a test scene its own camera and UI root, both named after it: "TestShuffle" yields
// "TestShuffleCamera" and "TestShuffleCanvas". The returned transform is the parent for Picture,
// Spinner and Line; scenes that place nothing on the canvas ignore it.
engine::Transform* SceneCanvas(const std::string& name) {
  auto cameraObject = engine::GameObject::Create(name + "Camera");
  cameraObject->transform()->SetLocalPosition({0, 0, -10});
  cameraObject->AddComponent<engine::Camera>()->SetBackgroundColor({0.12f, 0.12f, 0.14f, 1});
  auto canvas = engine::ui::CreateUIObject(name + "Canvas");
  canvas->AddComponent<engine::ui::Canvas>();
  canvas->AddComponent<engine::ui::CanvasScaler>()->referenceResolution = {1080, 1920};
  return canvas->transform();
}

engine::GameObject* Spinner(engine::Transform* canvas) {
  auto spinner = engine::ui::CreateUIObject("Spinner", canvas);
  build::Rect(spinner.get(), {0.5f, 1}, {0.5f, 1}, {120, 120}, {0, -200});
  build::Fill(spinner.get(), build::palette::kAccent);
  return spinner.get();
}

// `y` is measured from the top of the canvas, so it is negative going down. Lines are 80 high: the
// -360 and -450 used by BuildTextureCreate leave a gap of 10 between them.
engine::ui::Text* Line(engine::Transform* canvas, const std::string& name, float y) {
  auto line = engine::ui::CreateUIObject(name, canvas);
  build::Rect(line.get(), {0.5f, 1}, {0.5f, 1}, {900, 80}, {0, y});
  return build::Label(line.get(), "", 48, build::palette::kWhite);
}

engine::ui::RawImage* Picture(engine::Transform* canvas) {
  auto image = engine::ui::CreateUIObject("Image", canvas);
  build::Rect(image.get(), {0.5f, 0.5f}, {0.5f, 0.5f}, {900, 900}, {0, -100});
  return image->AddComponent<engine::ui::RawImage>();
}

// The test component is added first and its references are set afterwards, which works because
// components wake at the end of the scene's build.
void BuildTextureCreate() {
  engine::Transform* canvas = SceneCanvas("TestTextureCreate");
  auto holder = engine::GameObject::Create("TestTextureCreate");
  auto* test = holder->AddComponent<debug::TestTextureCreate>();
  test->image = engine::Ref(Picture(canvas));
  test->viewFPSAnim = engine::Ref(Spinner(canvas));
  test->textFPS = engine::Ref(Line(canvas, "FPS", -360));
  test->maxFPS = engine::Ref(Line(canvas, "MinFPS", -450));
}

// Writes the picture and returns its path. The bare file name, relative to the working directory,
// is used only when no App is current.
std::filesystem::path WriteMapImage() {
  std::filesystem::path file = "test_texture_map.jpg";
  if (engine::App* app = engine::App::Current()) file = app->Application().temporaryCachePath() / file;
  std::vector<engine::Color32> pixels(static_cast<std::size_t>(kMapImageSide) * kMapImageSide);
  // Pixels are stored row by row. The divisors keep each channel within a byte: x = 1023 gives
  // 255, and x + y = 2046 gives 255. The pixel at x = 512, y = 256 becomes red 128, green 64, blue
  // 96.
  for (int y = 0; y < kMapImageSide; ++y)
    for (int x = 0; x < kMapImageSide; ++x)
      pixels[static_cast<std::size_t>(y) * kMapImageSide + x] =
          engine::Color32(static_cast<std::uint8_t>(x / 4), static_cast<std::uint8_t>(y / 4),
                          static_cast<std::uint8_t>((x + y) / 8), 255);
  const auto bytes = engine::image::EncodeJpeg(pixels.data(), kMapImageSide, kMapImageSide, 90);
  std::error_code ec;
  // The error code overload keeps a failure from throwing, which also covers the empty parent path
  // of a bare file name.
  std::filesystem::create_directories(file.parent_path(), ec);
  // The temporary stream is closed at the end of this statement, so the data is flushed before the
  // path reaches the test.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return file;
}

void BuildTextureMap() {
  engine::Transform* canvas = SceneCanvas("TestTextureMap");
  auto holder = engine::GameObject::Create("TestTextureMap");
  auto* test = holder->AddComponent<debug::TestTextureMap>();
  // The file is written anew at each build of the scene, before the test wakes. The width and
  // height below come from the same constant that sized it, so they must change together.
  test->texturePath = WriteMapImage().string();
  test->width = kMapImageSide;
  test->height = kMapImageSide;
  test->rawImage = engine::Ref(Picture(canvas));
  test->animationObject = engine::Ref(Spinner(canvas));
}

void BuildShuffle() {
  SceneCanvas("TestShuffle");
  auto holder = engine::GameObject::Create("TestShuffle");
  // Sixteen different characters, so a lost or repeated one shows in the shuffled result.
  holder->AddComponent<debug::TestShuffle>()->value = "0123456789ABCDEF";
}

void BuildAsyncCoroutines() {
  SceneCanvas("TestAsyncCoroutines");
  engine::GameObject::Create("TestAsyncCoroutines")->AddComponent<debug::TestAsyncCoroutines>();
}

void BuildCompression() {
  SceneCanvas("TestCompression");
  engine::GameObject::Create("TestCompression")->AddComponent<debug::TestCompression>();
}

// Makes no canvas of its own, unlike the other test scenes, because the pictures are of the app's
// windows.
void BuildWindowScreenshots() {
  // A light backdrop under the windows.
  auto cameraObject = engine::GameObject::Create("WindowScreenshotsCamera");
  cameraObject->transform()->SetLocalPosition({0, 0, -10});
  cameraObject->AddComponent<engine::Camera>()->SetBackgroundColor({0.93f, 0.94f, 0.96f, 1});
  engine::GameObject::Create("WindowScreenshots")->AddComponent<debug::Tools::WindowScreenshots>();
}

}  // namespace

// Built at the first call and kept for the run, so the returned reference stays valid. The order
// here is the registration order.
const std::vector<std::string>& TestSceneNames() {
  static const std::vector<std::string> names = {"TestTextureCreate", "TestTextureMap",  "TestShuffle",
                                                 "TestAsyncCoroutines", "TestCompression", "WindowScreenshots"};
  return names;
}

void RegisterTestScenes() {
  // The names stay listed in a release build even though nothing is registered, so
  // LoadTestSceneWhenReady has to check the build type itself.
  if (core::IsReleaseBuild()) return;
  void (*builders[])() = {BuildTextureCreate, BuildTextureMap,  BuildShuffle,
                          BuildAsyncCoroutines, BuildCompression, BuildWindowScreenshots};
  auto& scenes = engine::SceneManager::Get();
  // Names and builders are paired by position: index 3 joins "TestAsyncCoroutines" to
  // BuildAsyncCoroutines. The loop runs over the names, so a new scene needs an entry at the same
  // place in both lists.
  for (std::size_t i = 0; i < TestSceneNames().size(); ++i) scenes.RegisterScene(TestSceneNames()[i], builders[i]);
}

}  // namespace app
