#pragma once
// Sizes the square cells of a grid layout to fill a rectangle's width with
// two cells a row on a phone, three on a tablet.

#include "engine/object.h"

namespace engine::ui {
class GridLayoutGroup;
class RectTransform;
}  // namespace engine::ui

namespace menu {

class GridCellAutoSize : public engine::Component {
 public:
  // The grid layout on this object when not set.
  engine::Handle<engine::ui::GridLayoutGroup> gridGroup;
  // The rectangle whose width is shared out; the parent's parent when not set.
  engine::Handle<engine::ui::RectTransform> copyTransfrom;

 protected:
  void Start() override;
};

}  // namespace menu
