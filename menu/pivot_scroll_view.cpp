#include "menu/pivot_scroll_view.h"

#include <cmath>

#include "engine/ui/rect_transform.h"

namespace menu {
namespace {

// A jump larger than this during a drag, right after the content's height
// changed, is the grid's relayout and is undone.
constexpr float kJump = 200;
// Frames after a height change during which a jump is undone.
constexpr int kSizeDelayFrames = 3;

}  // namespace

void PivotScrollView::Start() {
  if (auto* c = content()) {
    m_topPivot = c->pivot().y > 0.5f;
    m_prevPosition = c->anchoredPosition();
    m_prevSize = c->rect().size();
  }
  ScrollRect::Start();
}

void PivotScrollView::OnBeginDrag(PointerEventData& eventData) {
  m_draggingCustom = true;
  ScrollRect::OnBeginDrag(eventData);
  OnBeginDragging.Invoke(eventData);
}

void PivotScrollView::OnEndDrag(PointerEventData& eventData) {
  m_draggingCustom = false;
  ScrollRect::OnEndDrag(eventData);
  OnEndDragging.Invoke(eventData);
}

void PivotScrollView::OnPointerDown(PointerEventData& eventData) { OnPointerDownCustom.Invoke(eventData); }

void PivotScrollView::OnPointerUp(PointerEventData& eventData) { OnPointerUpCustom.Invoke(eventData); }

void PivotScrollView::LateUpdate() {
  KeepContentStill();
  ScrollRect::LateUpdate();
}

void PivotScrollView::KeepContentStill() {
  auto* c = content();
  if (!c) return;
  const engine::Vector2 size = c->rect().size();
  if (std::abs(size.y - m_prevSize.y) > 1) m_previusSizeDelayer = kSizeDelayFrames;

  // The pivot moved to the other half: move the content by its height so
  // nothing moves on screen, and the drag's start with it.
  const bool top = c->pivot().y > 0.5f;
  if (top != m_topPivot) {
    m_topPivot = top;
    const float height = size.y * c->localScale().y;
    const engine::Vector2 offset{0, top ? height : -height};
    c->SetAnchoredPosition(c->anchoredPosition() + offset);
    SetContentStartPosition(contentStartPosition() + offset);
    m_prevPosition += offset;
    OffsetPrevPosition(offset);
  }

  // A relayout that made the content jump under a drag is undone. The
  // drag's start stays where it is: it still matches the content put back,
  // so the next step of the drag goes on from there without the jump.
  if (m_draggingCustom && m_previusSizeDelayer > 0) {
    const engine::Vector2 jump = c->anchoredPosition() - m_prevPosition;
    if (jump.magnitude() > kJump) c->SetAnchoredPosition(m_prevPosition);
  }

  m_prevPosition = c->anchoredPosition();
  m_prevSize = size;
  if (m_previusSizeDelayer > 0) --m_previusSizeDelayer;
}

}  // namespace menu
