#pragma once
// InputManager: turns the pointer events that reach the picture area into
// the player's gestures: a tap (tested against the pieces by the
// controller), a one-finger pan, a two-finger pinch that zooms and pans at
// once, and wheel zoom. It moves the camera only through ZoomCamera and
// reports taps only through GameManager::CheckClickItem.

#include <cstdint>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui/event_system.h"

namespace colouring {

class GameManager;
class ZoomCamera;

enum class TapState : std::int32_t { None = 0, Down = 1, Drag = 2, Multitouch = 3 };

class InputManager : public engine::Component,
                     public engine::ui::IPointerDownHandler,
                     public engine::ui::IPointerUpHandler,
                     public engine::ui::IDragHandler,
                     public engine::ui::IScrollHandler {
 public:
  // Shared by all instances (of this App's world); starts None.
  static TapState CurrentTapState();
  // Ignores a value equal to the current one.
  static void CurrentTapState(TapState state);

  // Scene-set references.
  engine::Handle<ZoomCamera> m_zoomCamera;
  engine::Handle<GameManager> m_gameManager;

  void OnPointerDown(engine::ui::PointerEventData& eventData) override;
  void OnPointerUp(engine::ui::PointerEventData& eventData) override;
  void OnDrag(engine::ui::PointerEventData& eventData) override;
  void OnScroll(engine::ui::PointerEventData& eventData) override;

  // Enters the pinch state when two fingers are down.
  bool CheckMultiTouch();

 protected:
  void Update() override;

 private:
  engine::Vector2 m_mousePrev;
  float m_touchesDelta = 0;
};

}  // namespace colouring
