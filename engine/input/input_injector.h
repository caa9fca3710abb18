#pragma once
// Feeds input events to engine::Input as the platform would, for tests and
// scripted headless runs. Events queue up and apply at the start of the
// next frame (Input::Update), in the order they were injected.
//
// Positions are screen pixels, origin bottom-left. Injected touches keep
// the finger id they are given (unless another finger holds it; then they
// get the lowest free one); the mouse events play the desktop mouse (left
// button = a finger, Ctrl = a mirrored second finger).

#include "engine/input/input.h"
#include "engine/math.h"

namespace engine::testing {

class InputInjector {
 public:
  static void TouchDown(int fingerId, Vector2 position);
  static void TouchMove(int fingerId, Vector2 position);
  static void TouchUp(int fingerId, Vector2 position);
  // Lifts the finger where it is.
  static void TouchUp(int fingerId);
  static void TouchCancel(int fingerId);

  static void MouseMove(Vector2 position);
  static void MouseDown(int button, Vector2 position);
  static void MouseUp(int button, Vector2 position);
  static void Wheel(Vector2 delta);

  static void KeyDown(KeyCode key);
  static void KeyUp(KeyCode key);
  // A press and its release (the release lands in the following frame).
  static void KeyPress(KeyCode key);

  // The window lost focus: every key, button and touch is let go.
  static void FocusLost();
};

}  // namespace engine::testing
