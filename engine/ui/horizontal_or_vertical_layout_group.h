/*
 * Holds the settings shared by row and column groups, and the axis routines that a derived group
 * calls from its layout overrides. The group's direction is an argument, not a field, so one
 * calculation serves both kinds. By default the group controls child sizes and forces expansion on
 * both axes, and ignores child scale.
 */
#pragma once
// HorizontalOrVerticalLayoutGroup: the base of the row and column groups.

#include "engine/ui/layout_group.h"

namespace engine::ui {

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
  // The axis being measured and the direction of the group are separate arguments, because a row
  // also has to work out its height and a column its width.
  void CalcAlongAxis(int axis, bool isVertical);
  void SetChildrenAlongAxis(int axis, bool isVertical);

 private:
  // Takes the field by reference, so that the seven bool setters share one path.
  void SetFlag(bool& field, bool v);
  // Returns its results through the last three references; the group itself is not changed.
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

}  // namespace engine::ui
