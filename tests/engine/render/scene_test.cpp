// Cameras drawing scenes offscreen: coverage, order, blending, culling,
// render targets, read-back, blits and screenshots.

#include <gtest/gtest.h>
#include <SDL2/SDL.h>
#include <png.h>

#include <cstring>
#include <fstream>

#include "engine/render/vector_art_renderer.h"
#include "engine/application.h"
#include "engine/render/screen.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/sprite.h"
#include "engine/render/text_layout.h"
#include "render_support.h"

namespace {

using engine::Color;
using engine::Color32;
using render_test::Near;
using render_test::Str;

const Color32 kWhite{255, 255, 255, 255};
const Color32 kRed{255, 0, 0, 255};
const Color32 kGreen{0, 255, 0, 255};
const Color32 kBlue{0, 0, 255, 255};

class CameraScene : public render_test::SceneTest {};

// The expected picture is worked out pixel by pixel from the shapes' geometry and compared with
// the whole screen, so a missing and an extra pixel both count.
TEST_F(CameraScene, AMeshCoversExactlyItsPixels) {
  PixelCamera(64, 64);
  Quad("red", 10, 5, 20, 15, 0, Color::red());
  // A triangle with fractional corners: pixels whose centres fall inside.
  auto obj = engine::GameObject::Create("tri");
  auto mesh = engine::Mesh::Create();
  mesh->SetVertices({{30.2f, 30.2f, 0}, {40.7f, 30.2f, 0}, {30.2f, 40.7f, 0}});
  mesh->SetColors({Color::blue(), Color::blue(), Color::blue()});
  mesh->SetTriangles({0, 1, 2});
  obj->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
  obj->AddComponent<engine::MeshRenderer>();  // default material: vertex colours
  graphics.RenderFrame(false);

  // Counted instead of checked one by one, so a wrong edge gives one failure and not up to 4,096.
  int mismatches = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // A pixel is sampled at its centre, half a unit in from its lower left corner.
      const float cx = x + 0.5f, cy = y + 0.5f;
      Color32 expected = kWhite;
      // The upper bounds are open: the centre of pixel 19 is 19.5 and lies inside, that of pixel
      // 20 is 20.5 and lies outside.
      if (x >= 10 && x < 20 && y >= 5 && y < 15) expected = kRed;
      // Both legs are 10.5 long, so the slanted edge is where the two distances add up to 10.5.
      // Pixel (39, 30) gives 9.3 + 0.3 = 9.6 and is inside; (40, 30) gives 10.6 and is outside.
      if (cx >= 30.2f && cy >= 30.2f && (cx - 30.2f) + (cy - 30.2f) < 10.5f) expected = kBlue;
      if (ScreenAt(x, y) != expected) ++mismatches;
    }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(CameraScene, SharedEdgesOfAHalfTransparentMeshBlendOnce) {
  PixelCamera(64, 64);
  auto obj = engine::GameObject::Create("fan");
  auto mesh = engine::Mesh::Create();
  // A fan of 8 triangles around (32.3, 31.7): every inner edge is shared.
  std::vector<engine::Vector3> v = {{32.3f, 31.7f, 0}};
  const float ring[8][2] = {{8, 8}, {32, 4}, {58, 8}, {60, 33}, {57, 57}, {31, 61}, {6, 58}, {3, 31}};
  for (const auto& p : ring) v.push_back({p[0], p[1], 0});
  mesh->SetVertices(v);
  std::vector<int> t;
  // Vertex 0 is the centre and 1 to 8 are the ring. The remainder closes the fan: for i = 7 the
  // triangle is 0, 8, 1.
  for (int i = 0; i < 8; ++i) t.insert(t.end(), {0, 1 + i, 1 + (i + 1) % 8});
  mesh->SetTriangles(t);
  obj->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
  auto* r = obj->AddComponent<engine::MeshRenderer>();
  r->SetSharedMaterial(engine::Material::Create(engine::ShaderKind::Tinted));
  engine::MaterialPropertyBlock block;
  // Half-transparent black over white gives 127.5, hence the two greys accepted below. Blended
  // twice, a pixel would be near 64 and count as other.
  block.SetColor("_Color", Color(0, 0, 0, 0.5f));
  r->SetPropertyBlock(block);
  graphics.RenderFrame(false);
  int grey = 0, other = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const Color32 c = ScreenAt(x, y);
      // White is the background outside the fan.
      if (c == kWhite) continue;
      if (c == Color32(127, 127, 127, 255) || c == Color32(128, 128, 128, 255)) ++grey;
      else ++other;
    }
  // Guards against an empty picture passing the next check. The ring encloses about 2,850 pixels,
  // so 2,000 is a loose lower bound.
  EXPECT_GT(grey, 2000);
  EXPECT_EQ(other, 0) << "a pixel was blended twice along a shared edge";
}

TEST_F(CameraScene, DrawOrderIsFarToNearThenHierarchy) {
  PixelCamera(64, 64);
  // Created nearest first: depth decides, not creation order.
  Quad("outline z0", 20, 20, 40, 40, 0, Color::blue());
  Quad("piece z1", 10, 10, 30, 30, 1, Color::green());
  Quad("art z2", 0, 0, 25, 25, 2, Color::red());
  // Equal depth: hierarchy order, a parent before its children, siblings in order.
  auto* parent = Quad("parent", 44, 0, 60, 16, 0, Color::red());
  // Its local position is zero under a parent at z 0, so both have the same depth and only the
  // hierarchy can decide.
  Quad("child", 48, 4, 64, 20, 0, Color::green(), parent->transform());
  Quad("sibling after parent", 52, 8, 64, 24, 0, Color::blue());
  graphics.RenderFrame(false);
  EXPECT_EQ(ScreenAt(5, 5), kRed);      // art alone
  EXPECT_EQ(ScreenAt(22, 22), kBlue);   // all three overlap: the outline is in front
  EXPECT_EQ(ScreenAt(15, 15), kGreen);  // piece over art
  EXPECT_EQ(ScreenAt(46, 2), kRed);
  EXPECT_EQ(ScreenAt(50, 6), kGreen);  // child over parent
  EXPECT_EQ(ScreenAt(55, 10), kBlue);  // the later root over both
}

TEST_F(CameraScene, AlphaBlendingAndTransparentOverlays) {
  PixelCamera(64, 64, Color(1, 1, 1, 1));
  Quad("art", 0, 0, 64, 64, 2, Color::red());
  Quad("half black", 0, 0, 32, 64, 1, Color(0, 0, 0, 0.5f));
  Quad("filled piece", 32, 0, 64, 64, 1, Color(1, 1, 1, 0));  // fully transparent
  graphics.RenderFrame(false);
  // Red at half strength is 127.5, which may round either way, hence the tolerance of 1.
  EXPECT_TRUE(Near(ScreenAt(10, 10), Color32(128, 0, 0, 255), 1)) << Str(ScreenAt(10, 10));
  // Exactly red: with alpha 0 the white must add nothing. If the colour were added without being
  // weighted by alpha, this pixel would turn white.
  EXPECT_EQ(ScreenAt(40, 10), kRed);
}

TEST_F(CameraScene, CullingMaskHidesALayerAndDisabledThingsDrawNothing) {
  auto* cam = PixelCamera(64, 64);
  auto* piece = Quad("piece", 0, 0, 32, 64, 1, Color::red());
  piece->SetLayer(14);
  auto* outline = Quad("outline", 32, 0, 64, 64, 0, Color::blue());
  outline->SetLayer(15);
  // One bit per layer: every layer except 14 is drawn. The next mask is the reverse, layer 14
  // alone.
  cam->SetCullingMask(~(1 << 14));
  graphics.RenderFrame(false);
  EXPECT_EQ(ScreenAt(10, 10), kWhite);
  EXPECT_EQ(ScreenAt(40, 10), kBlue);
  cam->SetCullingMask(1 << 14);
  graphics.RenderFrame(false);
  EXPECT_EQ(ScreenAt(10, 10), kRed);
  EXPECT_EQ(ScreenAt(40, 10), kWhite);
  // An inactive object and a disabled renderer draw nothing.
  cam->SetCullingMask(-1);
  // Two different switches: this one turns off the whole object, the next only the renderer
  // component on an object that stays active.
  piece->SetActive(false);
  outline->GetComponent<engine::MeshRenderer>()->SetEnabled(false);
  graphics.RenderFrame(false);
  EXPECT_EQ(ScreenAt(10, 10), kWhite);
  EXPECT_EQ(ScreenAt(40, 10), kWhite);
}

TEST_F(CameraScene, NoCameraClearsTheScreen) {
  Quad("red", 0, 0, 64, 64, 0, Color::red());
  // Fills the screen with a colour that neither the quad nor the clear produces, so leftover
  // pixels would be noticed.
  graphics.screen().Fill(kGreen);
  graphics.RenderFrame(false);
  // Opaque black, not the green from before and not the quad's red: without a camera the quad is
  // not drawn.
  EXPECT_EQ(ScreenAt(3, 3), Color32(0, 0, 0, 255));
}

// Both quads use the one material from TintedMaterial(). If their colours were written into it,
// the later one would win and both halves would be green.
TEST_F(CameraScene, PropertyBlocksColourRenderersThatShareAMaterial) {
  PixelCamera(64, 64);
  Quad("a", 0, 0, 32, 64, 0, Color::red());
  Quad("b", 32, 0, 64, 64, 0, Color::green());
  graphics.RenderFrame(false);
  EXPECT_EQ(ScreenAt(10, 10), kRed);
  EXPECT_EQ(ScreenAt(40, 10), kGreen);
  EXPECT_EQ(TintedMaterial()->color(), Color::white());  // the shared material is untouched
}

TEST_F(CameraScene, HoverAndTransparencyPropertiesShadeEveryKind) {
  PixelCamera(64, 64);
  auto material = engine::Material::Create(engine::ShaderKind::Tinted, "Number");
  material->SetColor("_Color", Color::red());
  material->SetColor("_HoverColor", Color::blue());
  auto* hovered = Quad("hovered", 0, 0, 32, 64, 0, Color::red());
  auto* faded = Quad("faded", 32, 0, 64, 64, 0, Color::red());
  // Both renderers share the material, so every difference in the picture comes from their
  // property blocks.
  for (auto* o : {hovered, faded}) o->GetComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
  engine::MaterialPropertyBlock block;
  block.SetFloat("_IsHover", 1);
  hovered->GetComponent<engine::MeshRenderer>()->SetPropertyBlock(block);
  // The same block is refilled for the second renderer. The hovered quad must still come out blue,
  // so what it was given may not follow this later edit.
  block.Clear();
  // Zero makes the quad invisible, so the white background is expected there.
  block.SetFloat("_Transparency", 0);
  faded->GetComponent<engine::MeshRenderer>()->SetPropertyBlock(block);
  // The helper's own "_Color" blocks were replaced: the material's colours apply.
  graphics.RenderFrame(false);
  EXPECT_EQ(ScreenAt(10, 10), kBlue);
  EXPECT_EQ(ScreenAt(40, 10), kWhite);
  block.SetFloat("_Transparency", 0.5f);
  // Changing the block alone is not relied on to reach the renderer; it is set again after the
  // edit.
  faded->GetComponent<engine::MeshRenderer>()->SetPropertyBlock(block);
  graphics.RenderFrame(false);
  // Half red over white: red stays at 255, while green and blue are half of 255.
  EXPECT_TRUE(Near(ScreenAt(40, 10), Color32(255, 128, 128, 255), 1)) << Str(ScreenAt(40, 10));
  engine::MaterialPropertyBlock out;
  faded->GetComponent<engine::MeshRenderer>()->GetPropertyBlock(out);
  EXPECT_FLOAT_EQ(out.GetFloat("_Transparency"), 0.5f);
  // Hovered, the transparency does not apply.
  block.Clear();
  block.SetFloat("_IsHover", 1);
  // The value that hid the other quad above; here hovering has to win over it.
  block.SetFloat("_Transparency", 0);
  hovered->GetComponent<engine::MeshRenderer>()->SetPropertyBlock(block);
  graphics.RenderFrame(false);
  EXPECT_EQ(ScreenAt(10, 10), kBlue);
}

TEST_F(CameraScene, VectorArtRecolouringRewritesOneShape) {
  PixelCamera(64, 64);
  auto obj = engine::GameObject::Create("art");
  auto* art = obj->AddComponent<engine::VectorArtRenderer>();
  engine::VectorGraphic g;
  g.layers.resize(1);
  // Builds one rectangle as a shape of four corners and two triangles, with a fill colour of its
  // own.
  auto square = [](float x0, float y0, float x1, float y1, Color32 c) {
    engine::VectorShape s;
    s.fillColor = c;
    s.vertices = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    s.triangles = {0, 1, 2, 0, 2, 3};
    return s;
  };
  // The index in this list is the shape number used below: 0 is the red left half, 1 the green
  // right half.
  g.layers[0].shapes = {square(0, 0, 32, 64, kRed), square(32, 0, 64, 64, kGreen)};
  art->SetGraphic(g);
  graphics.RenderFrame(false);
  EXPECT_EQ(ScreenAt(10, 10), kRed);
  EXPECT_TRUE(art->SetFillColor(0, 1, kBlue));
  // The layer has shapes 0 and 1 only, so index 2 is refused with false and the picture stays as
  // it was.
  EXPECT_FALSE(art->SetFillColor(0, 2, kBlue));
  // A white tint multiplies by one and must leave the fill colours alone.
  art->SetTint(Color(1, 1, 1, 1));
  graphics.RenderFrame(false);
  EXPECT_EQ(ScreenAt(10, 10), kRed);
  EXPECT_EQ(ScreenAt(40, 10), kBlue);
  // The tint multiplies every shape.
  art->SetAllFillColors(kWhite);
  // White fills times blue give blue in both halves.
  art->SetTint(Color(0, 0, 1, 1));
  graphics.RenderFrame(false);
  EXPECT_EQ(ScreenAt(10, 10), kBlue);
  EXPECT_EQ(ScreenAt(40, 10), kBlue);
  // The bounds cover both shapes together and have no depth, and recolouring leaves them alone.
  EXPECT_EQ(art->mesh()->bounds().size(), engine::Vector3(64, 64, 0));
}

TEST_F(CameraScene, ScreenAndWorldPointsConvertBothWays) {
  graphics.SetScreenSize(100, 200);
  EXPECT_EQ(engine::Screen::width(), 100);
  EXPECT_EQ(engine::Screen::height(), 200);
  auto obj = engine::GameObject::Create("cam");
  obj->transform()->SetPosition({3, 4, -10});
  auto* cam = obj->AddComponent<engine::Camera>();
  // Half the view's height: 10 units over 200 pixels make 20 pixels per unit, and the view is 5
  // units wide.
  cam->SetOrthographicSize(5);
  // The camera's own position lands in the middle of the screen. The z of a screen point is the
  // distance in front of the camera: 0 - (-10) = 10.
  EXPECT_EQ(cam->WorldToScreenPoint({3, 4, 0}), engine::Vector3(50, 100, 10));
  // Five units up is 100 pixels, which reaches the top edge.
  EXPECT_EQ(cam->WorldToScreenPoint({3, 9, 0}), engine::Vector3(50, 200, 10));
  // The lower left corner is 50 pixels left and 100 below the centre, so 2.5 and 5 units: 3 - 2.5
  // = 0.5 and 4 - 5 = -1. The depth of 10 leads back to z 0.
  EXPECT_EQ(cam->ScreenToWorldPoint({0, 0, 10}), engine::Vector3(0.5f, -1, 0));
  const engine::Vector3 p{1.25f, 7.5f, 2};
  // There and back must give the same point, within rounding, for a point that is off centre and
  // not at z 0.
  const engine::Vector3 back = cam->ScreenToWorldPoint(cam->WorldToScreenPoint(p));
  EXPECT_NEAR(back.x, p.x, 1e-4);
  EXPECT_NEAR(back.y, p.y, 1e-4);
  EXPECT_NEAR(back.z, p.z, 1e-4);
  // A viewport covering the right half.
  cam->SetRect({0.5f, 0, 0.5f, 1});
  EXPECT_EQ(cam->pixelRect(), engine::Rect(50, 0, 50, 200));
  // The camera's centre now falls in the middle of its viewport, which runs from 50 to 100, not in
  // the middle of the screen.
  EXPECT_EQ(cam->WorldToScreenPoint({3, 4, 0}).x, 75);
}

TEST_F(CameraScene, PhotoInto768TargetReadsBackAsRgb24) {
  // A picture 20 × 30 world units around (100, 50), framed as the photographer does.
  auto obj = engine::GameObject::Create("photo camera");
  obj->transform()->SetPosition({100, 50, 0});
  auto* cam = obj->AddComponent<engine::Camera>();
  // Shows 30 units of height, and as the target is square, 30 of width too.
  cam->SetOrthographicSize(15);
  cam->SetBackgroundColor(Color(1, 1, 1, 1));
  auto target = engine::RenderTexture::GetTemporary(768, 768, 0, engine::RenderTextureFormat::ARGB32);
  cam->SetTargetTexture(target);
  cam->SetEnabled(false);  // renders only on request
  Quad("lower left", 90, 35, 100, 50, 1, Color::red());
  Quad("upper right", 100, 50, 110, 65, 1, Color::blue());
  // At the same z as the camera, so its distance is 0, and it must still be drawn.
  Quad("outline", 99, 35, 101, 65, 0, Color(0, 0, 0, 1));

  // Draws this camera at once, without a RenderFrame and although the component is disabled.
  cam->Render();
  // ReadPixels takes no source argument: it reads the active target, so this must come first.
  engine::RenderTexture::SetActive(target);
  auto photo = engine::Texture2D::Create(768, 768, engine::TextureFormat::RGB24);
  photo->ReadPixels(engine::Rect(0, 0, 768, 768), 0, 0, false);
  photo->Apply(false);
  // The target is made inactive and detached from the camera before it is released, because a
  // released temporary can be handed out again.
  engine::RenderTexture::SetActive(nullptr);
  cam->SetTargetTexture(nullptr);
  engine::RenderTexture::ReleaseTemporary(target);

  // 768 px over 30 units: 25.6 px per unit; the view spans x 85..115, y 35..65.
  auto at = [&](float wx, float wy) {
    // From world to texel: (92, 37) is 7 and 2 units from the view's corner, so texel (179, 51),
    // which lies in the red quarter.
    return Color32(photo->GetPixel(static_cast<int>((wx - 85) * 25.6f), static_cast<int>((wy - 35) * 25.6f)));
  };
  EXPECT_EQ(at(92, 37), kRed);
  EXPECT_EQ(at(108, 63), kBlue);
  EXPECT_EQ(at(108, 37), kWhite);
  EXPECT_EQ(at(92, 63), kWhite);
  EXPECT_EQ(at(100, 50), Color32(0, 0, 0, 255));
  EXPECT_EQ(at(86, 50), kWhite);  // the picture's margin inside the square photo
  // Texture row 0 is the bottom of the view: the red corner is at low rows.
  EXPECT_EQ(Color32(photo->GetPixel(150, 10)), kRed);
  // Three bytes per pixel and no padding at the end of rows.
  EXPECT_EQ(photo->GetRawTextureData().size(), 768u * 768u * 3u);
  // The screen was not touched: the camera drew only into its target.
  EXPECT_EQ(ScreenAt(0, 0), Color32(0, 0, 0, 0));
}

TEST_F(CameraScene, TexturedQuadShowsTextureRowZeroAtTheBottom) {
  PixelCamera(64, 64);
  auto tex = engine::Texture2D::Create(2, 2, engine::TextureFormat::RGBA32);
  tex->SetPixel(0, 0, Color::red());
  tex->SetPixel(1, 0, Color::green());
  tex->SetPixel(0, 1, Color::blue());
  tex->SetPixel(1, 1, Color::white());
  // Without interpolation each texel fills a flat 32 × 32 block, so exact colours can be expected.
  tex->SetFilterMode(engine::FilterMode::Point);
  tex->Apply();
  auto mat = engine::Material::Create(engine::ShaderKind::Textured);
  mat->SetMainTexture(tex);
  auto obj = engine::GameObject::Create("image");
  auto mesh = engine::Mesh::Create();
  mesh->SetVertices({{0, 0, 0}, {64, 0, 0}, {64, 64, 0}, {0, 64, 0}});
  // Coordinates follow the corners in order, with (0, 0) at the lower left. This is what ties
  // texture row 0 to the bottom of the screen.
  mesh->SetUV({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  mesh->SetTriangles({0, 1, 2, 0, 2, 3});
  obj->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
  obj->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(mat);
  graphics.RenderFrame(false);
  EXPECT_EQ(ScreenAt(5, 5), kRed);
  EXPECT_EQ(ScreenAt(60, 5), kGreen);
  EXPECT_EQ(ScreenAt(5, 60), kBlue);
  EXPECT_EQ(ScreenAt(60, 60), kWhite);
}

namespace {
// Repaints a texture from inside the camera's pass, as a font adding glyphs does.
class Repainter : public engine::Renderer {
 public:
  std::shared_ptr<engine::Texture2D> texture;
  void Render(engine::RenderContext&) override {
    // Overwrites the pixel that the quad drawn earlier in the pass has already used.
    texture->SetPixel(0, 0, Color::blue());
    texture->Apply();
  }
};
}  // namespace

// A red texture is turned blue between two draws that use it. If draws only read their texture at
// the end of the pass, both halves would be blue.
TEST_F(CameraScene, ATextureChangedDuringThePassShowsTheOldPixelsToEarlierDraws) {
  PixelCamera(64, 64);
  auto tex = engine::Texture2D::Create(1, 1, engine::TextureFormat::RGBA32);
  tex->SetPixel(0, 0, Color::red());
  tex->Apply();
  auto mat = engine::Material::Create(engine::ShaderKind::Textured);
  mat->SetMainTexture(tex);
  // Both quads get the same material and so the same texture; only their place and depth differ.
  auto quad = [&](float x0, float x1, float z) {
    auto obj = engine::GameObject::Create("image");
    obj->transform()->SetPosition({0, 0, z});
    auto mesh = engine::Mesh::Create();
    mesh->SetVertices({{x0, 0, 0}, {x1, 0, 0}, {x1, 64, 0}, {x0, 64, 0}});
    mesh->SetUV({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    mesh->SetTriangles({0, 1, 2, 0, 2, 3});
    obj->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
    obj->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(mat);
  };
  quad(0, 32, 3);  // drawn first
  auto painter = engine::GameObject::Create("painter");
  // Farther is drawn first, so z 2 puts the repaint between the quads at 3 and 1.
  painter->transform()->SetPosition({0, 0, 2});
  painter->AddComponent<Repainter>()->texture = tex;
  quad(32, 64, 1);  // drawn after the repaint
  graphics.RenderFrame(false);
  EXPECT_EQ(ScreenAt(10, 30), kRed);
  EXPECT_EQ(ScreenAt(50, 30), kBlue);
}

TEST_F(CameraScene, SpriteRendererDrawsItsRectAroundThePivot) {
  PixelCamera(64, 64);
  auto tex = engine::Texture2D::Create(2, 2, engine::TextureFormat::RGBA32);
  // Rows run from the bottom up: red and green below, blue and white above.
  tex->SetPixels32(std::vector<Color32>{kRed, kGreen, kBlue, kWhite});
  tex->SetFilterMode(engine::FilterMode::Point);
  tex->Apply();
  auto obj = engine::GameObject::Create("sprite");
  // With the pivot in the middle, the 32 units of the sprite span 16 to 48 on both axes.
  obj->transform()->SetPosition({32, 32, 0});
  auto* sr = obj->AddComponent<engine::SpriteRenderer>();
  // 2 texture pixels at 1/16 pixel per unit: 32 units across, centred.
  sr->SetSprite(engine::ui::Sprite::Create(tex, {}, {0.5f, 0.5f}, 1.0f / 16.0f));
  sr->SetColor(Color(1, 1, 1, 1));
  graphics.RenderFrame(false);
  EXPECT_EQ(ScreenAt(14, 14), kWhite);  // outside: background
  // Just inside the lower left corner, which shows both the edge at 16 and the first texel.
  EXPECT_EQ(ScreenAt(17, 17), kRed);
  EXPECT_EQ(ScreenAt(46, 17), kGreen);
  EXPECT_EQ(ScreenAt(17, 46), kBlue);
  // Mirrors the picture left to right within the same area, so the lower left block now shows the
  // green texel.
  sr->flipX = true;
  graphics.RenderFrame(false);
  EXPECT_EQ(ScreenAt(17, 17), kGreen);
}

TEST_F(CameraScene, ScreenshotIsAPngWithTheTopRowFirst) {
  PixelCamera(64, 64);
  Quad("bottom band", 0, 0, 64, 8, 0, Color::red());
  const auto path = dir() / "shot.png";
  // No frame is rendered before this call, so the screenshot itself has to bring the scene into
  // the picture.
  ASSERT_TRUE(graphics.SaveScreenshot(path));
  // No temporary file may be left next to the finished one.
  EXPECT_FALSE(std::filesystem::exists(dir() / "shot.png.tmp"));
  // A relative capture path lands in the persistent data folder.
  EXPECT_TRUE(engine::ScreenCapture::CaptureScreenshot("capture.png"));
  EXPECT_TRUE(std::filesystem::exists(app.Application().persistentDataPath() / "capture.png"));
  // Binary mode keeps the bytes unchanged on every platform.
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  png_image img;
  // The simplified libpng interface needs the structure zeroed and its version set before reading
  // begins.
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&img, bytes.data(), bytes.size()));
  EXPECT_EQ(img.width, 64u);
  EXPECT_EQ(img.height, 64u);
  // Set between the two calls: the first reads the header, the second converts to this layout of
  // three bytes per pixel.
  img.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(64 * 64 * 3);
  // The row stride is 64 × 3. As it is positive, the first row in the buffer is the top row of the
  // picture.
  ASSERT_TRUE(png_image_finish_read(&img, nullptr, rgb.data(), 64 * 3, nullptr));
  EXPECT_EQ(rgb[0], 255);  // top-left: white
  EXPECT_EQ(rgb[1], 255);
  // The first byte of row 63, which is 12,096. The red band lies at the bottom of the screen, so
  // it has to be in the PNG's last row.
  const std::size_t last = 63 * 64 * 3;
  EXPECT_EQ(rgb[last], 255);  // bottom-left: red
  EXPECT_EQ(rgb[last + 1], 0);
}

TEST_F(CameraScene, RenderHookDrawsEveryFrame) {
  PixelCamera(64, 64);
  auto* q = Quad("q", 0, 0, 64, 64, 0, Color::red());
  // Goes through the App's frame and not RenderFrame, which shows that the graphics object has
  // hooked itself into the frame.
  app.Frame();
  EXPECT_EQ(ScreenAt(1, 1), kRed);
  q->SetActive(false);
  app.Frame();
  EXPECT_EQ(ScreenAt(1, 1), kWhite);
}

TEST_F(CameraScene, OverlaysDrawAfterCamerasInOrder) {
  PixelCamera(64, 64);
  Quad("q", 0, 0, 64, 64, 0, Color::red());
  auto square = [](engine::RenderContext& ctx, Color c, float x0) {
    // The corners are given in screen pixels and do not go through a camera: a 40 × 40 square from
    // (x0, 0).
    const engine::raster::Vertex v[4] = {{x0, 0, 0, 0, c}, {x0 + 40, 0, 0, 0, c}, {x0 + 40, 40, 0, 0, c},
                                         {x0, 40, 0, 0, c}};
    const std::uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    ctx.DrawPixels(v, idx, engine::ResolvedShading{});
  };
  // Added first but with the higher order, so it must be drawn second.
  graphics.AddOverlay(2, [&](engine::RenderContext& ctx) { square(ctx, Color::blue(), 20); });
  const auto first = graphics.AddOverlay(1, [&](engine::RenderContext& ctx) { square(ctx, Color::green(), 0); });
  graphics.RenderFrame(false);
  EXPECT_EQ(ScreenAt(5, 5), kGreen);
  // Both squares cover this pixel, green from 0 to 40 and blue from 20 to 60, so the later one
  // shows.
  EXPECT_EQ(ScreenAt(30, 30), kBlue);
  EXPECT_EQ(ScreenAt(62, 62), kRed);
  graphics.RemoveOverlay(first);
  graphics.RenderFrame(false);
  // The overlay left no trace: the next frame shows the camera's picture where the green square
  // was.
  EXPECT_EQ(ScreenAt(5, 5), kRed);
}

// ---------------------------------------------------------------- blits

// The active render target lives in the App's world: each test starts with none.
using Blit = render_test::SceneTest;

TEST_F(Blit, BilinearRescaleOfAClampedTexture) {
  auto src = engine::Texture2D::Create(2, 1, engine::TextureFormat::RGBA32);
  src->SetPixels32(std::vector<Color32>{{0, 0, 0, 255}, {255, 255, 255, 255}});
  // Keeps the ends pure. If the texture repeated, the first pixel would mix in a quarter of the
  // white texel and be 64 instead of 0.
  src->SetWrapMode(engine::TextureWrapMode::Clamp);
  src->Apply();
  auto rt = engine::RenderTexture::Create(4, 1);
  engine::Graphics::Blit(src, rt);
  // A blit leaves its destination as the active target.
  EXPECT_EQ(engine::RenderTexture::active(), rt);
  // The pixel centres fall at -0.25, 0.25, 0.75 and 1.25 between the two texel centres. Clamped,
  // that gives 0, a quarter, three quarters and all of 255.
  const int expected[4] = {0, 64, 191, 255};
  for (int x = 0; x < 4; ++x) EXPECT_NEAR(rt->surface().At(x, 0).r, expected[x], 1) << x;
  // Point filtering copies the nearest texel.
  src->SetFilterMode(engine::FilterMode::Point);
  // Centres at 0.375 and 0.625 of the width fall into the first and the second texel, so pixels 1
  // and 2 show them unmixed.
  engine::Graphics::Blit(src, rt);
  EXPECT_EQ(rt->surface().At(1, 0).r, 0);
  EXPECT_EQ(rt->surface().At(2, 0).r, 255);
}

TEST_F(Blit, ScaleAndOffsetCropAndAMaterialTints) {
  auto src = engine::Texture2D::Create(4, 4, engine::TextureFormat::RGB24);
  std::vector<Color32> px(16, kRed);
  for (int y = 2; y < 4; ++y)
    for (int x = 2; x < 4; ++x) px[static_cast<std::size_t>(y) * 4 + x] = kBlue;
  // Red everywhere except the upper right quarter, which is blue.
  src->SetPixels32(px);
  src->SetFilterMode(engine::FilterMode::Point);
  src->Apply();
  auto rt = engine::RenderTexture::Create(8, 8);
  // Half the size starting at the half: only the blue quarter is read, stretched over the whole
  // target, so even pixel (0, 0) is blue.
  engine::Graphics::Blit(src, rt, engine::Vector2(0.5f, 0.5f), engine::Vector2(0.5f, 0.5f));
  EXPECT_EQ(rt->surface().At(0, 0), kBlue);
  EXPECT_EQ(rt->surface().At(7, 7), kBlue);
  engine::Material tint(engine::ShaderKind::Textured);
  // Halves the red channel only, so red texels darken to about 128 while blue ones stay as they
  // are.
  tint.SetColor(Color(0.5f, 1, 1, 1));
  engine::Graphics::Blit(src, rt, &tint);
  EXPECT_TRUE(Near(rt->surface().At(0, 0), Color32(128, 0, 0, 255), 1)) << Str(rt->surface().At(0, 0));
  EXPECT_EQ(rt->surface().At(7, 7), kBlue);
}

// Temporaries live in the App's world: each test starts with none.
using RenderTexture = render_test::SceneTest;

TEST_F(RenderTexture, TemporariesAreReusedBySizeAndFreedWhenIdle) {
  auto a = engine::RenderTexture::GetTemporary(16, 16);
  auto b = engine::RenderTexture::GetTemporary(16, 16);
  EXPECT_NE(a, b);  // both in use
  engine::RenderTexture::ReleaseTemporary(a);
  // The released target comes back for a request of the same size, while the other one is still in
  // use.
  EXPECT_EQ(engine::RenderTexture::GetTemporary(16, 16), a);
  engine::RenderTexture::ReleaseTemporary(a);
  engine::RenderTexture::ReleaseTemporary(b);
  // Both have been released by now, so both are idle and may be freed.
  engine::RenderTexture::CollectTemporaries(1000000);
  EXPECT_TRUE(a->IsDestroyed());
  auto c = engine::RenderTexture::GetTemporary(16, 16);
  // A destroyed target must not be handed out again, so a new one is made.
  EXPECT_NE(c, a);
  engine::RenderTexture::ReleaseTemporary(c);
}

}  // namespace

// ---------------------------------------------------------------- window

class WindowScene : public render_test::SceneTest {
 protected:
  void SetUp() override {
    // The hint must be set before the video subsystem starts, since the driver is chosen then. The
    // dummy driver needs no display.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    // Where SDL cannot start, the test is skipped and not failed.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
    m_window = SDL_CreateWindow("test", 0, 0, 32, 48, SDL_WINDOW_HIDDEN);
    // Tried only with a window. The renderer stays null if either step fails, so the single check
    // below covers both.
    if (m_window) m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    if (!m_renderer) GTEST_SKIP() << "no software renderer: " << SDL_GetError();
  }
  // Runs after a skipped SetUp too, so the window and the renderer may be null here.
  void TearDown() override {
    // The graphics object outlives this function, so it has to let go of the window and renderer
    // before they are destroyed.
    graphics.AttachWindow(nullptr);
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    if (m_window) SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  SDL_Window* m_window = nullptr;
  SDL_Renderer* m_renderer = nullptr;
};

TEST_F(WindowScene, TheWindowShowsTheScreenFlippedOnce) {
  graphics.AttachWindow(m_window, m_renderer);
  EXPECT_EQ(graphics.screenWidth(), 32);  // the screen follows the window
  EXPECT_EQ(graphics.screenHeight(), 48);
  PixelCamera(32, 48);
  Quad("bottom band", 0, 0, 32, 8, 0, Color::red());
  // True also puts the picture into the window; the other tests here pass false.
  graphics.RenderFrame(true);
  // Window rows go down: its last row is the screen's row 0.
  std::vector<std::uint32_t> px(32 * 48);
  // The last argument is the length of a row in bytes: 32 pixels of 4.
  ASSERT_EQ(SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, px.data(), 32 * 4), 0);
  // Row 47 is the window's last and shows the red band. Without a flip, or with two, the band
  // would be at row 0, which is checked next.
  EXPECT_EQ(Color32::FromPacked(px[47 * 32 + 3]), kRed);
  EXPECT_EQ(Color32::FromPacked(px[3]), kWhite);
}

using ReadPixels = render_test::SceneTest;

TEST_F(ReadPixels, ReadsWhatLiesInsideAndLogsTheRest) {
  // The errors below are expected, so they are kept off the test output.
  engine::Log::SetStderr(false);
  auto rt = engine::RenderTexture::Create(8, 8);
  // Each pixel stores its own position times ten, so a pixel read back tells where it came from.
  // The largest value is 70 and fits a byte.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      rt->surface().Set(x, y, Color32(static_cast<std::uint8_t>(x * 10), static_cast<std::uint8_t>(y * 10), 7, 255));
  engine::RenderTexture::SetActive(rt);
  engine::Texture2D tex(4, 4, engine::TextureFormat::RGB24);
  // Must exist before the read, so that it catches the error.
  engine::LogCapture log;
  // Only 2 × 2 of the requested 4 × 4 pixels lie inside the target. They land at (1, 1), so texel
  // (2, 2) comes from source pixel (7, 7).
  tex.ReadPixels(engine::Rect(6, 6, 4, 4), 1, 1);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "out of bounds"));
  EXPECT_EQ(Color32(tex.GetPixel(1, 1)), Color32(60, 60, 7, 255));
  EXPECT_EQ(Color32(tex.GetPixel(2, 2)), Color32(70, 70, 7, 255));
  EXPECT_EQ(Color32(tex.GetPixel(3, 3)), Color32(0, 0, 0, 255));  // nothing to read there
  // Below and left of where the read was placed, so it keeps its starting colour.
  EXPECT_EQ(Color32(tex.GetPixel(0, 0)), Color32(0, 0, 0, 255));
  // Into a compressed texture: refused.
  engine::Texture2D etc(4, 4, engine::TextureFormat::ETC2_RGB);
  etc.ReadPixels(engine::Rect(0, 0, 4, 4), 0, 0);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "ReadPixels: unsupported"));
}
