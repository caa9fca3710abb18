/*
 * Scrolls a content rectangle inside a view rectangle by changing the content's anchored position.
 * Drag, wheel and normalized-position calls run UpdateBounds, which puts both rectangles in the
 * view's local space; CalculateOffset then tells how far a move would leave an edge uncovered.
 * OnBeginDrag records the start that OnDrag measures from, or passes the whole drag to a handler
 * further up. LateUpdate does the rest: spring back, inertia, velocity tracking during a drag, and
 * onValueChanged when position or bounds differ from the last recorded ones.
 */
#include "engine/ui/scroll_rect.h"

#include <cmath>
#include <limits>

#include "engine/time.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"

namespace engine::ui {

namespace {

float Axis(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float& Axis(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float Axis3(Vector3 v, int axis) { return axis == 0 ? v.x : v.y; }

// A critically damped spring towards `target` (velocity kept in `speed`).
float SmoothDamp(float current, float target, float& speed, float smoothTime, float dt) {
  // The lower limit keeps the division below away from zero.
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * dt;
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (speed + omega * change) * dt;
  speed = (speed - omega * temp) * e;
  float out = target + (change + temp) * e;
  // If the step would carry past the target, it lands exactly on it with speed 0, so the spring
  // does not swing to the other side.
  if ((target - current > 0.0f) == (out > target)) {
    out = target;
    speed = dt > 0 ? (out - target) / dt : 0;
  }
  return out;
}

bool SameBounds(const Bounds& a, const Bounds& b) { return a.center == b.center && a.extents == b.extents; }

}  // namespace

void ScrollRect::SetContent(RectTransform* content) {
  m_content = content;
  // Forgets the recorded state, so the next LateUpdate records the new content without calling
  // onValueChanged.
  m_hasPrev = false;
}

void ScrollRect::SetDirty() {
  if (RectTransform* c = content()) LayoutRebuilder::MarkLayoutForRebuild(c);
  m_hasPrev = false;
}

// With no viewport set, the object's own rectangle serves as the view.
RectTransform* ScrollRect::viewRect() const {
  if (RectTransform* v = m_viewport.get()) return v;
  return rectTransform();
}

void ScrollRect::OnEnable() { m_hasPrev = false; }

// Drops the drag, the glide and any hand-off, so none of them carries on when the component is
// enabled again.
void ScrollRect::OnDisable() {
  m_dragging = false;
  m_scrolling = false;
  m_velocity = Vector2::zero();
  m_handedTo.reset();
}

// Takes the content's corners through world space into the view's local space, so the scale and
// rotation of either are accounted for. The result is the axis-aligned box around them, or default
// bounds if content or view is missing.
Bounds ScrollRect::GetBounds() const {
  RectTransform* c = content();
  RectTransform* view = viewRect();
  if (!c || !view) return {};
  Vector3 corners[4];
  c->GetWorldCorners(corners);
  const Matrix4x4 toView = view->worldToLocalMatrix();
  Vector3 mn{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
  Vector3 mx = -mn;
  for (const Vector3& w : corners) {
    const Vector3 p = toView.MultiplyPoint3x4(w);
    mn = {std::min(mn.x, p.x), std::min(mn.y, p.y), std::min(mn.z, p.z)};
    mx = {std::max(mx.x, p.x), std::max(mx.y, p.y), std::max(mx.z, p.z)};
  }
  Bounds b;
  b.SetMinMax(mn, mx);
  return b;
}

void ScrollRect::UpdateBounds() {
  RectTransform* view = viewRect();
  if (!view) return;
  const Rect vr = view->rect();
  m_viewBounds = Bounds(Vector3{vr.center().x, vr.center().y, 0}, Vector3{vr.width, vr.height, 0});
  m_contentBounds = GetBounds();
  RectTransform* c = content();
  if (!c) return;
  // Content smaller than the view stays where its pivot puts it.
  Vector3 size = m_contentBounds.size();
  Vector3 pos = m_contentBounds.center;
  const Vector2 pivot = c->pivot();
  // Pads content smaller than the view up to the view's size, with the spare room on the side away
  // from the pivot. For a view 200 wide and content from 0 to 100 with pivot 0, the centre moves
  // from 50 to 100 and the bounds become 0 to 200, so the left edge holds still. Later code can
  // count on the content bounds being no smaller than the view.
  const Vector3 excess = m_viewBounds.size() - size;
  if (excess.x > 0) {
    pos.x -= excess.x * (pivot.x - 0.5f);
    size.x = m_viewBounds.size().x;
  }
  if (excess.y > 0) {
    pos.y -= excess.y * (pivot.y - 0.5f);
    size.y = m_viewBounds.size().y;
  }
  m_contentBounds = Bounds(pos, size);
}

// Returns the correction to add after moving the content by delta, or zero while the view stays
// covered. For a view from 0 to 200 and content from 0 to 500, delta 30 opens a gap of 30 at the
// left and gives -30. Gaps within 0.001 are ignored as rounding, and an axis that does not scroll
// gets no correction.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
  Vector2 offset;
  if (movementType == MovementType::Unrestricted) return offset;
  Vector2 mn{m_contentBounds.min().x, m_contentBounds.min().y};
  Vector2 mx{m_contentBounds.max().x, m_contentBounds.max().y};
  if (horizontal) {
    mn.x += delta.x;
    mx.x += delta.x;
    const float maxOffset = m_viewBounds.max().x - mx.x;
    const float minOffset = m_viewBounds.min().x - mn.x;
    if (minOffset < -0.001f)
      offset.x = minOffset;
    else if (maxOffset > 0.001f)
      offset.x = maxOffset;
  }
  if (vertical) {
    mn.y += delta.y;
    mx.y += delta.y;
    const float maxOffset = m_viewBounds.max().y - mx.y;
    const float minOffset = m_viewBounds.min().y - mn.y;
    if (maxOffset > 0.001f)
      offset.y = maxOffset;
    else if (minOffset < -0.001f)
      offset.y = minOffset;
  }
  return offset;
}

// Eases an overstretch so that it grows ever more slowly and stays below the view's size, keeping
// its sign. An overstretch of 100 in a view of 200 gives (1 - 1 / 1.275) * 200, about 43.
float ScrollRect::RubberDelta(float overStretching, float viewSize) {
  if (viewSize <= 0) return 0;
  return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize *
         (overStretching < 0 ? -1.0f : 1.0f);
}

void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
  RectTransform* c = content();
  if (!c) return;
  const Vector2 current = c->anchoredPosition();
  // A disabled axis keeps its current position, whatever the caller worked out for it.
  if (!horizontal) position.x = current.x;
  if (!vertical) position.y = current.y;
  if (position != current) {
    c->SetAnchoredPosition(position);
    // The stored bounds describe the old position after a move, so they are refreshed for the code
    // that reads them next.
    UpdateBounds();
  }
}

float ScrollRect::horizontalNormalizedPosition() const {
  auto* self = const_cast<ScrollRect*>(this);
  self->UpdateBounds();
  const float cs = m_contentBounds.size().x, vs = m_viewBounds.size().x;
  // With nothing hidden the division below would be by zero or nearly so, hence a plain 0 or 1.
  if (cs <= vs || std::fabs(cs - vs) < 1e-4f) return m_viewBounds.min().x > m_contentBounds.min().x ? 1.0f : 0.0f;
  // The share of the hidden length lying before the view: view 0 to 200 and content -150 to 350
  // give 150 / 300 = 0.5.
  return (m_viewBounds.min().x - m_contentBounds.min().x) / (cs - vs);
}

// Works as the horizontal one does; 0 shows the bottom of the content and 1 the top.
float ScrollRect::verticalNormalizedPosition() const {
  auto* self = const_cast<ScrollRect*>(this);
  self->UpdateBounds();
  const float cs = m_contentBounds.size().y, vs = m_viewBounds.size().y;
  if (cs <= vs || std::fabs(cs - vs) < 1e-4f) return m_viewBounds.min().y > m_contentBounds.min().y ? 1.0f : 0.0f;
  return (m_viewBounds.min().y - m_contentBounds.min().y) / (cs - vs);
}

void ScrollRect::SetNormalizedPosition(float value, int axis) {
  RectTransform* c = content();
  if (!c) return;
  UpdateBounds();
  const float hidden = Axis3(m_contentBounds.size(), axis) - Axis3(m_viewBounds.size(), axis);
  // Where the content's lower edge has to be for this value: view minimum 0, 300 hidden and value
  // 0.5 give -150. The anchored position then moves by the difference from the present edge. The
  // value is not clamped here.
  const float contentMin = Axis3(m_viewBounds.min(), axis) - value * hidden;
  Vector2 ap = c->anchoredPosition();
  const float target = Axis(ap, axis) + contentMin - Axis3(m_contentBounds.min(), axis);
  if (std::fabs(Axis(ap, axis) - target) > 0.01f) {
    Axis(ap, axis) = target;
    c->SetAnchoredPosition(ap);
    // Stops the glide on this axis, or inertia would carry the content off the position just set.
    Axis(m_velocity, axis) = 0;
    UpdateBounds();
  }
}

// Gives a drag to the nearest handler above when it runs mainly across the one axis scrolled here.
// With both axes on or both off there is no cross axis, and an exact diagonal stays here.
bool ScrollRect::HandOff(PointerEventData& eventData) {
  if (!passCrossAxisDrag || horizontal == vertical) return false;
  const Vector2 moved = eventData.position - eventData.pressPosition;
  const bool crossAxis = horizontal ? std::fabs(moved.y) > std::fabs(moved.x) : std::fabs(moved.x) > std::fabs(moved.y);
  if (!crossAxis) return false;
  GameObject* go = gameObject();
  GameObject* target = go ? ExecuteEvents::GetEventHandler<IBeginDragHandler>(go->parent()) : nullptr;
  if (!target) return false;
  m_handedTo = Ref(target);
  // The target gets the potential-drag event first and then the begin event; OnDrag and OnEndDrag
  // forward the rest through m_handedTo.
  ExecuteEvents::Execute(target, eventData, ExecuteEvents::initializePotentialDrag);
  ExecuteEvents::Execute(target, eventData, ExecuteEvents::beginDragHandler);
  return true;
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& eventData) {
  if (eventData.button != PointerEventData::InputButton::Left) return;
  // Pressing on gliding content stops it, even if no drag follows.
  m_velocity = Vector2::zero();
}

void ScrollRect::OnBeginDrag(PointerEventData& eventData) {
  if (eventData.button != PointerEventData::InputButton::Left || !IsActive()) return;
  m_handedTo.reset();
  // Comes before m_dragging is set, so a drag that was handed off does not also move this content.
  if (HandOff(eventData)) return;
  UpdateBounds();
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), eventData.position,
                                                                eventData.pressEventCamera(), local))
    return;
  m_pointerStartLocalCursor = local;
  if (RectTransform* c = content()) m_contentStartPosition = c->anchoredPosition();
  m_dragging = true;
}

void ScrollRect::OnDrag(PointerEventData& eventData) {
  if (GameObject* target = m_handedTo.get()) {
    ExecuteEvents::Execute(target, eventData, ExecuteEvents::dragHandler);
    return;
  }
  if (!m_dragging || eventData.button != PointerEventData::InputButton::Left || !IsActive()) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), eventData.position,
                                                                eventData.pressEventCamera(), local))
    return;
  RectTransform* c = content();
  if (!c) return;
  UpdateBounds();
  // The movement is measured from the start of the drag, not from the last event, so the rubber
  // effect is worked out afresh and does not pile up.
  const Vector2 pointerDelta = local - m_pointerStartLocalCursor;
  Vector2 position = m_contentStartPosition + pointerDelta;
  // The bounds reflect the current position, so the delta passed is the step from there and not
  // from the drag's start.
  const Vector2 offset = CalculateOffset(position - c->anchoredPosition());
  position += offset;
  // The offset has put the content at its edge; part of the overstretch is now given back. Pulled
  // 30 too far in a view of 200, it returns to the edge and then goes about 15.2 past it.
  if (movementType == MovementType::Elastic) {
    if (offset.x != 0) position.x -= RubberDelta(offset.x, m_viewBounds.size().x);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, m_viewBounds.size().y);
  }
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& eventData) {
  if (GameObject* target = m_handedTo.get()) {
    // Cleared before the call, so the hand-off is already over while the target's handler runs.
    m_handedTo.reset();
    ExecuteEvents::Execute(target, eventData, ExecuteEvents::endDragHandler);
    return;
  }
  m_handedTo.reset();
  if (eventData.button != PointerEventData::InputButton::Left) return;
  // The velocity is kept, and LateUpdate turns it into the glide after release.
  m_dragging = false;
}

void ScrollRect::OnScroll(PointerEventData& eventData) {
  if (!IsActive()) return;
  RectTransform* c = content();
  if (!c) return;
  UpdateBounds();
  Vector2 delta = eventData.scrollDelta;
  // Wheel up moves the content down (shows what is above).
  delta.y *= -1;
  // With a single scrolling axis, the larger of the two wheel deltas drives it, so a sideways
  // wheel can still scroll a vertical list.
  if (vertical && !horizontal) {
    if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    delta.x = 0;
  }
  if (horizontal && !vertical) {
    if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    delta.y = 0;
  }
  if (eventData.IsScrolling()) m_scrolling = true;
  Vector2 position = c->anchoredPosition() + delta * scrollSensitivity;
  // Only Clamped is corrected here; Elastic may overshoot, and LateUpdate springs it back.
  if (movementType == MovementType::Clamped) position += CalculateOffset(position - c->anchoredPosition());
  SetContentAnchoredPosition(position);
  UpdateBounds();
}

void ScrollRect::UpdatePrevData() {
  RectTransform* c = content();
  m_prevPosition = c ? c->anchoredPosition() : Vector2::zero();
  m_prevViewBounds = m_viewBounds;
  m_prevContentBounds = m_contentBounds;
  m_hasPrev = true;
}

void ScrollRect::LateUpdate() {
  RectTransform* c = content();
  if (!c) return;
  UpdateBounds();
  const float dt = Time::deltaTime();
  // A zero delta asks how far the content is out of place right now.
  const Vector2 offset = CalculateOffset(Vector2::zero());
  if (!m_dragging && dt > 0 && (offset != Vector2::zero() || m_velocity != Vector2::zero())) {
    Vector2 position = c->anchoredPosition();
    for (int axis = 0; axis < 2; ++axis) {
      if (movementType == MovementType::Elastic && Axis(offset, axis) != 0) {
        float speed = Axis(m_velocity, axis);
        float smoothTime = elasticity;
        // A longer smooth time makes the spring softer during frames with wheel input, so it pulls
        // less against the wheel.
        if (m_scrolling) smoothTime *= 3.0f;
        Axis(position, axis) =
            SmoothDamp(Axis(position, axis), Axis(position, axis) + Axis(offset, axis), speed, smoothTime, dt);
        if (std::fabs(speed) < 1) speed = 0;
        Axis(m_velocity, axis) = speed;
      } else if (inertia) {
        // Raising the rate to dt makes the decay independent of the frame rate: rate 0.25 and dt
        // 0.5 halve a velocity of 400 to 200, which moves the content by 100. Speeds under 1 are
        // cut to zero so that the glide ends.
        Axis(m_velocity, axis) *= std::pow(decelerationRate, dt);
        if (std::fabs(Axis(m_velocity, axis)) < 1) Axis(m_velocity, axis) = 0;
        Axis(position, axis) += Axis(m_velocity, axis) * dt;
      } else {
        Axis(m_velocity, axis) = 0;
      }
    }
    if (movementType == MovementType::Clamped) position += CalculateOffset(position - c->anchoredPosition());
    SetContentAnchoredPosition(position);
  }
  if (m_dragging && inertia && dt > 0) {
    // Needs the position from the previous pass, so it must run before UpdatePrevData. Blending by
    // dt * 10, a fifth at dt 0.02, evens out jerky pointer movement.
    const Vector2 newVelocity = (c->anchoredPosition() - m_prevPosition) / dt;
    m_velocity = Vector2::Lerp(m_velocity, newVelocity, dt * 10);
  }
  if (!m_hasPrev || !SameBounds(m_viewBounds, m_prevViewBounds) || !SameBounds(m_contentBounds, m_prevContentBounds) ||
      c->anchoredPosition() != m_prevPosition) {
    // Read before UpdatePrevData sets m_hasPrev. A first record after a reset is stored silently;
    // only later differences reach the listeners.
    const bool first = !m_hasPrev;
    UpdatePrevData();
    if (!first) onValueChanged.Invoke(normalizedPosition());
  }
  m_scrolling = false;
}

}  // namespace engine::ui
