/*
 * Sorts one drag gesture into a sideways swipe or a vertical scroll. OnBeginDrag resets the state,
 * OnDrag decides once whether the gesture is vertical, and OnEndDrag either finishes the handed-on
 * drag or tests for a swipe. Once m_skip is set it holds until the next OnBeginDrag, so a vertical
 * drag cannot become a swipe again.
 */
#include "menu/swipe_receiver.h"

#include <cmath>

#include "engine/time.h"

namespace menu {
namespace {

using engine::ui::ExecuteEvents;

// A drag that moves this far up or down belongs to the enclosing scroll view.
constexpr float kVertical = 50;
// A swipe is at least this long and ends this soon after its last movement.
constexpr float kSwipe = 100;
constexpr float kSwipeTime = 0.3f;

}  // namespace

engine::GameObject* SwipeReceiver::EnclosingScroll() const {
  engine::GameObject* go = gameObject();
  engine::GameObject* parent = go ? go->parent() : nullptr;
  // The search starts at the parent because this component is itself a begin-drag handler and
  // would otherwise be found first.
  return parent ? ExecuteEvents::GetEventHandler<engine::ui::IBeginDragHandler>(parent) : nullptr;
}

void SwipeReceiver::OnBeginDrag(PointerEventData& eventData) {
  m_lastTime = engine::Time::time();
  m_pos = eventData.position;
  m_lastPos = eventData.position;
  m_lastMove = {};
  m_skip = false;
  m_handedTo.reset();
}

void SwipeReceiver::OnDrag(PointerEventData& eventData) {
  m_lastTime = engine::Time::time();
  m_lastMove = eventData.position - m_lastPos;
  m_lastPos = eventData.position;
  if (m_skip) {
    if (auto* target = m_handedTo.get()) ExecuteEvents::Execute(target, eventData, ExecuteEvents::dragHandler);
    return;
  }
  if (std::fabs(eventData.position.y - m_pos.y) <= kVertical) return;
  m_skip = true;
  if (auto* target = EnclosingScroll()) {
    m_handedTo = engine::Ref(target);
    // The target missed the real start of the drag, so it gets both opening events before any
    // dragHandler call.
    ExecuteEvents::Execute(target, eventData, ExecuteEvents::initializePotentialDrag);
    ExecuteEvents::Execute(target, eventData, ExecuteEvents::beginDragHandler);
  }
}

void SwipeReceiver::OnEndDrag(PointerEventData& eventData) {
  if (m_skip) {
    if (auto* target = m_handedTo.get()) ExecuteEvents::Execute(target, eventData, ExecuteEvents::endDragHandler);
    m_handedTo.reset();
    return;
  }
  if (engine::Time::time() - m_lastTime > kSwipeTime) return;
  const float dx = eventData.position.x - m_pos.x;
  // A last movement against the overall direction cancels the swipe: dx = 120 with a final move of
  // -3 gives a negative product. A final move of 0 does not cancel.
  if (dx * m_lastMove.x < 0 || std::fabs(dx) <= kSwipe) return;
  if (dx > kSwipe)
    OnSwipeRight.Invoke();
  else
    OnSwipeLeft.Invoke();
}

}  // namespace menu
