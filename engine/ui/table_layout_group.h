#pragma once
// TableLayoutGroup: rows of cells with fixed column widths.

#include <vector>

#include "engine/ui/layout_group.h"

namespace engine::ui {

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

}  // namespace engine::ui
