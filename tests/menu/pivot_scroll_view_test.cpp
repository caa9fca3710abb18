// The grids' scroll view: drag and press events, and the content kept still
// on screen when the grid relayouts it during a drag.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/ui/image.h"
#include "engine/ui/rect_mask.h"
#include "menu/pivot_scroll_view.h"
#include "tests/engine/ui/ui_support.h"

namespace menu_test {
namespace {

using engine::Vector2;
using engine::ui::RectTransform;
using menu::PivotScrollView;

class PivotScrollViewTest : public ui_test::UITest {
 protected:
  // A vertical view over 100,100 .. 500,500 on screen with content of
  // 400 × 1600 anchored at its top-left.
  PivotScrollView* MakeView(Vector2 contentPivot = {0, 1}) {
    auto* canvas = MakeCanvas();
    m_canvas = canvas->gameObject();
    RectTransform* view = MakeRect("Grid", canvas->transform(), {0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 400});
    view->gameObject()->AddComponent<engine::ui::Image>();
    view->gameObject()->AddComponent<engine::ui::RectMask2D>();
    RectTransform* content = MakeRect("Content", view, {0, 1}, {0, 1}, contentPivot, {0, 0}, {400, 1600});
    auto* scroll = view->gameObject()->AddComponent<PivotScrollView>();
    scroll->SetContent(content);
    scroll->horizontal = false;
    scroll->inertia = false;
    m_content = content;
    return scroll;
  }
  float Y() const { return m_content->anchoredPosition().y; }
  // The content's top edge in world units.
  float Top() const {
    engine::Vector3 corners[4];
    m_content->GetWorldCorners(corners);
    return corners[1].y;
  }
  // A finger down at 300,200 that has dragged the content up by 90 and stays down.
  void Hold() {
    Touch({300, 200});
    for (int i = 1; i <= 10; ++i) Move({300, 200 + 10.0f * i});
  }

  RectTransform* m_content = nullptr;
  engine::GameObject* m_canvas = nullptr;
};

TEST_F(PivotScrollViewTest, DragAndPressEventsFollowTheFinger) {
  PivotScrollView* scroll = MakeView();
  Frame();
  std::vector<std::string> seen;
  auto a = scroll->OnPointerDownCustom.Subscribe([&](auto&) { seen.push_back("down"); });
  auto b = scroll->OnBeginDragging.Subscribe([&](auto&) { seen.push_back(scroll->IsDragging() ? "begin" : "?"); });
  auto c = scroll->OnEndDragging.Subscribe([&](auto&) { seen.push_back(scroll->IsDragging() ? "?" : "end"); });
  auto d = scroll->OnPointerUpCustom.Subscribe([&](auto&) { seen.push_back("up"); });
  Hold();
  EXPECT_TRUE(scroll->IsDragging());
  EXPECT_NEAR(Y(), 90, 1e-3f);
  Up({300, 300});
  EXPECT_FALSE(scroll->IsDragging());
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front(), "down");
  EXPECT_EQ(seen[1], "begin");
  EXPECT_NE(std::find(seen.begin(), seen.end(), "end"), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), "up"), seen.end());
}

TEST_F(PivotScrollViewTest, AJumpUnderADragRightAfterTheContentsHeightChangedIsUndone) {
  struct Case {
    const char* what;
    bool dragging;
    float newHeight;
    float jump;
    int framesBetween;  // frames from the height change to the jump
    bool undone;
  };
  const Case cases[] = {
      {"a relayout during a drag", true, 2000, 600, 0, true},
      {"two frames after the height changed", true, 2000, 600, 2, true},
      {"the height is as it was", true, 1600, 600, 0, false},
      {"a small move", true, 2000, 150, 0, false},
      {"long after the height changed", true, 2000, 600, 4, false},
      {"no drag", false, 2000, 600, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeView();
    Frame();
    if (c.dragging) Hold();
    const float before = Y();
    m_content->SetSizeDelta({400, c.newHeight});
    if (c.framesBetween > 0) Frame(c.framesBetween);
    m_content->SetAnchoredPosition({0, before + c.jump});
    Frame();
    EXPECT_NEAR(Y(), c.undone ? before : before + c.jump, 1e-3f);
    if (c.undone) {
      // The drag goes on from where the content is, without a jump.
      Move({300, 350});
      EXPECT_NEAR(Y(), before + 50, 1e-3f);
    }
    if (c.dragging) Up({300, 350});
    engine::Destroy(m_canvas);
    Frame();
  }
}

TEST_F(PivotScrollViewTest, APivotMovedToTheTopKeepsTheContentStillAndTheDragSteady) {
  PivotScrollView* scroll = MakeView({0, 0});
  scroll->movementType = PivotScrollView::MovementType::Unrestricted;
  Frame();
  Hold();
  ASSERT_TRUE(scroll->IsDragging());
  const float top = Top();
  m_content->SetPivot({0, 1});
  Frame();
  EXPECT_NEAR(Top(), top, 1e-3f) << "nothing moves on screen";
  Move({300, 350});
  EXPECT_NEAR(Top(), top + 50, 1e-3f);
  // And back to the bottom.
  m_content->SetPivot({0, 0});
  Frame();
  EXPECT_NEAR(Top(), top + 50, 1e-3f);
}

}  // namespace
}  // namespace menu_test
