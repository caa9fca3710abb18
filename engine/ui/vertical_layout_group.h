#pragma once
// VerticalLayoutGroup: lays its children out in a column.

#include "engine/ui/horizontal_or_vertical_layout_group.h"

namespace engine::ui {

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;
};

}  // namespace engine::ui
