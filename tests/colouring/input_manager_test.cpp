// Touch input on the picture area: the gestures as a table of touch
// sequences (tap, drag, two fingers, pinch, the desktop's Ctrl+drag, wheel
// ±1, locked input), each with what reaches the controller and the camera.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "camera_support.h"
#include "colouring/game_manager.h"
#include "colouring/input_manager.h"
#include "colouring/zoom_camera.h"
#include "engine/input/input_injector.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "shell/scene_tools.h"

namespace colouring_test {
namespace {

using colouring::InputManager;
using colouring::TapState;
using engine::Vector2;
using engine::testing::InputInjector;

// Counts the taps it hands to the controller.
class CountingInput : public InputManager {
 public:
  int taps = 0;

 protected:
  void Tap() override {
    // Counted before the base class acts, so a tap counts even when the controller has nothing to
    // fill.
    ++taps;
    InputManager::Tap();
  }
};

// Puts the input component on a full-screen area, wired to a real camera and controller, so that
// injected touches take the whole way through canvas and event system.
class InputManagerTest : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    m_zoom = FittedCamera();
    // The picture area: a screen-filling image on an overlay canvas.
    auto canvasObject = engine::ui::CreateUIObject("GameCanvas");
    canvasObject->AddComponent<engine::ui::Canvas>();
    canvasObject->AddComponent<engine::ui::GraphicRaycaster>();
    auto area = engine::ui::CreateUIObject("PictureArea", canvasObject->transform());
    auto* rt = static_cast<engine::ui::RectTransform*>(area->transform());
    // Anchors at opposite corners with no extra size stretch the area over the whole canvas, so a
    // touch anywhere lands on it.
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetSizeDelta({0, 0});
    // Fully transparent, yet still the graphic that the raycaster hits; without it the touches
    // would find no target.
    area->AddComponent<engine::ui::Image>()->SetColor({1, 1, 1, 0});
    m_input = area->AddComponent<CountingInput>();
    m_input->m_zoomCamera = engine::Ref(m_zoom);
    auto controller = engine::GameObject::Create("GameManager");
    // The controller is never given a work. It only receives the taps and carries the zoom switch.
    m_game = controller->AddComponent<colouring::GameManager>();
    m_input->m_gameManager = engine::Ref(m_game);
    auto es = engine::GameObject::Create("EventSystem");
    m_events = es->AddComponent<engine::ui::EventSystem>();
    // One frame lets the new objects start before the first touch is injected.
    frames().RunFrames(1);
  }

 public:
  // Public because the table's lambdas work through an InputManagerTest reference, and C++ does
  // not let a derived test class reach protected members that way.
  void Frame(int n = 1) { frames().RunFrames(n); }
  int Taps() const { return m_input->taps; }
  void ResetTaps() { m_input->taps = 0; }
  void SetZoomEnabled(bool enabled) { m_game->isZoomEnabled = enabled; }

  colouring::ZoomCamera* m_zoom = nullptr;
  colouring::GameManager* m_game = nullptr;
  CountingInput* m_input = nullptr;
  engine::ui::EventSystem* m_events = nullptr;
};

// One row of the table: a touch sequence and what it leads to.
struct Gesture {
  const char* name;
  // Each sequence must lift whatever it pressed, since the rows run one after another on the same
  // input state.
  std::function<void(InputManagerTest&)> play;
  int taps;
  int zoom;                    // −1 zoomed in, 0 unchanged, +1 zoomed out
  Vector2 pan;                 // sign of the camera's movement on each axis
  TapState during = TapState::None;  // the state before the last lift
};

TEST_F(InputManagerTest, TouchSequencesBecomeTapsPansAndPinches) {
  const Vector2 c{540, 960};
  const Gesture table[] = {
      {"tap", [c](auto& t) { InputInjector::TouchDown(0, c); t.Frame(); InputInjector::TouchUp(0, c); t.Frame(); },
       1, 0, {0, 0}},
      {"drag up: the picture follows the finger",
       [c](auto& t) {
         // Five moves of 40 pixels take the finger 200 pixels up. The picture goes up with it,
         // which means that the camera goes down: pan y is -1.
         InputInjector::TouchDown(0, c);
         t.Frame();
         for (int i = 1; i <= 5; ++i) {
           InputInjector::TouchMove(0, c + Vector2{0, 40.0f * i});
           t.Frame();
         }
         InputInjector::TouchUp(0);
         t.Frame();
       },
       0, 0, {0, -1}},
      {"out past the threshold and back: no tap, no pan",
       [c](auto& t) {
         // Going 40 pixels out has already made this a drag, so the lift at the starting point is
         // no tap. The pan is measured from the press, so coming back leaves a total of zero.
         InputInjector::TouchDown(0, c);
         t.Frame();
         InputInjector::TouchMove(0, c + Vector2{40, 0});
         t.Frame();
         InputInjector::TouchMove(0, c);
         t.Frame();
         InputInjector::TouchUp(0, c);
         t.Frame();
       },
       0, 0, {0, 0}},
      {"two fingers down together and up: no tap",
       [c](auto& t) {
         // Both touches arrive before the first frame, so there is no moment with a single finger
         // that could pass for a tap.
         InputInjector::TouchDown(0, c);
         InputInjector::TouchDown(1, c + Vector2{200, 0});
         t.Frame();
         InputInjector::TouchUp(0);
         InputInjector::TouchUp(1);
         t.Frame();
       },
       0, 0, {0, 0}},
      {"pinch out zooms in and pans with the first finger",
       [c](auto& t) {
         // The fingers start 200 pixels apart and end 520 apart (260 on each side), which zooms
         // in. The first finger goes 160 pixels left, so the camera goes right: pan x is +1.
         InputInjector::TouchDown(0, c - Vector2{100, 0});
         InputInjector::TouchDown(1, c + Vector2{100, 0});
         t.Frame();
         for (int i = 1; i <= 4; ++i) {
           InputInjector::TouchMove(0, c - Vector2{100.0f + 40 * i, 0});
           InputInjector::TouchMove(1, c + Vector2{100.0f + 40 * i, 0});
           t.Frame();
         }
         InputInjector::TouchUp(0);
         InputInjector::TouchUp(1);
         t.Frame();
       },
       0, -1, {1, 0}},
      {"second finger during a drag turns it into a pinch; lifting one ends it",
       [c](auto& t) {
         // Pressed 30 pixels off so that the drag can end exactly on the screen centre. Zooming
         // about the centre leaves the camera's position alone, which is why this row expects no
         // pan.
         InputInjector::TouchDown(0, c - Vector2{0, 30});
         t.Frame();
         InputInjector::TouchMove(0, c);  // a drag that ends on the centre: no pan yet
         t.Frame();
         InputInjector::TouchDown(1, c + Vector2{0, 300});
         t.Frame();
         EXPECT_EQ(InputManager::CurrentTapState(), TapState::Multitouch);
         InputInjector::TouchMove(1, c + Vector2{0, 150});  // pinch in: zooms out about the first finger
         t.Frame();
         // The gap has shrunk from 300 to 150 pixels by now. Lifting one finger ends the whole
         // gesture, and the one still down does not go back to dragging.
         InputInjector::TouchUp(1);
         t.Frame();
         EXPECT_EQ(InputManager::CurrentTapState(), TapState::None);
         const Vector2 before = t.m_zoom->Current().Position;
         InputInjector::TouchMove(0, c + Vector2{0, 200});  // the remaining finger does not pan
         t.Frame();
         EXPECT_EQ(t.m_zoom->Current().Position, before);
         InputInjector::TouchUp(0);
         t.Frame();
       },
       0, +1, {0, 0}},
      {"ctrl+drag of the mouse pinches about the mouse",
       [c](auto& t) {
         InputInjector::KeyDown(engine::KeyCode::LeftControl);
         InputInjector::MouseDown(0, c - Vector2{100, 0});  // the mirror at c + (100, 0)
         t.Frame();
         // The mouse goes from 100 to 260 pixels left of the centre, away from its mirror point.
         // The view zooms in and the camera moves right, as in the two-finger pinch.
         for (int i = 1; i <= 4; ++i) {
           InputInjector::MouseMove(c - Vector2{100.0f + 40 * i, 0});
           t.Frame();
         }
         // The button is released before the key, so the gesture ends while Ctrl is still held.
         InputInjector::MouseUp(0, c - Vector2{260, 0});
         InputInjector::KeyUp(engine::KeyCode::LeftControl);
         t.Frame();
       },
       0, -1, {1, 0}},
  };
  for (const Gesture& g : table) {
    SCOPED_TRACE(g.name);
    // Each row starts from size 4 but keeps the position the last row left, so both results are
    // measured as differences. Settling first keeps the camera's own motion out of them.
    m_zoom->SetZoom(m_zoom->Current().Position, 4);
    ASSERT_TRUE(Settle(m_zoom));
    const float zoom = m_zoom->Current().Zoom;
    const Vector2 position = m_zoom->Current().Position;
    ResetTaps();
    g.play(*this);
    EXPECT_EQ(Taps(), g.taps);
    const float dz = m_zoom->Current().Zoom - zoom;
    // Reduces the change to its sign: a smaller size is zoomed in, so -0.5 gives -1, and anything
    // within 0.001 counts as unchanged.
    EXPECT_EQ(dz < -1e-3f ? -1 : dz > 1e-3f ? 1 : 0, g.zoom) << dz;
    const Vector2 d = m_zoom->Current().Position - position;
    EXPECT_EQ(d.x < -1e-3f ? -1.0f : d.x > 1e-3f ? 1.0f : 0.0f, g.pan.x) << d.x;
    EXPECT_EQ(d.y < -1e-3f ? -1.0f : d.y > 1e-3f ? 1.0f : 0.0f, g.pan.y) << d.y;
    // One frame more, after which no row may leave a gesture behind for the next.
    Frame();
    EXPECT_EQ(InputManager::CurrentTapState(), TapState::None);
  }
}

TEST_F(InputManagerTest, ADragPansByTheWholeWayFromThePress) {
  m_zoom->SetZoom(m_zoom->Current().Position, 4);
  ASSERT_TRUE(Settle(m_zoom));
  const Vector2 start = m_zoom->Current().Position;
  const Vector2 c{540, 960};
  InputInjector::TouchDown(0, c);
  Frame();
  EXPECT_EQ(InputManager::CurrentTapState(), TapState::Down);
  InputInjector::TouchMove(0, c + Vector2{0, 48});  // past the threshold: a drag, no pan yet
  Frame();
  EXPECT_EQ(InputManager::CurrentTapState(), TapState::Drag);
  EXPECT_EQ(m_zoom->Current().Position, start);
  // The finger is now 96 pixels from the press, and the pan covers all of them, including the 48
  // that were spent on crossing the threshold. The size is half the view's height, so 1920 pixels
  // span 8 units.
  InputInjector::TouchMove(0, c + Vector2{0, 96});
  Frame();
  // 96 pixels of 1920 at size 4: 0.4 world units, opposite to the finger.
  EXPECT_NEAR(m_zoom->Current().Position.y - start.y, -96 * 4 * 2 / 1920.0f, 1e-4f);
  InputInjector::TouchUp(0);
  Frame();
  EXPECT_EQ(Taps(), 0);
}

// The factors come from 2.1: one step up gives 1 - 2.1 = -1.1 and one step down 1 - 1/2.1, about
// 0.524. At size 4 these are steps of -4.4 and about 2.1 pixels, which are then turned into world
// units. Up zooms in, and the two steps are not equal in size.
TEST_F(InputManagerTest, TheWheelStepsByTwoPointOneTimesTheSize) {
  struct Case {
    float wheel;
    float zoomFactor;  // of the step in pixels, times the size
  };
  for (const Case c : {Case{1, -1.1f}, Case{-1, 1 - 1 / 2.1f}}) {
    SCOPED_TRACE(c.wheel);
    m_zoom->SetZoom(m_zoom->Current().Position, 4);
    ASSERT_TRUE(Settle(m_zoom));
    // The pointer is placed over the area and given a frame first, so that the wheel event has a
    // target.
    InputInjector::MouseMove({540, 960});
    Frame();
    const float z = m_zoom->CurrentZoom();
    // Worked out before the wheel turns, from the size that the step starts at.
    const float expected = z + m_zoom->ScreenFloatToWorld(c.zoomFactor * z);
    InputInjector::Wheel({0, c.wheel});
    Frame();
    EXPECT_NEAR(m_zoom->Current().Zoom, expected, 1e-3f);
  }
}

TEST_F(InputManagerTest, LockedInputRefusesPansAndZoomsButNotTaps) {
  m_zoom->SetZoom(m_zoom->Current().Position, 4);
  ASSERT_TRUE(Settle(m_zoom));
  const float zoom = m_zoom->Current().Zoom;
  const Vector2 position = m_zoom->Current().Position;
  const Vector2 c{540, 960};

  // Zoom off (the ending): a drag and a wheel step do nothing, a tap still counts.
  SetZoomEnabled(false);
  InputInjector::TouchDown(0, c);
  Frame();
  for (int i = 1; i <= 3; ++i) {
    InputInjector::TouchMove(0, c + Vector2{0, 40.0f * i});
    Frame();
    // With zoom off a move past the threshold does not even become a drag: the state is None on
    // each frame, where it would otherwise be Drag.
    EXPECT_EQ(InputManager::CurrentTapState(), TapState::None);
  }
  InputInjector::TouchUp(0);
  Frame();
  InputInjector::MouseMove(c);
  InputInjector::Wheel({0, 1});
  Frame();
  EXPECT_EQ(m_zoom->Current().Zoom, zoom);
  EXPECT_EQ(m_zoom->Current().Position, position);
  // The refused drag is not counted as a tap either. The next touch stays in place and brings the
  // count to 1.
  EXPECT_EQ(Taps(), 0);
  InputInjector::TouchDown(0, c);
  Frame();
  InputInjector::TouchUp(0, c);
  Frame();
  EXPECT_EQ(Taps(), 1);

  // UI input locked: a drag or wheel event that still arrives resets the gesture.
  SetZoomEnabled(true);
  // Zoom is on again, so from here the disabled event system is the only lock.
  shell::SceneTools::DisableEventSystem();
  engine::ui::PointerEventData data;
  for (const TapState from : {TapState::Down, TapState::Drag, TapState::Multitouch}) {
    InputManager::CurrentTapState(from);
    // Called directly, to stand for an event that was already on its way when the input was
    // locked.
    m_input->OnDrag(data);
    EXPECT_EQ(InputManager::CurrentTapState(), TapState::None);
    // Set again because OnDrag has just cleared it; otherwise the None after OnScroll would prove
    // nothing.
    InputManager::CurrentTapState(from);
    data.scrollDelta = {0, 1};
    m_input->OnScroll(data);
    EXPECT_EQ(InputManager::CurrentTapState(), TapState::None);
  }
  EXPECT_EQ(m_zoom->Current().Zoom, zoom);
  // Undone here so that the lock does not outlast the test.
  shell::SceneTools::EnableEventSystem();
}

}  // namespace
}  // namespace colouring_test
