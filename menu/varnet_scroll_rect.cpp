/*
 * Moves a scroll view page by page along one axis. ReInit gathers the pages into m_list, from
 * which sizes, indices and targets are worked out, so it must run again when the children change.
 * Drags and the two buttons become a relative distance for StepMove, or a page for MoveToIndex
 * when DynamicSize is set; both run over several frames. Each move takes a new m_moveGeneration,
 * which ends the one before it, and m_drag marks a drag or move in progress. Position changes lead
 * to UpdateScale and UpdateImageIndex, which inform the listeners.
 */
#include "menu/varnet_scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/scheduler.h"
#include "engine/time.h"

namespace menu {
namespace {

using Axis = engine::ui::RectTransform::Axis;

// A swipe shorter than this returns to its page.
constexpr float kSwipe = 100;

int Nearest(float v) { return static_cast<int>(std::lround(v)); }

}  // namespace

bool VarnetScrollRect::IsHorizontalView() const { return horizontal; }

float VarnetScrollRect::Width(int i) const {
  // An index out of range or a page that no longer exists counts as size 0, so callers need no
  // check of their own.
  if (i < 0 || i >= ElementsCount()) return 0;
  auto* page = m_list[static_cast<std::size_t>(i)].get();
  return page ? page->rect().width : 0;
}

float VarnetScrollRect::Height(int i) const {
  if (i < 0 || i >= ElementsCount()) return 0;
  auto* page = m_list[static_cast<std::size_t>(i)].get();
  return page ? page->rect().height : 0;
}

float VarnetScrollRect::Spacing() const {
  auto* group = m_contentGroup.get();
  return group ? group->spacing() : 0;
}

float VarnetScrollRect::OwnWidth() const {
  auto* own = rectTransform();
  return own ? own->rect().width : 0;
}

float VarnetScrollRect::ConvertDelta(float delta) const {
  // Screen pixels to canvas units.
  auto* canvas = m_canvas.get();
  engine::Camera* camera = canvas ? canvas->worldCamera() : nullptr;
  const int pixels = camera ? camera->pixelWidth() : engine::Screen::width();
  // A horizontal delta of 54 on a camera 1080 pixels wide, with a canvas 720 units wide, becomes
  // 54 / 1080 * 720 = 36 units. If either width is unknown the delta passes unchanged.
  float units = pixels > 0 && m_screenWidth > 0 ? delta / static_cast<float>(pixels) * m_screenWidth : delta;
  if (m_inverted) units = -units;
  return units;
}

float VarnetScrollRect::AxisDelta(const PointerEventData& eventData) const {
  return ConvertDelta(IsHorizontalView() ? eventData.delta.x : eventData.delta.y);
}

engine::Vector2 VarnetScrollRect::ContentPosition() const {
  auto* c = content();
  return c ? c->anchoredPosition() : engine::Vector2{};
}

float VarnetScrollRect::AxisPosition() const {
  const engine::Vector2 p = ContentPosition();
  return IsHorizontalView() ? p.x : p.y;
}

void VarnetScrollRect::MoveContent(float along) {
  auto* c = content();
  if (!c) return;
  engine::Vector2 p = c->anchoredPosition();
  (IsHorizontalView() ? p.x : p.y) += along;
  c->SetAnchoredPosition(p);
}

// ---- set-up ----

void VarnetScrollRect::ReInit(bool updateChildrenWidth, bool withoutPosCorrection) {
  m_list.clear();
  m_drag = false;
  // Ends any move still running, whose distance was worked out from the old pages.
  ++m_moveGeneration;
  if (auto* own = rectTransform()) m_rectHeight = own->rect().height;
  m_canvas = engine::Ref(GetComponentInParent<engine::ui::Canvas>());
  if (auto* canvas = m_canvas.get()) {
    auto* rt = dynamic_cast<engine::ui::RectTransform*>(canvas->transform());
    if (rt) m_screenWidth = IsHorizontalView() ? rt->rect().width : rt->rect().height;
  }
  auto* c = content();
  if (c) {
    for (std::size_t i = 0; i < c->childCount(); ++i) {
      auto* page = dynamic_cast<engine::ui::RectTransform*>(c->GetChild(i));
      // Inactive children are left out, so a page index counts active pages only and can differ
      // from the child index.
      if (!page || !page->gameObject()->activeSelf()) continue;
      if (updateChildrenWidth && m_screenWidth > 0) page->SetSizeWithCurrentAnchors(Axis::Horizontal, m_screenWidth);
      m_list.push_back(engine::Ref(page));
    }
    m_contentGroup = engine::Ref(c->gameObject()->GetComponent<engine::ui::HorizontalOrVerticalLayoutGroup>());
    // Touching the spacing makes the group lay the pages out again.
    if (auto* group = m_contentGroup.get()) {
      group->SetSpacing(1);
      group->SetSpacing(0);
    }
  }
  // Comes after the spacing is reset, because the total includes the gaps between pages.
  SetContentSize();
  // Only x returns to the start; y is kept.
  if (!withoutPosCorrection && c) c->SetAnchoredPosition({0, c->anchoredPosition().y});
  UpdateImageIndex();
  UpdateScale(true);
}

void VarnetScrollRect::SetContentSize() {
  auto* c = content();
  const int n = ElementsCount();
  if (c && n > 0) {
    // There is one gap fewer than there are pages: three pages of 300 with a spacing of 10 make
    // 920.
    float total = Spacing() * static_cast<float>(n - 1);
    for (int i = 0; i < n; ++i) total += IsHorizontalView() ? Width(i) : Height(i);
    c->SetSizeWithCurrentAnchors(IsHorizontalView() ? Axis::Horizontal : Axis::Vertical, total);
  }
  SetEnabled(horizontal || vertical);
}

void VarnetScrollRect::UpdateImageIndex() {
  const int n = ElementsCount();
  if (n == 0 || !content()) {
    // With no pages the index is -1 and no event is raised; code using m_currentElement has to
    // allow for that.
    m_currentElement = -1;
    return;
  }
  const float s = Spacing();
  const engine::Vector2 p = ContentPosition();
  int current = m_currentElement;
  if (IsHorizontalView() && DynamicSize) {
    auto* group = m_contentGroup.get();
    // Page borders lie in the middle of the gaps. With no padding, spacing 10 and pages 300 wide,
    // the edge starts at -5 and runs 305, 615; at x = -310 the first one beyond 310 is 615, so
    // page 1 is current. If none lies beyond, the old index stays.
    float edge = (group ? static_cast<float>(group->padding().left) : 0) - s / 2;
    for (int i = 0; i < n; ++i) {
      edge += Width(i) + s;
      if (edge > -p.x) {
        current = i;
        break;
      }
    }
  } else if (IsHorizontalView()) {
    const float step = Width(0) + s;
    // Assumes pages as wide as the first: with a step of 300, x = -460 gives 1.53, which rounds to
    // page 2.
    current = step > 0 ? Nearest(-p.x / step) : 0;
  } else {
    const float step = Height(0) + s;
    current = step > 0 ? Nearest(p.y / step) : 0;
  }
  // An overscrolled view still names a page.
  m_currentElement = std::clamp(current, 0, n - 1);
  // The flag chooses the event: during a drag or move listeners get the passing index, afterwards
  // the settled one. Neither waits for the index to change.
  if (m_drag)
    OnDragSelectIndex.Invoke(m_currentElement);
  else
    OnSelectIndex.Invoke(m_currentElement);
}

void VarnetScrollRect::UpdateScale(bool all) {
  if (Scale > 1) {
    const float s = Spacing();
    const engine::Vector2 p = ContentPosition();
    float before = 0;  // Σ of the earlier pages' widths and spacing
    for (int i = 0; i < ElementsCount(); ++i) {
      // The distance of page i from its resting place, which is 0 when that page is exactly in
      // position.
      const float d = IsHorizontalView() ? std::fabs(before + p.x) : std::fabs(p.y - (Height(i) + s) * i);
      before += Width(i) + s;
      // The margin of one page beyond DistForScale lets a page that has just left the range still
      // receive its final factor of 1.
      if (!all && d >= DistForScale + Width(i) + s) continue;
      // Falls in a straight line from Scale at distance 0 to 1 at DistForScale: with Scale 1.2 and
      // DistForScale 200, a distance of 50 gives 1.2 - 0.2 * 0.25 = 1.15.
      const float f = d >= DistForScale || DistForScale <= 0 ? 1.0f : Scale + (1.0f - Scale) * (d / DistForScale);
      OnScaleElement.Invoke(i, f, Scale);
    }
  }
  UpdateImageIndex();
}

// ---- moves ----

void VarnetScrollRect::StepMove(float distance) {
  const int generation = ++m_moveGeneration;
  // Set before the task starts, so unforced button clicks and new drags are turned away until the
  // move ends.
  m_drag = true;
  StartTask(StepMoveSteps(distance, generation));
}

engine::Task<void> VarnetScrollRect::StepMoveSteps(float distance, int generation) {
  float remaining = distance;
  for (;;) {
    // An inactive view covers the remaining distance in one go instead of animating it.
    if (!isActiveAndEnabled()) {
      MoveContent(remaining);
      break;
    }
    // Capped at what remains, so the last step lands exactly and remaining reaches 0: 50 units at
    // 32 a frame go as 32, then 18.
    const float step = std::min(engine::Time::deltaTime() * Speed, std::fabs(remaining));
    const float signedStep = remaining < 0 ? -step : step;
    MoveContent(signedStep);
    remaining -= signedStep;
    if (remaining == 0) break;
    UpdateScale(false);
    co_await engine::NextFrame();
    // A newer move or drag has taken over. Leave without clearing m_drag, which no longer belongs
    // to this task.
    if (generation != m_moveGeneration) co_return;
  }
  co_await engine::NextFrame();
  if (generation != m_moveGeneration) co_return;
  // Cleared before the index update so that OnSelectIndex is raised rather than the drag event.
  // SetIndex then removes any small offset from the page's exact position, or with DynamicSize
  // starts a MoveToIndex.
  m_drag = false;
  UpdateImageIndex();
  SetIndex(m_currentElement);
  UpdateScale(false);
}

void VarnetScrollRect::SetIndex(int index) {
  const int n = ElementsCount();
  if (index < 0 || index >= n) return;
  if (DynamicSize) {
    MoveToIndex(index);
    return;
  }
  auto* c = content();
  if (!c) return;
  // Content moves against the page order horizontally and with it vertically: with a step of 300,
  // page 2 lies at x = -600 or y = 600.
  engine::Vector2 p = c->anchoredPosition();
  if (IsHorizontalView())
    p.x = -(Width(0) + Spacing()) * static_cast<float>(index);
  else
    p.y = (Height(0) + Spacing()) * static_cast<float>(index);
  c->SetAnchoredPosition(p);
  UpdateImageIndex();
  UpdateScale(true);
}

void VarnetScrollRect::MoveToIndex(int index) {
  // Works in horizontal views only; in a vertical one the call changes nothing.
  if (index < 0 || index >= ElementsCount() || !IsHorizontalView()) return;
  const int generation = ++m_moveGeneration;
  m_drag = true;
  StartTask(MoveToIndexSteps(index, generation));
  UpdateScale(true);
}

engine::Task<void> VarnetScrollRect::MoveToIndexSteps(int index, int generation) {
  float target = 0;
  // Adds up the real widths, since pages may differ: widths 300 and 200 with spacing 10 put page 2
  // at -520.
  for (int k = 0; k < index; ++k) target -= Width(k) + Spacing();
  for (;;) {
    const float r = target - ContentPosition().x;
    if (!isActiveAndEnabled()) {
      MoveContent(r);
      break;
    }
    // The frame time is capped at 0.05 seconds, so a slow frame cannot make the page jump: at
    // Speed 2000 a step is at most 100 units. The rest is measured afresh from the content's
    // position each frame.
    const float step = std::min(std::fabs(r), std::min(0.05f, engine::Time::deltaTime()) * Speed);
    MoveContent(r < 0 ? -step : step);
    if (step < 1) break;
    co_await engine::NextFrame();
    if (generation != m_moveGeneration) co_return;
  }
  m_drag = false;
  UpdateImageIndex();
}

void VarnetScrollRect::PrevButtonClick(bool force) {
  if (m_drag && !force) return;
  const int current = m_currentElement;
  if (current > 0) {
    const float s = Spacing();
    // Uses the previous page's size, as that is the page coming into view; the sign flips because
    // vertical content moves up to go forward.
    StepMove(IsHorizontalView() ? Width(current - 1) + s : -(Height(current - 1) + s));
    OnDragStart.Invoke();
  }
  OnNavigationButtonClick.Invoke();
}

void VarnetScrollRect::NextButtonClick(bool force) {
  if (m_drag && !force) return;
  const int current = m_currentElement;
  const int n = ElementsCount();
  const float s = Spacing();
  const float rest = -s * static_cast<float>(n - 1);
  const engine::Vector2 p = ContentPosition();
  if (current >= 0 && IsHorizontalView()) {
    // Stops at the last page, with 5 units of tolerance. For three pages of 300 in a view of 300
    // without spacing the limit is -900: x = -300 gives -605 and moves on, x = -600 gives -905 and
    // stays.
    if (p.x - OwnWidth() - 5 > -(Width(current) * n) + rest) {
      StepMove(-(Width(current) + s));
      OnDragStart.Invoke();
    }
  } else if (current >= 0) {
    if (-p.y - m_rectHeight - 5 > -(Height(current) * n) + rest) {
      StepMove(Height(current) + s);
      OnDragStart.Invoke();
    }
  }
  OnNavigationButtonClick.Invoke();
}

void VarnetScrollRect::PublicSetDirty() { SetDirty(); }

// ---- drags ----

void VarnetScrollRect::OnBeginDrag(PointerEventData& eventData) {
  // A drag that begins during a move or another drag is not taken up, and its pointer id is not
  // stored.
  if (m_drag) return;
  m_pointerId = eventData.pointerId;
  if (!horizontal && !vertical) {
    OnDragStart.Invoke();
    return;
  }
  ++m_moveGeneration;  // a running step ends here
  // OnEndDrag measures the swipe from here, so the position is taken before the first delta is
  // applied.
  m_startDragPos = AxisPosition();
  MoveContent(AxisDelta(eventData));
  m_drag = true;
  OnDragStart.Invoke();
}

void VarnetScrollRect::OnDrag(PointerEventData& eventData) {
  // Only the pointer that began the drag moves the content; a second finger is ignored.
  if (eventData.pointerId != m_pointerId || m_pointerId < 0) return;
  if (!horizontal && !vertical) return;
  MoveContent(AxisDelta(eventData));
  UpdateScale(false);
}

void VarnetScrollRect::OnEndDrag(PointerEventData& eventData) {
  if (eventData.pointerId != m_pointerId || m_pointerId < 0) return;
  m_pointerId = -1;
  if (!horizontal && !vertical) {
    OnSwipe.Invoke();
    return;
  }
  const int n = ElementsCount();
  if (n == 0) {
    m_drag = false;
    OnSwipe.Invoke();
    return;
  }
  const float s = Spacing();
  const int current = std::max(0, m_currentElement);
  if (IsHorizontalView()) {
    if (DynamicSize) {
      // Pages of differing widths settle on the current page, without the swipe threshold used
      // below.
      MoveToIndex(m_currentElement);
      return;
    }
    MoveContent(AxisDelta(eventData));
    const float x = ContentPosition().x;
    const float t = x - m_startDragPos;
    const float page = Width(current) + s;
    // Moves are relative to where the content is now, so -t returns to the start. With pages of
    // 300, a drag from x = -300 to -180 has t = 120; that rounds to 0 pages, is raised to 1, and
    // the move of 300 - 120 = 180 ends at 0.
    float move = -t;
    if (t >= kSwipe) {
      if (x > 0)
        move = -x;
      else
        move = (Width(0) + s) * static_cast<float>(std::max(1, page > 0 ? Nearest(t / page) : 1)) - t;
    } else if (t <= -kSwipe) {
      // Dragged past the last page, so return to it: with three pages of 300 in a view of 300, x =
      // -650 gives a move of 50 and ends at -600.
      if (x - OwnWidth() < -(Width(0) * n) - s * (n - 1))
        move = -x - (Width(0) + s) * static_cast<float>(n - 1);
      else
        move = -t - page * static_cast<float>(std::max(1, page > 0 ? Nearest(-t / page) : 1));
    }
    StepMove(move);
  } else {
    MoveContent(AxisDelta(eventData));
    const float y = ContentPosition().y;
    const float t = y - m_startDragPos;
    const float h = Height(current);
    float move = -t;
    if (t >= kSwipe) {
      auto* c = content();
      const float contentHeight = c ? c->rect().height : 0;
      // Past the end the content's lower edge is brought to the view's: a height of 900, a view of
      // 300 and y = 650 give -50, ending at 600. Otherwise a vertical swipe advances one page,
      // however long it was.
      if (y + m_rectHeight > h * n + s * (n - 1))
        move = contentHeight - m_rectHeight - y;
      else
        move = h + s - t;
    } else if (t <= -kSwipe) {
      // Less than one view height from the top, the content goes straight to y = 0.
      if (y - m_rectHeight < 0)
        move = -y;
      else
        move = -(h + s) - t;
    }
    StepMove(move);
  }
  OnSwipe.Invoke();
}

void VarnetScrollRect::OnPointerDown(PointerEventData&) { PointerDown = true; }

void VarnetScrollRect::Update() {
  // The release is polled from the input state: the flag drops only when there is no touch and the
  // left mouse button is up.
  if (PointerDown && engine::Input::touchCount() == 0 && !engine::Input::GetMouseButton(0)) PointerDown = false;
}

}  // namespace menu
