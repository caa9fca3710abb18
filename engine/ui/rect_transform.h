#pragma once
// The rectangle of a user-interface object, placed inside its parent's
// rectangle by anchors and a pivot.
//
// The anchors are fractions of the parent's rectangle (0,0 its bottom-left,
// 1,1 its top-right). The object's size is the anchors' span plus sizeDelta;
// anchoredPosition is where the pivot sits relative to the point of the
// anchor span at the pivot's fraction. rect() is local to the pivot. A
// parent that is not a RectTransform counts as an empty rectangle at its
// origin.
//
// The local position (what Transform keeps) always follows these values, so
// world queries and Transform setters work as on any transform; setting the
// local position moves anchoredPosition with it. A change of size reaches
// the children whose rectangles depend on it at once.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/render/rect.h"

namespace engine::ui {

class Graphic;
class CanvasGroup;
class RectMask2D;
class Mask;
class Canvas;

class RectTransform : public Transform {
 public:
  enum class Axis { Horizontal = 0, Vertical = 1 };
  enum class Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };

  RectTransform();
  ~RectTransform() override;

  Vector2 anchorMin() const { return m_anchorMin; }
  void SetAnchorMin(Vector2 v);
  Vector2 anchorMax() const { return m_anchorMax; }
  void SetAnchorMax(Vector2 v);
  // Both anchors at once (one refresh).
  void SetAnchors(Vector2 min, Vector2 max);
  Vector2 pivot() const { return m_pivot; }
  // Keeps anchoredPosition: the rectangle moves around the pivot.
  void SetPivot(Vector2 v);
  Vector2 anchoredPosition() const;
  void SetAnchoredPosition(Vector2 v);
  Vector3 anchoredPosition3D() const;
  void SetAnchoredPosition3D(Vector3 v);
  Vector2 sizeDelta() const { return m_sizeDelta; }
  void SetSizeDelta(Vector2 v);
  // Lower-left and upper-right corners relative to the anchor corners.
  Vector2 offsetMin() const;
  void SetOffsetMin(Vector2 v);
  Vector2 offsetMax() const;
  void SetOffsetMax(Vector2 v);

  // The rectangle in local space (relative to the pivot).
  Rect rect() const;
  // Corners in local / world space: bottom-left, top-left, top-right, bottom-right.
  void GetLocalCorners(Vector3 corners[4]) const;
  void GetWorldCorners(Vector3 corners[4]) const;

  // Makes the size along the axis `size`, keeping the anchors.
  void SetSizeWithCurrentAnchors(Axis axis, float size);
  // Anchors the axis to one edge of the parent, `inset` away from it, `size` long.
  void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

  // Recomputes this rectangle and its children's from the parent's.
  void ForceUpdateRectTransforms();

  // The parent as a RectTransform, or null.
  RectTransform* parentRectTransform() const;

  // Counts every parent change of any RectTransform in the App's world
  // (caches of "my canvas" compare against it).
  static std::uint64_t HierarchyVersion();
  static void BumpHierarchyVersion();

  // The object's enabled UI components that drawing and hit tests look at;
  // the components keep it up to date themselves.
  struct UIParts {
    std::vector<Handle<Graphic>> graphics;
    Handle<CanvasGroup> group;
    Handle<RectMask2D> rectMask;
    Handle<Mask> mask;
    Handle<Canvas> canvas;
  };
  UIParts& uiParts() { return m_parts; }

  // Everything under this rectangle that may draw or be hit (its rectangle,
  // its graphics' meshes, its children's bounds), in its local space; kept
  // until something below changes. `unbounded` is set when a plain
  // Transform below makes it unknowable. The canvas walk skips whole
  // subtrees with it.
  const Rect& subtreeBounds(bool& unbounded);
  // Something under this rectangle changed shape.
  void MarkBoundsDirty();
  // The object's transform as a RectTransform, or null (cheaper than a cast).
  static RectTransform* Of(Transform* t);

 protected:
  void OnTransformChanged() override;
  void OnTransformParentChanged() override;
  void OnTransformChildrenChanged() override;
  void CopyFrom(const Transform& other) override;

 private:
  Rect ParentRect() const;
  Vector2 AnchorReference(const Rect& parentRect) const;
  // Brings the cached rectangle and the local position up to date; tells
  // listeners and children when the rectangle changed.
  void Apply(bool deriveAnchored = false);
  void EnsureFresh() const;
  void SyncLocalPosition(const Rect& parentRect);
  void NotifyDimensionsChanged();

  Vector2 m_anchorMin{0.5f, 0.5f};
  Vector2 m_anchorMax{0.5f, 0.5f};
  Vector2 m_pivot{0.5f, 0.5f};
  Vector2 m_anchoredPosition{0, 0};
  Vector2 m_sizeDelta{100, 100};
  Rect m_rect{-50, -50, 100, 100};
  Handle<Transform> m_parentSeen;  // compared by identity
  bool m_fresh = false;        // m_parentSeen is meaningful
  bool m_deriveFromLocal = false;  // took over a plain transform: keep its place
  bool m_syncing = false;
  UIParts m_parts;
  Rect m_subtreeBounds;
  bool m_boundsDirty = true;
  bool m_unbounded = false;
};

// A rectangle-based object: GameObject::CreateWith<RectTransform> under `parent`.
std::shared_ptr<GameObject> CreateUIObject(std::string name, Transform* parent = nullptr);

}  // namespace engine::ui
