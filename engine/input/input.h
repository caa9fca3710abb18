#pragma once
// Touches, mouse, wheel and keys as the game reads them: a snapshot taken at
// the start of each frame (the Input phase of the current App) from the
// platform events that arrived since the last one.
//
// Coordinates are screen pixels with the origin at the bottom-left, y up.
//
// Every pointer is a touch. On the desktop the left mouse button plays
// finger 0: pressing it begins a touch at the mouse, moving drags it,
// releasing ends it. Ctrl with the left button plays a second finger,
// mirrored through the centre of the screen (the mouse at m, the screen
// centre at c: the second finger at 2c - m), so Ctrl+drag towards the
// centre pinches in and away from it spreads out, with the mouse as the
// first finger. Pressing Ctrl during a drag adds the second finger, letting
// go of Ctrl lifts it. The wheel is not a touch: it is mouseScrollDelta,
// which the user interface delivers as scroll events.
//
// The other way round, a touch that is not the mouse's (a touchscreen
// finger, an injected one) presses mouse button 0 and moves the mouse while
// it is the first finger down, so code that reads "the pointer" through the
// mouse sees the first finger.
//
// Each touch shows Began in the frame it comes down and Ended (or Canceled)
// in a later frame, then disappears; in between it is Moved in frames it
// moved, else Stationary. deltaPosition is the movement since the last
// frame. A key or button edge (GetKeyDown, GetKeyUp, ...) holds for exactly
// one frame. When a release arrives in the same frame as its press (a very
// quick tap or key stroke), it and every event after it wait for the next
// frame, so no press goes unseen.
//
// With multiTouchEnabled false only one touch is reported at a time:
// further fingers are ignored until they lift.
//
// The state lives in the App's world (engine/slots.h): a fresh App starts
// with no key, button or touch down and nothing queued.
//
// Main thread only.

#include <cstdint>
#include <vector>

#include "engine/math.h"

union SDL_Event;

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position;
  Vector2 deltaPosition;
  TouchPhase phase = TouchPhase::Canceled;
};

// Keys the game reads. Escape is also the back key.
enum class KeyCode : int {
  None = 0,
  Backspace = 8,
  Tab = 9,
  Return = 13,
  Escape = 27,
  Space = 32,
  Alpha0 = '0', Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  A = 'a', B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Delete = 127,
  UpArrow = 256, DownArrow, LeftArrow, RightArrow,
  Home, End, PageUp, PageDown,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
  Count
};

class Input {
 public:
  // ---- touches ----
  static int touchCount();
  // The touch at that index of this frame's list; an invalid index logs an
  // error and gives a cancelled touch.
  static Touch GetTouch(int index);
  static const std::vector<Touch>& touches();
  static bool multiTouchEnabled();
  static void SetMultiTouchEnabled(bool enabled);

  // ---- mouse (buttons: 0 left, 1 right, 2 middle) ----
  static Vector2 mousePosition();
  // Wheel movement this frame; y > 0 is away from the user.
  static Vector2 mouseScrollDelta();
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);

  // ---- keys ----
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);

  // ---- platform side ----
  // Takes one SDL event (the window's event loop calls this for every
  // event). Mouse, wheel, key, touch-finger and window focus/size events
  // are used; others are ignored. Works without SDL video.
  static void HandleSdlEvent(const SDL_Event& event);
  // The screen size in pixels: turns SDL's top-down coordinates into ours
  // and places the mirrored finger. SDL window events keep it up to date.
  static void SetScreenSize(int width, int height);
  static Vector2 screenSize();

  // Applies the events queued since the last call. The current App runs it
  // at the start of each frame; call it by hand only without an App.
  static void Update();
};

}  // namespace engine
