#pragma once
// LayoutGroup: the base of the layout groups. Child alignment uses
// engine::TextAnchor (upper-left … lower-right).

#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/render/text_layout.h"
#include "engine/ui/layout_interfaces.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_behaviour.h"

namespace engine::ui {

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

}  // namespace engine::ui
