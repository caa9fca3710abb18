#pragma once
// The scroll view under the library grids and the daily calendar: the
// engine's scroll view plus drag and press events, and a correction that
// keeps the content still on screen when a grid changes its pivot or its
// size while it lays out a new list:
//  - a pivot moved to the other half of the content moves the content by
//    its scaled height (and the drag's start with it);
//  - during a drag, a jump of more than 200 units within the three frames
//    after the content's height changed is undone.
// Main thread only; the correction runs once per frame, before the view
// applies its own movement.

#include <cstdint>

#include "engine/event.h"
#include "engine/math.h"
#include "engine/ui/event_system.h"
#include "engine/ui/scroll_rect.h"

namespace menu {

class PivotScrollView : public engine::ui::ScrollRect,
                        public engine::ui::IPointerDownHandler,
                        public engine::ui::IPointerUpHandler {
 public:
  using PointerEventData = engine::ui::PointerEventData;

  engine::Event<PointerEventData&> OnBeginDragging;
  engine::Event<PointerEventData&> OnEndDragging;
  // Declared for listeners; not raised.
  engine::Event<PointerEventData&> OnDragging;
  engine::Event<PointerEventData&> OnPointerUpCustom;
  engine::Event<PointerEventData&> OnPointerDownCustom;

  bool IsDragging() const { return m_draggingCustom; }

  void OnBeginDrag(PointerEventData& eventData) override;
  void OnEndDrag(PointerEventData& eventData) override;
  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;

  // Frames left during which a jump is undone (0 when idle).
  int SizeDelayer() const { return m_previusSizeDelayer; }

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  // The correction of one frame.
  void KeepContentStill();

  bool m_topPivot = false;
  // A drag of this view is in progress (the engine view's own flag is its
  // m_dragging; this one follows the begin and end events).
  bool m_draggingCustom = false;
  engine::Vector2 m_prevPosition;
  engine::Vector2 m_prevSize;
  std::int32_t m_previusSizeDelayer = 0;
};

}  // namespace menu
