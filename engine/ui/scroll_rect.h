#pragma once
// A scroll view: drags move the content inside the viewport, with inertia
// after release and an elastic (or clamped) edge.
//
// Positions and velocity are in the content's anchored units. The
// normalised position runs from 0 to 1 on each axis; vertically 1 is the
// top (content scrolled to its start), 0 the bottom.
//
// A view that scrolls on one axis only hands a drag whose main direction is
// the other axis to the enclosing scroll view (or other drag handler above
// it): the whole drag, begin to end, goes there instead.
//
// The drag and scroll handlers are virtual so that subclasses may replace
// or extend them.

#include "engine/event.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/render/bounds.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui_behaviour.h"

namespace engine::ui {

class RectTransform;

class ScrollRect : public UIBehaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
 public:
  enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

  RectTransform* content() const { return m_content.get(); }
  void SetContent(RectTransform* content);
  // The visible area; this object's rectangle when not set.
  RectTransform* viewport() const { return m_viewport.get(); }
  void SetViewport(RectTransform* viewport) { m_viewport = viewport; }
  RectTransform* viewRect() const;

  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  // Seconds the content takes to come back from an overscroll (roughly).
  float elasticity = 0.1f;
  bool inertia = true;
  // Fraction of the velocity left after one second.
  float decelerationRate = 0.135f;
  // Content units per wheel step.
  float scrollSensitivity = 1.0f;
  // Hand cross-axis drags to the enclosing drag handler (single-axis views).
  bool passCrossAxisDrag = true;

  // Raised with the normalised position whenever the content, its size or
  // the view changed during the frame (and by code that raises it).
  Event<Vector2> onValueChanged;

  Vector2 velocity() const { return m_velocity; }
  void SetVelocity(Vector2 v) { m_velocity = v; }
  void StopMovement() { m_velocity = Vector2::zero(); }
  bool isDragging() const { return m_dragging; }

  Vector2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
  void SetNormalizedPosition(Vector2 v) {
    SetNormalizedPosition(v.x, 0);
    SetNormalizedPosition(v.y, 1);
  }
  float horizontalNormalizedPosition() const;
  void SetHorizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
  float verticalNormalizedPosition() const;
  void SetVerticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }

  void OnInitializePotentialDrag(PointerEventData& eventData) override;
  void OnBeginDrag(PointerEventData& eventData) override;
  void OnDrag(PointerEventData& eventData) override;
  void OnEndDrag(PointerEventData& eventData) override;
  void OnScroll(PointerEventData& eventData) override;

  // Asks for the content's layout to be rebuilt (in this frame's Layout phase).
  void SetDirty();

  // The bounds of the view and of the content in the view's local space.
  const Bounds& viewBounds() const { return m_viewBounds; }
  const Bounds& contentBounds() const { return m_contentBounds; }
  void UpdateBounds();

  // Where the content was when the drag began (moving it keeps a drag in
  // progress steady when the content jumps under it).
  Vector2 contentStartPosition() const { return m_contentStartPosition; }
  void SetContentStartPosition(Vector2 p) { m_contentStartPosition = p; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

  virtual void SetContentAnchoredPosition(Vector2 position);
  virtual void SetNormalizedPosition(float value, int axis);
  // How far the content must move to be back inside the view after moving by delta.
  Vector2 CalculateOffset(Vector2 delta) const;
  static float RubberDelta(float overStretching, float viewSize);
  void UpdatePrevData();
  // Moves the position the view remembers from the previous frame along
  // with content that a subclass moved on purpose, so the move adds no
  // velocity to a drag.
  void OffsetPrevPosition(Vector2 offset) { m_prevPosition += offset; }

  bool m_dragging = false;
  bool m_scrolling = false;

 private:
  Bounds GetBounds() const;
  bool HandOff(PointerEventData& eventData);

  Handle<RectTransform> m_content;
  Handle<RectTransform> m_viewport;
  Vector2 m_velocity;
  Vector2 m_pointerStartLocalCursor;
  Vector2 m_contentStartPosition;
  Bounds m_viewBounds;
  Bounds m_contentBounds;
  Bounds m_prevViewBounds;
  Bounds m_prevContentBounds;
  Vector2 m_prevPosition;
  bool m_hasPrev = false;
  // The drag handed on to an enclosing handler, while it lasts.
  Handle<GameObject> m_handedTo;
};

}  // namespace engine::ui
