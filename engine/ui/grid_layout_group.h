/*
 * Holds the settings of a grid layout group and declares the calls that apply them. The getters
 * return stored values directly, while the setters and the four layout overrides are defined out
 * of line. Sizes are calculated and cells placed separately for each direction, with one private
 * helper that takes the axis as a number.
 */
#pragma once
// GridLayoutGroup: lays its children out in cells of one size.

#include "engine/math.h"
#include "engine/ui/layout_group.h"

namespace engine::ui {

class GridLayoutGroup : public LayoutGroup {
 public:
  // Bit 0 means right and bit 1 means lower, so LowerRight is 1 + 2 = 3; keep the values if code
  // splits them.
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

}  // namespace engine::ui
