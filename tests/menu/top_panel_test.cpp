// The title bar over the menu pages, and scroll views that scroll only
// when their content overflows, with faded edges.

#include <gtest/gtest.h>

#include "engine/ui/image.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "menu/scroll_enable_if_need.h"
#include "menu/top_panel.h"
#include "tabs_support.h"

namespace menu_test {
namespace {

using engine::ui::ScrollRect;

// Adds one builder to TabsTest. It makes a vertical scroll view whose content can be shorter or
// taller than the view, so a test picks overflow through contentHeight alone.
class TopPanelTest : public TabsTest {
 protected:
  // A scroll view over 0,0 .. 400,400 with content of the given height.
  ScrollRect* MakeScroll(const std::string& name, engine::Transform* parent, float contentHeight) {
    RectTransform* view = MakeRect(name, parent, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {400, 400});
    view->gameObject()->AddComponent<engine::ui::Image>();
    view->gameObject()->AddComponent<engine::ui::RectMask2D>();
    // The content hangs from the view's top left corner, so an anchored y of 0 shows its top and a
    // larger y means it is scrolled further down.
    RectTransform* content = MakeRect(name + "Content", view, {0, 1}, {0, 1}, {0, 1}, {0, 0}, {400, contentHeight});
    auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
    scroll->SetContent(content);
    // Only vertical movement is left, as the content is exactly as wide as the view.
    scroll->horizontal = false;
    return scroll;
  }
};

TEST_F(TopPanelTest, TheBarIsOpaqueOnTheGridsAndFadesInAsTheDailyPageScrolls) {
  auto* canvas = MakeCanvas();
  menu::TabToggles* bar = MakeBar("Menu", 4);
  // A static member, so it outlives one panel and has to point at this test's bar before any tab
  // is tapped.
  menu::PageTabToggle::menuTabs = engine::Ref(bar);
  // 2000 of content in a 400 view leaves 1600 of travel, so the offsets used below, up to 40, are
  // all within the scroll range.
  ScrollRect* daily = MakeScroll("Daily", canvas->transform(), 2000);
  menu::TopPanel* panel = nullptr;
  engine::ui::Image* background = nullptr;
  engine::ui::Image* separator = nullptr;
  {
    engine::BuildScope scope;
    RectTransform* top = MakeRect("TopPanel", canvas->transform());
    background = top->gameObject()->AddComponent<engine::ui::Image>();
    separator = MakeRect("Separator", top)->gameObject()->AddComponent<engine::ui::Image>();
    panel = top->gameObject()->AddComponent<menu::TopPanel>();
    // The panel's references are all set inside the build scope, before the first frame runs.
    panel->m_backgroundImage = engine::Ref(background);
    panel->m_topSeparator = engine::Ref<engine::ui::Graphic>(separator);
    panel->m_tabSystem = engine::Ref(bar);
    panel->m_dailyScroll = engine::Ref(daily);
  }
  Frame(3);
  EXPECT_EQ(background->color(), (engine::Color{1, 1, 1, 1}));
  EXPECT_FALSE(separator->enabled());

  // Tab 1 is the daily page. At scroll 0 the bar takes the red, green and blue of TopPanel::gray
  // with alpha 0, and the separator is switched on.
  Tap(bar, 1);
  EXPECT_EQ(background->color(), (engine::Color{menu::TopPanel::gray.r, menu::TopPanel::gray.g, menu::TopPanel::gray.b, 0}));
  EXPECT_TRUE(separator->enabled());
  struct Case {
    float y;
    float alpha;
  };
  // Alpha is the scroll offset over 6, capped at 1: 3 / 6 gives 0.5, while 6, 19 and 40 all give
  // 1. The last case goes back to 0 to show that the fade also runs backwards.
  for (const Case c : {Case{3, 0.5f}, Case{6, 1}, Case{19, 1}, Case{40, 1}, Case{0, 0}}) {
    SCOPED_TRACE(c.y);
    daily->content()->SetAnchoredPosition({0, c.y});
    Frame();
    EXPECT_NEAR(background->color().a, c.alpha, 1e-5f);
    EXPECT_NEAR(separator->color().a, c.alpha, 1e-5f);
  }

  // The daily page is left while scrolled, so the next tab must bring back opaque white on its own
  // account, not because the offset happened to be 0.
  daily->content()->SetAnchoredPosition({0, 40});
  Tap(bar, 2);
  EXPECT_EQ(background->color(), (engine::Color{1, 1, 1, 1}));
  EXPECT_FALSE(separator->enabled());
}

TEST_F(TopPanelTest, AScrollingTextScrollsOnlyWhenItOverflowsAndFadesItsEdges) {
  struct Case {
    float contentHeight;
    bool scrolls;
  };
  // Against the view's height of 400, content of 300 fits and content of 1600 overflows by 1200.
  for (const Case c : {Case{300, false}, Case{1600, true}}) {
    SCOPED_TRACE(c.contentHeight);
    auto* canvas = MakeCanvas();
    engine::ui::Image* topGrad = nullptr;
    engine::ui::Image* botGrad = nullptr;
    ScrollRect* scroll = nullptr;
    menu::ScrollText* text = nullptr;
    {
      engine::BuildScope scope;
      scroll = MakeScroll("Text", canvas->transform(), c.contentHeight);
      topGrad = MakeRect("Top", canvas->transform())->gameObject()->AddComponent<engine::ui::Image>();
      botGrad = MakeRect("Bottom", canvas->transform())->gameObject()->AddComponent<engine::ui::Image>();
      text = scroll->gameObject()->AddComponent<menu::ScrollText>();
      text->m_topGrad = engine::Ref(topGrad);
      text->m_botGrad = engine::Ref(botGrad);
    }
    scroll->content()->SetAnchoredPosition({0, 100});  // the layout settles from elsewhere
    int ended = 0;
    // Subscribed before the first frame, since the event is raised during the frames that follow.
    // It must come exactly once, also when the text needs no scrolling.
    auto listen = text->OnStartEnded.Subscribe([&] { ++ended; });
    Frame(4);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(text->IsNeedScroll(), c.scrolls);
    EXPECT_EQ(scroll->enabled(), c.scrolls);
    EXPECT_EQ(topGrad->gameObject()->activeSelf(), c.scrolls);
    EXPECT_EQ(botGrad->gameObject()->activeSelf(), c.scrolls);
    if (c.scrolls) {
      EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4f) << "it starts at the top";
      // At the top nothing is hidden above, so the top fade is clear, while the bottom fade shows
      // that more text follows.
      EXPECT_EQ(topGrad->color().a, 0);
      EXPECT_EQ(botGrad->color().a, 1);
      scroll->SetVerticalNormalizedPosition(0);  // at the bottom
      Frame();
      EXPECT_NEAR(topGrad->color().a, 1, 1e-4f);
      EXPECT_NEAR(botGrad->color().a, 0, 1e-4f);
      // 0.05 of the 1200 overflow, 60 units, is now hidden above the view. That shows half of the
      // top fade, and the bottom is still far enough away for a full one.
      scroll->SetVerticalNormalizedPosition(0.95f);
      Frame();
      EXPECT_NEAR(topGrad->color().a, 0.5f, 1e-3f);
      EXPECT_NEAR(botGrad->color().a, 1, 1e-4f);
    }
    engine::Destroy(canvas->gameObject());
    Frame();
  }
}

}  // namespace
}  // namespace menu_test
