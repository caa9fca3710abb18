// The month header: its labels, its arrow and its toggle.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "menu/daily_element.h"
#include "menu/month_container.h"
#include "tests/support/app_fixture.h"

namespace {

using menu::MonthContainer;
using menu::MonthInfo;

// Builds a month header by hand from two labels, an arrow and a button, then checks what Init and
// button presses do to it. MakeHeader comes first in a test, since it fills object_ and wires the
// header's fields; Init then gives the header its month. The results are read from the labels,
// from Opened and from the arrow's angle, where -90 degrees goes with an open month and 0 with a
// folded one.
class MonthContainerTest : public zelvo_test::AppTest {
 protected:
  MonthContainerTest() : AppTest("zelvo-month", true) {}

  MonthContainer* MakeHeader() {
    object_ = engine::ui::CreateUIObject("Header");
    auto name = engine::ui::CreateUIObject("Name", object_->transform());
    auto done = engine::ui::CreateUIObject("Done", object_->transform());
    auto arrow = engine::ui::CreateUIObject("Arrow", object_->transform());
    auto* header = object_->AddComponent<MonthContainer>();
    header->_monthName = name->AddComponent<engine::ui::Text>();
    header->_textDone = done->AddComponent<engine::ui::Text>();
    header->_arrow = arrow->transform();
    header->m_button = object_->AddComponent<engine::ui::Button>();
    // The frame runs after the fields are wired, so whatever the component does in it finds its
    // labels, arrow and button set.
    frames().RunFrames(1);
    return header;
  }
  float ArrowAngle(MonthContainer* header) {
    // An angle of -90 can read back as 270; 270 - 360 gives the signed value that the tests
    // compare.
    float z = header->_arrow->localEulerAngles().z;
    return z > 180 ? z - 360 : z;
  }

  // Keeps the header's object alive through the test, since MakeHeader returns only a raw pointer
  // to a component on it.
  std::shared_ptr<engine::GameObject> object_;
};

TEST_F(MonthContainerTest, InitShowsTheMonthAndItsCompletedCount) {
  auto* header = MakeHeader();
  MonthInfo month{.numberInSequence = 2, .name = "November", .collapsed = false, .days = 30, .completed = 5};
  header->Init(month, -412);
  EXPECT_EQ(header->_monthName->text(), "November");
  EXPECT_EQ(header->_textDone->text(), "(5/30)");
  EXPECT_FLOAT_EQ(header->transform()->localPosition().y, -412);
  EXPECT_EQ(header->MonthNumber(), 2);
  EXPECT_TRUE(header->Opened());
  EXPECT_NEAR(ArrowAngle(header), -90, 0.01);

  // The same header is initialised again, so Init has to replace the earlier open state and turn
  // the arrow back.
  month.collapsed = true;
  header->Init(month, 0);
  EXPECT_FALSE(header->Opened());
  EXPECT_NEAR(ArrowAngle(header), 0, 0.01);
}

TEST_F(MonthContainerTest, ATapFoldsAndUnfoldsTheMonth) {
  auto* header = MakeHeader();
  // collapsed keeps its default here, and the first press is expected to fold the month, so the
  // test relies on that default meaning open.
  MonthInfo month;
  month.numberInSequence = 3;
  month.days = 31;
  header->Init(month, 0);
  std::vector<std::pair<int, bool>> toggles;
  auto listener = header->OnToggle.Subscribe([&](int month, bool open) { toggles.emplace_back(month, open); });

  header->m_button->Press();
  EXPECT_FALSE(header->Opened());
  EXPECT_NEAR(ArrowAngle(header), 0, 0.01);
  header->m_button->Press();
  EXPECT_TRUE(header->Opened());
  EXPECT_NEAR(ArrowAngle(header), -90, 0.01);
  // An event carries the month's number from Init and the state after the press, so the fold gives
  // {3, false}.
  EXPECT_EQ(toggles, (std::vector<std::pair<int, bool>>{{3, false}, {3, true}}));
}

}  // namespace
