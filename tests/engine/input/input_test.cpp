// Touches, mouse, wheel and keys over frames, from injected and SDL events.

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/input/input_injector.h"
#include "tests/engine/physics/physics_app_test.h"

namespace {

using engine::Input;
using engine::KeyCode;
using engine::Touch;
using engine::TouchPhase;
using engine::Vector2;
using Inject = engine::testing::InputInjector;

// The fixture feeds Input through the injector or HandleSdlEvent, runs frames of the app from
// AppTest, and then reads Input's static state. Injected input shows only after a frame, so each
// check follows a Frame() call.
class InputTest : public input_physics_test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // The expected numbers rest on this size: the pinch centre (400, 300), the flipped mouse y and
    // the scaled SDL finger position all derive from 800 by 600.
    Input::SetScreenSize(800, 600);
  }
  void Frame() { frames().RunFrames(1); }

  // "id:phase@x,y+dx,dy" for each touch.
  static std::vector<std::string> Touches() {
    // Indexed by the numeric value of TouchPhase, so the names must stand in the enum's order. A
    // phase inserted there would shift the labels, and one added at the end would read past the
    // array.
    static const char* kPhase[] = {"Began", "Moved", "Stationary", "Ended", "Canceled"};
    std::vector<std::string> out;
    for (int i = 0; i < Input::touchCount(); ++i) {
      const Touch t = Input::GetTouch(i);
      // The plus sign only separates position from delta, so a delta of -10,10 prints as
      // "+-10,10". The strings follow Input's index order, which means the expectations check the
      // order of the touches too.
      out.push_back(std::to_string(t.fingerId) + ":" + kPhase[static_cast<int>(t.phase)] + "@" + Num(t.position.x) +
                    "," + Num(t.position.y) + "+" + Num(t.deltaPosition.x) + "," + Num(t.deltaPosition.y));
    }
    return out;
  }
  // std::to_string gives six decimals; the trailing zeros go first, then a bare point. 110 becomes
  // "110.000000", "110." and "110", and 1.5 stays "1.5". The point stops the erase, so the zeros
  // of 100 survive. A negative zero would print as "-0" and fail a comparison with "0".
  static std::string Num(float v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
  }
};

using Strings = std::vector<std::string>;

TEST_F(InputTest, TouchPhasesAndDeltasOverFrames) {
  Inject::TouchDown(5, {100, 100});
  EXPECT_EQ(Input::touchCount(), 0);  // applied at the start of the next frame
  Frame();
  EXPECT_EQ(Touches(), Strings{"5:Began@100,100+0,0"});
  Frame();
  EXPECT_EQ(Touches(), Strings{"5:Stationary@100,100+0,0"});
  Inject::TouchMove(5, {104, 98});
  // The delta runs from the position at the last frame, 110-100 = 10 and 95-100 = -5; the stop at
  // (104, 98) leaves no trace.
  Inject::TouchMove(5, {110, 95});  // two moves in one frame: one delta
  Frame();
  EXPECT_EQ(Touches(), Strings{"5:Moved@110,95+10,-5"});
  Inject::TouchDown(2, {300, 300});
  // A move to the position the touch already has must not turn Stationary into Moved. The new
  // finger is listed after the old one although its id is lower, so the order is that of arrival.
  Inject::TouchMove(5, {110, 95});  // no movement
  Frame();
  EXPECT_EQ(Touches(), (Strings{"5:Stationary@110,95+0,0", "2:Began@300,300+0,0"}));
  // The lift may carry a new position, and the Ended touch then reports the last step: 112-110 =
  // 2.
  Inject::TouchUp(5, {112, 95});
  Inject::TouchMove(2, {290, 310});
  Frame();
  EXPECT_EQ(Touches(), (Strings{"5:Ended@112,95+2,0", "2:Moved@290,310+-10,10"}));
  Inject::TouchCancel(2);
  Frame();
  EXPECT_EQ(Touches(), Strings{"2:Canceled@290,310+0,0"});
  Frame();
  EXPECT_EQ(Input::touchCount(), 0);

  // Down and up in one frame: Began is seen, Ended comes a frame later.
  Inject::TouchDown(1, {10, 10});
  Inject::TouchUp(1, {10, 10});
  Frame();
  EXPECT_EQ(Touches(), Strings{"1:Began@10,10+0,0"});
  Frame();
  EXPECT_EQ(Touches(), Strings{"1:Ended@10,10+0,0"});
  Frame();
  EXPECT_TRUE(Touches().empty());

  // Out of range: an error and a cancelled touch.
  engine::Log::SetStderr(false);
  engine::LogCapture log;
  // The touch list is empty by now, so index 3 is invalid. The caller still gets a Touch it can
  // read.
  EXPECT_EQ(Input::GetTouch(3).phase, TouchPhase::Canceled);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "out of range"));
  // The setting is static, so leaving it off would silence the tests that run later in the same
  // process.
  engine::Log::SetStderr(true);
}

// GetKeyDown and GetKeyUp are edges that hold for a single frame, while GetKey is the level that
// lasts from press to release. The first half checks them against a long hold, the second against
// a stroke shorter than a frame.
TEST_F(InputTest, KeyEdgesLastOneFrame) {
  Inject::KeyDown(KeyCode::Escape);
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
  EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::Escape));
  Frame();
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
  EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
  Inject::KeyDown(KeyCode::Escape);  // a repeat while held is no new press
  Frame();
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
  Inject::KeyUp(KeyCode::Escape);
  Frame();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
  EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
  Frame();
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::Escape));

  // A stroke within one frame: down this frame, up the next; the key after
  // it waits its turn.
  Inject::KeyPress(KeyCode::A);
  // B sits in the queue behind A's release, which is put off to the second frame. So frame one
  // shows A down, frame two A up and B down, and frame three B merely held.
  Inject::KeyDown(KeyCode::B);
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::A));
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::A));
  EXPECT_FALSE(Input::GetKey(KeyCode::B));
  Frame();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::A));
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::A));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::B));
  Frame();
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::A));
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::B));
  EXPECT_TRUE(Input::GetKey(KeyCode::B));
  // Neither None nor a value outside the enum's names may read as pressed; the lookup has to
  // answer false for both.
  EXPECT_FALSE(Input::GetKey(KeyCode::None));
  EXPECT_FALSE(Input::GetKeyDown(static_cast<KeyCode>(9999)));
}

TEST_F(InputTest, MouseIsFingerZero) {
  Inject::MouseMove({40, 50});
  Frame();
  EXPECT_EQ(Input::mousePosition(), Vector2(40, 50));
  EXPECT_EQ(Input::touchCount(), 0);  // hovering is no touch

  // The press brings its own position. The pointer was at (40, 50), yet Began has a zero delta:
  // the way it came while hovering does not count as a drag.
  Inject::MouseDown(0, {50, 60});
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_EQ(Touches(), Strings{"0:Began@50,60+0,0"});
  Inject::MouseMove({70, 65});
  // The delta is measured from the press: 70-50 = 20 and 65-60 = 5.
  Frame();
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Touches(), Strings{"0:Moved@70,65+20,5"});
  EXPECT_EQ(Input::mousePosition(), Vector2(70, 65));
  Inject::MouseUp(0, {72, 65});
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Touches(), Strings{"0:Ended@72,65+2,0"});
  Frame();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_FALSE(Input::GetMouseButtonUp(0));

  // A click within one frame still shows press, then release.
  Inject::MouseDown(0, {5, 5});
  Inject::MouseUp(0, {5, 5});
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Touches(), Strings{"0:Began@5,5+0,0"});
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Touches(), Strings{"0:Ended@5,5+0,0"});

  // The right button is only a button.
  Inject::MouseDown(1, {5, 5});
  // This frame also drops the touch that ended above, so a count of zero shows both that it is
  // gone and that button 1 made no new one.
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(1));
  EXPECT_EQ(Input::touchCount(), 0);
}

// The reverse of the mouse test: the first finger down drives button 0 and the pointer until it
// lifts, whatever its id.
TEST_F(InputTest, TouchesPlayTheMouse) {
  Inject::TouchDown(3, {200, 100});
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), Vector2(200, 100));
  Inject::TouchDown(4, {400, 100});  // a second finger leaves the pointer alone
  Inject::TouchMove(3, {210, 100});
  Frame();
  EXPECT_EQ(Input::mousePosition(), Vector2(210, 100));
  // A lift without a position ends the touch where it last was.
  Inject::TouchUp(4);
  Inject::TouchMove(4, {0, 0});  // after its lift: ignored
  Frame();
  // Finger 3 still holds the button, so the lift of finger 4 must not release it.
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::mousePosition(), Vector2(210, 100));
  Inject::TouchUp(3, {215, 100});
  Frame();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Input::mousePosition(), Vector2(215, 100));
}

// The arguments are indices into the touch list, not finger ids. It needs two touches; with fewer,
// GetTouch logs an error and hands back a cancelled touch.
float Distance01() { return Vector2::Distance(Input::GetTouch(0).position, Input::GetTouch(1).position); }

TEST_F(InputTest, CtrlDragPinchesAroundTheScreenCentre) {
  // Centre (400, 300). Ctrl held at the press: two fingers at once.
  Inject::KeyDown(KeyCode::LeftControl);
  // Ctrl is queued before the button, so it is already held when the press is applied. The second
  // finger is the first one mirrored through the centre: 2*400-500 = 300 and 2*300-400 = 200.
  Inject::MouseDown(0, {500, 400});
  Frame();
  EXPECT_EQ(Touches(), (Strings{"0:Began@500,400+0,0", "1:Began@300,200+0,0"}));
  // About 282.8, from 200 on each axis. The later steps are compared with it: (600, 450) and (200,
  // 150) lie 500 apart, (450, 320) and (350, 280) about 107.7.
  const float start = Distance01();
  EXPECT_FLOAT_EQ(start, Vector2::Distance({500, 400}, {300, 200}));
  // Away from the centre: the fingers spread (the zoom step, start - d, is negative).
  Inject::MouseMove({600, 450});
  Frame();
  // Being a mirror image, the second finger moves by the opposite delta.
  EXPECT_EQ(Touches(), (Strings{"0:Moved@600,450+100,50", "1:Moved@200,150+-100,-50"}));
  EXPECT_GT(Distance01(), start);
  EXPECT_EQ(Input::mousePosition(), Vector2(600, 450));  // the pointer is the first finger
  // Towards the centre: they close in.
  Inject::MouseMove({450, 320});
  Frame();
  EXPECT_LT(Distance01(), start);
  // Letting go of Ctrl lifts the second finger; the first drags on.
  Inject::KeyUp(KeyCode::LeftControl);
  Frame();
  // The second finger ends at its last mirrored place, 800-450 = 350 and 600-320 = 280.
  EXPECT_EQ(Touches(), (Strings{"0:Stationary@450,320+0,0", "1:Ended@350,280+0,0"}));
  Inject::MouseMove({460, 320});
  Frame();
  EXPECT_EQ(Touches(), Strings{"0:Moved@460,320+10,0"});
  // Ctrl during the drag brings it back, mirrored.
  Inject::KeyDown(KeyCode::RightControl);
  Frame();
  EXPECT_EQ(Touches(), (Strings{"0:Stationary@460,320+0,0", "1:Began@340,280+0,0"}));
  Inject::MouseUp(0, {460, 320});
  // Right Ctrl is still held here. The release of the button ends both fingers in the same frame,
  // and the key alone does not keep or restart one.
  Frame();
  EXPECT_EQ(Touches(), (Strings{"0:Ended@460,320+0,0", "1:Ended@340,280+0,0"}));
  Frame();
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, SingleTouchModeIgnoresExtraFingers) {
  Input::SetMultiTouchEnabled(false);
  EXPECT_FALSE(Input::multiTouchEnabled());
  Inject::TouchDown(0, {10, 10});
  Inject::TouchDown(1, {20, 20});
  Frame();
  EXPECT_EQ(Touches(), Strings{"0:Began@10,10+0,0"});
  Inject::TouchUp(0);
  // The press of finger 1 was dropped, so its move must not start a touch, even though finger 0
  // lifts in the same frame.
  Inject::TouchMove(1, {25, 25});
  Frame();
  EXPECT_EQ(Touches(), Strings{"0:Ended@10,10+0,0"});
  Frame();
  EXPECT_EQ(Input::touchCount(), 0);  // finger 1 stays ignored until it lifts
  Inject::TouchUp(1);
  Inject::TouchDown(2, {30, 30});
  Frame();
  EXPECT_EQ(Touches(), Strings{"2:Began@30,30+0,0"});
  // Ctrl+drag makes no second finger either.
  Inject::TouchUp(2);
  Inject::KeyDown(KeyCode::LeftControl);
  Inject::MouseDown(0, {500, 400});
  // Two frames are needed: the first ends finger 2, and the mouse press waits behind it, so Began
  // is seen in the second.
  frames().RunFrames(2);
  EXPECT_EQ(Touches(), Strings{"0:Began@500,400+0,0"});
}

TEST_F(InputTest, WheelAndFocusLoss) {
  Inject::Wheel({0, 1});
  // Wheel steps within one frame add up, 1+0.5 = 1.5, and the sum falls back to zero in the next
  // frame.
  Inject::Wheel({0, 0.5f});
  Frame();
  EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 1.5f));
  Frame();
  EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 0));

  Inject::KeyDown(KeyCode::Space);
  // Finger 7 also holds mouse button 0, which is why the focus loss must produce a button release
  // as well.
  Inject::TouchDown(7, {1, 1});
  Frame();
  // Losing focus lets go of what is held, since the real releases may go to another window. The
  // key gets a normal up edge, but the touch is Canceled rather than Ended, so it cannot pass for
  // a finished tap.
  Inject::FocusLost();
  Frame();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
  EXPECT_FALSE(Input::GetKey(KeyCode::Space));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Touches(), Strings{"7:Canceled@1,1+0,0"});
  Frame();
  EXPECT_EQ(Input::touchCount(), 0);
}

// SDL_Event is a union, so the type has to be one that goes with the key member filled in here.
SDL_Event Key(Uint32 type, SDL_Keycode sym, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}
// x and y are window pixels counted from the top left, as SDL delivers them. A which of
// SDL_TOUCH_MOUSEID marks a mouse event that SDL made from a touch.
SDL_Event Button(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  e.button.which = which;
  return e;
}

TEST_F(InputTest, SdlEventsWithoutVideo) {
  Input::HandleSdlEvent(Key(SDL_KEYDOWN, SDLK_ESCAPE));
  Input::HandleSdlEvent(Key(SDL_KEYDOWN, SDLK_AC_BACK, true));  // repeats are ignored
  Input::HandleSdlEvent(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20));
  Input::HandleSdlEvent(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 20, SDL_TOUCH_MOUSEID));  // SDL's copy of a touch
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_FALSE(Input::GetMouseButton(1));
  // Row 20 from the top is 600-1-20 = 579 from the bottom.
  EXPECT_EQ(Input::mousePosition(), Vector2(10, 579));  // y flipped: origin at the bottom
  EXPECT_EQ(Touches(), Strings{"0:Began@10,579+0,0"});

  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = -1;
  wheel.wheel.preciseY = -1;
  // FLIPPED means that SDL reports the opposite sign, so -1 has to come out as +1.
  wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  Input::HandleSdlEvent(wheel);
  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.fingerId = 123456789;
  // SDL gives finger positions as fractions of the window: 0.5*800 = 400, and 0.25*600 = 150 from
  // the top, which flips to 600-1-150 = 449.
  finger.tfinger.x = 0.5f;
  finger.tfinger.y = 0.25f;
  Input::HandleSdlEvent(finger);
  SDL_Event resize{};
  resize.type = SDL_WINDOWEVENT;
  resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  resize.window.data1 = 1024;
  resize.window.data2 = 768;
  // The resize comes after the finger in the same frame, and the finger keeps the place worked out
  // from the old size. With 1024 by 768 it would be (512, 575).
  Input::HandleSdlEvent(resize);
  Frame();
  EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 1));
  // The finger gets the lowest free id; finger 0 is the mouse's.
  EXPECT_EQ(Touches(), (Strings{"0:Stationary@10,579+0,0", "1:Began@400,449+0,0"}));
  EXPECT_EQ(Input::screenSize(), Vector2(1024, 768));

  Input::HandleSdlEvent(Key(SDL_KEYUP, SDLK_ESCAPE));
  Frame();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
}

// Uses no fixture because it must end one App and start another itself. Input is static, so a held
// key or touch could otherwise leak from one app into the next.
TEST(InputLifetime, EachAppStartsAfresh) {
  engine::Log::SetStderr(false);
  {
    // Locals die in reverse order: the driver, then the app, then the directory. The app can
    // therefore still use its data directory while it closes.
    input_physics_test::TempDir dir;
    engine::AppOptions options;
    options.dataDir = dir.path();
    engine::App app(options, std::make_shared<engine::testing::FakeClock>());
    engine::testing::FrameDriver frames(app);
    Inject::TouchDown(0, {1, 1});
    Inject::KeyDown(KeyCode::Tab);
    frames.RunFrames(1);
    EXPECT_EQ(Input::touchCount(), 1);
  }
  // No app exists at this point, and Input must still answer, with nothing held.
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_FALSE(Input::GetKey(KeyCode::Tab));
  input_physics_test::TempDir dir;
  engine::AppOptions options;
  options.dataDir = dir.path();
  engine::App app(options, std::make_shared<engine::testing::FakeClock>());
  engine::testing::FrameDriver frames(app);
  // A frame of the new app must not bring back events or held state from the old one.
  frames.RunFrames(1);
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_FALSE(Input::GetKey(KeyCode::Tab));
  engine::Log::SetStderr(true);
}

}  // namespace
