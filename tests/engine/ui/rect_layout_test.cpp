// Rectangles from anchors and pivots, the layout groups and the fitters.

#include <gtest/gtest.h>

#include "engine/render/texture.h"
#include "engine/templates.h"

#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/image.h"
#include "engine/ui/sprite.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/horizontal_layout_group.h"
#include "engine/ui/vertical_layout_group.h"
#include "engine/ui/grid_layout_group.h"
#include "engine/ui/table_layout_group.h"
#include "engine/ui/content_size_fitter.h"
#include "engine/ui/aspect_ratio_fitter.h"
#include "engine/ui/rect_transform.h"
#include "ui_support.h"

namespace ui_test {
namespace {

using engine::Rect;
using engine::Vector3;
using namespace engine::ui;

// Compares within a thousandth of a unit, because the edges come out of float sums of anchors,
// pivots and scales.
void ExpectRect(const Rect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.x, x, 1e-3f);
  EXPECT_NEAR(r.y, y, 1e-3f);
  EXPECT_NEAR(r.width, w, 1e-3f);
  EXPECT_NEAR(r.height, h, 1e-3f);
}

// World rectangle (bottom-left and size) of a RectTransform.
Rect WorldRect(RectTransform* rt) {
  // Corner 0 is the bottom-left and corner 2 the top-right. Two opposite corners describe the
  // rectangle only while it is not rotated, which holds for the transforms in these tests.
  Vector3 c[4];
  rt->GetWorldCorners(c);
  return Rect::MinMaxRect(c[0].x, c[0].y, c[2].x, c[2].y);
}

class RectTransformTest : public UITest {};

TEST_F(RectTransformTest, AnchorsAndPivotsPlaceTheRectangle) {
  struct Case {
    const char* what;
    Vector2 anchorMin, anchorMax, pivot, position, size;
    Rect world;  // parent is 400 × 200 with its bottom-left at the origin
  };
  // Each anchor is a fraction of the parent, the position moves the pivot from there, and the size
  // is added to the span between the anchors. For the top-left row the anchor is (0, 200), the
  // pivot lands on (10, 180), and a height of 50 below it gives a bottom of 130. For the row with
  // margins the width is 400 - 20 = 380.
  const Case cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {150, 75, 100, 50}},
      {"top-left corner, pivot top-left", {0, 1}, {0, 1}, {0, 1}, {10, -20}, {100, 50}, {10, 130, 100, 50}},
      {"bottom-right, pivot centre", {1, 0}, {1, 0}, {0.5f, 0.5f}, {-50, 25}, {100, 50}, {300, 0, 100, 50}},
      {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {10, 20, 380, 160}},
      {"stretched width, fixed height at top", {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {0, 30}, {0, 160, 400, 30}},
      {"stretched, pivot off centre keeps offsets", {0, 0}, {1, 1}, {0, 0}, {5, 5}, {-10, -10}, {5, 5, 390, 190}},
  };
  auto parentGo = CreateUIObject("Parent");
  auto* parent = static_cast<RectTransform*>(parentGo->transform());
  // A pivot in the bottom-left corner at position (0, 0) puts that corner on the world origin, so
  // the expected world rectangles can be read as coordinates inside the parent.
  parent->SetPivot({0, 0});
  parent->SetSizeDelta({400, 200});
  parent->SetAnchoredPosition({0, 0});
  for (const Case& c : cases) {
    // The trace adds the row's name to a failure, which would otherwise point at the same line for
    // all the rows.
    SCOPED_TRACE(c.what);
    RectTransform* rt = MakeRect(c.what, parent, c.anchorMin, c.anchorMax, c.pivot, c.position, c.size);
    const Rect w = WorldRect(rt);
    ExpectRect(w, c.world.x, c.world.y, c.world.width, c.world.height);
    // The local rectangle is relative to the pivot.
    ExpectRect(rt->rect(), -c.pivot.x * c.world.width, -c.pivot.y * c.world.height, c.world.width, c.world.height);
  }
}

TEST_F(RectTransformTest, ParentResizeMovesAndStretchesChildren) {
  RectTransform* parent = MakeRect("Parent", nullptr, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {400, 200});
  RectTransform* stretched = MakeRect("Stretched", parent, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20});
  RectTransform* grandchild = MakeRect("Grandchild", stretched, {1, 1}, {1, 1}, {1, 1}, {0, 0}, {10, 10});
  RectTransform* topRight = MakeRect("TopRight", parent, {1, 1}, {1, 1}, {1, 1}, {0, 0}, {50, 50});
  // No frame runs after the resize, so the rectangles have to be right as soon as they are read,
  // down to the grandchild.
  parent->SetSizeDelta({600, 300});
  ExpectRect(WorldRect(stretched), 10, 10, 580, 280);
  // The stretched parent now ends at (590, 290), and the 10 × 10 grandchild hangs from that corner
  // by its own top-right pivot, which gives (580, 280).
  ExpectRect(WorldRect(grandchild), 580, 280, 10, 10);
  ExpectRect(WorldRect(topRight), 550, 250, 50, 50);
  // The rectangle moved only because its anchor did; the stored offset from the anchor must not be
  // rewritten by a parent's resize.
  EXPECT_EQ(topRight->anchoredPosition(), Vector2(0, 0));
}

TEST_F(RectTransformTest, OffsetsSizesAndEdges) {
  RectTransform* parent = MakeRect("Parent", nullptr, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {400, 200});
  RectTransform* rt = MakeRect("Child", parent, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  // The minimum offset is measured from the lower anchor and the maximum from the upper one, so
  // negative maximum values pull the top-right corner inwards: x runs from 10 to 400 - 30 = 370
  // and y from 20 to 200 - 40 = 160.
  rt->SetOffsetMin({10, 20});
  rt->SetOffsetMax({-30, -40});
  ExpectRect(WorldRect(rt), 10, 20, 360, 140);
  EXPECT_EQ(rt->offsetMin(), Vector2(10, 20));
  EXPECT_EQ(rt->offsetMax(), Vector2(-30, -40));

  // The anchors stay 400 apart, so a width of 100 has to be stored as a size delta of 100 - 400 =
  // -300.
  rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 100);
  EXPECT_NEAR(rt->rect().width, 100, 1e-3f);
  EXPECT_NEAR(rt->sizeDelta().x, -300, 1e-3f);

  // An edge call settles one axis only, so a vertical and a horizontal call together fix the
  // rectangle. An inset of 15 from the top with height 50 puts the bottom at 200 - 15 - 50 = 135.
  rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 15, 50);
  rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, 5, 80);
  ExpectRect(WorldRect(rt), 5, 135, 80, 50);
  // The same rectangle is now tied to the opposite edges, which shows that a call replaces the
  // earlier placement on its axis: 400 - 0 - 40 = 360 for x, and simply the inset of 10 for y.
  rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Right, 0, 40);
  rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Bottom, 10, 20);
  ExpectRect(WorldRect(rt), 360, 10, 40, 20);
}

TEST_F(RectTransformTest, PlacingTheTransformMovesTheAnchoredPosition) {
  RectTransform* parent = MakeRect("Parent", nullptr, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {400, 200});
  RectTransform* rt = MakeRect("Child", parent, {0, 1}, {0, 1}, {0, 1}, {0, 0}, {50, 50});
  // The local position is measured from the parent's pivot at the bottom-left, the anchored one
  // from the anchor at (0, 200), so y = 150 becomes 150 - 200 = -50.
  rt->SetLocalPosition({30, 150, 0});
  EXPECT_NEAR(rt->anchoredPosition().x, 30, 1e-4f);
  EXPECT_NEAR(rt->anchoredPosition().y, -50, 1e-4f);
  // A pivot change keeps the anchored position, so the rectangle moves.
  rt->SetPivot({1, 1});
  // The pivot point stays at (30, 150) and is now the top-right corner, so the 50 × 50 rectangle
  // reaches back to (-20, 100).
  ExpectRect(WorldRect(rt), -20, 100, 50, 50);
  // Re-parenting keeps the world place by default.
  RectTransform* other = MakeRect("Other", nullptr, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 200});
  // With the world place kept, the anchored position must be recomputed against the new parent:
  // the pivot at world x = 30 is -70 from the left edge at 100.
  rt->SetParent(other, true);
  ExpectRect(WorldRect(rt), -20, 100, 50, 50);
  rt->SetParent(parent, false);
  // Passing false keeps the values held under the other parent instead of the world place, so x is
  // still -70 and the rectangle jumps.
  EXPECT_NEAR(rt->anchoredPosition().x, -20 - 100 + 50, 1e-3f);
}

TEST_F(RectTransformTest, CanvasScalerBlendsWidthAndHeightLogarithmically) {
  // The scaler stands alone here, without a game object or canvas, because ScaleFor works from its
  // own fields and the size passed in.
  CanvasScaler scaler;
  scaler.referenceResolution = {1080, 1920};
  struct Case {
    Vector2 screen;
    float match, expected;
  } cases[] = {
      {{1080, 1920}, 0.0f, 1.0f},
      {{540, 960}, 0.5f, 0.5f},
      {{1440, 1920}, 0.0f, 1440.0f / 1080.0f},
      {{1440, 1920}, 1.0f, 1.0f},
      // Half way between ×2 in width and ×1 in height: 2^0.5.
      {{2160, 1920}, 0.5f, 1.41421356f},
  };
  for (const auto& c : cases) {
    scaler.matchWidthOrHeight = c.match;
    // The blend is made on the logarithms of the two ratios. For 2160 × 1920 these are 1 and 0 in
    // base 2, whose middle 0.5 gives 2^0.5 = 1.414, where a plain average of the ratios would give
    // 1.5.
    EXPECT_NEAR(scaler.ScaleFor(c.screen), c.expected, 1e-4f) << c.screen.x << "x" << c.screen.y << " m=" << c.match;
  }
  // Expand takes the smaller of the ratios 2 and 1 and Shrink the larger. The match value left at
  // 0.5 by the last row has no say in either mode.
  scaler.screenMatchMode = CanvasScaler::ScreenMatchMode::Expand;
  EXPECT_NEAR(scaler.ScaleFor({2160, 1920}), 1.0f, 1e-5f);
  scaler.screenMatchMode = CanvasScaler::ScreenMatchMode::Shrink;
  EXPECT_NEAR(scaler.ScaleFor({2160, 1920}), 2.0f, 1e-5f);
}

TEST_F(RectTransformTest, OverlayCanvasCoversTheScreenInCanvasUnits) {
  Canvas* canvas = MakeCanvas();
  auto* scaler = canvas->gameObject()->AddComponent<CanvasScaler>();
  scaler->referenceResolution = {540, 960};
  // The scaler's result is read only after a frame has run.
  Frame();
  auto* rt = static_cast<RectTransform*>(canvas->transform());
  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2.0f);
  // The local rectangle is in canvas units, the 1080 × 1920 screen divided by the scale of 2, and
  // is centred on the pivot. The world corners below are in pixels.
  ExpectRect(rt->rect(), -270, -480, 540, 960);
  ExpectRect(WorldRect(rt), 0, 0, 1080, 1920);
}

// ---- layout groups ----

class LayoutTest : public UITest {
 protected:
  // Each call makes a canvas of its own for the panel. Where the panel lands on it does not
  // matter, because InPanel measures children against the panel's own corner.
  RectTransform* Panel(Vector2 size) { return MakeRect("Panel", MakeCanvas()->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {0, 0}, size); }
  static RectTransform* Child(RectTransform* parent, Vector2 size, float preferredW = -1, float preferredH = -1,
                              float flexibleW = -1) {
    RectTransform* rt = MakeRect("Child", parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, size);
    // A value of -1 means that the property is not set. The element is added only if at least one
    // value is given, so a test that later fetches LayoutElement from a child must have passed
    // one.
    if (preferredW >= 0 || preferredH >= 0 || flexibleW >= 0) {
      auto* le = rt->gameObject()->AddComponent<LayoutElement>();
      le->SetPreferredWidth(preferredW);
      le->SetPreferredHeight(preferredH);
      le->SetFlexibleWidth(flexibleW);
    }
    return rt;
  }
  // Position of a child's rectangle relative to the panel's top-left, y down.
  static Rect InPanel(RectTransform* panel, RectTransform* child) {
    const Rect p = WorldRect(panel), c = WorldRect(child);
    // World y points up while layouts count down from the top, so the distance is taken between
    // the two top edges.
    return {c.x - p.x, p.yMax() - c.yMax(), c.width, c.height};
  }
};

TEST_F(LayoutTest, VerticalGroupUsesPaddingSpacingAndAlignment) {
  RectTransform* panel = Panel({300, 400});
  auto* group = panel->gameObject()->AddComponent<VerticalLayoutGroup>();
  // The order is left, right, top, bottom: 10 and 20 leave an inner width of 300 - 30 = 270, and
  // the first child starts 30 below the top.
  group->SetPadding({10, 20, 30, 40});
  group->SetSpacing(5);
  // With control and expansion both off the children keep their own sizes, and the group decides
  // only where they go.
  group->SetChildControlWidth(false);
  group->SetChildControlHeight(false);
  group->SetChildForceExpandWidth(false);
  group->SetChildForceExpandHeight(false);
  group->SetChildAlignment(engine::TextAnchor::UpperCenter);
  RectTransform* a = Child(panel, {100, 50});
  RectTransform* b = Child(panel, {200, 60});
  Frame();
  // Inner width 270 from x = 10: centred children.
  const Rect ra = InPanel(panel, a), rb = InPanel(panel, b);
  ExpectRect(ra, 10 + (270 - 100) / 2.0f, 30, 100, 50);
  // The second child starts below the first one and the spacing: 30 + 50 + 5 = 85. Being wider, it
  // is centred at x = 45 and the first at 95.
  ExpectRect(rb, 10 + (270 - 200) / 2.0f, 30 + 50 + 5, 200, 60);
  // The preferred height adds up padding, children and spacing to 185. It does not depend on the
  // panel's actual 400.
  EXPECT_NEAR(group->preferredHeight(), 30 + 50 + 5 + 60 + 40, 1e-3f);

  group->SetChildAlignment(engine::TextAnchor::LowerRight);
  Frame();
  // The block of 115 sits on the bottom padding, flush right.
  ExpectRect(InPanel(panel, b), 300 - 20 - 200, 400 - 40 - 60, 200, 60);
  ExpectRect(InPanel(panel, a), 300 - 20 - 100, 400 - 40 - 60 - 5 - 50, 100, 50);
}

TEST_F(LayoutTest, HorizontalGroupControlsAndExpandsChildren) {
  RectTransform* panel = Panel({500, 100});
  auto* group = panel->gameObject()->AddComponent<HorizontalLayoutGroup>();
  group->SetPadding({10, 10, 5, 5});
  group->SetSpacing(20);
  group->SetChildForceExpandWidth(false);
  // Only height is expanded, so the children fill 100 - 5 - 5 = 90 although they prefer 30, while
  // spare width goes to the flexible child alone.
  group->SetChildForceExpandHeight(true);
  RectTransform* a = Child(panel, {0, 0}, 100, 30);
  RectTransform* b = Child(panel, {0, 0}, 50, 30, 1);  // flexible: takes the rest
  RectTransform* c = Child(panel, {0, 0}, 80, 30);
  Frame();
  // Rest: 500 - 20 padding - 40 spacing - 230 preferred = 210 to the flexible child.
  ExpectRect(InPanel(panel, a), 10, 5, 100, 90);
  // The child starts after the left padding, the first child and one spacing: 10 + 100 + 20 = 130.
  // Its 260 places the third child at 410, which ends at 490, exactly at the right padding.
  ExpectRect(InPanel(panel, b), 130, 5, 50 + 210, 90);
  ExpectRect(InPanel(panel, c), 130 + 260 + 20, 5, 80, 90);

  // Switching a child off closes the gap by the next frame.
  b->gameObject()->SetActive(false);
  Frame(2);
  // The inactive child gives up its spacing as well as its width, so the third child takes its
  // place at 130. It keeps its width of 80, since nothing left in the group is flexible.
  ExpectRect(InPanel(panel, c), 130, 5, 80, 90);
}

TEST_F(LayoutTest, HorizontalGroupShrinksTowardsMinimumWhenShort) {
  RectTransform* panel = Panel({200, 50});
  auto* group = panel->gameObject()->AddComponent<HorizontalLayoutGroup>();
  group->SetChildForceExpandWidth(false);
  RectTransform* a = Child(panel, {0, 0}, 200, -1);
  RectTransform* b = Child(panel, {0, 0}, 200, -1);
  // The element exists because Child was given a preferred width. The minimum sets how far the
  // group may shrink it.
  a->GetComponent<LayoutElement>()->SetMinWidth(50);
  b->GetComponent<LayoutElement>()->SetMinWidth(50);
  Frame();
  // Between the minimum (100) and preferred (400) totals: 1/3 of the way.
  EXPECT_NEAR(InPanel(panel, a).width, 100, 1e-3f);
  EXPECT_NEAR(InPanel(panel, b).x, 100, 1e-3f);
}

TEST_F(LayoutTest, GridPlacesCellsByCornerAxisAndConstraint) {
  RectTransform* panel = Panel({400, 400});
  auto* grid = panel->gameObject()->AddComponent<GridLayoutGroup>();
  grid->SetCellSize({100, 50});
  grid->SetSpacing({10, 20});
  grid->SetPadding({5, 5, 7, 7});
  std::vector<RectTransform*> cells;
  // The 1 × 1 size given here is overwritten, because a grid gives its children the cell size.
  for (int i = 0; i < 5; ++i) cells.push_back(Child(grid->rectTransform(), {1, 1}));
  Frame();
  // Flexible: floor((400 - 10 + 10) / 110) = 3 columns.
  ExpectRect(InPanel(panel, cells[0]), 5, 7, 100, 50);
  // Cells repeat every 100 + 10 = 110 across and 50 + 20 = 70 down, so the third cell sits two
  // steps right of the padding and the fourth opens the next row.
  ExpectRect(InPanel(panel, cells[2]), 5 + 220, 7, 100, 50);
  ExpectRect(InPanel(panel, cells[3]), 5, 7 + 70, 100, 50);

  grid->SetConstraint(GridLayoutGroup::Constraint::FixedColumnCount);
  grid->SetConstraintCount(2);
  grid->SetStartCorner(GridLayoutGroup::Corner::UpperRight);
  Frame();
  // Two columns, filled from the right: cell 0 is in the right column.
  ExpectRect(InPanel(panel, cells[0]), 5 + 110, 7, 100, 50);
  ExpectRect(InPanel(panel, cells[1]), 5, 7, 100, 50);
  // The fifth cell opens the third row, two steps of 70 down. Rows start at the right, so it
  // stands in the right column with an empty place to its left.
  ExpectRect(InPanel(panel, cells[4]), 5 + 110, 7 + 140, 100, 50);
  // Five cells in two columns need 3 rows, with spacing between the rows only: 14 + 150 + 40 =
  // 204.
  EXPECT_NEAR(grid->preferredHeight(), 14 + 3 * 50 + 2 * 20, 1e-3f);

  grid->SetStartCorner(GridLayoutGroup::Corner::UpperLeft);
  // Cells now run down a column before moving right. The fixed count of 2 still means columns, so
  // five cells make ceil(5 / 2) = 3 rows and the fourth cell heads the second column.
  grid->SetStartAxis(GridLayoutGroup::Axis::Vertical);
  grid->SetChildAlignment(engine::TextAnchor::UpperCenter);
  Frame();
  // Column-major, 3 rows; the 2-column block (210 wide) is centred.
  const float left = 5 + (390 - 210) / 2.0f;
  ExpectRect(InPanel(panel, cells[1]), left, 7 + 70, 100, 50);
  ExpectRect(InPanel(panel, cells[3]), left + 110, 7, 100, 50);
}

TEST_F(LayoutTest, TableLayoutUsesColumnWidthsAndRowHeights) {
  RectTransform* panel = Panel({400, 300});
  auto* table = panel->gameObject()->AddComponent<TableLayoutGroup>();
  // Two widths make two columns, so the third child wraps into a second row.
  table->SetColumnWidths({100, 150});
  table->SetMinimumRowHeight(40);
  table->SetRowSpacing(4);
  table->SetColumnSpacing(6);
  RectTransform* a = Child(panel, {1, 1});
  RectTransform* b = Child(panel, {1, 1}, -1, 60);
  RectTransform* c = Child(panel, {1, 1});
  Frame();
  // A row is as high as its tallest child's preferred height but no lower than the minimum. The
  // first child therefore gets 60 from its neighbour, and the third, alone in its row, gets 40 and
  // starts at 60 + 4 = 64.
  ExpectRect(InPanel(panel, a), 0, 0, 100, 60);
  ExpectRect(InPanel(panel, b), 106, 0, 150, 60);
  ExpectRect(InPanel(panel, c), 0, 64, 100, 40);
}

TEST_F(LayoutTest, ContentSizeFitterTakesThePreferredSize) {
  RectTransform* panel = Panel({10, 10});
  auto* group = panel->gameObject()->AddComponent<VerticalLayoutGroup>();
  group->SetPadding({4, 4, 6, 6});
  group->SetSpacing(10);
  // The fitter sits on the same object as the group and sizes the panel from the preferred size
  // that the group reports, so children and panel are settled in one rebuild.
  auto* fitter = panel->gameObject()->AddComponent<ContentSizeFitter>();
  fitter->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
  fitter->SetHorizontalFit(ContentSizeFitter::FitMode::PreferredSize);
  Child(panel, {0, 0}, 120, 30);
  RectTransform* second = Child(panel, {0, 0}, 80, 45);
  Frame();
  EXPECT_NEAR(panel->rect().height, 6 + 30 + 10 + 45 + 6, 1e-3f);
  // Across a vertical group the widest child counts, not the sum: 4 + 120 + 4 = 128.
  EXPECT_NEAR(panel->rect().width, 128, 1e-3f);
  // A change on a child has to reach the fitter on its parent by the next frame, without the test
  // asking for a rebuild.
  second->GetComponent<LayoutElement>()->SetPreferredHeight(100);
  Frame();
  EXPECT_NEAR(panel->rect().height, 6 + 30 + 10 + 100 + 6, 1e-3f);
}

TEST_F(LayoutTest, ContentSizeFitterFollowsAnImage) {
  RectTransform* panel = Panel({10, 10});
  auto* image = panel->gameObject()->AddComponent<Image>();
  auto texture = engine::Texture2D::Create(64, 32);
  // Here no group is involved: the image reports its sprite's 64 × 32 as the preferred size, and
  // the fitter takes it from there.
  image->SetSprite(Sprite::Create(texture));
  auto* fitter = panel->gameObject()->AddComponent<ContentSizeFitter>();
  fitter->SetHorizontalFit(ContentSizeFitter::FitMode::PreferredSize);
  fitter->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
  Frame();
  EXPECT_NEAR(panel->rect().width, 64, 1e-3f);
  EXPECT_NEAR(panel->rect().height, 32, 1e-3f);
}

TEST_F(LayoutTest, AspectRatioFitterModes) {
  RectTransform* parent = Panel({400, 200});
  RectTransform* rt = Child(parent, {100, 100});
  auto* fitter = rt->gameObject()->AddComponent<AspectRatioFitter>();
  fitter->SetAspectRatio(2.0f);
  fitter->SetAspectMode(AspectRatioFitter::AspectMode::WidthControlsHeight);
  // No frame has run, so the mode takes effect as it is set: a width of 100 at a ratio of 2 gives
  // a height of 50.
  EXPECT_NEAR(rt->rect().height, 50, 1e-3f);
  // The current height is passed back unchanged, because in this mode it belongs to the fitter and
  // follows from the new width: 300 / 2 = 150.
  rt->SetSizeDelta({300, rt->sizeDelta().y});
  EXPECT_NEAR(rt->rect().height, 150, 1e-3f);
  fitter->SetAspectMode(AspectRatioFitter::AspectMode::HeightControlsWidth);
  EXPECT_NEAR(rt->rect().width, 300, 1e-3f);

  fitter->SetAspectRatio(1.0f);
  fitter->SetAspectMode(AspectRatioFitter::AspectMode::FitInParent);
  // The largest square inside 400 × 200 has a side of 200 and is centred, leaving 100 on the left
  // and right.
  ExpectRect(InPanel(parent, rt), 100, 0, 200, 200);
  fitter->SetAspectMode(AspectRatioFitter::AspectMode::EnvelopeParent);
  // The smallest square that covers the parent has a side of 400 and sticks out by 100 above and
  // below, hence the negative y.
  ExpectRect(InPanel(parent, rt), 0, -100, 400, 400);
  // The parent grows: the fitter follows.
  parent->SetSizeDelta({600, 200});
  Frame();
  EXPECT_NEAR(rt->rect().width, 600, 1e-3f);
}

TEST_F(LayoutTest, OnlyDirtyLayoutsAreRebuilt) {
  RectTransform* panel = Panel({300, 300});
  auto* group = panel->gameObject()->AddComponent<VerticalLayoutGroup>();
  Child(panel, {0, 0}, 10, 10);
  Frame();
  // The baseline is taken after the first frame, so the rebuilds caused by creating the objects
  // are not counted.
  const long before = LayoutRebuilder::RebuildCount();
  Frame(5);
  EXPECT_EQ(LayoutRebuilder::RebuildCount(), before);
  group->SetSpacing(3);
  Frame();
  // The exact count matters: one changed property must cause one rebuild, neither none nor one for
  // each element involved.
  EXPECT_EQ(LayoutRebuilder::RebuildCount(), before + 1);
}

TEST_F(LayoutTest, TemplateCellsJoinTheGrid) {
  engine::Templates::Register("TestCell", [] {
    auto root = CreateUIObject("TestCell");
    auto* rt = static_cast<RectTransform*>(root->transform());
    rt->SetSizeDelta({10, 10});
    root->AddComponent<Image>();
    // Stretched anchors with a size delta of -4 keep the label 2 units inside the cell on each
    // side, whatever size the grid gives the cell.
    RectTransform* label = MakeRect("Label", rt, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-4, -4});
    label->gameObject()->AddComponent<Image>();
    return root;
  });
  RectTransform* panel = Panel({300, 300});
  auto* grid = panel->gameObject()->AddComponent<GridLayoutGroup>();
  grid->SetCellSize({50, 40});
  std::vector<std::shared_ptr<engine::GameObject>> cells;
  // Each cell is built by name from the registered factory and joins the panel at once, so the
  // grid finds the seven children in the order of creation.
  for (int i = 0; i < 7; ++i) cells.push_back(engine::Instantiate("TestCell", panel));
  Frame();
  auto* cell6 = static_cast<RectTransform*>(cells[6]->transform());
  ExpectRect(InPanel(panel, cell6), 0, 40, 50, 40);  // 6 columns of 50 in 300: the second row
  auto* label = static_cast<RectTransform*>(cell6->Find("Label"));
  ASSERT_NE(label, nullptr);
  // The label must follow the grid's cell size, not the template's 10 × 10: inside a 50 × 40 cell
  // at (0, 40) it starts at (2, 42) and measures 46 × 36.
  ExpectRect(InPanel(panel, label), 2, 42, 46, 36);
  // The registration is global and not tied to the fixture, so the name would otherwise remain for
  // later tests.
  engine::Templates::Unregister("TestCell");
}

TEST_F(LayoutTest, ForcedRebuildAppliesAtOnce) {
  RectTransform* panel = Panel({300, 300});
  auto* group = panel->gameObject()->AddComponent<VerticalLayoutGroup>();
  group->SetChildControlHeight(true);
  // With expansion on, the single child would be stretched over the panel's 300. Off, it gets its
  // preferred 42.
  group->SetChildForceExpandHeight(false);
  RectTransform* child = Child(panel, {0, 0}, 10, 42);
  // The result is read with no frame in between, so the forced call alone must have laid the panel
  // out.
  LayoutRebuilder::ForceRebuildLayoutImmediate(panel);
  EXPECT_NEAR(child->rect().height, 42, 1e-3f);
}

}  // namespace
}  // namespace ui_test
