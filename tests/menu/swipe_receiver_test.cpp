// The swipe receiver: quick horizontal swipes, slow drags, and vertical
// drags handed to the enclosing list.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/image.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/scroll_rect.h"
#include "menu/swipe_receiver.h"
#include "tests/engine/ui/ui_support.h"

namespace menu_test {
namespace {

using engine::Vector2;
using engine::ui::RectTransform;

// Drags a finger over a swipe area that lies inside a vertical list and checks which of the two
// reacts. SetUp builds the list and the area, subscribes to both swipe events, which append to
// m_seen, and runs a frame before the test body touches the screen. Swipes are read from m_seen
// and scrolling from the content's anchored y.
class SwipeReceiverTest : public ui_test::UITest {
 protected:
  // A vertical list over 0,0 .. 1080,1000 whose content holds a swipe area
  // at its top (0 .. 1080 × 600 .. 1000 on screen).
  void SetUp() override {
    UITest::SetUp();
    auto* canvas = MakeCanvas();
    RectTransform* view = MakeRect("List", canvas->transform(), {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1080, 1000});
    view->gameObject()->AddComponent<engine::ui::Image>();
    view->gameObject()->AddComponent<engine::ui::RectMask2D>();
    m_content = MakeRect("Content", view, {0, 1}, {0, 1}, {0, 1}, {0, 0}, {1080, 4000});
    m_list = view->gameObject()->AddComponent<engine::ui::ScrollRect>();
    m_list->SetContent(m_content);
    m_list->horizontal = false;
    // Without inertia the content does not coast on after the finger lifts, so the positions
    // checked do not depend on later frames.
    m_list->inertia = false;
    RectTransform* area = MakeRect("Swipe", m_content, {0, 1}, {0, 1}, {0, 1}, {0, 0}, {1080, 400});
    area->gameObject()->AddComponent<engine::ui::Image>();
    m_swipe = area->gameObject()->AddComponent<menu::SwipeReceiver>();
    m_left = m_swipe->OnSwipeLeft.Subscribe([this] { m_seen.push_back("left"); });
    m_right = m_swipe->OnSwipeRight.Subscribe([this] { m_seen.push_back("right"); });
    Frame();
  }

  RectTransform* m_content = nullptr;
  engine::ui::ScrollRect* m_list = nullptr;
  menu::SwipeReceiver* m_swipe = nullptr;
  std::vector<std::string> m_seen;
  // Kept as members so that the subscriptions outlast SetUp. They are declared after m_seen and so
  // are destroyed before the vector their callbacks write to.
  engine::Subscription m_left, m_right;
};

TEST_F(SwipeReceiverTest, AQuickHorizontalSwipeIsASwipe) {
  // The first two drags cover 300 units, towards smaller x for left and larger x for right; the
  // third covers only 60.
  Drag({800, 800}, {500, 800}, 5);
  Drag({300, 800}, {600, 800}, 5);
  Drag({500, 800}, {560, 800}, 5);  // too short
  EXPECT_EQ(m_seen, (std::vector<std::string>{"left", "right"}));
  EXPECT_NEAR(m_content->anchoredPosition().y, 0, 1e-3f);
}

TEST_F(SwipeReceiverTest, ASlowDragIsNoSwipe) {
  // This is the path of the left swipe above, so only the rest before the finger lifts can make
  // the difference.
  Drag({800, 800}, {500, 800}, 5, /*release=*/false);
  frames().Advance(0.4);  // the finger rests before it lifts
  Up({500, 800});
  EXPECT_TRUE(m_seen.empty());
}

TEST_F(SwipeReceiverTest, AVerticalDragScrollsTheEnclosingList) {
  // The finger goes 20 across and 300 up. The check asks for more than half of that way, so it
  // does not depend on the distance used up before the drag is recognised.
  Drag({500, 700}, {520, 1000}, 10);
  EXPECT_TRUE(m_seen.empty());
  EXPECT_GT(m_content->anchoredPosition().y, 150) << "the list follows the finger";
  EXPECT_FALSE(m_list->isDragging()) << "and its drag ended with the finger's";
}

}  // namespace
}  // namespace menu_test
