// The paged scroll view: a drag goes on to the next page or returns, flings
// past either end come back, the buttons step a page, and the dots follow.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/templates.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_mask.h"
#include "menu/page_visual_points.h"
#include "menu/varnet_scroll_rect.h"
#include "tests/engine/ui/ui_support.h"

namespace menu_test {
namespace {

using engine::Vector2;
using engine::ui::RectTransform;
using menu::VarnetScrollRect;

// Width of the view and of one page. Page i is in view when the content's x is -kPage * i, so page
// 2 rests at -2160.
constexpr float kPage = 1080;

// Builds a pager on its own canvas for each call and remembers its content, so that tests can
// compare the resting position with a page index.
class VarnetScrollRectTest : public ui_test::UITest {
 protected:
  // A horizontal pager over the screen's width (y 100 .. 500) with `pages`
  // pages side by side.
  VarnetScrollRect* MakePager(int pages) {
    auto* canvas = MakeCanvas();
    RectTransform* view = MakeRect("Pager", canvas->transform(), {0, 0}, {0, 0}, {0, 0}, {0, 100}, {kPage, 400});
    view->gameObject()->AddComponent<engine::ui::Image>();
    view->gameObject()->AddComponent<engine::ui::RectMask2D>();
    // The content is as wide as all pages together and hangs from the left edge, so it moves to
    // negative x as the pager goes on.
    RectTransform* content = MakeRect("Content", view, {0, 1}, {0, 1}, {0, 1}, {0, 0}, {kPage * pages, 400});
    for (int i = 0; i < pages; ++i)
      MakeRect("Page" + std::to_string(i), content, {0, 1}, {0, 1}, {0, 1}, {kPage * i, 0}, {500, 400});
    auto* pager = view->gameObject()->AddComponent<VarnetScrollRect>();
    pager->SetContent(content);
    pager->vertical = false;
    // The base scrolling does not hold the content at its ends, so a drag can pull it past the
    // first or last page and the pager itself has to bring it back.
    pager->movementType = VarnetScrollRect::MovementType::Unrestricted;
    // Comes after the content is set and its children exist, because this call collects the pages
    // from them.
    pager->ReInit(/*updateChildrenWidth=*/true, /*withoutPosCorrection=*/false);
    m_content = content;
    return pager;
  }
  float X() const { return m_content->anchoredPosition().x; }
  // Ninety frames give the move to a page time to finish; checks of the position come after it.
  void Settle() { Frame(90); }

  // Content of the pager made last. A test that destroys its canvas must call MakePager again
  // before using X().
  RectTransform* m_content = nullptr;
};

TEST_F(VarnetScrollRectTest, ReInitCollectsThePagesAtTheViewsWidth) {
  VarnetScrollRect* pager = MakePager(3);
  EXPECT_EQ(pager->ElementsCount(), 3);
  EXPECT_EQ(pager->ElementsCurrent(), 0);
  EXPECT_NEAR(m_content->rect().width, 3 * kPage, 1e-3f);
  EXPECT_TRUE(pager->NextAvailable());
  EXPECT_FALSE(pager->PrevAvailable());
}

TEST_F(VarnetScrollRectTest, ADragReleasedGoesToTheNextPageOrBack) {
  struct Case {
    const char* what;
    int startPage;
    float drag;  // finger movement in pixels, + to the right
    int endPage;
  };
  // Of a page's 1080 pixels, 60 is about 6% and springs back, while 300 is about 28% and turns the
  // page. The 400 pixel drags would turn it too, but there is no page on that side.
  const Case cases[] = {
      {"a short drag returns", 0, -60, 0},
      {"a long drag goes on", 0, -300, 1},
      {"back to the previous page", 1, 300, 0},
      {"a fling past the first page", 0, 400, 0},
      {"a fling past the last page", 2, -400, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VarnetScrollRect* pager = MakePager(3);
    // The start page is set before the listener is added, so the list holds only what the drag
    // selects.
    pager->SetIndex(c.startPage);
    Frame();
    std::vector<int> selected;
    auto listen = pager->OnSelectIndex.Subscribe([&](int i) { selected.push_back(i); });
    // The finger starts mid-screen at y 300, inside the view's 100 to 500, and takes 10 steps to
    // its end point.
    Drag({540, 300}, {540 + c.drag, 300}, 10);
    Settle();
    EXPECT_FALSE(pager->Moving());
    EXPECT_EQ(pager->ElementsCurrent(), c.endPage);
    EXPECT_NEAR(X(), -kPage * c.endPage, 1e-3f);
    // A selection is reported even when the drag ends on the page it began on. The assert also
    // keeps back() off an empty vector.
    ASSERT_FALSE(selected.empty());
    EXPECT_EQ(selected.back(), c.endPage);
    engine::Destroy(pager->gameObject()->transform()->root()->gameObject());
    Frame();
  }
}

TEST_F(VarnetScrollRectTest, TheButtonsStepOnePageAndNextStopsAtTheEnd) {
  VarnetScrollRect* pager = MakePager(2);
  Frame();
  int clicks = 0;
  auto listen = pager->OnNavigationButtonClick.Subscribe([&] { ++clicks; });
  pager->NextButtonClick(false);
  pager->NextButtonClick(false);  // ignored while the first step moves
  Settle();
  EXPECT_EQ(pager->ElementsCurrent(), 1);
  EXPECT_NEAR(X(), -kPage, 1e-3f);
  pager->NextButtonClick(false);  // no page beyond the last
  Settle();
  EXPECT_NEAR(X(), -kPage, 1e-3f);
  pager->PrevButtonClick(false);
  Settle();
  EXPECT_EQ(pager->ElementsCurrent(), 0);
  EXPECT_NEAR(X(), 0, 1e-3f);
  // Four button calls raise three click events, so not every call is announced.
  EXPECT_EQ(clicks, 3);
}

TEST_F(VarnetScrollRectTest, TheDotsShowOnePerPageWithTheCurrentOneOpaque) {
  // PageVisualPoints finds its dot by this template name, given in _point; the factory makes a new
  // object on each call.
  engine::Templates::Register("TestDot", [] {
    auto dot = engine::ui::CreateUIObject("Dot");
    dot->AddComponent<engine::ui::Image>();
    return dot;
  });
  for (int pages : {1, 2}) {
    SCOPED_TRACE(pages);
    VarnetScrollRect* pager = MakePager(pages);
    // The dots sit under the pager's own root, so destroying that root at the end of the pass
    // removes both.
    auto* dots = MakeRect("Dots", pager->transform()->root())->gameObject()->AddComponent<menu::PageVisualPoints>();
    dots->_varnetScrollRect = engine::Ref(pager);
    dots->_point = "TestDot";
    // One colour per page, not per dot: the current page's index picks the colour that all dots
    // share. Page 0 makes both red and page 1 makes both blue, and the dots of other pages get
    // alpha 0.5.
    dots->Colors = {engine::Color{1, 0, 0, 1}, engine::Color{0, 0, 1, 1}};
    Frame();
    dots->ReInit();
    // A single page gets no dots at all. The assert also guards the indexing below.
    ASSERT_EQ(dots->Points().size(), pages < 2 ? 0u : 2u);
    if (pages == 2) {
      auto alpha = [&](int i) { return dots->Points()[static_cast<std::size_t>(i)]->GetComponent<engine::ui::Image>()->color(); };
      EXPECT_EQ(alpha(0), (engine::Color{1, 0, 0, 1}));
      EXPECT_EQ(alpha(1), (engine::Color{1, 0, 0, 0.5f}));
      // The dots are recoloured within this call; no frame is run before the checks.
      pager->SetIndex(1);
      EXPECT_EQ(alpha(0), (engine::Color{0, 0, 1, 0.5f}));
      EXPECT_EQ(alpha(1), (engine::Color{0, 0, 1, 1}));
    }
    engine::Destroy(pager->transform()->root()->gameObject());
    Frame();
  }
}

}  // namespace
}  // namespace menu_test
