#pragma once
// One row of a library grid: its rectangle inside the scroll content and its
// cells, left to right (two on a phone, three on a tablet, as the row
// template has them). The cells are found under the row when it wakes.

#include <vector>

#include "engine/object.h"

namespace engine::ui {
class RectTransform;
}

namespace menu {

class ModelUI;

class PairUI : public engine::Component {
 public:
  engine::ui::RectTransform* rect();
  // The row's cells, left to right.
  const std::vector<engine::Handle<ModelUI>>& models() const { return m_models; }
  void SetModels(std::vector<engine::Handle<ModelUI>> models) { m_models = std::move(models); }

  // The list row the row is placed at, and the one its cells were last
  // bound for (-1: moved without binding).
  int m_row = 0;
  int m_filledRow = -1;

 protected:
  void Awake() override;

 private:
  std::vector<engine::Handle<ModelUI>> m_models;
};

// Holds a reference to a cell; nothing in the grid reads it.
class ModelContainer : public engine::Component {
 public:
  engine::Handle<ModelUI> modelUi;
};

}  // namespace menu
