#pragma once
// A horizontal pager on a ScrollRect: the content's active children are
// pages as wide and high as the view, side by side; releasing a drag
// settles on the nearest page, or on the next one in the direction of a
// quick swipe.

#include "engine/event.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui_behaviour.h"

namespace engine::ui {

class ScrollRect;
class RectTransform;

class HorizontalScrollSnap : public UIBehaviour, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
 public:
  // The page shown (nearest to the view), whenever it changes.
  Event<int> OnSelectionPageChangedEvent;
  // A move to a page finished.
  Event<int> OnSelectionChangeEndEvent;

  // Page shown at start.
  int startingScreen = 0;
  // How fast a move closes in on its page (fraction of the way per 1/60 s × 60).
  float transitionSpeed = 12.0f;
  // A release within swipeTime of the press and at least this far away
  // moves one page even when the nearest page is the one it started on.
  float fastSwipeThreshold = 80.0f;
  float swipeTime = 0.3f;

  int CurrentPage() const;
  int pageCount() const;
  // Moves to a page (clamped); instant places the content at once.
  void GoToScreen(int page, bool instant = false);
  void NextScreen() { GoToScreen(CurrentPage() + 1); }
  void PreviousScreen() { GoToScreen(CurrentPage() - 1); }
  // Lays the pages out again (after pages were added or removed).
  void UpdateLayout();
  bool isMoving() const { return m_moving; }

  void OnBeginDrag(PointerEventData& eventData) override;
  void OnDrag(PointerEventData&) override {}
  void OnEndDrag(PointerEventData& eventData) override;

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  ScrollRect* scroll() const;
  float PageWidth() const;
  float PositionOf(int page) const;
  void ReportPage();

  bool m_moving = false;
  int m_target = 0;
  int m_reported = -1;
  int m_dragStartPage = 0;
  float m_dragStartTime = 0;
  bool m_dragging = false;
};

}  // namespace engine::ui
