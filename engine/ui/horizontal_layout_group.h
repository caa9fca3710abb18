#pragma once
// HorizontalLayoutGroup: lays its children out in a row.

#include "engine/ui/horizontal_or_vertical_layout_group.h"

namespace engine::ui {

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;
};

}  // namespace engine::ui
