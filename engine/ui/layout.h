#pragma once
// Automatic layout: elements report minimum, preferred and flexible sizes,
// controllers (layout groups, fitters) set rectangles from them.
//
// A rebuild of a layout root runs four passes over its subtree: the
// horizontal sizes are gathered from the leaves up, the controllers set the
// widths from the top down, then the same for the heights. Changes mark the
// root of the affected layout dirty; the Layout phase of each frame rebuilds
// only dirty roots (LayoutRebuilder).

#include <memory>
#include <vector>

#include "engine/math.h"
#include "engine/render/text.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_behaviour.h"

namespace engine::ui {

class ILayoutElement {
 public:
  virtual ~ILayoutElement() = default;
  virtual void CalculateLayoutInputHorizontal() = 0;
  virtual void CalculateLayoutInputVertical() = 0;
  virtual float minWidth() const = 0;
  virtual float preferredWidth() const = 0;
  virtual float flexibleWidth() const = 0;
  virtual float minHeight() const = 0;
  virtual float preferredHeight() const = 0;
  virtual float flexibleHeight() const = 0;
  virtual int layoutPriority() const = 0;
};

class ILayoutController {
 public:
  virtual ~ILayoutController() = default;
  virtual void SetLayoutHorizontal() = 0;
  virtual void SetLayoutVertical() = 0;
};

// Controls its children.
class ILayoutGroup : public ILayoutController {};
// Controls its own rectangle (fitters).
class ILayoutSelfController : public ILayoutController {};

class ILayoutIgnorer {
 public:
  virtual ~ILayoutIgnorer() = default;
  virtual bool ignoreLayout() const = 0;
};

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

// Per-object overrides of the sizes the layout sees; −1 leaves a size unset.
class LayoutElement : public UIBehaviour, public ILayoutElement, public ILayoutIgnorer {
 public:
  bool ignoreLayout() const override { return m_ignoreLayout; }
  void SetIgnoreLayout(bool v);
  float minWidth() const override { return m_minWidth; }
  void SetMinWidth(float v) { Set(m_minWidth, v); }
  float minHeight() const override { return m_minHeight; }
  void SetMinHeight(float v) { Set(m_minHeight, v); }
  float preferredWidth() const override { return m_preferredWidth; }
  void SetPreferredWidth(float v) { Set(m_preferredWidth, v); }
  float preferredHeight() const override { return m_preferredHeight; }
  void SetPreferredHeight(float v) { Set(m_preferredHeight, v); }
  float flexibleWidth() const override { return m_flexibleWidth; }
  void SetFlexibleWidth(float v) { Set(m_flexibleWidth, v); }
  float flexibleHeight() const override { return m_flexibleHeight; }
  void SetFlexibleHeight(float v) { Set(m_flexibleHeight, v); }
  int layoutPriority() const override { return m_layoutPriority; }
  void SetLayoutPriority(int v);

  void CalculateLayoutInputHorizontal() override {}
  void CalculateLayoutInputVertical() override {}

 protected:
  void OnEnable() override { SetDirty(); }
  void OnDisable() override { SetDirty(); }
  void OnTransformParentChanged() override { SetDirty(); }

 private:
  void Set(float& field, float v);
  void SetDirty();
  bool m_ignoreLayout = false;
  float m_minWidth = -1, m_minHeight = -1, m_preferredWidth = -1, m_preferredHeight = -1;
  float m_flexibleWidth = -1, m_flexibleHeight = -1;
  int m_layoutPriority = 1;
};

// Child alignment uses engine::TextAnchor (upper-left … lower-right).

struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
  int horizontal() const { return left + right; }
  int vertical() const { return top + bottom; }
  friend bool operator==(const RectOffset&, const RectOffset&) = default;
};

// The base of the layout groups: padding, child alignment, the children it
// lays out, and the sizes it reports as a layout element itself.
class LayoutGroup : public UIBehaviour, public ILayoutElement, public ILayoutGroup {
 public:
  const RectOffset& padding() const { return m_padding; }
  void SetPadding(const RectOffset& p);
  TextAnchor childAlignment() const { return m_childAlignment; }
  void SetChildAlignment(TextAnchor a);

  void CalculateLayoutInputHorizontal() override;
  float minWidth() const override { return m_totalMin.x; }
  float preferredWidth() const override { return m_totalPreferred.x; }
  float flexibleWidth() const override { return m_totalFlexible.x; }
  float minHeight() const override { return m_totalMin.y; }
  float preferredHeight() const override { return m_totalPreferred.y; }
  float flexibleHeight() const override { return m_totalFlexible.y; }
  int layoutPriority() const override { return 0; }

  // The children laid out by the last pass: active, not ignoring layout.
  const std::vector<Handle<RectTransform>>& rectChildren() const { return m_rectChildren; }

  void SetDirty();

 protected:
  void OnEnable() override { SetDirty(); }
  void OnDisable() override;
  void OnRectTransformDimensionsChange() override;
  void OnTransformChildrenChanged() override { SetDirty(); }
  void Update() override;

  float GetTotalMinSize(int axis) const { return axis == 0 ? m_totalMin.x : m_totalMin.y; }
  float GetTotalPreferredSize(int axis) const { return axis == 0 ? m_totalPreferred.x : m_totalPreferred.y; }
  float GetTotalFlexibleSize(int axis) const { return axis == 0 ? m_totalFlexible.x : m_totalFlexible.y; }
  void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int axis);
  // Where content `requiredSpaceWithoutPadding` long starts along the axis.
  float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
  float GetAlignmentOnAxis(int axis) const;
  // Places a child from the top-left corner of this rectangle.
  void SetChildAlongAxis(RectTransform* rect, int axis, float pos);
  void SetChildAlongAxis(RectTransform* rect, int axis, float pos, float size);
  void SetChildAlongAxisWithScale(RectTransform* rect, int axis, float pos, float scaleFactor);
  void SetChildAlongAxisWithScale(RectTransform* rect, int axis, float pos, float size, float scaleFactor);
  void CollectChildren();

  RectOffset m_padding;
  TextAnchor m_childAlignment = TextAnchor::UpperLeft;
  std::vector<Handle<RectTransform>> m_rectChildren;

 private:
  Vector2 m_totalMin, m_totalPreferred, m_totalFlexible;
  // Children seen at the last pass, to notice activation changes.
  std::vector<Handle<GameObject>> m_seen;
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing() const { return m_spacing; }
  void SetSpacing(float s);
  bool childForceExpandWidth() const { return m_childForceExpandWidth; }
  void SetChildForceExpandWidth(bool v) { SetFlag(m_childForceExpandWidth, v); }
  bool childForceExpandHeight() const { return m_childForceExpandHeight; }
  void SetChildForceExpandHeight(bool v) { SetFlag(m_childForceExpandHeight, v); }
  bool childControlWidth() const { return m_childControlWidth; }
  void SetChildControlWidth(bool v) { SetFlag(m_childControlWidth, v); }
  bool childControlHeight() const { return m_childControlHeight; }
  void SetChildControlHeight(bool v) { SetFlag(m_childControlHeight, v); }
  bool childScaleWidth() const { return m_childScaleWidth; }
  void SetChildScaleWidth(bool v) { SetFlag(m_childScaleWidth, v); }
  bool childScaleHeight() const { return m_childScaleHeight; }
  void SetChildScaleHeight(bool v) { SetFlag(m_childScaleHeight, v); }
  bool reverseArrangement() const { return m_reverseArrangement; }
  void SetReverseArrangement(bool v) { SetFlag(m_reverseArrangement, v); }

 protected:
  void CalcAlongAxis(int axis, bool isVertical);
  void SetChildrenAlongAxis(int axis, bool isVertical);

 private:
  void SetFlag(bool& field, bool v);
  void GetChildSizes(RectTransform* child, int axis, bool controlSize, bool childForceExpand, float& min,
                     float& preferred, float& flexible) const;
  float m_spacing = 0;
  bool m_childForceExpandWidth = true;
  bool m_childForceExpandHeight = true;
  bool m_childControlWidth = true;
  bool m_childControlHeight = true;
  bool m_childScaleWidth = false;
  bool m_childScaleHeight = false;
  bool m_reverseArrangement = false;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;
};

class GridLayoutGroup : public LayoutGroup {
 public:
  enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
  enum class Axis { Horizontal = 0, Vertical = 1 };
  enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

  Corner startCorner() const { return m_startCorner; }
  void SetStartCorner(Corner c);
  Axis startAxis() const { return m_startAxis; }
  void SetStartAxis(Axis a);
  Vector2 cellSize() const { return m_cellSize; }
  void SetCellSize(Vector2 s);
  Vector2 spacing() const { return m_spacing; }
  void SetSpacing(Vector2 s);
  Constraint constraint() const { return m_constraint; }
  void SetConstraint(Constraint c);
  int constraintCount() const { return m_constraintCount; }
  void SetConstraintCount(int n);

  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;

 private:
  void SetCellsAlongAxis(int axis);
  Corner m_startCorner = Corner::UpperLeft;
  Axis m_startAxis = Axis::Horizontal;
  Vector2 m_cellSize{100, 100};
  Vector2 m_spacing{0, 0};
  Constraint m_constraint = Constraint::Flexible;
  int m_constraintCount = 2;
};

// Rows of cells with fixed column widths: each row is as high as its
// highest cell's preferred height, at least minimumRowHeight.
class TableLayoutGroup : public LayoutGroup {
 public:
  const std::vector<float>& columnWidths() const { return m_columnWidths; }
  void SetColumnWidths(std::vector<float> widths);
  float minimumRowHeight() const { return m_minimumRowHeight; }
  void SetMinimumRowHeight(float h);
  float rowSpacing() const { return m_rowSpacing; }
  void SetRowSpacing(float s);
  float columnSpacing() const { return m_columnSpacing; }
  void SetColumnSpacing(float s);

  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;

 private:
  std::vector<float> m_columnWidths{96};
  float m_minimumRowHeight = 32;
  float m_rowSpacing = 0;
  float m_columnSpacing = 0;
  std::vector<float> m_rowHeights;
};

// Sets its own size to the minimum or preferred size of its content.
class ContentSizeFitter : public UIBehaviour, public ILayoutSelfController {
 public:
  enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
  FitMode horizontalFit() const { return m_horizontalFit; }
  void SetHorizontalFit(FitMode m);
  FitMode verticalFit() const { return m_verticalFit; }
  void SetVerticalFit(FitMode m);

  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;
  void SetDirty();

 protected:
  void OnEnable() override { SetDirty(); }
  void OnDisable() override { SetDirty(); }
  void OnRectTransformDimensionsChange() override { SetDirty(); }

 private:
  void HandleSelfFittingAlongAxis(int axis);
  FitMode m_horizontalFit = FitMode::Unconstrained;
  FitMode m_verticalFit = FitMode::Unconstrained;
};

// Keeps its rectangle at an aspect ratio (width / height).
class AspectRatioFitter : public UIBehaviour, public ILayoutSelfController {
 public:
  enum class AspectMode { None = 0, WidthControlsHeight = 1, HeightControlsWidth = 2, FitInParent = 3, EnvelopeParent = 4 };
  AspectMode aspectMode() const { return m_aspectMode; }
  void SetAspectMode(AspectMode m);
  float aspectRatio() const { return m_aspectRatio; }
  void SetAspectRatio(float r);

  void SetLayoutHorizontal() override {}
  void SetLayoutVertical() override {}
  // Applies the ratio now.
  void UpdateRect();
  void SetDirty();

 protected:
  void OnEnable() override { SetDirty(); }
  void OnDisable() override { SetDirty(); }
  void OnRectTransformDimensionsChange() override;
  void OnTransformParentChanged() override { SetDirty(); }
  void Update() override;

 private:
  float GetSizeDeltaToProduceSize(float size, int axis);
  Vector2 GetParentSize();
  AspectMode m_aspectMode = AspectMode::None;
  float m_aspectRatio = 1.0f;
  bool m_updating = false;
};

}  // namespace engine::ui
