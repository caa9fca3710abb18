// Scroll views: dragging, inertia, elasticity, normalised positions, drags
// handed to an enclosing view, and the page-snapping pager.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/scroll_snap.h"
#include "ui_support.h"

namespace ui_test {
namespace {

using namespace engine::ui;

class ScrollTest : public UITest {
 protected:
  // A scroll view whose viewport covers `x, y, w, h` on screen, with content
  // of `contentSize` anchored at its top-left.
  ScrollRect* MakeScroll(engine::Transform* parent, float x, float y, float w, float h, Vector2 contentSize,
                         bool horizontal, bool vertical, const std::string& name = "Scroll") {
    RectTransform* view = MakeRect(name, parent, {0, 0}, {0, 0}, {0, 0}, {x, y}, {w, h});
    view->gameObject()->AddComponent<Image>();
    view->gameObject()->AddComponent<RectMask2D>();
    RectTransform* content = MakeRect(name + "Content", view, {0, 1}, {0, 1}, {0, 1}, {0, 0}, contentSize);
    auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
    scroll->SetContent(content);
    scroll->horizontal = horizontal;
    scroll->vertical = vertical;
    return scroll;
  }
  static Vector2 Pos(ScrollRect* s) { return s->content()->anchoredPosition(); }
};

TEST_F(ScrollTest, DragMovesTheContentAndNormalisedPositionRunsFromTheTop) {
  Canvas* canvas = MakeCanvas();
  ScrollRect* scroll = MakeScroll(canvas->transform(), 100, 100, 400, 400, {400, 1600}, false, true);
  scroll->inertia = false;
  Frame();
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f, 1e-4f);
  Drag({300, 200}, {300, 500}, 30);  // finger up 300 in steps of 10
  // The drag starts once the finger is 10 pixels (the threshold) away.
  EXPECT_NEAR(Pos(scroll).y, 300 - 10, 1e-3f);
  EXPECT_NEAR(Pos(scroll).x, 0, 1e-4f);
  scroll->SetVerticalNormalizedPosition(0.0f);
  EXPECT_NEAR(Pos(scroll).y, 1200, 1e-3f);
  scroll->SetVerticalNormalizedPosition(0.5f);
  EXPECT_NEAR(Pos(scroll).y, 600, 1e-3f);
  EXPECT_NEAR(scroll->normalizedPosition().y, 0.5f, 1e-4f);
}

TEST_F(ScrollTest, ValueChangedIsRaisedWhenTheContentMoves) {
  Canvas* canvas = MakeCanvas();
  ScrollRect* scroll = MakeScroll(canvas->transform(), 100, 100, 400, 400, {400, 1600}, false, true);
  std::vector<float> seen;
  scroll->onValueChanged.Add([&](Vector2 v) { seen.push_back(v.y); });
  Frame(3);
  EXPECT_TRUE(seen.empty());
  scroll->SetVerticalNormalizedPosition(0.25f);
  Frame();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NEAR(seen[0], 0.25f, 1e-4f);
}

TEST_F(ScrollTest, InertiaDeceleratesToRest) {
  Canvas* canvas = MakeCanvas();
  ScrollRect* scroll = MakeScroll(canvas->transform(), 100, 100, 400, 400, {400, 20000}, false, true);
  Frame();
  Drag({300, 150}, {300, 450}, 5);  // a quick flick upwards
  const float released = Pos(scroll).y;
  const float speed = scroll->velocity().y;
  EXPECT_GT(speed, 1000);
  Frame();
  EXPECT_GT(Pos(scroll).y, released);  // coasting on
  float last = Pos(scroll).y, lastSpeed = scroll->velocity().y;
  int frames = 0;
  while (scroll->velocity().y != 0 && frames < 2000) {
    Frame();
    ++frames;
    EXPECT_LE(scroll->velocity().y, lastSpeed + 1e-3f);  // only ever slower
    EXPECT_GE(Pos(scroll).y, last);
    last = Pos(scroll).y;
    lastSpeed = scroll->velocity().y;
  }
  EXPECT_LT(frames, 2000);
  Frame(10);
  EXPECT_EQ(Pos(scroll).y, last);  // at rest
  // 0.135 of the speed is left after one second: the coast is bounded.
  EXPECT_LT(last - released, speed / 1.5f);
}

TEST_F(ScrollTest, StopMovementStopsAtOnce) {
  Canvas* canvas = MakeCanvas();
  ScrollRect* scroll = MakeScroll(canvas->transform(), 100, 100, 400, 400, {400, 20000}, false, true);
  Frame();
  Drag({300, 150}, {300, 450}, 5);
  Frame(2);
  ASSERT_GT(scroll->velocity().y, 0);
  scroll->StopMovement();
  const float at = Pos(scroll).y;
  Frame(5);
  EXPECT_EQ(Pos(scroll).y, at);
  EXPECT_EQ(scroll->velocity(), Vector2(0, 0));
}

TEST_F(ScrollTest, ElasticityPullsBackAnOverscroll) {
  Canvas* canvas = MakeCanvas();
  ScrollRect* scroll = MakeScroll(canvas->transform(), 100, 100, 400, 400, {400, 1600}, false, true);
  Frame();
  // Drag down at the top: the content follows, less and less.
  Drag({300, 450}, {300, 150}, 6, false);
  const float stretched = Pos(scroll).y;
  EXPECT_LT(stretched, -10);
  EXPECT_GT(stretched, -290);  // rubber band: less than the finger moved
  Up({300, 150});
  Frame(60);
  EXPECT_NEAR(Pos(scroll).y, 0, 0.5f);
  EXPECT_EQ(scroll->velocity().y, 0);

  // Clamped never goes past the edge; unrestricted stays where it is left.
  scroll->movementType = ScrollRect::MovementType::Clamped;
  Drag({300, 450}, {300, 150}, 6);
  EXPECT_NEAR(Pos(scroll).y, 0, 1e-3f);
  scroll->movementType = ScrollRect::MovementType::Unrestricted;
  scroll->inertia = false;
  Drag({300, 450}, {300, 150}, 6);
  Frame(30);
  EXPECT_LT(Pos(scroll).y, -200);
}

TEST_F(ScrollTest, CrossAxisDragGoesToTheEnclosingScrollView) {
  Canvas* canvas = MakeCanvas();
  ScrollRect* outer = MakeScroll(canvas->transform(), 0, 0, 1000, 1000, {1000, 5000}, false, true, "Outer");
  outer->inertia = false;
  // A horizontal row inside the outer content, near its top.
  ScrollRect* row = MakeScroll(outer->content(), 0, 4600, 1000, 300, {3000, 300}, true, false, "Row");
  row->inertia = false;
  Frame();
  // The row sits at screen y 600..900.
  Drag({500, 650}, {500, 850}, 20);  // vertical, in steps of 10: the outer view scrolls
  EXPECT_NEAR(Pos(outer).y, 200 - 10, 1e-3f);
  EXPECT_NEAR(Pos(row).x, 0, 1e-3f);
  EXPECT_FALSE(outer->isDragging());

  outer->content()->SetAnchoredPosition({0, 0});
  Drag({800, 650}, {500, 660}, 30);  // mostly horizontal: the row scrolls
  EXPECT_NEAR(Pos(row).x, -290, 1.0f);
  EXPECT_NEAR(Pos(outer).y, 0, 1e-3f);

  // Without the hand-off the row keeps the vertical drag to itself.
  row->passCrossAxisDrag = false;
  Drag({500, 650}, {500, 850}, 20);
  EXPECT_NEAR(Pos(outer).y, 0, 1e-3f);
}

TEST_F(ScrollTest, NothingScrollsWhileInputIsOff) {
  Canvas* canvas = MakeCanvas();
  ScrollRect* scroll = MakeScroll(canvas->transform(), 100, 100, 400, 400, {400, 1600}, false, true);
  scroll->scrollSensitivity = 50;
  Frame();
  eventSystem()->SetEnabled(false);
  Drag({300, 150}, {300, 450}, 10);
  engine::testing::InputInjector::MouseMove({300, 300});
  engine::testing::InputInjector::Wheel({0, -2});
  Frame(10);
  EXPECT_EQ(Pos(scroll), Vector2(0, 0));
  // Switched off during a drag: the view lets go and settles.
  eventSystem()->SetEnabled(true);
  Drag({300, 450}, {300, 150}, 10, false);
  EXPECT_TRUE(scroll->isDragging());
  eventSystem()->SetEnabled(false);
  EXPECT_FALSE(scroll->isDragging());
  Frame(60);
  EXPECT_NEAR(Pos(scroll).y, 0, 0.5f);
}

TEST_F(ScrollTest, DragsOnACameraCanvasMoveInCanvasUnits) {
  auto camGo = engine::GameObject::Create("Camera");
  camGo->transform()->SetPosition({3, -2, -10});
  auto* cam = camGo->AddComponent<engine::Camera>();
  cam->SetOrthographicSize(5);
  Canvas* canvas = MakeCanvas();
  canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
  canvas->SetWorldCamera(cam);
  auto* scaler = canvas->gameObject()->AddComponent<CanvasScaler>();
  scaler->referenceResolution = {2160, 3840};  // half scale: one unit is half a pixel
  Frame();
  ASSERT_FLOAT_EQ(canvas->scaleFactor(), 0.5f);
  ScrollRect* scroll = MakeScroll(canvas->transform(), 200, 200, 800, 800, {800, 4000}, false, true);
  scroll->inertia = false;
  Frame();
  // The view covers screen pixels 100..500; drag inside it, 10 pixels a frame.
  Drag({300, 120}, {300, 420}, 30);
  EXPECT_NEAR(Pos(scroll).y, (300 - 10) * 2, 0.5f);
}

TEST_F(ScrollTest, WheelScrollsTheView) {
  Canvas* canvas = MakeCanvas();
  ScrollRect* scroll = MakeScroll(canvas->transform(), 100, 100, 400, 400, {400, 1600}, false, true);
  scroll->scrollSensitivity = 50;
  scroll->movementType = ScrollRect::MovementType::Clamped;
  Frame();
  engine::testing::InputInjector::MouseMove({300, 300});
  engine::testing::InputInjector::Wheel({0, -2});  // towards the user: further down the list
  Frame();
  EXPECT_NEAR(Pos(scroll).y, 100, 1e-3f);
}

class SnapTest : public ScrollTest {
 protected:
  void SetUp() override {
    ScrollTest::SetUp();
    Canvas* canvas = MakeCanvas();
    scroll = MakeScroll(canvas->transform(), 0, 0, 500, 300, {10, 10}, true, false, "Pager");
    for (int i = 0; i < 4; ++i) MakeRect("Page", scroll->content());
    snap = scroll->gameObject()->AddComponent<HorizontalScrollSnap>();
    snap->OnSelectionPageChangedEvent.Add([this](int page) { pages.push_back(page); });
    Frame();
  }
  void Settle() {
    for (int i = 0; i < 300 && snap->isMoving(); ++i) Frame();
  }
  ScrollRect* scroll = nullptr;
  HorizontalScrollSnap* snap = nullptr;
  std::vector<int> pages;
};

TEST_F(SnapTest, PagesSitSideBySideAsWideAsTheView) {
  EXPECT_EQ(snap->pageCount(), 4);
  EXPECT_NEAR(scroll->content()->rect().width, 2000, 1e-3f);
  auto* page2 = static_cast<RectTransform*>(scroll->content()->GetChild(2));
  EXPECT_NEAR(page2->rect().width, 500, 1e-3f);
  EXPECT_NEAR(page2->rect().height, 300, 1e-3f);
  EXPECT_NEAR(page2->anchoredPosition().x, 1250, 1e-3f);
  EXPECT_EQ(snap->CurrentPage(), 0);
}

TEST_F(SnapTest, ReleaseSettlesOnTheNearestPage) {
  // A slow drag of 300 to the left: nearest is page 1.
  Drag({400, 150}, {100, 150}, 40);
  Settle();
  EXPECT_EQ(snap->CurrentPage(), 1);
  EXPECT_NEAR(Pos(scroll).x, -500, 1e-3f);
  // A slow short drag returns to the page it started on.
  Drag({400, 150}, {300, 150}, 40);
  Settle();
  EXPECT_EQ(snap->CurrentPage(), 1);
  EXPECT_NEAR(Pos(scroll).x, -500, 1e-3f);
  EXPECT_EQ(pages, (std::vector<int>{0, 1}));  // the first page is reported at the start
}

TEST_F(SnapTest, QuickSwipeTurnsOnePage) {
  Drag({300, 150}, {180, 150}, 4);  // 120 in four frames
  Settle();
  EXPECT_EQ(snap->CurrentPage(), 1);
  Drag({180, 150}, {300, 150}, 4);  // and back
  Settle();
  EXPECT_EQ(snap->CurrentPage(), 0);
  // Never past the last page.
  snap->GoToScreen(3, true);
  Drag({300, 150}, {180, 150}, 4);
  Settle();
  EXPECT_EQ(snap->CurrentPage(), 3);
}

TEST_F(SnapTest, GoToScreenMovesAndReportsThePage) {
  snap->GoToScreen(2);
  EXPECT_TRUE(snap->isMoving());
  Settle();
  EXPECT_EQ(snap->CurrentPage(), 2);
  EXPECT_NEAR(Pos(scroll).x, -1000, 1e-3f);
  ASSERT_FALSE(pages.empty());
  EXPECT_EQ(pages.back(), 2);
  snap->GoToScreen(9, true);
  EXPECT_EQ(snap->CurrentPage(), 3);
  // A page added later is laid out on request.
  MakeRect("Page", scroll->content());
  snap->UpdateLayout();
  EXPECT_EQ(snap->pageCount(), 5);
  snap->GoToScreen(4, true);
  EXPECT_NEAR(Pos(scroll).x, -2000, 1e-3f);
}

}  // namespace
}  // namespace ui_test
