// Renderers keep their triangles in pixels between frames: what changed is
// drawn anew, what did not is not transformed again, and runs of triangles
// outside the view cost nothing. The pictures stay those of drawing every
// frame from scratch.

#include <gtest/gtest.h>

#include <functional>

#include "engine/render/render_context.h"
#include "engine/render/vector_art_renderer.h"
#include "render_support.h"

namespace {

using engine::Color;
using engine::Color32;

class RetainedScene : public render_test::SceneTest {
 protected:
  RetainedScene() : SceneTest(64, 64) {}

  // Copies the packed pixels out of the screen, so a picture can still be compared after later
  // frames have drawn over it.
  std::vector<std::uint32_t> Pixels() {
    const auto& s = graphics.screen();
    return {s.data(), s.data() + s.size()};
  }

  // A running total that is not reset here: tests read it before and after a frame and compare the
  // difference.
  static std::uint64_t Transformed() { return engine::detail::MeshDrawCounts().verticesTransformed; }
};

// A 32 × 32 grid of 2 × 2 squares in one mesh, each its own colour.
std::shared_ptr<engine::Mesh> Checkerboard() {
  std::vector<engine::Vector3> v;
  std::vector<Color> c;
  std::vector<int> t;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // The index of this square's first corner, taken before its corners are added. Squares share
      // no vertices, so 1,024 squares make 4,096 vertices; the second square starts at 4 and its
      // triangles are 4, 5, 6 and 4, 6, 7.
      const int base = static_cast<int>(v.size());
      const float x0 = x * 2.0f, y0 = y * 2.0f;
      v.insert(v.end(), {{x0, y0, 0}, {x0 + 2, y0, 0}, {x0 + 2, y0 + 2, 0}, {x0, y0 + 2, 0}});
      // Red grows with x and green with y, so a picture shifted by a square shows up as different
      // colours; blue alternates. Square (29, 29) gets blue 0 because 58 is even.
      const Color col(x / 31.0f, y / 31.0f, (x + y) % 2 ? 1.0f : 0.0f, 1);
      c.insert(c.end(), 4, col);
      t.insert(t.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
  auto mesh = engine::Mesh::Create("board");
  mesh->SetVertices(std::move(v));
  mesh->SetColors(std::move(c));
  mesh->SetTriangles(std::move(t));
  return mesh;
}

// Each case draws the scene once, changes it and draws again, then compares that picture with one
// from new renderers whose scene had the change before its first draw.
TEST_F(RetainedScene, EveryChangeADrawReadsShowsAsIfDrawnFromScratch) {
  // Each case changes one thing a cached draw depends on; the frame after it
  // must equal the same scene drawn by renderers that never drew before.
  struct Case {
    const char* name;
    std::function<void(engine::Camera*, engine::GameObject* quad, engine::GameObject* parent)> change;
  };
  const Case cases[] = {
      {"own move", [](auto*, auto* q, auto*) { q->transform()->SetLocalPosition({5, 3, 0}); }},
      {"parent move", [](auto*, auto*, auto* p) { p->transform()->SetLocalPosition({-7, 2, 0}); }},
      {"parent scale", [](auto*, auto*, auto* p) { p->transform()->SetLocalScale({0.5f, 0.5f, 1}); }},
      {"reparent", [](auto*, auto* q, auto*) { q->transform()->SetParent(nullptr, false); }},
      {"mesh edit",
       [](auto*, auto* q, auto*) {
         // The lambda's parameters are auto, so the type of q is not known until the call, and the
         // template keyword is needed for the compiler to read the angle brackets as template
         // arguments.
         q->template GetComponent<engine::MeshFilter>()->sharedMesh()->SetVertices(
             {{0, 0, 0}, {20, 0, 0}, {20, 50, 0}, {0, 50, 0}});
       }},
      {"block colour",
       [](auto*, auto* q, auto*) {
         engine::MaterialPropertyBlock b;
         b.SetColor("_Color", Color::green());
         q->template GetComponent<engine::MeshRenderer>()->SetPropertyBlock(b);
       }},
      {"camera pan", [](auto* cam, auto*, auto*) { cam->transform()->SetPosition({40, 30, -10}); }},
      {"camera zoom", [](auto* cam, auto*, auto*) { cam->SetOrthographicSize(8); }},
      {"viewport", [](auto* cam, auto*, auto*) { cam->SetRect({0.25f, 0.25f, 0.5f, 0.5f}); }},
  };
  // Both builds of a case go through this one function, so the two scenes can differ only in when
  // the change is made. The raw pointers are handed out because the local handle ends with the
  // call.
  auto build = [&](engine::GameObject*& quad, engine::GameObject*& parent) {
    auto p = engine::GameObject::Create("parent");
    parent = p.get();
    quad = Quad("quad", 10, 10, 40, 30, 0, Color::red(), parent->transform());
    auto board = engine::GameObject::Create("board", parent->transform());
    // One unit behind the quad, as seen from the camera at z -10, so the quad covers part of the
    // board and draw order matters in the picture too.
    board->transform()->SetLocalPosition({0, 0, 1});
    board->AddComponent<engine::MeshFilter>()->SetSharedMesh(Checkerboard());
    // Given no material or property block, so the board shows the mesh's own vertex colours, while
    // the quad takes its colour from a block. The cases thus run over both ways of colouring.
    board->AddComponent<engine::MeshRenderer>();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* cam = PixelCamera(64, 64);
    engine::GameObject *quad, *parent;
    build(quad, parent);
    // Gives the renderers something to keep. Without this frame the next one would be a first
    // draw, and the comparison would prove nothing.
    graphics.RenderFrame(false);
    c.change(cam, quad, parent);
    graphics.RenderFrame(false);
    // Must be copied before the scene is torn down and drawn again, because the screen is reused.
    const auto cached = Pixels();

    // The same scene, changed before its first draw.
    engine::DestroyImmediate(cam->gameObject());
    engine::DestroyImmediate(parent);
    if (quad->transform()->parent() == nullptr) engine::DestroyImmediate(quad);
    cam = PixelCamera(64, 64);
    build(quad, parent);
    c.change(cam, quad, parent);
    graphics.RenderFrame(false);
    // Compared bit for bit with no tolerance: a cached draw may not differ from a new one by even
    // one step in one channel.
    EXPECT_EQ(cached, Pixels());
    engine::DestroyImmediate(cam->gameObject());
    engine::DestroyImmediate(parent);
    if (quad->transform()->parent() == nullptr) engine::DestroyImmediate(quad);
  }
}

TEST_F(RetainedScene, AStillSceneIsNotTransformedAgain) {
  PixelCamera(64, 64);
  auto* q = Quad("q", 0, 0, 32, 64, 0, Color::red());
  graphics.RenderFrame(false);
  const auto first = Pixels();
  // Read after the first frame, which has to transform the quad, so that only later work is
  // counted.
  const std::uint64_t before = Transformed();
  graphics.RenderFrame(false);
  EXPECT_EQ(Transformed(), before);
  EXPECT_EQ(Pixels(), first);
  q->transform()->SetLocalPosition({8, 0, 0});
  graphics.RenderFrame(false);
  // The quad has four vertices and six indices: moving it transforms each vertex once, not once
  // per triangle corner.
  EXPECT_EQ(Transformed(), before + 4);
  // The quad moved from x 0..32 to 8..40. Pixel 4 was covered and must be background again, which
  // fails if the old triangles are still drawn.
  EXPECT_EQ(ScreenAt(4, 4), (Color32{255, 255, 255, 255}));
  // Pixel 36 was outside the quad before the move and is inside it now.
  EXPECT_EQ(ScreenAt(36, 4), (Color32{255, 0, 0, 255}));
}

TEST_F(RetainedScene, RunsOutsideTheViewAreNotTransformedAndShowWhenPannedTo) {
  // The board is 64 × 64; the camera shows a 16 × 16 corner of it.
  auto* cam = PixelCamera(64, 64);
  // The size is half the view's height, so 8 shows 16 units on 64 pixels. Centred on (8, 8), the
  // view spans 0..16 both ways.
  cam->SetOrthographicSize(8);
  cam->transform()->SetPosition({8, 8, -10});
  auto board = engine::GameObject::Create("board");
  board->AddComponent<engine::MeshFilter>()->SetSharedMesh(Checkerboard());
  board->AddComponent<engine::MeshRenderer>();
  // The counter may already hold work from earlier tests in the same process, so only the growth
  // is used.
  const std::uint64_t before = Transformed();
  graphics.RenderFrame(false);
  const std::uint64_t corner = Transformed() - before;
  // Something in view must be transformed. The view holds 8 × 8 squares, 256 vertices; the upper
  // bound of 1,024 leaves room for runs that reach past its edge.
  EXPECT_GT(corner, 0u);
  EXPECT_LT(corner, 4096u / 4);  // well under the board's 4,096 vertices

  // Panned to the opposite corner: the same as a board drawn there at once.
  cam->transform()->SetPosition({56, 56, -10});
  graphics.RenderFrame(false);
  const auto panned = Pixels();
  // Removed so that the fresh board is the only thing drawn; left in place, the old one could hide
  // a fault in either picture.
  engine::DestroyImmediate(board.get());
  auto fresh = engine::GameObject::Create("fresh");
  fresh->AddComponent<engine::MeshFilter>()->SetSharedMesh(Checkerboard());
  fresh->AddComponent<engine::MeshRenderer>();
  graphics.RenderFrame(false);
  EXPECT_EQ(panned, Pixels());
  // Four pixels per world unit: screen (40, 40) is world (58, 58), square (29, 29).
  EXPECT_TRUE(render_test::Near(ScreenAt(40, 40), Color32(Color(29 / 31.0f, 29 / 31.0f, 0, 1)), 1))
      << render_test::Str(ScreenAt(40, 40));
}

// The steps run in order on the same three objects and build on each other: the last two only make
// sense after the reparent step has moved the child under the other object.
TEST(TransformVersion, MovesWithTheTransformAndItsAncestorsOnly) {
  engine::AppOptions options;
  options.headless = true;
  options.dataDir = render_test::MakeTempDir();
  engine::App app(options, std::make_shared<engine::testing::FakeClock>());
  auto root = engine::GameObject::Create("root");
  auto child = engine::GameObject::Create("child", root->transform());
  auto other = engine::GameObject::Create("other");
  engine::Transform* c = child->transform();
  struct Step {
    const char* name;
    std::function<void()> change;
    // Whether the child's version is expected to change.
    bool moves;
  };
  const Step steps[] = {
      {"own position", [&] { c->SetLocalPosition({1, 0, 0}); }, true},
      {"own rotation", [&] { c->SetLocalEulerAngles({0, 0, 30}); }, true},
      {"own scale", [&] { c->SetLocalScale({2, 2, 2}); }, true},
      {"parent position", [&] { root->transform()->SetPosition({0, 3, 0}); }, true},
      {"another object", [&] { other->transform()->SetPosition({9, 9, 9}); }, false},
      {"reparent", [&] { c->SetParent(other->transform()); }, true},
      {"new parent's move", [&] { other->transform()->SetLocalScale({3, 1, 1}); }, true},
      {"old parent's move", [&] { root->transform()->SetPosition({5, 5, 5}); }, false},
  };
  for (const Step& s : steps) {
    // Read anew for each step, so a step is judged only by its own change.
    const std::uint64_t before = c->Version();
    s.change();
    EXPECT_EQ(c->Version() != before, s.moves) << s.name;
    if (s.moves) {
      // The version must grow, not merely differ, so that a number remembered from an earlier
      // state does not come up again.
      EXPECT_GT(c->Version(), before) << s.name;
    }
  }
  std::error_code ec;
  // The App is shut down before its data folder is deleted. The error code overload keeps a failed
  // removal from throwing.
  app.Shutdown();
  std::filesystem::remove_all(options.dataDir, ec);
}

}  // namespace

namespace {

using engine::Color;
using engine::Color32;

class StillFrames : public render_test::SceneTest {
 protected:
  StillFrames() : SceneTest(32, 32) {}
  // A mark on the screen that only a drawn frame paints over.
  void Scribble() { graphics.screen().Set(0, 0, {1, 2, 3, 4}); }
  // The scenes in these tests paint opaque colours, so a pixel with alpha 4 cannot come from a
  // drawn frame.
  bool Scribbled() { return ScreenAt(0, 0) == Color32{1, 2, 3, 4}; }
};

TEST_F(StillFrames, AFrameWithNoChangeShowsThePreviousImageWithoutDrawing) {
  PixelCamera(32, 32);
  Quad("q", 0, 0, 32, 32, 0, Color::red());
  app.Frame();
  EXPECT_EQ(ScreenAt(0, 0), (Color32{255, 0, 0, 255}));
  // Taken after the first frame, which has to draw, so the two frames that follow account for
  // exactly two more.
  const std::uint64_t still = graphics.stillFrames();
  Scribble();
  app.Frame();
  app.Frame();
  EXPECT_EQ(graphics.stillFrames(), still + 2);
  EXPECT_TRUE(Scribbled());
}

// The cases share one scene and run in order, so each starts from what the earlier ones left: the
// quad must be deactivated before activating it is a change.
TEST_F(StillFrames, EveryKindOfChangeDrawsTheNextFrame) {
  auto* cam = PixelCamera(32, 32);
  auto* q = Quad("q", 0, 0, 32, 32, 0, Color::red());
  auto* r = q->GetComponent<engine::MeshRenderer>();
  // No material uses this texture. Calling Apply on it must still make the next frame draw.
  auto texture = engine::Texture2D::Create(2, 2);
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"move", [&] { q->transform()->SetLocalPosition({1, 0, 0}); }},
      {"property block",
       [&] {
         engine::MaterialPropertyBlock b;
         b.SetColor("_Color", Color::blue());
         r->SetPropertyBlock(b);
       }},
      {"material property", [&] { TintedMaterial()->SetColor(Color::green()); }},
      {"mesh colours", [&] { q->GetComponent<engine::MeshFilter>()->sharedMesh()->EditColors(); }},
      {"camera background", [&] { cam->SetBackgroundColor(Color::black()); }},
      {"camera zoom", [&] { cam->SetOrthographicSize(8); }},
      {"deactivate", [&] { q->SetActive(false); }},
      {"activate", [&] { q->SetActive(true); }},
      {"disable renderer", [&] { r->SetEnabled(false); }},
      {"layer", [&] { q->SetLayer(3); }},
      {"new object", [&] { engine::GameObject::Create("new"); }},
      {"texture pixels", [&] { texture->Apply(); }},
      {"screen size", [&] { graphics.SetScreenSize(40, 32); }},
  };
  for (const Case& c : cases) {
    // This frame takes up whatever the previous case or the setup changed. The one after the
    // scribble must then be still, which shows that the case's own change causes the later draw.
    app.Frame();
    Scribble();
    app.Frame();
    // Stops the test at once: if frames were drawn without a change, the check after the change
    // would pass for the wrong reason.
    ASSERT_TRUE(Scribbled()) << c.name << ": the frame before was drawn";
    c.change();
    app.Frame();
    EXPECT_FALSE(Scribbled()) << c.name;
  }
  // Setting what is already set is no change.
  app.Frame();
  Scribble();
  // Black is what the background case left, and the next line writes the position back to itself,
  // so both setters get equal values and must not count as changes.
  cam->SetBackgroundColor(Color::black());
  q->transform()->SetLocalPosition(q->transform()->localPosition());
  app.Frame();
  EXPECT_TRUE(Scribbled());
}

// Draws from a member of its own: nothing counts its changes.
class Counter : public engine::Renderer {
 public:
  int value = 0;
  // Counts its own calls, which tells how many frames were really drawn.
  void Render(engine::RenderContext&) override { ++value; }
};

TEST_F(StillFrames, RenderersAndOverlaysThatCountNoChangesAreDrawnEveryFrame) {
  PixelCamera(32, 32);
  auto obj = engine::GameObject::Create("counter");
  auto* counter = obj->AddComponent<Counter>();
  app.Frame();
  app.Frame();
  // Nothing in the scene changed between the two frames, yet both had to call the renderer.
  EXPECT_EQ(counter->value, 2);
  // Has to go before the overlay checks: while it exists every frame is drawn, and the tracked
  // overlay at the end would count 2.
  engine::DestroyImmediate(obj.get());

  int overlay = 0;
  const auto id = graphics.AddOverlay(0, [&](engine::RenderContext&) { ++overlay; });
  app.Frame();
  app.Frame();
  EXPECT_EQ(overlay, 2);
  // Removed for the same reason as the counter: an untracked overlay keeps every frame drawing.
  graphics.RemoveOverlay(id);
  int tracked = 0;
  // The last argument says that the overlay's changes are tracked. Adding it makes the first frame
  // draw; the second has no change and is skipped, so the count stays at 1.
  graphics.AddOverlay(0, [&](engine::RenderContext&) { ++tracked; }, true);
  app.Frame();
  app.Frame();
  EXPECT_EQ(tracked, 1);
}

}  // namespace
