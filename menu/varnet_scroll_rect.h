#pragma once
// A scroll view that moves a whole page at a time: a drag released more
// than 100 units from its start goes on to the next page in that
// direction, a shorter one returns; previous and next buttons step one
// page; the page nearest to the view's edge can be scaled up. The pages are
// the content's active children, collected by ReInit.
//
// It replaces the engine view's own dragging. Main thread only; stepped
// moves advance once per frame.

#include <vector>

#include "engine/event.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/task.h"
#include "engine/ui/event_system.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/canvas.h"
#include "engine/ui/horizontal_or_vertical_layout_group.h"
#include "engine/ui/rect_transform.h"

namespace menu {

class VarnetScrollRect : public engine::ui::ScrollRect, public engine::ui::IPointerDownHandler {
 public:
  using PointerEventData = engine::ui::PointerEventData;

  // ---- settings ----
  // Units per second of the stepped moves.
  float Speed = 5000;
  float DistForScale = 100;
  // Scaling runs only above 1.
  float Scale = 1;
  // Pages of different widths.
  bool DynamicSize = false;
  bool Inverted() const { return m_inverted; }
  void SetInverted(bool value) { m_inverted = value; }

  // ---- events ----
  engine::Event<> OnDragStart;
  engine::Event<int> OnSelectIndex;
  engine::Event<int> OnDragSelectIndex;
  // Page, its scale, the maximum scale.
  engine::Event<int, float, float> OnScaleElement;
  engine::Event<> OnSwipe;
  engine::Event<> OnNavigationButtonClick;
  // For listeners; not raised.
  engine::Event<int, float> OnSwipeBetween;
  engine::Event<int> OnSlideToIndex;

  // ---- state ----
  // Set on pointer down, cleared in the first frame the primary pointer is up.
  bool PointerDown = false;
  int ElementsCount() const { return static_cast<int>(m_list.size()); }
  int ElementsCurrent() const { return m_currentElement; }
  bool NextAvailable() const { return m_currentElement < ElementsCount() - 1; }
  bool PrevAvailable() const { return m_currentElement > 0; }
  // A drag or move is under way.
  bool Moving() const { return m_drag; }

  // Collects the pages again (optionally giving each the view's width) and
  // sizes the content; unless withoutPosCorrection, back to the first page.
  void ReInit(bool updateChildrenWidth, bool withoutPosCorrection);
  void SetContentSize();
  void UpdateImageIndex();
  void UpdateScale(bool all);
  void PrevButtonClick(bool force);
  void NextButtonClick(bool force);
  // Puts the content on a page at once.
  void SetIndex(int index);
  // Slides the content to a page (horizontal views).
  void MoveToIndex(int index);
  // Asks for the layout to be rebuilt.
  void PublicSetDirty();

  void OnBeginDrag(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnEndDrag(PointerEventData& eventData) override;
  void OnPointerDown(PointerEventData& eventData) override;

 protected:
  void Update() override;

 private:
  bool IsHorizontalView() const;
  float Width(int i) const;
  float Height(int i) const;
  float Spacing() const;
  float OwnWidth() const;
  float ConvertDelta(float delta) const;
  float AxisDelta(const PointerEventData& eventData) const;
  engine::Vector2 ContentPosition() const;
  float AxisPosition() const;
  void MoveContent(float along);
  void StepMove(float distance);
  engine::Task<void> StepMoveSteps(float distance, int generation);
  engine::Task<void> MoveToIndexSteps(int index, int generation);

  std::vector<engine::Handle<engine::ui::RectTransform>> m_list;
  int m_currentElement = -1;
  engine::Handle<engine::ui::HorizontalOrVerticalLayoutGroup> m_contentGroup;
  bool m_drag = false;
  int m_pointerId = -1;
  engine::Handle<engine::ui::Canvas> m_canvas;
  float m_screenWidth = 0;
  float m_rectHeight = 0;
  float m_startDragPos = 0;
  bool m_inverted = false;
  // Advanced by every new move; a move that sees another one started ends.
  int m_moveGeneration = 0;
};

}  // namespace menu
