// Pointer events: taps, drags, the drag threshold, hit order, enter/exit,
// the input switch, and buttons and toggles on top of them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/selectable.h"
#include "engine/ui/button.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"
#include "ui_support.h"

namespace ui_test {
namespace {

using namespace engine::ui;
using engine::testing::InputInjector;

// Records every pointer event it gets, by name.
class Recorder : public engine::Component,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IInitializePotentialDragHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler,
                 public IScrollHandler {
 public:
  std::vector<std::string> events;
  // Joins the names with single spaces, so a test can compare a whole sequence, order included,
  // with one string.
  std::string Joined() const {
    std::string s;
    for (const auto& e : events) s += (s.empty() ? "" : " ") + e;
    return s;
  }
  // Matches whole entries only: a scroll is found as "scroll 2", not as "scroll".
  int Count(const std::string& name) const {
    int n = 0;
    for (const auto& e : events) n += e == name;
    return n;
  }
  void OnPointerDown(PointerEventData&) override { events.push_back("down"); }
  void OnPointerUp(PointerEventData&) override { events.push_back("up"); }
  void OnPointerClick(PointerEventData&) override { events.push_back("click"); }
  void OnPointerEnter(PointerEventData&) override { events.push_back("enter"); }
  void OnPointerExit(PointerEventData&) override { events.push_back("exit"); }
  void OnInitializePotentialDrag(PointerEventData&) override { events.push_back("init"); }
  void OnBeginDrag(PointerEventData&) override { events.push_back("begin"); }
  void OnDrag(PointerEventData&) override { events.push_back("drag"); }
  void OnEndDrag(PointerEventData&) override { events.push_back("end"); }
  // The vertical delta is cut to an integer and made part of the name, so different wheel steps
  // can be told apart.
  void OnScroll(PointerEventData& d) override { events.push_back("scroll " + std::to_string(static_cast<int>(d.scrollDelta.y))); }
};

// Only clicks and presses.
class ClickOnly : public engine::Component, public IPointerDownHandler, public IPointerClickHandler {
 public:
  // Plain counters suit the tests that ask which object was hit, not in what order events came.
  int downs = 0, clicks = 0;
  void OnPointerDown(PointerEventData&) override { ++downs; }
  void OnPointerClick(PointerEventData&) override { ++clicks; }
};

// Each test builds canvases and boxes, puts a recording component or a real control on them,
// drives the pointer and then reads what arrived. Touch, Move and Up are the separate steps of a
// gesture, and Tap is a complete press and release. Calls made directly on InputInjector take
// effect in the next Frame().
class EventsTest : public UITest {
 protected:
  // An image at a screen rectangle (bottom-left x, y; size) on `parent`.
  RectTransform* Box(engine::Transform* parent, float x, float y, float w, float h, const std::string& name = "Box") {
    // With the three leading points at zero, x and y count from the parent's bottom-left corner. A
    // box at 10,10 inside one at 100,100 therefore starts at 110,110 on the screen.
    RectTransform* rt = MakeRect(name, parent, {0, 0}, {0, 0}, {0, 0}, {x, y}, {w, h});
    // The Image is what the pointer hits; an object without a graphic would be passed over.
    rt->gameObject()->AddComponent<Image>();
    return rt;
  }
};

TEST_F(EventsTest, TapDeliversDownUpAndOneClick) {
  Canvas* canvas = MakeCanvas();
  RectTransform* box = Box(canvas->transform(), 100, 100, 200, 200);
  auto* rec = box->gameObject()->AddComponent<Recorder>();
  Tap({150, 150});
  // The potential-drag notice follows the press even when no drag comes of it, and lifting the
  // finger also ends the hover, hence the final exit.
  EXPECT_EQ(rec->Joined(), "enter down init up click exit");
}

TEST_F(EventsTest, ButtonClickFiresOnce) {
  Canvas* canvas = MakeCanvas();
  RectTransform* box = Box(canvas->transform(), 100, 100, 200, 200);
  auto* button = box->gameObject()->AddComponent<Button>();
  int clicks = 0;
  button->onClick.Add([&] { ++clicks; });
  Tap({150, 150});
  EXPECT_EQ(clicks, 1);
  // Further frames show that the click is not repeated later.
  Frame(3);
  EXPECT_EQ(clicks, 1);
  // Released somewhere else: no click.
  Touch({150, 150});
  // The box spans 100 to 300 on both axes, so this release is well outside it.
  Up({600, 600});
  EXPECT_EQ(clicks, 1);
  // A disabled button does not click.
  button->SetInteractable(false);
  Tap({150, 150});
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventsTest, EventsBubbleToTheFirstParentThatHandlesThem) {
  Canvas* canvas = MakeCanvas();
  RectTransform* outer = Box(canvas->transform(), 0, 0, 500, 500, "Outer");
  RectTransform* inner = Box(outer, 100, 100, 100, 100, "Inner");
  auto* outerClicks = outer->gameObject()->AddComponent<ClickOnly>();
  // Label has an Image but no handlers, so it takes the hit and the event climbs past Inner to
  // Outer.
  auto* label = Box(inner, 10, 10, 20, 20, "Label");
  (void)label;
  Tap({115, 115});  // on the label, inside inner and outer
  EXPECT_EQ(outerClicks->downs, 1);
  EXPECT_EQ(outerClicks->clicks, 1);
  // A handler lower down takes it instead.
  auto* innerClicks = inner->gameObject()->AddComponent<ClickOnly>();
  // The same point now stops at Inner, so Outer's click count stays at 1.
  Tap({115, 115});
  EXPECT_EQ(innerClicks->clicks, 1);
  EXPECT_EQ(outerClicks->clicks, 1);
}

TEST_F(EventsTest, MovingPastTheThresholdStartsADragAndNoClick) {
  Canvas* canvas = MakeCanvas();
  // Set explicitly so the distances below have a known limit: 106 is 6 pixels from the press, 112
  // is 12.
  eventSystem()->SetPixelDragThreshold(10);
  RectTransform* box = Box(canvas->transform(), 0, 0, 600, 600);
  auto* rec = box->gameObject()->AddComponent<Recorder>();
  Touch({100, 100});
  Move({106, 100});  // inside the threshold
  EXPECT_EQ(rec->Count("begin"), 0);
  Move({112, 100});  // past it
  Move({130, 100});
  Up({130, 100});
  // The move to 112 yields both begin and the first drag, the move to 130 the second drag. The
  // move to 106 leaves no trace.
  EXPECT_EQ(rec->Joined(), "enter down init begin drag drag up end exit");
  EXPECT_EQ(rec->Count("click"), 0);

  // Back inside the threshold before lifting: still a drag, still no click.
  rec->events.clear();
  Touch({100, 100});
  // At 25 pixels the drag has begun, and returning to the start point does not turn it back into a
  // tap.
  Move({125, 100});
  Move({100, 100});
  Up({100, 100});
  EXPECT_EQ(rec->Count("begin"), 1);
  EXPECT_EQ(rec->Count("click"), 0);
}

TEST_F(EventsTest, DragHandlerAboveAButtonTakesTheDragAndTheButtonIsLetGo) {
  Canvas* canvas = MakeCanvas();
  RectTransform* list = Box(canvas->transform(), 0, 0, 800, 800, "List");
  auto* dragger = list->gameObject()->AddComponent<Recorder>();
  // Cell lies inside List. The press goes to Cell's button, while the drag goes up to List, the
  // nearest object here that handles drags.
  RectTransform* cell = Box(list, 100, 100, 200, 200, "Cell");
  auto* button = cell->gameObject()->AddComponent<Button>();
  int clicks = 0;
  button->onClick.Add([&] { ++clicks; });
  Touch({150, 150});
  EXPECT_TRUE(button->isPointerDown());
  Move({150, 180});
  EXPECT_FALSE(button->isPointerDown());  // pointer-up when the drag began
  // The lift is still over Cell, so a click is missing only because the button had already been
  // released when the drag began.
  Up({150, 180});
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(dragger->Count("begin"), 1);
  EXPECT_EQ(dragger->Count("end"), 1);
  // A plain tap on it still clicks.
  Tap({150, 150});
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventsTest, HitsFollowDrawingOrderAndRaycastTargets) {
  Canvas* canvas = MakeCanvas();
  RectTransform* below = Box(canvas->transform(), 0, 0, 400, 400, "Below");
  // Same rectangle and same parent: the later sibling is drawn on top and is hit first.
  RectTransform* above = Box(canvas->transform(), 0, 0, 400, 400, "Above");
  auto* recBelow = below->gameObject()->AddComponent<ClickOnly>();
  auto* recAbove = above->gameObject()->AddComponent<ClickOnly>();
  Tap({50, 50});
  EXPECT_EQ(recAbove->clicks, 1);
  EXPECT_EQ(recBelow->clicks, 0);
  // Not a raycast target: taps go through it.
  above->GetComponent<Image>()->SetRaycastTarget(false);
  Tap({50, 50});
  EXPECT_EQ(recBelow->clicks, 1);
  // A canvas group that does not block raycasts: likewise.
  above->GetComponent<Image>()->SetRaycastTarget(true);
  // The Image is a raycast target again at this point, so only the group can be what lets the tap
  // through.
  auto* group = above->gameObject()->AddComponent<CanvasGroup>();
  group->SetBlocksRaycasts(false);
  Tap({50, 50});
  EXPECT_EQ(recBelow->clicks, 2);
  EXPECT_EQ(recAbove->clicks, 1);
}

TEST_F(EventsTest, OverlappingCanvasesDeliverToTheTopOne) {
  Canvas* back = MakeCanvas("Back", 5);
  Canvas* front = MakeCanvas("Front", 10);
  // Made first, drawn last: the sorting order decides, not creation order.
  RectTransform* frontBox = Box(front->transform(), 0, 0, 500, 500, "FrontBox");
  // BackBox is created last but sits on the canvas with order 5, below FrontBox's 10.
  RectTransform* backBox = Box(back->transform(), 0, 0, 500, 500, "BackBox");
  auto* recFront = frontBox->gameObject()->AddComponent<ClickOnly>();
  auto* recBack = backBox->gameObject()->AddComponent<ClickOnly>();
  Tap({100, 100});
  EXPECT_EQ(recFront->clicks, 1);
  EXPECT_EQ(recBack->clicks, 0);
  // Front drops from order 10 to 0, under Back's 5, and the same tap changes receiver without any
  // object being rebuilt.
  front->SetSortingOrder(0);
  Tap({100, 100});
  EXPECT_EQ(recBack->clicks, 1);
  // The canvas switched off lets everything through to the other.
  back->SetEnabled(false);
  Tap({100, 100});
  // One click from the first tap and one from this one; the tap in between went to Back.
  EXPECT_EQ(recFront->clicks, 2);
}

TEST_F(EventsTest, MasksClipHitTests) {
  Canvas* canvas = MakeCanvas();
  RectTransform* viewport = MakeRect("Viewport", canvas->transform(), {0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 200});
  viewport->gameObject()->AddComponent<RectMask2D>();
  // On the screen Content runs from x 100 to 700, but the mask ends at 300. A tap at x 150 counts,
  // while one at 450 hits only the clipped part.
  RectTransform* content = Box(viewport, 0, 0, 600, 200, "Content");  // runs past the right edge
  auto* rec = content->gameObject()->AddComponent<ClickOnly>();
  Tap({150, 150});
  EXPECT_EQ(rec->clicks, 1);
  Tap({450, 150});  // on the content, but outside the mask
  EXPECT_EQ(rec->clicks, 1);
}

TEST_F(EventsTest, EnterAndExitFollowTheTouch) {
  Canvas* canvas = MakeCanvas();
  RectTransform* a = Box(canvas->transform(), 0, 0, 100, 100, "A");
  RectTransform* b = Box(canvas->transform(), 200, 0, 100, 100, "B");
  auto* ra = a->gameObject()->AddComponent<Recorder>();
  auto* rb = b->gameObject()->AddComponent<Recorder>();
  Touch({50, 50});
  // B covers x 200 to 300, so this single move leaves A and enters B.
  Move({250, 50});
  Up({250, 50});
  EXPECT_EQ(ra->Count("enter"), 1);
  EXPECT_EQ(ra->Count("exit"), 1);
  EXPECT_EQ(rb->Count("enter"), 1);
  // B's exit comes from the lift, since a touch that has ended hovers over nothing.
  EXPECT_EQ(rb->Count("exit"), 1);
  // Released over B, pressed on A: A's press gets its up, nobody a click.
  EXPECT_EQ(ra->Count("up"), 1);
  // A click needs press and release on the same object, so neither box gets one.
  EXPECT_EQ(ra->Count("click") + rb->Count("click"), 0);
}

TEST_F(EventsTest, TouchesAreSeparatePointers) {
  Canvas* canvas = MakeCanvas();
  RectTransform* a = Box(canvas->transform(), 0, 0, 100, 100, "A");
  RectTransform* b = Box(canvas->transform(), 500, 500, 100, 100, "B");
  auto* ra = a->gameObject()->AddComponent<ClickOnly>();
  auto* rb = b->gameObject()->AddComponent<ClickOnly>();
  // Both fingers go down before a single Frame(), so the two presses have to be told apart within
  // one frame.
  InputInjector::TouchDown(0, {50, 50});
  InputInjector::TouchDown(1, {550, 550});
  Frame();
  EXPECT_EQ(ra->downs, 1);
  EXPECT_EQ(rb->downs, 1);
  // The argument is the touch id used above, so this asks about the second finger alone.
  EXPECT_TRUE(eventSystem()->IsPointerOverGameObject(1));
  InputInjector::TouchUp(1, {550, 550});
  Frame();
  EXPECT_EQ(rb->clicks, 1);
  // Finger 0 is still down on A; lifting finger 1 must not complete its tap.
  EXPECT_EQ(ra->clicks, 0);
  InputInjector::TouchUp(0, {50, 50});
  Frame();
  EXPECT_EQ(ra->clicks, 1);
}

TEST_F(EventsTest, CancelledTouchDoesNotClick) {
  Canvas* canvas = MakeCanvas();
  RectTransform* box = Box(canvas->transform(), 0, 0, 300, 300);
  auto* rec = box->gameObject()->AddComponent<Recorder>();
  Touch({50, 50});
  InputInjector::TouchCancel(0);
  Frame();
  // The press still gets its up, so a pressed control can let go, but a cancelled touch does not
  // count as a click even though it never left the box.
  EXPECT_EQ(rec->Count("up"), 1);
  EXPECT_EQ(rec->Count("click"), 0);
}

TEST_F(EventsTest, WheelScrollsWhatIsUnderTheMouse) {
  Canvas* canvas = MakeCanvas();
  RectTransform* box = Box(canvas->transform(), 0, 0, 300, 300);
  auto* rec = box->gameObject()->AddComponent<Recorder>();
  InputInjector::MouseMove({100, 100});
  InputInjector::Wheel({0, 2});
  Frame();
  // The complete record is a single scroll: in this test, moving the mouse over the box sends no
  // enter.
  EXPECT_EQ(rec->Joined(), "scroll 2");
  InputInjector::MouseMove({900, 900});
  InputInjector::Wheel({0, 1});
  Frame();
  // The second wheel step has a delta of 1 and happens at 900,900, outside the 300-pixel box, so
  // its name must be absent.
  EXPECT_EQ(rec->Count("scroll 1"), 0);
}

TEST_F(EventsTest, DisabledEventSystemDeliversNothing) {
  Canvas* canvas = MakeCanvas();
  RectTransform* box = Box(canvas->transform(), 0, 0, 600, 600);
  auto* rec = box->gameObject()->AddComponent<Recorder>();
  // Recorder and Button share one object, so the test sees both the raw events and the click they
  // lead to.
  auto* button = box->gameObject()->AddComponent<Button>();
  int clicks = 0;
  button->onClick.Add([&] { ++clicks; });
  eventSystem()->SetEnabled(false);
  Tap({100, 100});
  Drag({100, 100}, {300, 100}, 5);
  InputInjector::MouseMove({100, 100});
  InputInjector::Wheel({0, 1});
  Frame();
  EXPECT_TRUE(rec->events.empty()) << rec->Joined();
  EXPECT_EQ(clicks, 0);
  // A disabled event system is no longer the current one, and this test has no other to take its
  // place.
  EXPECT_EQ(EventSystem::current(), nullptr);

  // Switched off in the middle of a drag: the drag ends at once, and the
  // finger still down is ignored after switching back on.
  eventSystem()->SetEnabled(true);
  Touch({100, 100});
  Move({200, 100});
  Move({250, 100});
  // Clearing here leaves only what switching off sends.
  rec->events.clear();
  eventSystem()->SetEnabled(false);
  // No frame has run since the switch, so the drag's end and the exit are sent from within
  // SetEnabled.
  EXPECT_EQ(rec->Joined(), "end exit");
  rec->events.clear();
  eventSystem()->SetEnabled(true);
  // This touch began before the system was switched off, so its moves and its lift are dropped
  // until a new press starts.
  Move({300, 100});
  Up({300, 100});
  EXPECT_TRUE(rec->events.empty()) << rec->Joined();
  EXPECT_EQ(clicks, 0);
  // And the next tap works again.
  Tap({100, 100});
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventsTest, ToggleGroupKeepsOneOn) {
  Canvas* canvas = MakeCanvas();
  auto groupGo = CreateUIObject("Group", canvas->transform());
  // Anchors from corner to corner with a zero size delta stretch the group over the whole canvas,
  // so the toggle positions below can be read as screen positions.
  static_cast<RectTransform*>(groupGo->transform())->SetAnchors({0, 0}, {1, 1});
  static_cast<RectTransform*>(groupGo->transform())->SetSizeDelta({0, 0});
  auto* group = groupGo->AddComponent<ToggleGroup>();
  std::vector<Toggle*> toggles;
  std::vector<int> changes(3, 0);
  for (int i = 0; i < 3; ++i) {
    // The toggles start at x 100, 300 and 500 and are 100 wide, so the taps at 350,150 land on the
    // second one.
    RectTransform* box = Box(groupGo->transform(), 100.0f + 200 * i, 100, 100, 100, "Toggle");
    auto* t = box->gameObject()->AddComponent<Toggle>();
    t->SetGroup(group);
    // The index is captured by value because the callback runs after the loop; changes by
    // reference, as it outlives the taps.
    t->onValueChanged.Add([&changes, i](bool) { ++changes[i]; });
    toggles.push_back(t);
  }
  Frame();  // the group's start turns the first one on
  EXPECT_TRUE(toggles[0]->isOn());
  Tap({350, 150});
  EXPECT_FALSE(toggles[0]->isOn());
  EXPECT_TRUE(toggles[1]->isOn());
  EXPECT_EQ(group->ActiveToggles().size(), 1u);
  // Tapping the one that is on cannot switch it off.
  Tap({350, 150});
  EXPECT_TRUE(toggles[1]->isOn());
  // With this allowed, the same tap that had no effect before turns the toggle off and leaves the
  // group with none on.
  group->SetAllowSwitchOff(true);
  Tap({350, 150});
  EXPECT_FALSE(toggles[1]->isOn());
  EXPECT_FALSE(group->AnyTogglesOn());
  toggles[2]->SetIsOnWithoutNotify(true);
  // The third toggle was never tapped and was only switched on without notice, so its counter is
  // still zero.
  EXPECT_EQ(changes[2], 0);
}

TEST_F(EventsTest, ButtonTintFollowsThePress) {
  Canvas* canvas = MakeCanvas();
  RectTransform* box = Box(canvas->transform(), 0, 0, 300, 300);
  auto* button = box->gameObject()->AddComponent<Button>();
  ColorBlock colors;
  colors.pressedColor = {0.5f, 0.5f, 0.5f, 1};
  // The fade takes 0.1 s and each check comes after 0.2 s, so the colour has reached its target
  // and is not caught halfway.
  colors.fadeDuration = 0.1f;
  button->SetColors(colors);
  Image* image = box->GetComponent<Image>();
  Touch({50, 50});
  frames().Advance(0.2);
  EXPECT_NEAR(image->rendererColor().r, 0.5f, 1e-3f);
  Up({50, 50});
  frames().Advance(0.2);
  EXPECT_NEAR(image->rendererColor().r, 1.0f, 1e-3f);
  button->SetInteractable(false);
  frames().Advance(0.2);
  // Only the pressed colour and the fade time were changed, so this compares with the default
  // disabled colour of the same block.
  EXPECT_NEAR(image->rendererColor().a, colors.disabledColor.a, 1e-3f);
}

}  // namespace
}  // namespace ui_test

namespace ui_test {
namespace {

TEST_F(EventsTest, CanvasGroupThatIsNotInteractableDisablesButtons) {
  Canvas* canvas = MakeCanvas();
  RectTransform* panel = Box(canvas->transform(), 0, 0, 500, 500, "Panel");
  RectTransform* box = Box(panel, 100, 100, 100, 100);
  auto* button = box->gameObject()->AddComponent<Button>();
  int clicks = 0;
  button->onClick.Add([&] { ++clicks; });
  // The group sits on Panel, not on the button, so its setting has to reach down to a child.
  auto* group = panel->gameObject()->AddComponent<CanvasGroup>();
  group->SetInteractable(false);
  Tap({150, 150});
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Disabled);
  // A nested group ignoring its parents can allow it again.
  auto* inner = box->gameObject()->AddComponent<CanvasGroup>();
  // The inner group is left interactable, and ignoring its parents cuts it off from Panel's
  // setting.
  inner->SetIgnoreParentGroups(true);
  Tap({150, 150});
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventsTest, NestedCanvasOverridingTheSortingIsHitAsItsOwn) {
  Canvas* canvas = MakeCanvas("Main", 0);
  Canvas* other = MakeCanvas("Other", 5);
  RectTransform* popup = Box(canvas->transform(), 0, 0, 300, 300, "Popup");
  auto* popupCanvas = popup->gameObject()->AddComponent<Canvas>();
  // Without the override Popup would be ordered with Main, at 0, and lie under Other at 5.
  popupCanvas->SetOverrideSorting(true);
  popupCanvas->SetSortingOrder(10);
  // The nested canvas gets a raycaster of its own, so it is hit-tested as a separate canvas.
  popup->gameObject()->AddComponent<GraphicRaycaster>();
  RectTransform* cover = Box(other->transform(), 0, 0, 300, 300, "Cover");
  auto* recPopup = popup->gameObject()->AddComponent<ClickOnly>();
  auto* recCover = cover->gameObject()->AddComponent<ClickOnly>();
  Tap({100, 100});
  EXPECT_EQ(recPopup->clicks, 1);  // order 10 above the other canvas's 5
  // Order 1 is still above Main's 0 but below Other's 5, so Cover takes the tap.
  popupCanvas->SetSortingOrder(1);
  Tap({100, 100});
  EXPECT_EQ(recCover->clicks, 1);
}

}  // namespace
}  // namespace ui_test
