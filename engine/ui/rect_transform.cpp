/*
 * Turns anchors, pivot, size delta and anchored position into a cached rectangle and a matching
 * local position. Setters that can change the rectangle store their values and end in Apply, which
 * moves the transform and, when the rectangle changed, dirties the bounds above, refreshes the
 * children and then calls the object's UI components. rect() and anchoredPosition() go through
 * EnsureFresh, so a stale rectangle or a new parent is handled on read. m_syncing marks the
 * class's own writes of the local position; other writes come back through OnTransformChanged and
 * rewrite the anchored position. subtreeBounds keeps a second cache, rebuilt on demand.
 */
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <vector>

#include "engine/slots.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_behaviour.h"

namespace engine::ui {

namespace {

struct HierarchyVersionSlot {
  std::uint64_t value = 1;
};

// Returns a reference into the world's slot, so incrementing the result changes the stored counter
// itself.
std::uint64_t& HierarchyCounter() { return World().Get<HierarchyVersionSlot>().value; }

// The comparison is exact: even a rounding-sized difference counts as a new rectangle and makes
// Apply notify.
bool Same(const Rect& a, const Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace

RectTransform* UIBehaviour::rectTransform() const { return RectTransform::Of(transform()); }

RectTransform::RectTransform() = default;
RectTransform::~RectTransform() = default;

std::uint64_t RectTransform::HierarchyVersion() { return HierarchyCounter(); }
void RectTransform::BumpHierarchyVersion() { ++HierarchyCounter(); }

// Two exact type checks settle RectTransform and plain Transform; other types fall through to the
// dynamic_cast. Null gives null, so the result of parent() can be passed straight in.
RectTransform* RectTransform::Of(Transform* t) {
  if (!t) return nullptr;
  const std::type_info& type = typeid(*t);
  if (type == typeid(RectTransform)) return static_cast<RectTransform*>(t);
  if (type == typeid(Transform)) return nullptr;
  return dynamic_cast<RectTransform*>(t);
}

RectTransform* RectTransform::parentRectTransform() const { return Of(parent()); }

// Walks towards the root, stepping over plain transforms, and stops at the first rectangle that is
// already dirty. Code that needs the mark to travel past such a rectangle has to clear its flag
// first, as OnTransformParentChanged does.
void RectTransform::MarkBoundsDirty() {
  for (Transform* t = this; t; t = t->parent()) {
    RectTransform* r = Of(t);
    if (!r) continue;
    if (r->m_boundsDirty) break;  // and so is everything above it
    r->m_boundsDirty = true;
  }
}

// Starts from rect() and grows it over the graphics' meshes and the children's bounds; clean
// children answer from their own cache. When unbounded comes back true the loop stopped early, so
// the returned rectangle covers only part of the subtree and must not be used to skip it.
const Rect& RectTransform::subtreeBounds(bool& unbounded) {
  if (!m_boundsDirty) {
    unbounded = m_unbounded;
    return m_subtreeBounds;
  }
  Rect b = rect();
  auto add = [&b](const Rect& r) {
    b = Rect::MinMaxRect(std::min(b.xMin(), r.xMin()), std::min(b.yMin(), r.yMin()), std::max(b.xMax(), r.xMax()),
                         std::max(b.yMax(), r.yMax()));
  };
  bool open = false;
  for (const auto& h : m_parts.graphics)
    if (Graphic* g = h.get()) add(g->meshBounds());
  if (GameObject* go = gameObject()) {
    for (const auto& child : go->children()) {
      RectTransform* c = Of(child->transform());
      if (!c) {
        open = true;
        break;
      }
      bool childOpen = false;
      const Rect cb = c->subtreeBounds(childOpen);
      if (childOpen) {
        open = true;
        break;
      }
      // Into this space by the child's local placement.
      const Vector3 p = c->localPosition();
      const Vector3 s = c->localScale();
      const Quaternion q = c->localRotation();
      // A rotated child does not stay axis-aligned in this space, so all four corners are scaled,
      // rotated and moved, and their extremes taken. A child spanning -50 to 50 both ways, turned
      // by 45 degrees, adds about -70.7 to 70.7.
      const Vector3 corners[4] = {{cb.xMin(), cb.yMin(), 0}, {cb.xMin(), cb.yMax(), 0}, {cb.xMax(), cb.yMax(), 0},
                                  {cb.xMax(), cb.yMin(), 0}};
      float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      for (int i = 0; i < 4; ++i) {
        const Vector3 w = q * Vector3::Scale(s, corners[i]) + p;
        if (i == 0 || w.x < x0) x0 = w.x;
        if (i == 0 || w.y < y0) y0 = w.y;
        if (i == 0 || w.x > x1) x1 = w.x;
        if (i == 0 || w.y > y1) y1 = w.y;
      }
      add(Rect::MinMaxRect(x0, y0, x1, y1));
    }
  }
  m_subtreeBounds = b;
  m_unbounded = open;
  m_boundsDirty = false;
  unbounded = open;
  return m_subtreeBounds;
}

Rect RectTransform::ParentRect() const {
  if (RectTransform* p = parentRectTransform()) return p->rect();
  return {};
}

// Finds the point in the parent's space from which the anchored position is measured. With a
// parent from x -400 to 400, anchors 0 and 0.5 and pivot 0.5, ax is 0.25 and the point lies at
// -400 + 800 * 0.25 = -200.
Vector2 RectTransform::AnchorReference(const Rect& pr) const {
  const float ax = m_anchorMin.x + (m_anchorMax.x - m_anchorMin.x) * m_pivot.x;
  const float ay = m_anchorMin.y + (m_anchorMax.y - m_anchorMin.y) * m_pivot.y;
  return {pr.x + pr.width * ax, pr.y + pr.height * ay};
}

// Const readers come through here, and Apply may then move the transform and call listeners, so
// reading rect() can have side effects. Checking the parent besides the flag refreshes the values
// even if the parent changed without the flag being cleared.
void RectTransform::EnsureFresh() const {
  if (m_fresh && m_parentSeen == parent()) return;
  const_cast<RectTransform*>(this)->Apply();
}

void RectTransform::SyncLocalPosition(const Rect& pr) {
  const Vector2 ref = AnchorReference(pr);
  const Vector3 lp = localPosition();
  const Vector3 want{ref.x + m_anchoredPosition.x, ref.y + m_anchoredPosition.y, lp.z};
  if (want.x == lp.x && want.y == lp.y) return;
  // SetLocalPosition leads back into OnTransformChanged. The flag stops that call from deriving
  // the anchored position again from the value just computed out of it.
  m_syncing = true;
  SetLocalPosition(want);
  m_syncing = false;
}

void RectTransform::Apply(bool deriveAnchored) {
  Transform* p = parent();
  const Rect pr = ParentRect();
  if (m_deriveFromLocal || deriveAnchored) {
    // The local position is the truth (a plain transform taken over, or the
    // transform placed directly): the anchored position follows it.
    m_deriveFromLocal = false;
    const Vector3 lp = localPosition();
    const Vector2 ref = AnchorReference(pr);
    m_anchoredPosition = {lp.x - ref.x, lp.y - ref.y};
  }
  // The size is the anchor span plus sizeDelta: parent width 800, anchors 0 and 1 and sizeDelta
  // -20 give 780, and pivot 0.5 then puts the left edge at -390.
  const float w = pr.width * (m_anchorMax.x - m_anchorMin.x) + m_sizeDelta.x;
  const float h = pr.height * (m_anchorMax.y - m_anchorMin.y) + m_sizeDelta.y;
  const Rect r{-m_pivot.x * w, -m_pivot.y * h, w, h};
  const bool wasFresh = m_fresh;
  if (!(m_parentSeen == p)) m_parentSeen = p;
  // Must be set before children are refreshed: they read this rectangle through ParentRect, and
  // with the flag still false EnsureFresh would enter Apply again and again.
  m_fresh = true;
  SyncLocalPosition(pr);
  // A rectangle that was not fresh is announced even if it equals the old one, so a first Apply
  // reaches children and listeners. The position was synced above because the reference point can
  // move while the size stays the same.
  if (wasFresh && Same(r, m_rect)) return;
  m_rect = r;
  MarkBoundsDirty();
  NotifyDimensionsChanged();
}

// Direct children are refreshed before the listeners run, so a listener already finds their new
// rectangles. A child that was fresh and keeps its rectangle stops the descent there.
void RectTransform::NotifyDimensionsChanged() {
  GameObject* go = gameObject();
  if (!go) return;
  // Children's rectangles depend on this one.
  for (const auto& child : go->children())
    if (auto* rt = dynamic_cast<RectTransform*>(child->transform())) rt->Apply();
  // Listeners may change the component list: take a snapshot.
  std::vector<std::weak_ptr<Component>> listeners;
  for (const auto& c : go->components())
    if (dynamic_cast<UIBehaviour*>(c.get())) listeners.push_back(c);
  // The weak references let one listener remove or destroy another; a component that is gone or
  // marked destroyed is skipped.
  for (auto& w : listeners)
    if (auto c = w.lock(); c && !c->IsDestroyed())
      static_cast<UIBehaviour*>(dynamic_cast<UIBehaviour*>(c.get()))->OnRectTransformDimensionsChange();
}

void RectTransform::SetAnchorMin(Vector2 v) {
  if (v == m_anchorMin) return;
  m_anchorMin = v;
  Apply();
}

void RectTransform::SetAnchorMax(Vector2 v) {
  if (v == m_anchorMax) return;
  m_anchorMax = v;
  Apply();
}

void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
  if (min == m_anchorMin && max == m_anchorMax) return;
  m_anchorMin = min;
  m_anchorMax = max;
  Apply();
}

void RectTransform::SetPivot(Vector2 v) {
  if (v == m_pivot) return;
  m_pivot = v;
  Apply();
}

Vector2 RectTransform::anchoredPosition() const {
  EnsureFresh();
  return m_anchoredPosition;
}

// The anchored position plays no part in the rectangle, so only the local position has to follow
// and Apply is not needed. EnsureFresh comes first so that a pending derivation from the local
// position cannot overwrite the new value later.
void RectTransform::SetAnchoredPosition(Vector2 v) {
  EnsureFresh();
  if (v == m_anchoredPosition) return;
  m_anchoredPosition = v;
  SyncLocalPosition(ParentRect());
}

Vector3 RectTransform::anchoredPosition3D() const {
  const Vector2 a = anchoredPosition();
  return {a.x, a.y, localPosition().z};
}

void RectTransform::SetAnchoredPosition3D(Vector3 v) {
  SetAnchoredPosition({v.x, v.y});
  const Vector3 lp = localPosition();
  if (lp.z != v.z) {
    m_syncing = true;
    SetLocalPosition({lp.x, lp.y, v.z});
    m_syncing = false;
  }
}

void RectTransform::SetSizeDelta(Vector2 v) {
  if (v == m_sizeDelta) return;
  m_sizeDelta = v;
  Apply();
}

Vector2 RectTransform::offsetMin() const {
  const Vector2 a = anchoredPosition();
  return {a.x - m_sizeDelta.x * m_pivot.x, a.y - m_sizeDelta.y * m_pivot.y};
}

// Moves the lower-left corner and leaves the upper-right one in place. With anchored x 10, width
// delta 100 and pivot 0.5 the offsets are -40 and 60; setting -60 gives offset -20, width delta
// 120 and anchored x 0, so the far offset is still 60.
void RectTransform::SetOffsetMin(Vector2 v) {
  const Vector2 offset = v - offsetMin();
  const Vector2 a = anchoredPosition();
  m_sizeDelta = m_sizeDelta - offset;
  m_anchoredPosition = {a.x + offset.x * (1 - m_pivot.x), a.y + offset.y * (1 - m_pivot.y)};
  Apply();
  SyncLocalPosition(ParentRect());
}

Vector2 RectTransform::offsetMax() const {
  const Vector2 a = anchoredPosition();
  return {a.x + m_sizeDelta.x * (1 - m_pivot.x), a.y + m_sizeDelta.y * (1 - m_pivot.y)};
}

// The mirror case, with the lower-left corner held. From the same start, setting 80 gives offset
// 20, width delta 120 and anchored x 20, so the near offset stays at -40.
void RectTransform::SetOffsetMax(Vector2 v) {
  const Vector2 offset = v - offsetMax();
  const Vector2 a = anchoredPosition();
  m_sizeDelta = m_sizeDelta + offset;
  m_anchoredPosition = {a.x + offset.x * m_pivot.x, a.y + offset.y * m_pivot.y};
  Apply();
  SyncLocalPosition(ParentRect());
}

Rect RectTransform::rect() const {
  EnsureFresh();
  return m_rect;
}

void RectTransform::GetLocalCorners(Vector3 corners[4]) const {
  const Rect r = rect();
  corners[0] = {r.xMin(), r.yMin(), 0};
  corners[1] = {r.xMin(), r.yMax(), 0};
  corners[2] = {r.xMax(), r.yMax(), 0};
  corners[3] = {r.xMax(), r.yMin(), 0};
}

void RectTransform::GetWorldCorners(Vector3 corners[4]) const {
  GetLocalCorners(corners);
  const Matrix4x4 m = localToWorldMatrix();
  for (int i = 0; i < 4; ++i) corners[i] = m.MultiplyPoint3x4(corners[i]);
}

// Solves Apply's size formula for sizeDelta: parent width 800, span 0.5 and size 300 give 300 -
// 400 = -100. The parent's size is read now, so with a non-zero span a later parent resize changes
// the result again.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  const int i = static_cast<int>(axis);
  const Rect pr = ParentRect();
  const float parentSize = i == 0 ? pr.width : pr.height;
  Vector2 sd = m_sizeDelta;
  const float span = i == 0 ? (m_anchorMax.x - m_anchorMin.x) : (m_anchorMax.y - m_anchorMin.y);
  (i == 0 ? sd.x : sd.y) = size - parentSize * span;
  SetSizeDelta(sd);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
  // Settles a pending derivation first; otherwise the Apply below would replace the anchored
  // position set here.
  EnsureFresh();
  const int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
  const bool end = edge == Edge::Top || edge == Edge::Right;
  const float value = end ? 1.0f : 0.0f;
  Vector2 amin = m_anchorMin, amax = m_anchorMax, sd = m_sizeDelta, ap = m_anchoredPosition;
  // The pivot's distance from the edge depends on the side. With inset 10, size 100 and pivot 0.5,
  // the left edge gives 10 + 50 = 60 and the right edge -10 - 50 = -60. The other axis keeps its
  // values.
  const float pv = axis == 0 ? m_pivot.x : m_pivot.y;
  (axis == 0 ? amin.x : amin.y) = value;
  (axis == 0 ? amax.x : amax.y) = value;
  (axis == 0 ? sd.x : sd.y) = size;
  (axis == 0 ? ap.x : ap.y) = end ? -inset - size * (1 - pv) : inset + size * pv;
  m_anchorMin = amin;
  m_anchorMax = amax;
  m_sizeDelta = sd;
  m_anchoredPosition = ap;
  Apply();
  SyncLocalPosition(ParentRect());
}

// Clearing the flag makes Apply notify children and listeners even when the rectangle comes out
// the same.
void RectTransform::ForceUpdateRectTransforms() {
  m_fresh = false;
  Apply();
}

// The parent is marked before the m_syncing check, because moves made by SyncLocalPosition also
// shift this subtree within it.
void RectTransform::OnTransformChanged() {
  // This subtree moved within its parent.
  if (RectTransform* p = parentRectTransform()) p->MarkBoundsDirty();
  if (m_syncing) return;
  // Someone placed the transform directly: the anchored position follows.
  Apply(true);
}

void RectTransform::OnTransformParentChanged() {
  BumpHierarchyVersion();
  m_boundsDirty = false;  // so that the new parents are marked too
  MarkBoundsDirty();
  // With worldPositionStays the anchored position was already derived from
  // the new local position (OnTransformChanged ran first); otherwise it is
  // kept and the local position follows.
  m_fresh = false;
  Apply();
  if (GameObject* go = gameObject()) {
    std::vector<std::weak_ptr<Component>> listeners;
    for (const auto& c : go->components())
      if (dynamic_cast<UIBehaviour*>(c.get())) listeners.push_back(c);
    for (auto& w : listeners)
      if (auto c = w.lock(); c && !c->IsDestroyed())
        dynamic_cast<UIBehaviour*>(c.get())->OnTransformParentChanged();
  }
}

void RectTransform::OnTransformChildrenChanged() {
  // Clearing the flag first gets MarkBoundsDirty past its early stop, so the ancestors are marked
  // even if this rectangle was dirty already.
  m_boundsDirty = false;
  MarkBoundsDirty();
  GameObject* go = gameObject();
  if (!go) return;
  // A child made directly under this object (always the last) has not seen it yet.
  if (!go->children().empty())
    if (RectTransform* rt = Of(go->children().back()->transform())) rt->EnsureFresh();
  std::vector<std::weak_ptr<Component>> listeners;
  for (const auto& c : go->components())
    if (dynamic_cast<UIBehaviour*>(c.get())) listeners.push_back(c);
  for (auto& w : listeners)
    if (auto c = w.lock(); c && !c->IsDestroyed())
      dynamic_cast<UIBehaviour*>(c.get())->OnTransformChildrenChanged();
}

void RectTransform::CopyFrom(const Transform& other) {
  Transform::CopyFrom(other);
  if (auto* rt = dynamic_cast<const RectTransform*>(&other)) {
    m_anchorMin = rt->m_anchorMin;
    m_anchorMax = rt->m_anchorMax;
    m_pivot = rt->m_pivot;
    m_anchoredPosition = rt->m_anchoredPosition;
    m_sizeDelta = rt->m_sizeDelta;
  } else {
    // The source has no anchored position to copy, so the next Apply computes one from the local
    // position.
    m_deriveFromLocal = true;
  }
  // Nothing is recomputed here; the next Apply or read does it, against the parent present at that
  // time.
  m_fresh = false;
}

std::shared_ptr<GameObject> CreateUIObject(std::string name, Transform* parent) {
  auto go = GameObject::CreateWith<RectTransform>(std::move(name), parent);
  // Applies at once, so the caller gets an object whose rectangle and local position already match
  // its anchors.
  if (auto* rt = dynamic_cast<RectTransform*>(go->transform())) rt->ForceUpdateRectTransforms();
  return go;
}

}  // namespace engine::ui
