#pragma once
// Automatic layout: elements report minimum, preferred and flexible sizes,
// controllers (layout groups, fitters) set rectangles from them.
//
// A rebuild of a layout root runs four passes over its subtree: the
// horizontal sizes are gathered from the leaves up, the controllers set the
// widths from the top down, then the same for the heights. Changes mark the
// root of the affected layout dirty; the Layout phase of each frame rebuilds
// only dirty roots (LayoutRebuilder).

#include "engine/ui/rect_transform.h"

namespace engine::ui {

// Sizes of an object as its layout elements report them: of the elements
// with a value (≥ 0), those of the highest priority, the largest value.
struct LayoutUtility {
  static float GetMinSize(RectTransform* rect, int axis);
  static float GetPreferredSize(RectTransform* rect, int axis);
  static float GetFlexibleSize(RectTransform* rect, int axis);
  static float GetMinWidth(RectTransform* rect) { return GetMinSize(rect, 0); }
  static float GetPreferredWidth(RectTransform* rect) { return GetPreferredSize(rect, 0); }
  static float GetFlexibleWidth(RectTransform* rect) { return GetFlexibleSize(rect, 0); }
  static float GetMinHeight(RectTransform* rect) { return GetMinSize(rect, 1); }
  static float GetPreferredHeight(RectTransform* rect) { return GetPreferredSize(rect, 1); }
  static float GetFlexibleHeight(RectTransform* rect) { return GetFlexibleSize(rect, 1); }
};

class LayoutRebuilder {
 public:
  // Marks the layout that `rect` belongs to (the topmost enclosing group) for
  // a rebuild in this frame's Layout phase.
  static void MarkLayoutForRebuild(RectTransform* rect);
  // Rebuilds `rect`'s layout subtree now.
  static void ForceRebuildLayoutImmediate(RectTransform* rect);
  // Rebuilds every marked layout (the Layout phase calls this).
  static void RebuildDirty();
  static bool IsRebuilding();
  static bool HasDirty();
  // Roots rebuilt since the start (tests and benchmarks).
  static long RebuildCount();
};

}  // namespace engine::ui
