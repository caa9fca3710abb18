#pragma once
// The base of the user-interface components: a Component that hears about
// changes of its rectangle and of the hierarchy around it.

#include "engine/object.h"

namespace engine::ui {

class RectTransform;

class UIBehaviour : public Component {
 public:
  // Enabled, and its object active in the hierarchy.
  bool IsActive() const { return isActiveAndEnabled(); }
  RectTransform* rectTransform() const;

 protected:
  friend class RectTransform;
  friend class CanvasGroup;
  // The object's rectangle changed size or place within its parent.
  virtual void OnRectTransformDimensionsChange() {}
  // The object moved to another parent.
  virtual void OnTransformParentChanged() {}
  // A child of the object was added, removed or reordered.
  virtual void OnTransformChildrenChanged() {}
  // A CanvasGroup on this object or above it changed.
  virtual void OnCanvasGroupChanged() {}
};

}  // namespace engine::ui
