/*
 * Settles a scroll view's content on page positions: page p is in place when the content's x is
 * minus p view widths. UpdateLayout sets the geometry that PositionOf and CurrentPage rely on, so
 * it has to run again when the view's width or the set of active children changes. A drag ends the
 * glide; its release picks a page through GoToScreen, and LateUpdate then eases the content there
 * while m_moving is set.
 */
#include "engine/ui/scroll_snap.h"

#include <algorithm>
#include <cmath>

#include "engine/time.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"

namespace engine::ui {

ScrollRect* HorizontalScrollSnap::scroll() const { return GetComponent<ScrollRect>(); }

int HorizontalScrollSnap::pageCount() const {
  ScrollRect* s = scroll();
  RectTransform* content = s ? s->content() : nullptr;
  if (!content || !content->gameObject()) return 0;
  int n = 0;
  for (const auto& child : content->gameObject()->children())
    if (child->activeSelf() && !child->IsDestroyed()) ++n;
  return n;
}

float HorizontalScrollSnap::PageWidth() const {
  ScrollRect* s = scroll();
  RectTransform* view = s ? s->viewRect() : nullptr;
  return view ? view->rect().width : 0.0f;
}

float HorizontalScrollSnap::PositionOf(int page) const { return -PageWidth() * static_cast<float>(page); }

int HorizontalScrollSnap::CurrentPage() const {
  ScrollRect* s = scroll();
  const int n = pageCount();
  const float w = PageWidth();
  if (!s || !s->content() || n == 0 || w <= 0) return 0;
  // The content moves left as pages advance, hence the minus: with w = 400 and x = -620, 1.55
  // rounds to page 2. The clamp covers an overscroll past either end.
  const int page = static_cast<int>(std::lround(-s->content()->anchoredPosition().x / w));
  return std::clamp(page, 0, n - 1);
}

void HorizontalScrollSnap::UpdateLayout() {
  ScrollRect* s = scroll();
  RectTransform* content = s ? s->content() : nullptr;
  if (!content || !content->gameObject()) return;
  const float w = PageWidth();
  int i = 0;
  for (const auto& child : content->gameObject()->children()) {
    if (!child->activeSelf() || child->IsDestroyed()) continue;
    auto* page = dynamic_cast<RectTransform*>(child->transform());
    if (!page) continue;
    page->SetAnchors({0, 0}, {0, 1});
    page->SetPivot({0.5f, 0.5f});
    page->SetSizeDelta({w, 0});
    // The pivot is the page's centre, so x is half a page further along: at w = 400, page 1 sits
    // at 600.
    page->SetAnchoredPosition({(static_cast<float>(i) + 0.5f) * w, 0});
    ++i;
  }
  const Vector2 ap = content->anchoredPosition();
  content->SetAnchors({0, 0}, {0, 1});
  content->SetPivot({0, 0.5f});
  content->SetSizeDelta({w * static_cast<float>(i), 0});
  content->SetAnchoredPosition({ap.x, 0});
  const int n = i;
  m_target = std::clamp(m_target, 0, std::max(0, n - 1));
  // At rest the content is put back exactly on its nearest page, because a new width shifts the
  // page positions. A glide is left for LateUpdate to finish.
  if (!m_moving && n > 0) content->SetAnchoredPosition({PositionOf(std::clamp(CurrentPage(), 0, n - 1)), 0});
}

void HorizontalScrollSnap::Start() {
  UpdateLayout();
  GoToScreen(startingScreen, true);
}

void HorizontalScrollSnap::GoToScreen(int page, bool instant) {
  ScrollRect* s = scroll();
  const int n = pageCount();
  if (!s || !s->content() || n == 0) return;
  m_target = std::clamp(page, 0, n - 1);
  s->StopMovement();
  if (instant || !IsActive()) {
    s->content()->SetAnchoredPosition({PositionOf(m_target), s->content()->anchoredPosition().y});
    m_moving = false;
    ReportPage();
    OnSelectionChangeEndEvent.Invoke(m_target);
    return;
  }
  m_moving = true;
}

void HorizontalScrollSnap::ReportPage() {
  const int page = CurrentPage();
  // m_reported starts at -1, so the first page found is reported too.
  if (page == m_reported) return;
  m_reported = page;
  OnSelectionPageChangedEvent.Invoke(page);
}

void HorizontalScrollSnap::OnBeginDrag(PointerEventData&) {
  m_moving = false;
  m_dragging = true;
  m_dragStartPage = CurrentPage();
  m_dragStartTime = Time::unscaledTime();
}

void HorizontalScrollSnap::OnEndDrag(PointerEventData& eventData) {
  if (!m_dragging) return;
  m_dragging = false;
  int target = CurrentPage();
  const float moved = eventData.position.x - eventData.pressPosition.x;
  // A quick swipe can end with its starting page still nearest; a leftward one (moved < 0) then
  // goes one page on, a rightward one back. The time runs from OnBeginDrag.
  if (target == m_dragStartPage && Time::unscaledTime() - m_dragStartTime <= swipeTime &&
      std::fabs(moved) >= fastSwipeThreshold)
    target = m_dragStartPage + (moved < 0 ? 1 : -1);
  GoToScreen(target);
}

void HorizontalScrollSnap::LateUpdate() {
  ScrollRect* s = scroll();
  if (!s || !s->content()) return;
  if (m_moving) {
    RectTransform* content = s->content();
    s->StopMovement();
    const float target = PositionOf(m_target);
    Vector2 ap = content->anchoredPosition();
    // Exponential easing keeps the pace independent of the frame rate: speed 12 at 1/60 s gives k
    // = 1 - e^-0.2, about 0.18 of the remaining way.
    const float k = 1.0f - std::exp(-transitionSpeed * Time::deltaTime());
    ap.x += (target - ap.x) * k;
    // Easing by shares doesn't quite arrive, so the last half unit is closed in one go and ends
    // the move.
    if (std::fabs(target - ap.x) < 0.5f) {
      ap.x = target;
      m_moving = false;
    }
    content->SetAnchoredPosition(ap);
    ReportPage();
    if (!m_moving) OnSelectionChangeEndEvent.Invoke(m_target);
    return;
  }
  ReportPage();
}

}  // namespace engine::ui
