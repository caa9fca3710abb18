#pragma once
// Tells a horizontal swipe from a vertical drag: a drag that moves more than
// 50 pixels up or down belongs to the enclosing scroll view and is handed
// on to it; a quick horizontal one of more than 100 pixels raises
// OnSwipeLeft or OnSwipeRight.

#include "engine/event.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/event_system.h"

namespace menu {

class SwipeReceiver : public engine::Component,
                      public engine::ui::IBeginDragHandler,
                      public engine::ui::IDragHandler,
                      public engine::ui::IEndDragHandler {
 public:
  using PointerEventData = engine::ui::PointerEventData;

  engine::Event<> OnSwipeLeft;
  engine::Event<> OnSwipeRight;
  // For listeners; not raised.
  engine::Event<> OnSkipIt;

  void OnBeginDrag(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnEndDrag(PointerEventData& eventData) override;

 private:
  engine::GameObject* EnclosingScroll() const;

  engine::Vector2 m_pos;
  engine::Vector2 m_lastPos;
  engine::Vector2 m_lastMove;
  float m_lastTime = 0;
  bool m_skip = false;
  engine::Handle<engine::GameObject> m_handedTo;
};

// The tutorial's outline and fill sprites with their scale; no behaviour.
class TutorialUIpolygons : public engine::Component {
 public:
  engine::Handle<engine::SpriteRenderer> outline;
  engine::Handle<engine::SpriteRenderer> fill;
  float scale = 1;
};

}  // namespace menu
