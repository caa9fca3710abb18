/*
 * Sizes and places the RectTransforms that sit under layout components. A changed setting marks a
 * layout root as dirty, the root being the topmost rect of an unbroken chain of parents with
 * active groups, and RebuildDirty later lays out the queued roots. Laying out a root measures
 * widths from the children up, applies them from the root down, then does the same for heights, so
 * a height may depend on a final width. Groups gather their children in the first of these four
 * steps and the later steps reuse that list and the stored totals, so the order is fixed. The
 * aspect ratio fitter resizes its own rect at once instead of queueing it.
 */
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/layout_interfaces.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/horizontal_or_vertical_layout_group.h"
#include "engine/ui/horizontal_layout_group.h"
#include "engine/ui/vertical_layout_group.h"
#include "engine/ui/grid_layout_group.h"
#include "engine/ui/table_layout_group.h"
#include "engine/ui/content_size_fitter.h"
#include "engine/ui/aspect_ratio_fitter.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/slots.h"
#include "engine/ui/detail/ui_system.h"

namespace engine::ui {

namespace {

// The layout rebuilder of the App's world.
struct RebuildState {
  // Each root is queued at most once. Handles, because a root can go away while it waits;
  // RebuildDirty skips those that give null.
  std::vector<Handle<RectTransform>> dirty;
  // While set, RebuildDirty returns at once, so a layout callback cannot start a second run
  // through the queue.
  bool rebuilding = false;
  RectTransform* currentRoot = nullptr;  // set only while it is laid out
  // Counts laid out roots, not frames or passes.
  long count = 0;
};

RebuildState& RS() { return World().Get<RebuildState>(); }

// Axis 0 is x and width, axis 1 is y and height, here and in the code below, so one body can serve
// both directions.
float Get(Vector2 v, int axis) { return axis == 0 ? v.x : v.y; }
void Put(Vector2& v, int axis, float value) { (axis == 0 ? v.x : v.y) = value; }

bool IsActiveBehaviour(Component* c) { return c->isActiveAndEnabled(); }

template <class I>
bool HasActive(GameObject* go) {
  for (const auto& c : go->components())
    if (dynamic_cast<I*>(c.get()) && !c->IsDestroyed() && IsActiveBehaviour(c.get())) return true;
  return false;
}

// Copies the pointers out in component order, so callers do not walk the component list while
// layout code runs.
template <class I>
void Collect(GameObject* go, std::vector<I*>& out) {
  out.clear();
  for (const auto& c : go->components())
    if (auto* i = dynamic_cast<I*>(c.get()); i && !c->IsDestroyed() && IsActiveBehaviour(c.get())) out.push_back(i);
}

// Number of ancestors: 0 for a transform without a parent, 1 for its children.
int Depth(const Transform* t) {
  int d = 0;
  for (const Transform* p = t->parent(); p; p = p->parent()) ++d;
  return d;
}

// Measures one axis from the leaves up: a group's totals are built from its children's sizes, so
// the children must be measured before the elements of this object.
void PerformLayoutCalculation(RectTransform* rect, bool horizontal) {
  GameObject* go = rect->gameObject();
  if (!go) return;
  std::vector<ILayoutElement*> elements;
  Collect(go, elements);
  // Without an active group nothing on this object sums up its children, so the descent stops
  // here.
  if (HasActive<ILayoutGroup>(go)) {
    for (const auto& child : go->children()) {
      if (!child->activeSelf() || child->IsDestroyed()) continue;
      if (auto* rt = dynamic_cast<RectTransform*>(child->transform())) PerformLayoutCalculation(rt, horizontal);
    }
  }
  for (ILayoutElement* e : elements) {
    if (horizontal)
      e->CalculateLayoutInputHorizontal();
    else
      e->CalculateLayoutInputVertical();
  }
}

// Applies one axis from the top down. An object without an active controller ends the descent, so
// a layout further below it is not reached from this root and has to be marked as a root of its
// own.
void PerformLayoutControl(RectTransform* rect, bool horizontal) {
  GameObject* go = rect->gameObject();
  if (!go) return;
  std::vector<ILayoutController*> controllers;
  Collect(go, controllers);
  if (controllers.empty()) return;
  // Self controllers first: a group lays out children inside the size it got.
  for (ILayoutController* c : controllers)
    if (dynamic_cast<ILayoutSelfController*>(c)) horizontal ? c->SetLayoutHorizontal() : c->SetLayoutVertical();
  for (ILayoutController* c : controllers)
    if (!dynamic_cast<ILayoutSelfController*>(c)) horizontal ? c->SetLayoutHorizontal() : c->SetLayoutVertical();
  // Children come after this object's controllers, because their own layouts divide up the size
  // they have just been given.
  for (const auto& child : go->children()) {
    if (!child->activeSelf() || child->IsDestroyed()) continue;
    if (auto* rt = dynamic_cast<RectTransform*>(child->transform())) PerformLayoutControl(rt, horizontal);
  }
}

// Width is finished before height is measured: a flexible grid, for example, derives its number of
// rows from the width it was given. Swapping the steps would measure heights against stale widths.
void Rebuild(RectTransform* root) {
  auto& s = RS();
  RectTransform* previous = s.currentRoot;
  s.currentRoot = root;
  ++s.count;
  PerformLayoutCalculation(root, true);
  PerformLayoutControl(root, true);
  PerformLayoutCalculation(root, false);
  PerformLayoutControl(root, false);
  // Restored rather than cleared, so that a forced rebuild nested in another one leaves the outer
  // root still recognised by MarkLayoutForRebuild.
  s.currentRoot = previous;
}

// Picks one value among the layout elements of an object: the highest priority wins, and equal
// priorities take the larger value. A negative value means no opinion and does not raise
// maxPriority. With priority 1 giving -1 and two elements of priority 0 giving 30 and 50, the
// result is 50. A null rect gives 0, not the default.
template <class Getter>
float GetLayoutProperty(RectTransform* rect, Getter get, float defaultValue) {
  if (!rect || !rect->gameObject()) return 0;
  float value = defaultValue;
  int maxPriority = INT_MIN;
  for (const auto& c : rect->gameObject()->components()) {
    auto* e = dynamic_cast<ILayoutElement*>(c.get());
    // Tests enabled() alone, unlike HasActive, so an element on an inactive object still reports
    // its size.
    if (!e || c->IsDestroyed() || !c->enabled()) continue;
    const int priority = e->layoutPriority();
    if (priority < maxPriority) continue;
    const float prop = get(e);
    if (prop < 0) continue;
    if (priority > maxPriority) {
      value = prop;
      maxPriority = priority;
    } else if (prop > value) {
      value = prop;
    }
  }
  return value;
}

}  // namespace

// ---- LayoutUtility ----

float LayoutUtility::GetMinSize(RectTransform* rect, int axis) {
  return axis == 0 ? GetLayoutProperty(rect, [](ILayoutElement* e) { return e->minWidth(); }, 0)
                   : GetLayoutProperty(rect, [](ILayoutElement* e) { return e->minHeight(); }, 0);
}

// The preferred size is never below the minimum: a minimum of 80 with a preferred 50 gives 80.
float LayoutUtility::GetPreferredSize(RectTransform* rect, int axis) {
  const float pref = axis == 0 ? GetLayoutProperty(rect, [](ILayoutElement* e) { return e->preferredWidth(); }, 0)
                               : GetLayoutProperty(rect, [](ILayoutElement* e) { return e->preferredHeight(); }, 0);
  return std::max(GetMinSize(rect, axis), pref);
}

float LayoutUtility::GetFlexibleSize(RectTransform* rect, int axis) {
  return axis == 0 ? GetLayoutProperty(rect, [](ILayoutElement* e) { return e->flexibleWidth(); }, 0)
                   : GetLayoutProperty(rect, [](ILayoutElement* e) { return e->flexibleHeight(); }, 0);
}

// ---- LayoutRebuilder ----

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
  // Climbs from the rect while each parent holds an active group, since such a parent's layout
  // depends on its child. For a label in a row in a column in a plain panel, the column becomes
  // the root. The first parent without a group ends the climb, even if there are groups above it.
  if (!rect || !rect->gameObject() || rect->IsDestroyed()) return;
  RectTransform* root = rect;
  for (RectTransform* p = rect->parentRectTransform(); p && p->gameObject() && HasActive<ILayoutGroup>(p->gameObject());
       p = p->parentRectTransform())
    root = p;
  // With no group above and no controller on the rect itself, a rebuild would move nothing, so the
  // mark is dropped.
  if (root == rect && !HasActive<ILayoutController>(root->gameObject())) return;
  auto& s = RS();
  // A root marks itself while it is being laid out: that pass covers it.
  if (root == s.currentRoot) return;
  // Many setters can mark the same root in one frame; this scan keeps it to a single rebuild.
  for (const auto& h : s.dirty)
    if (h == root) return;
  s.dirty.push_back(Ref(root));
  detail::EnsureHooks();
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* rect) {
  // Lays out exactly this rect, without climbing to its layout root and without touching the dirty
  // list, so a queued entry for it stays queued.
  if (!rect || !rect->gameObject()) return;
  auto& s = RS();
  // The old value is put back because this can be called from inside RebuildDirty, whose flag must
  // stay set until it ends.
  const bool was = s.rebuilding;
  s.rebuilding = true;
  Rebuild(rect);
  s.rebuilding = was;
}

void LayoutRebuilder::RebuildDirty() {
  auto& s = RS();
  if (s.rebuilding) return;
  s.rebuilding = true;
  // Laying one root out can dirty another (a fitter inside a cell): a few
  // passes settle it; a layout that keeps changing waits for the next frame.
  for (int pass = 0; pass < 4 && !s.dirty.empty(); ++pass) {
    // Swapping empties the queue before any layout runs: marks made during this pass land in the
    // fresh list and are picked up by the next pass, not by the one being walked.
    std::vector<Handle<RectTransform>> batch;
    batch.swap(s.dirty);
    std::vector<RectTransform*> roots;
    // Roots that are gone or inactive by now are dropped, not queued again.
    for (auto& h : batch)
      if (RectTransform* rt = h.get(); rt && rt->gameObject() && rt->gameObject()->activeInHierarchy())
        roots.push_back(rt);
    // Shallow roots go first, because laying out an outer root can resize an inner one, which then
    // works from its new size. Roots of equal depth keep the order in which they were marked.
    std::stable_sort(roots.begin(), roots.end(),
                     [](RectTransform* a, RectTransform* b) { return Depth(a) < Depth(b); });
    for (RectTransform* rt : roots) Rebuild(rt);
  }
  s.rebuilding = false;
}

bool LayoutRebuilder::IsRebuilding() { return RS().rebuilding; }
bool LayoutRebuilder::HasDirty() { return !RS().dirty.empty(); }
long LayoutRebuilder::RebuildCount() { return RS().count; }

// ---- LayoutElement ----

void LayoutElement::Set(float& field, float v) {
  // An unchanged value must not queue a rebuild; most setters below follow the same pattern.
  if (field == v) return;
  field = v;
  SetDirty();
}

void LayoutElement::SetIgnoreLayout(bool v) {
  if (m_ignoreLayout == v) return;
  m_ignoreLayout = v;
  SetDirty();
}

void LayoutElement::SetLayoutPriority(int v) {
  if (m_layoutPriority == v) return;
  m_layoutPriority = v;
  SetDirty();
}

// An element lays out nothing itself. The mark climbs to the group above it, or is dropped if
// there is none and no controller shares its object.
void LayoutElement::SetDirty() { LayoutRebuilder::MarkLayoutForRebuild(rectTransform()); }

// ---- LayoutGroup ----

void LayoutGroup::SetPadding(const RectOffset& p) {
  if (m_padding == p) return;
  m_padding = p;
  SetDirty();
}

void LayoutGroup::SetChildAlignment(TextAnchor a) {
  if (m_childAlignment == a) return;
  m_childAlignment = a;
  SetDirty();
}

void LayoutGroup::SetDirty() {
  if (!IsActive()) return;
  LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

// Marks directly, since SetDirty would drop the mark if IsActive is already false here. The space
// this group took has to be given back in the enclosing layout.
void LayoutGroup::OnDisable() { LayoutRebuilder::MarkLayoutForRebuild(rectTransform()); }

void LayoutGroup::OnRectTransformDimensionsChange() {
  // An enclosing group lays this one out as part of its own pass.
  RectTransform* parent = rectTransform() ? rectTransform()->parentRectTransform() : nullptr;
  if (parent && parent->gameObject() && HasActive<ILayoutGroup>(parent->gameObject())) return;
  SetDirty();
}

// Fills two lists. m_seen holds every active child, even ignored ones and those without a
// RectTransform, for Update to compare against; m_rectChildren holds just those to be laid out.
void LayoutGroup::CollectChildren() {
  m_rectChildren.clear();
  m_seen.clear();
  GameObject* go = gameObject();
  if (!go) return;
  for (const auto& child : go->children()) {
    if (!child->activeSelf() || child->IsDestroyed()) continue;
    m_seen.push_back(Ref(child.get()));
    auto* rt = dynamic_cast<RectTransform*>(child->transform());
    if (!rt) continue;
    // One enabled ignorer that answers true is enough to leave the child out.
    bool ignore = false;
    for (const auto& c : child->components())
      if (auto* ig = dynamic_cast<ILayoutIgnorer*>(c.get()); ig && c->enabled() && !c->IsDestroyed() && ig->ignoreLayout())
        ignore = true;
    if (!ignore) m_rectChildren.push_back(Ref(rt));
  }
}

void LayoutGroup::Update() {
  // A child switched on or off changes the layout without telling anyone.
  GameObject* go = gameObject();
  if (!go) return;
  // Walks the active children in step with m_seen, so a reordering is noticed as well as a child
  // added or removed.
  std::size_t k = 0;
  for (const auto& child : go->children()) {
    if (!child->activeSelf() || child->IsDestroyed()) continue;
    // By identity: a child that went since the last pass has dirtied the
    // layout already, so a newcomer at its address cannot be missed.
    if (k >= m_seen.size() || !(m_seen[k] == child.get())) {
      SetDirty();
      return;
    }
    ++k;
  }
  // Catches children missing from the end: with A, B, C seen and A, B left, both match in the
  // loop, but k is 2 and not 3.
  if (k != m_seen.size()) SetDirty();
}

// Must run before anything reads m_rectChildren in a rebuild; the derived groups call it first in
// their own versions.
void LayoutGroup::CalculateLayoutInputHorizontal() { CollectChildren(); }

void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis) {
  Put(m_totalMin, axis, totalMin);
  Put(m_totalPreferred, axis, totalPreferred);
  Put(m_totalFlexible, axis, totalFlexible);
}

// Reads the anchor as row * 3 + column and gives the share of free space that goes before the
// content. Value 5 gives 5 % 3 = 2, so 1.0 across (right), and 5 / 3 = 1, so 0.5 down (middle).
float LayoutGroup::GetAlignmentOnAxis(int axis) const {
  const int a = static_cast<int>(m_childAlignment);
  return axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

// Distance from the left or top edge to the content. A width of 200, padding of 10 on each side
// and content of 100 leave 80 over; centred, the content starts at 10 + 40 = 50. When the content
// is too large the surplus is negative, and centred content spills over both sides equally.
float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
  const float requiredSpace =
      requiredSpaceWithoutPadding + (axis == 0 ? m_padding.horizontal() : m_padding.vertical());
  const Rect r = rectTransform()->rect();
  const float available = axis == 0 ? r.width : r.height;
  const float surplus = available - requiredSpace;
  return (axis == 0 ? m_padding.left : m_padding.top) + surplus * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos) {
  SetChildAlongAxisWithScale(rect, axis, pos, 1.0f);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int axis, float pos, float size) {
  SetChildAlongAxisWithScale(rect, axis, pos, size, 1.0f);
}

// Places the child but keeps its size. pos runs from the parent's left or top edge, while the
// anchored position is that of the pivot with y up, hence the negated vertical form. With pos 10,
// size 40 and pivot 0.5, x becomes 30 and y becomes -30. The scale counts because the child grows
// around its pivot.
void LayoutGroup::SetChildAlongAxisWithScale(RectTransform* rect, int axis, float pos, float scaleFactor) {
  if (!rect) return;
  rect->SetAnchors(Vector2::up(), Vector2::up());
  Vector2 ap = rect->anchoredPosition();
  const float size = Get(rect->sizeDelta(), axis);
  const float pv = Get(rect->pivot(), axis);
  Put(ap, axis, axis == 0 ? pos + size * pv * scaleFactor : -pos - size * (1 - pv) * scaleFactor);
  rect->SetAnchoredPosition(ap);
}

void LayoutGroup::SetChildAlongAxisWithScale(RectTransform* rect, int axis, float pos, float size, float scaleFactor) {
  if (!rect) return;
  // Both anchors on the parent's top-left corner leave no stretch, so sizeDelta below is the size
  // itself.
  rect->SetAnchors(Vector2::up(), Vector2::up());
  Vector2 sd = rect->sizeDelta();
  Put(sd, axis, size);
  rect->SetSizeDelta(sd);
  Vector2 ap = rect->anchoredPosition();
  const float pv = Get(rect->pivot(), axis);
  Put(ap, axis, axis == 0 ? pos + size * pv * scaleFactor : -pos - size * (1 - pv) * scaleFactor);
  rect->SetAnchoredPosition(ap);
}

// ---- HorizontalOrVerticalLayoutGroup ----

void HorizontalOrVerticalLayoutGroup::SetSpacing(float s) {
  if (m_spacing == s) return;
  m_spacing = s;
  SetDirty();
}

void HorizontalOrVerticalLayoutGroup::SetFlag(bool& field, bool v) {
  if (field == v) return;
  field = v;
  SetDirty();
}

void HorizontalOrVerticalLayoutGroup::GetChildSizes(RectTransform* child, int axis, bool controlSize,
                                                    bool childForceExpand, float& min, float& preferred,
                                                    float& flexible) const {
  // A child whose size is not controlled reports its present size as both minimum and preferred,
  // so the group reserves that much and never shrinks it. Forced expansion then still gives it a
  // share of at least 1 in spare space, which widens its slot, not the child.
  if (!controlSize) {
    min = Get(child->sizeDelta(), axis);
    preferred = min;
    flexible = 0;
  } else {
    min = LayoutUtility::GetMinSize(child, axis);
    preferred = LayoutUtility::GetPreferredSize(child, axis);
    flexible = LayoutUtility::GetFlexibleSize(child, axis);
  }
  if (childForceExpand) flexible = std::max(flexible, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
  const float combinedPadding = axis == 0 ? m_padding.horizontal() : m_padding.vertical();
  const bool controlSize = axis == 0 ? m_childControlWidth : m_childControlHeight;
  const bool useScale = axis == 0 ? m_childScaleWidth : m_childScaleHeight;
  const bool forceExpand = axis == 0 ? m_childForceExpandWidth : m_childForceExpandHeight;
  float totalMin = combinedPadding, totalPreferred = combinedPadding, totalFlexible = 0;
  // True when this axis runs across the stacking direction: the width of a vertical group or the
  // height of a horizontal one. Across, the largest child decides the total; along, the children
  // add up.
  const bool alongOtherAxis = isVertical ^ (axis == 1);
  for (const auto& handle : m_rectChildren) {
    RectTransform* child = handle.get();
    if (!child) continue;
    float min, preferred, flexible;
    GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
    if (useScale) {
      const float scale = axis == 0 ? child->localScale().x : child->localScale().y;
      min *= scale;
      preferred *= scale;
      flexible *= scale;
    }
    if (alongOtherAxis) {
      totalMin = std::max(min + combinedPadding, totalMin);
      totalPreferred = std::max(preferred + combinedPadding, totalPreferred);
      totalFlexible = std::max(flexible, totalFlexible);
    } else {
      totalMin += min + m_spacing;
      totalPreferred += preferred + m_spacing;
      totalFlexible += flexible;
    }
  }
  // The loop added a spacing after each child, one more than there are gaps. Children of 30 and 40
  // with spacing 5 and padding 10 come to 90 in the loop and 85 here.
  if (!alongOtherAxis && !m_rectChildren.empty()) {
    totalMin -= m_spacing;
    totalPreferred -= m_spacing;
  }
  // Keeps preferred from falling below the minimum; the interpolation in SetChildrenAlongAxis
  // divides by their difference.
  totalPreferred = std::max(totalMin, totalPreferred);
  SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
  const Rect r = rectTransform()->rect();
  const float size = axis == 0 ? r.width : r.height;
  const bool controlSize = axis == 0 ? m_childControlWidth : m_childControlHeight;
  const bool useScale = axis == 0 ? m_childScaleWidth : m_childScaleHeight;
  const bool forceExpand = axis == 0 ? m_childForceExpandWidth : m_childForceExpandHeight;
  const float alignmentOnAxis = GetAlignmentOnAxis(axis);
  const bool alongOtherAxis = isVertical ^ (axis == 1);
  const int n = static_cast<int>(m_rectChildren.size());
  // Reversing changes which child takes which slot; the slots are still laid from the left or top.
  auto childAt = [&](int i) { return m_rectChildren[m_reverseArrangement ? n - 1 - i : i].get(); };
  auto scaleOf = [&](RectTransform* c) {
    return useScale ? (axis == 0 ? c->localScale().x : c->localScale().y) : 1.0f;
  };
  if (alongOtherAxis) {
    const float innerSize = size - (axis == 0 ? m_padding.horizontal() : m_padding.vertical());
    for (int i = 0; i < n; ++i) {
      RectTransform* child = childAt(i);
      if (!child) continue;
      float min, preferred, flexible;
      GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
      const float scale = scaleOf(child);
      // A flexible child may fill the inner space, any other stops at its preferred size. With 100
      // inside and a preferred 60 the slot is 60, or 100 if flexible. The minimum wins even over a
      // smaller inner space, and the inner max keeps the bounds in the order std::clamp requires.
      const float hi = flexible > 0 ? size : preferred;
      const float requiredSpace = std::clamp(innerSize, min, std::max(min, hi));
      const float startOffset = GetStartOffset(axis, requiredSpace * scale);
      if (controlSize) {
        SetChildAlongAxisWithScale(child, axis, startOffset, requiredSpace, scale);
      } else {
        // The child keeps its own size and is aligned within its slot: 40 in a slot of 100,
        // centred, is moved by 30.
        const float offsetInCell = (requiredSpace - Get(child->sizeDelta(), axis)) * alignmentOnAxis;
        SetChildAlongAxisWithScale(child, axis, startOffset + offsetInCell, scale);
      }
    }
    return;
  }
  float pos = axis == 0 ? m_padding.left : m_padding.top;
  float itemFlexibleMultiplier = 0;
  // Space beyond the preferred total is used in one of two ways. With no flexible child the whole
  // block is aligned, and padding is taken off because GetStartOffset adds it again. Otherwise it
  // is shared out by flexible weight: 300 available, 200 preferred and weights 1 and 3 give 25 per
  // unit, so 25 and 75 extra.
  const float surplusSpace = size - GetTotalPreferredSize(axis);
  if (surplusSpace > 0) {
    if (GetTotalFlexibleSize(axis) == 0)
      pos = GetStartOffset(axis, GetTotalPreferredSize(axis) -
                                     (axis == 0 ? m_padding.horizontal() : m_padding.vertical()));
    else if (GetTotalFlexibleSize(axis) > 0)
      itemFlexibleMultiplier = surplusSpace / GetTotalFlexibleSize(axis);
  }
  // Below the preferred total, every child stops at the same fraction between its minimum and
  // preferred size. Totals of 100 and 200 with 150 available give 0.5. Equal totals leave nothing
  // to interpolate, and skipping them avoids a division by zero.
  float minMaxLerp = 0;
  if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
    minMaxLerp = std::clamp((size - GetTotalMinSize(axis)) / (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)),
                            0.0f, 1.0f);
  for (int i = 0; i < n; ++i) {
    RectTransform* child = childAt(i);
    if (!child) continue;
    float min, preferred, flexible;
    GetChildSizes(child, axis, controlSize, forceExpand, min, preferred, flexible);
    const float scale = scaleOf(child);
    float childSize = min + (preferred - min) * minMaxLerp;
    childSize += flexible * itemFlexibleMultiplier;
    if (controlSize) {
      SetChildAlongAxisWithScale(child, axis, pos, childSize, scale);
    } else {
      const float offsetInCell = (childSize - Get(child->sizeDelta(), axis)) * alignmentOnAxis;
      SetChildAlongAxisWithScale(child, axis, pos + offsetInCell, scale);
    }
    // Advances by the scaled slot but the unscaled spacing, matching how CalcAlongAxis summed the
    // totals.
    pos += childSize * scale + m_spacing;
  }
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
  LayoutGroup::CalculateLayoutInputHorizontal();
  CalcAlongAxis(0, false);
}
// The vertical steps do not gather children again; they use the list from the horizontal step.
void HorizontalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, false); }
void HorizontalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, false); }
void HorizontalLayoutGroup::SetLayoutVertical() { SetChildrenAlongAxis(1, false); }

void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
  LayoutGroup::CalculateLayoutInputHorizontal();
  CalcAlongAxis(0, true);
}
void VerticalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, true); }
void VerticalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, true); }
void VerticalLayoutGroup::SetLayoutVertical() { SetChildrenAlongAxis(1, true); }

// ---- GridLayoutGroup ----

void GridLayoutGroup::SetStartCorner(Corner c) {
  if (m_startCorner == c) return;
  m_startCorner = c;
  SetDirty();
}
void GridLayoutGroup::SetStartAxis(Axis a) {
  if (m_startAxis == a) return;
  m_startAxis = a;
  SetDirty();
}
void GridLayoutGroup::SetCellSize(Vector2 s) {
  if (m_cellSize == s) return;
  m_cellSize = s;
  SetDirty();
}
void GridLayoutGroup::SetSpacing(Vector2 s) {
  if (m_spacing == s) return;
  m_spacing = s;
  SetDirty();
}
void GridLayoutGroup::SetConstraint(Constraint c) {
  if (m_constraint == c) return;
  m_constraint = c;
  SetDirty();
}
void GridLayoutGroup::SetConstraintCount(int n) {
  // At least 1, since the count is used as a divisor for rows and columns.
  n = std::max(1, n);
  if (m_constraintCount == n) return;
  m_constraintCount = n;
  SetDirty();
}

namespace {
// Rounds up, so a partly filled line counts as a line: 7 cells at 3 per line need 3.
int CeilDiv(int a, int b) { return b > 0 ? (a + b - 1) / b : 0; }
// How many cells fit in the space. Since n cells have only n - 1 gaps, one spacing is added to the
// space to allow a plain division: 320 wide, padding 20, cell 90 and spacing 10 give 310 / 100, so
// 3. The small term keeps an exact fit from being rounded down. At least one cell is always
// placed, and INT_MAX stands for no limit when a step takes no room.
int FlexibleCount(float space, int padding, float cell, float spacing) {
  if (cell + spacing <= 0) return INT_MAX;
  return std::max(1, static_cast<int>(std::floor((space - padding + spacing + 0.001f) / (cell + spacing))));
}
}  // namespace

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
  LayoutGroup::CalculateLayoutInputHorizontal();
  const int n = static_cast<int>(m_rectChildren.size());
  int minColumns, preferredColumns;
  if (m_constraint == Constraint::FixedColumnCount) {
    minColumns = preferredColumns = m_constraintCount;
  } else if (m_constraint == Constraint::FixedRowCount) {
    minColumns = preferredColumns = CeilDiv(n, m_constraintCount);
  } else {
    // A flexible grid can shrink to one column but prefers a roughly square shape: 10 children ask
    // for 4 columns.
    minColumns = 1;
    preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
  }
  SetLayoutInputForAxis(m_padding.horizontal() + (m_cellSize.x + m_spacing.x) * minColumns - m_spacing.x,
                        m_padding.horizontal() + (m_cellSize.x + m_spacing.x) * preferredColumns - m_spacing.x, -1,
                        0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
  const int n = static_cast<int>(m_rectChildren.size());
  int minRows;
  if (m_constraint == Constraint::FixedColumnCount) {
    minRows = CeilDiv(n, m_constraintCount);
  } else if (m_constraint == Constraint::FixedRowCount) {
    minRows = m_constraintCount;
  } else {
    // Reads the width already set by the horizontal control step of this rebuild, so the rows
    // match the columns that really fit.
    const int cellCountX =
        FlexibleCount(rectTransform()->rect().width, m_padding.horizontal(), m_cellSize.x, m_spacing.x);
    minRows = cellCountX == INT_MAX ? 1 : CeilDiv(n, cellCountX);
  }
  const float minSpace = m_padding.vertical() + (m_cellSize.y + m_spacing.y) * minRows - m_spacing.y;
  SetLayoutInputForAxis(minSpace, minSpace, -1, 1);
}

void GridLayoutGroup::SetLayoutHorizontal() { SetCellsAlongAxis(0); }
void GridLayoutGroup::SetLayoutVertical() { SetCellsAlongAxis(1); }

void GridLayoutGroup::SetCellsAlongAxis(int axis) {
  const int n = static_cast<int>(m_rectChildren.size());
  if (axis == 0) {
    // Sizes only; the vertical pass places the cells.
    for (const auto& handle : m_rectChildren) {
      if (RectTransform* child = handle.get()) {
        child->SetAnchors(Vector2::up(), Vector2::up());
        child->SetSizeDelta(m_cellSize);
      }
    }
    return;
  }
  if (n == 0) return;
  const Rect r = rectTransform()->rect();
  int cellCountX = 1, cellCountY = 1;
  if (m_constraint == Constraint::FixedColumnCount) {
    cellCountX = m_constraintCount;
    if (n > cellCountX) cellCountY = CeilDiv(n, cellCountX);
  } else if (m_constraint == Constraint::FixedRowCount) {
    cellCountY = m_constraintCount;
    if (n > cellCountY) cellCountX = CeilDiv(n, cellCountY);
  } else {
    cellCountX = FlexibleCount(r.width, m_padding.horizontal(), m_cellSize.x, m_spacing.x);
    cellCountY = FlexibleCount(r.height, m_padding.vertical(), m_cellSize.y, m_spacing.y);
  }
  // The corner's value splits into a right-hand flag (remainder) and a bottom flag (quotient):
  // value 3 starts at the bottom right.
  const int cornerX = static_cast<int>(m_startCorner) % 2;
  const int cornerY = static_cast<int>(m_startCorner) / 2;
  int cellsPerMainAxis, actualX, actualY;
  if (m_startAxis == Axis::Horizontal) {
    cellsPerMainAxis = cellCountX;
    // Cells actually occupied, not those that would fit, so that alignment works on the visible
    // block. With room for 4 columns and 3 children, actualX is 3.
    actualX = std::clamp(cellCountX, 1, n);
    actualY = std::clamp(cellCountY, 1, CeilDiv(n, cellsPerMainAxis));
  } else {
    cellsPerMainAxis = cellCountY;
    actualY = std::clamp(cellCountY, 1, n);
    actualX = std::clamp(cellCountX, 1, CeilDiv(n, cellsPerMainAxis));
  }
  const Vector2 required{actualX * m_cellSize.x + (actualX - 1) * m_spacing.x,
                         actualY * m_cellSize.y + (actualY - 1) * m_spacing.y};
  const Vector2 start{GetStartOffset(0, required.x), GetStartOffset(1, required.y)};
  for (int i = 0; i < n; ++i) {
    int posX, posY;
    // With 3 cells per line along the horizontal axis, child 5 lands in column 2, row 1. A
    // right-hand corner then mirrors the column within the occupied block: 3 - 1 - 2 = 0.
    if (m_startAxis == Axis::Horizontal) {
      posX = i % cellsPerMainAxis;
      posY = i / cellsPerMainAxis;
    } else {
      posX = i / cellsPerMainAxis;
      posY = i % cellsPerMainAxis;
    }
    if (cornerX == 1) posX = actualX - 1 - posX;
    if (cornerY == 1) posY = actualY - 1 - posY;
    // Both coordinates are set in the vertical pass, because the arrangement may depend on the
    // final width and height together.
    SetChildAlongAxis(m_rectChildren[i].get(), 0, start.x + (m_cellSize.x + m_spacing.x) * posX, m_cellSize.x);
    SetChildAlongAxis(m_rectChildren[i].get(), 1, start.y + (m_cellSize.y + m_spacing.y) * posY, m_cellSize.y);
  }
}

// ---- TableLayoutGroup ----

void TableLayoutGroup::SetColumnWidths(std::vector<float> widths) {
  // There is always at least one column after this, as the column count divides the child index.
  // No comparison is made, so each call marks the layout.
  if (widths.empty()) widths.push_back(0);
  m_columnWidths = std::move(widths);
  SetDirty();
}
void TableLayoutGroup::SetMinimumRowHeight(float h) {
  if (m_minimumRowHeight == h) return;
  m_minimumRowHeight = h;
  SetDirty();
}
void TableLayoutGroup::SetRowSpacing(float s) {
  if (m_rowSpacing == s) return;
  m_rowSpacing = s;
  SetDirty();
}
void TableLayoutGroup::SetColumnSpacing(float s) {
  if (m_columnSpacing == s) return;
  m_columnSpacing = s;
  SetDirty();
}

// The table's width comes from its columns alone; the children's own widths play no part.
void TableLayoutGroup::CalculateLayoutInputHorizontal() {
  LayoutGroup::CalculateLayoutInputHorizontal();
  float width = m_padding.horizontal();
  for (float w : m_columnWidths) width += w;
  width += m_columnSpacing * (static_cast<float>(m_columnWidths.size()) - 1);
  SetLayoutInputForAxis(width, width, 0, 0);
}

void TableLayoutGroup::CalculateLayoutInputVertical() {
  const int columns = static_cast<int>(m_columnWidths.size());
  const int n = static_cast<int>(m_rectChildren.size());
  const int rows = CeilDiv(n, columns);
  // Each row is as high as its tallest child's preferred height, but not below the minimum. The
  // heights are kept for SetLayoutVertical, which must therefore run after this. A child that is
  // gone measures 0 and leaves its row unchanged.
  m_rowHeights.assign(rows, m_minimumRowHeight);
  for (int i = 0; i < n; ++i)
    m_rowHeights[i / columns] =
        std::max(m_rowHeights[i / columns], LayoutUtility::GetPreferredSize(m_rectChildren[i].get(), 1));
  float height = m_padding.vertical();
  for (float h : m_rowHeights) height += h;
  if (rows > 0) height += m_rowSpacing * (rows - 1);
  SetLayoutInputForAxis(height, height, 0, 1);
}

void TableLayoutGroup::SetLayoutHorizontal() {
  const int columns = static_cast<int>(m_columnWidths.size());
  float tableWidth = 0;
  for (float w : m_columnWidths) tableWidth += w;
  tableWidth += m_columnSpacing * (columns - 1);
  const float start = GetStartOffset(0, tableWidth);
  for (std::size_t i = 0; i < m_rectChildren.size(); ++i) {
    // Children fill the table row by row: with 3 columns, child 4 goes to column 1. Its x adds the
    // widths and gaps before it, so a first column of 50 with spacing 5 puts it at start + 55.
    const int col = static_cast<int>(i) % columns;
    float x = start;
    for (int c = 0; c < col; ++c) x += m_columnWidths[c] + m_columnSpacing;
    SetChildAlongAxis(m_rectChildren[i].get(), 0, x, m_columnWidths[col]);
  }
}

void TableLayoutGroup::SetLayoutVertical() {
  const int columns = static_cast<int>(m_columnWidths.size());
  float tableHeight = 0;
  for (float h : m_rowHeights) tableHeight += h;
  if (!m_rowHeights.empty()) tableHeight += m_rowSpacing * (static_cast<float>(m_rowHeights.size()) - 1);
  const float start = GetStartOffset(1, tableHeight);
  for (std::size_t i = 0; i < m_rectChildren.size(); ++i) {
    const std::size_t row = i / columns;
    // Only rows measured in the calculation step have a height; as rows rise with the index, no
    // later child can have one either.
    if (row >= m_rowHeights.size()) break;
    float y = start;
    for (std::size_t r = 0; r < row; ++r) y += m_rowHeights[r] + m_rowSpacing;
    SetChildAlongAxis(m_rectChildren[i].get(), 1, y, m_rowHeights[row]);
  }
}

// ---- ContentSizeFitter ----

void ContentSizeFitter::SetHorizontalFit(FitMode m) {
  if (m_horizontalFit == m) return;
  m_horizontalFit = m;
  SetDirty();
}
void ContentSizeFitter::SetVerticalFit(FitMode m) {
  if (m_verticalFit == m) return;
  m_verticalFit = m;
  SetDirty();
}

void ContentSizeFitter::SetDirty() { LayoutRebuilder::MarkLayoutForRebuild(rectTransform()); }

// Sizes the fitter's own rect from the layout elements on the same object, which the calculation
// step has just measured for this axis. The cast relies on RectTransform::Axis numbering
// horizontal 0 and vertical 1.
void ContentSizeFitter::HandleSelfFittingAlongAxis(int axis) {
  const FitMode fit = axis == 0 ? m_horizontalFit : m_verticalFit;
  if (fit == FitMode::Unconstrained) return;
  RectTransform* rt = rectTransform();
  const float size = fit == FitMode::MinSize ? LayoutUtility::GetMinSize(rt, axis)
                                             : LayoutUtility::GetPreferredSize(rt, axis);
  rt->SetSizeWithCurrentAnchors(static_cast<RectTransform::Axis>(axis), size);
}

void ContentSizeFitter::SetLayoutHorizontal() { HandleSelfFittingAlongAxis(0); }
void ContentSizeFitter::SetLayoutVertical() { HandleSelfFittingAlongAxis(1); }

// ---- AspectRatioFitter ----

void AspectRatioFitter::SetAspectMode(AspectMode m) {
  if (m_aspectMode == m) return;
  m_aspectMode = m;
  SetDirty();
}
void AspectRatioFitter::SetAspectRatio(float r) {
  // Kept positive and bounded because UpdateRect both multiplies and divides by the ratio.
  r = std::clamp(r, 0.001f, 1000.0f);
  if (m_aspectRatio == r) return;
  m_aspectRatio = r;
  SetDirty();
}

void AspectRatioFitter::SetDirty() {
  if (IsActive()) UpdateRect();
}

void AspectRatioFitter::OnRectTransformDimensionsChange() {
  // UpdateRect's own resizing can raise this callback; the flag stops it from calling itself
  // again.
  if (!m_updating) SetDirty();
}

void AspectRatioFitter::Update() {
  // The parent's size can change without telling its children's fitters.
  if (m_aspectMode == AspectMode::FitInParent || m_aspectMode == AspectMode::EnvelopeParent) UpdateRect();
}

Vector2 AspectRatioFitter::GetParentSize() {
  RectTransform* p = rectTransform() ? rectTransform()->parentRectTransform() : nullptr;
  return p ? p->rect().size() : Vector2{};
}

// A rect's size is the parent's size times the anchor span, plus sizeDelta; this solves for
// sizeDelta. To get 150 in a parent of 200 with anchors from 0 to 1 it returns -50.
float AspectRatioFitter::GetSizeDeltaToProduceSize(float size, int axis) {
  RectTransform* rt = rectTransform();
  const float span = Get(rt->anchorMax(), axis) - Get(rt->anchorMin(), axis);
  return size - Get(GetParentSize(), axis) * span;
}

void AspectRatioFitter::UpdateRect() {
  RectTransform* rt = rectTransform();
  if (!rt || !IsActive()) return;
  m_updating = true;
  const Rect r = rt->rect();
  switch (m_aspectMode) {
    case AspectMode::None:
      break;
    case AspectMode::HeightControlsWidth:
      // A height of 100 with ratio 1.5 gives a width of 150; the height is left as it is.
      rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, r.height * m_aspectRatio);
      break;
    case AspectMode::WidthControlsHeight:
      rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, r.width / m_aspectRatio);
      break;
    case AspectMode::FitInParent:
    case AspectMode::EnvelopeParent: {
      // Stretched over the parent, the rect matches it on the axis whose sizeDelta stays 0; only
      // the other axis is corrected below.
      rt->SetAnchors(Vector2::zero(), Vector2::one());
      rt->SetAnchoredPosition(Vector2::zero());
      const Vector2 parentSize = GetParentSize();
      Vector2 sd = Vector2::zero();
      // The comparison is true when the parent is wider than the ratio asks. In a 400 by 200
      // parent with ratio 1, fitting takes the else branch: width 200, so sd.x is -200. Enveloping
      // takes the first: height 400, so sd.y is 200 and the rect overhangs the parent.
      if ((parentSize.y * m_aspectRatio < parentSize.x) ^ (m_aspectMode == AspectMode::FitInParent))
        sd.y = GetSizeDeltaToProduceSize(parentSize.x / m_aspectRatio, 1);
      else
        sd.x = GetSizeDeltaToProduceSize(parentSize.y * m_aspectRatio, 0);
      rt->SetSizeDelta(sd);
      break;
    }
  }
  m_updating = false;
}

}  // namespace engine::ui
