// Drawing: the sample screen in a headless screenshot, culling, clipping
// and canvas order in pixels.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/camera.h"
#include "engine/render/graphics.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/sprite.h"
#include "engine/ui/rect_mask.h"
#include "engine/testing/sample_screen.h"
#include "engine/ui/button.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "engine/ui/detail/ui_system.h"
#include "ui_support.h"

namespace ui_test {
namespace {

using namespace engine::ui;
using engine::Color32;

class RenderTest : public UITest {
 protected:
  void SetUp() override {
    // The graphics are built on the current app, so the base set-up has to run before them, and
    // tear-down goes the other way round.
    UITest::SetUp();
    engine::GraphicsOptions options;
    options.screenWidth = 1080;
    options.screenHeight = 1920;
    graphics = std::make_unique<engine::Graphics>(*engine::App::Current(), options);
  }
  void TearDown() override {
    graphics.reset();
    UITest::TearDown();
  }
  // The origin is the bottom-left pixel and y points up, so row 1900 is near the top of the
  // screen.
  Color32 At(int x, int y) const { return graphics->screen().At(x, y); }
  // With anchors and pivot all at zero, x and y are the offset of the bottom-left corner from the
  // parent's. The image has no sprite and fills its rectangle with the plain colour, which lets
  // the tests compare exact pixels.
  RectTransform* Box(engine::Transform* parent, float x, float y, float w, float h, const engine::Color& c) {
    RectTransform* rt = MakeRect("Box", parent, {0, 0}, {0, 0}, {0, 0}, {x, y}, {w, h});
    rt->gameObject()->AddComponent<Image>()->SetColor(c);
    return rt;
  }
  std::unique_ptr<engine::Graphics> graphics;
};

TEST_F(RenderTest, SampleScreenScreenshot) {
  BuildSampleScreen();
  Frame(3);
  const auto out = std::filesystem::path(ZELVO_BINARY_DIR) / "ui_sample_screen.png";
  ASSERT_TRUE(graphics->SaveScreenshot(out));
  // A lower bound rules out an empty picture without tying the test to an exact compressed size.
  EXPECT_GT(std::filesystem::file_size(out), 10000u);
  // Title bar blue at the top, background light grey in a gap, white tab bar.
  const Color32 title = At(40, 1900);
  EXPECT_EQ(title, Color32(46, 133, 237, 255));
  const Color32 gap = At(18, 1000);
  EXPECT_EQ(gap, Color32(242, 242, 247, 255));
  EXPECT_EQ(At(5, 5), Color32(255, 255, 255, 255));
  // Cells outside the view are not drawn.
  EXPECT_GT(detail::LastDrawStats().culled, 0);
}

TEST_F(RenderTest, OverlaysDrawBySortingOrderAndClipToMasks) {
  // The names are the reverse of the sorting orders, and this canvas is also created first, so red
  // at (50, 50) can only come from the order 2 against 1.
  Canvas* back = MakeCanvas("Back", 2);
  Canvas* front = MakeCanvas("Front", 1);
  Box(back->transform(), 0, 0, 200, 200, engine::Color::red());
  Box(front->transform(), 0, 0, 100, 100, engine::Color::green());
  RectTransform* mask = MakeRect("Mask", front->transform(), {0, 0}, {0, 0}, {0, 0}, {300, 300}, {100, 100});
  mask->gameObject()->AddComponent<RectMask2D>();
  // The box covers 250 to 450 on both axes and its mask 300 to 400. The points (290, 350) and
  // (350, 405) are thus inside the box but just outside the mask.
  Box(mask, -50, -50, 200, 200, engine::Color::blue());
  Frame();
  EXPECT_EQ(At(50, 50), Color32(255, 0, 0, 255));  // the higher order wins
  EXPECT_EQ(At(350, 350), Color32(0, 0, 255, 255));
  EXPECT_EQ(At(290, 350), Color32(0, 0, 0, 255));  // clipped away
  EXPECT_EQ(At(350, 405), Color32(0, 0, 0, 255));
  // Raising the order from 1 to 3 lifts this canvas over the other one's 2, and the next frame has
  // to sort them afresh.
  front->SetSortingOrder(3);
  Frame();
  EXPECT_EQ(At(50, 50), Color32(0, 255, 0, 255));
}

TEST_F(RenderTest, MaskClipsToItsGraphicAndMayHideIt) {
  Canvas* canvas = MakeCanvas();
  RectTransform* frame = Box(canvas->transform(), 100, 100, 100, 100, engine::Color::green());
  auto* mask = frame->gameObject()->AddComponent<Mask>();
  // The child covers x 50 to 250 and y 125 to 175, so it passes the mask on both sides but leaves
  // the mask's own green visible above and below it.
  Box(frame, -50, 25, 200, 50, engine::Color::red());
  Frame();
  EXPECT_EQ(At(150, 150), Color32(255, 0, 0, 255));
  EXPECT_EQ(At(150, 110), Color32(0, 255, 0, 255));
  EXPECT_EQ(At(80, 150), Color32(0, 0, 0, 255));  // outside the mask
  // Hiding the graphic takes away its colour, not its shape: the green strip turns black while the
  // child is still drawn inside the mask.
  mask->SetShowMaskGraphic(false);
  Frame();
  EXPECT_EQ(At(150, 110), Color32(0, 0, 0, 255));
  EXPECT_EQ(At(150, 150), Color32(255, 0, 0, 255));
}

TEST_F(RenderTest, CanvasGroupAlphaFadesItsSubtree) {
  Canvas* canvas = MakeCanvas();
  RectTransform* panel = Box(canvas->transform(), 0, 0, 100, 100, engine::Color::white());
  auto* outer = panel->gameObject()->AddComponent<CanvasGroup>();
  outer->SetAlpha(0.5f);
  RectTransform* inner = Box(panel, 0, 0, 50, 50, engine::Color::white());
  // Nested groups multiply, so the inner box is drawn at 0.5 × 0.5 = 0.25.
  inner->gameObject()->AddComponent<CanvasGroup>()->SetAlpha(0.5f);
  Frame();
  // Over black: white at 0.5 then white at 0.25 over that.
  EXPECT_NEAR(At(75, 75).r, 128, 1);
  // A quarter of the remaining 127 is added to the 128 already there, about 160. The tolerance
  // allows for rounding in two blends.
  EXPECT_NEAR(At(25, 25).r, 128 + 127 * 0.25f, 2);
}

TEST_F(RenderTest, RadialFillCoversItsShare) {
  Canvas* canvas = MakeCanvas();
  RectTransform* rt = Box(canvas->transform(), 100, 100, 200, 200, engine::Color::white());
  auto* image = rt->GetComponent<Image>();
  image->SetType(Image::Type::Filled);
  image->SetFillMethod(Image::FillMethod::Radial360);
  image->SetFillOrigin(2);  // from the top, clockwise
  // A quarter is 90 degrees, which from the top clockwise covers just the top-right part around
  // the box's centre at (200, 200).
  image->SetFillAmount(0.25f);
  Frame();
  EXPECT_EQ(At(250, 250).r, 255);  // top-right quarter
  EXPECT_EQ(At(150, 250).r, 0);
  EXPECT_EQ(At(250, 150).r, 0);
  // The fill now sweeps 216 degrees. The point (190, 120) lies about 187 degrees round and is
  // covered, while (150, 250) at 315 degrees is not.
  image->SetFillAmount(0.6f);
  Frame();
  EXPECT_EQ(At(250, 150).r, 255);  // bottom-right now in
  EXPECT_EQ(At(190, 120).r, 255);  // just past the bottom centre
  EXPECT_EQ(At(150, 250).r, 0);    // top-left still out
  // The same 216 degrees run the other way, so the top-left is now reached after 45 degrees and
  // the top-right only after 315.
  image->SetFillClockwise(false);
  Frame();
  EXPECT_EQ(At(150, 250).r, 255);
  EXPECT_EQ(At(250, 250).r, 0);
}

TEST_F(RenderTest, SlicedImageKeepsItsCorners) {
  auto tex = engine::Texture2D::Create(30, 30);
  std::vector<engine::Color32> px(900, Color32(0, 0, 255, 255));
  // The texture is blue with a red middle of 10 × 10, so a pixel's colour tells which slice it
  // came from.
  for (int y = 10; y < 20; ++y)
    for (int x = 10; x < 20; ++x) px[y * 30 + x] = Color32(255, 0, 0, 255);
  tex->SetPixels32(px);
  // Point filtering keeps the slices in pure colours; blending between neighbours would tint
  // stretched pixels near a border.
  tex->SetFilterMode(engine::FilterMode::Point);
  tex->Apply();
  Canvas* canvas = MakeCanvas();
  RectTransform* rt = Box(canvas->transform(), 0, 0, 300, 100, engine::Color::white());
  auto* image = rt->GetComponent<Image>();
  // Borders of 10 on each side match the blue frame, so on the 300 × 100 box the stretched centre
  // runs from 10 to 290 across and from 10 to 90 up.
  image->SetSprite(Sprite::Create(tex, {}, {0.5f, 0.5f}, 100, {10, 10, 10, 10}));
  image->SetType(Image::Type::Sliced);
  Frame();
  EXPECT_EQ(At(5, 5), Color32(0, 0, 255, 255));      // corner stays 10 pixels
  EXPECT_EQ(At(150, 50), Color32(255, 0, 0, 255));   // centre stretched
  EXPECT_EQ(At(295, 95), Color32(0, 0, 255, 255));
  EXPECT_EQ(At(150, 5), Color32(0, 0, 255, 255));    // bottom edge
  // Without its centre the image draws only the frame, and the black behind it shows through.
  image->SetFillCenter(false);
  Frame();
  EXPECT_EQ(At(150, 50), Color32(0, 0, 0, 255));
}

TEST_F(RenderTest, TextDrawsGlyphsInItsColour) {
  Canvas* canvas = MakeCanvas();
  RectTransform* rt = MakeRect("Label", canvas->transform(), {0, 0}, {0, 0}, {0, 0}, {0, 0}, {600, 100});
  auto* text = rt->gameObject()->AddComponent<Text>();
  text->SetFontSize(60);
  // The tag colours its own span only. The rest of the string takes the component's colour, which
  // is set afterwards and must not override the tag.
  text->SetText("<color=#ff0000>Red</color> white");
  text->SetColor(engine::Color::white());
  Frame();
  int red = 0, white = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 600; ++x) {
      const Color32 c = At(x, y);
      // Red requires a low green value, so white pixels are not counted twice, and blended glyph
      // edges may fall into neither count.
      if (c.r > 200 && c.g < 60) ++red;
      if (c.r > 200 && c.g > 200 && c.b > 200) ++white;
    }
  EXPECT_GT(red, 200);
  EXPECT_GT(white, 200);
}

}  // namespace
}  // namespace ui_test

namespace ui_test {
namespace {

// Canvases drawn by cameras: the windows canvas's camera draws after the
// menu's, so it is on top both on screen and for taps.
TEST_F(RenderTest, CameraCanvasesStackByCameraOrder) {
  auto makeCamera = [](const char* name, float depth, int mask, engine::CameraClearFlags clear) {
    auto go = engine::GameObject::Create(name);
    go->transform()->SetPosition({0, 0, -10});
    auto* cam = go->AddComponent<engine::Camera>();
    cam->SetDepth(depth);
    // The mask holds one bit for each layer: 1 << 5 lets the camera see layer 5 only, so each
    // camera draws just the canvas put on its layer.
    cam->SetCullingMask(mask);
    cam->SetClearFlags(clear);
    cam->SetBackgroundColor(engine::Color::black());
    return cam;
  };
  engine::Camera* menuCam = makeCamera("MenuCamera", 0, 1 << 5, engine::CameraClearFlags::SolidColor);
  // This camera draws second and clears depth alone. Clearing to a solid colour would wipe out the
  // red box already drawn by the first one.
  engine::Camera* windowsCam = makeCamera("WindowsCamera", 1, 1 << 6, engine::CameraClearFlags::Depth);
  auto makeCameraCanvas = [&](const char* name, engine::Camera* cam, int layer) {
    Canvas* c = MakeCanvas(name);
    c->SetRenderMode(RenderMode::ScreenSpaceCamera);
    c->SetWorldCamera(cam);
    c->SetPlaneDistance(5);
    c->gameObject()->SetLayer(layer);
    return c;
  };
  Canvas* menu = makeCameraCanvas("Menu", menuCam, 5);
  Canvas* windows = makeCameraCanvas("Windows", windowsCam, 6);
  RectTransform* menuBox = Box(menu->transform(), 0, 0, 400, 400, engine::Color::red());
  RectTransform* windowBox = Box(windows->transform(), 200, 200, 400, 400, engine::Color::blue());
  // The boxes are given their canvas's layer as well, since the cameras select what they draw by
  // layer.
  for (RectTransform* rt : {menuBox, windowBox}) rt->gameObject()->SetLayer(rt == menuBox ? 5 : 6);
  auto* onMenu = menuBox->gameObject()->AddComponent<engine::ui::Button>();
  auto* onWindow = windowBox->gameObject()->AddComponent<engine::ui::Button>();
  int menuClicks = 0, windowClicks = 0;
  onMenu->onClick.Add([&] { ++menuClicks; });
  onWindow->onClick.Add([&] { ++windowClicks; });
  // The red box covers 0 to 400 and the blue one 200 to 600, so (300, 300) lies in both and shows
  // which canvas is on top.
  Frame(2);
  EXPECT_EQ(At(100, 100), Color32(255, 0, 0, 255));
  EXPECT_EQ(At(300, 300), Color32(0, 0, 255, 255));
  EXPECT_EQ(At(500, 500), Color32(0, 0, 255, 255));
  Tap({300, 300});
  EXPECT_EQ(windowClicks, 1);
  // The upper button consumes the tap, so the one below it at the same point must not count it.
  EXPECT_EQ(menuClicks, 0);
  Tap({100, 100});
  EXPECT_EQ(menuClicks, 1);
  // The windows camera switched off: its canvas neither draws nor takes taps.
  windowsCam->SetEnabled(false);
  Frame(10);  // the menu button's press tint fades out meanwhile
  EXPECT_EQ(At(300, 300), Color32(255, 0, 0, 255));
  Tap({300, 300});
  // The same point that went to the window before now reaches the menu, which raises its count
  // from 1 to 2.
  EXPECT_EQ(menuClicks, 2);
}

}  // namespace
}  // namespace ui_test
