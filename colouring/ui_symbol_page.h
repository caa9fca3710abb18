#pragma once
// UISymbolPage: one page of the palette: a table of colour-button slots.

#include <functional>
#include <vector>

#include "engine/object.h"

namespace engine::ui {
class TableLayoutGroup;
}

namespace colouring {

class LayerSymbolItem;
class UISymbolItem;

class UISymbolPage : public engine::Component {
 public:
  using Buttons = std::vector<engine::Handle<UISymbolItem>>;
  using SelectedCallback = std::function<void(LayerSymbolItem*)>;

  // Shows the page, sizes its table and fills its first slots with the
  // colours (indices from startIndex); returns the buttons used. Colours
  // beyond the page's slots are logged and left out.
  Buttons Init(const std::vector<LayerSymbolItem*>& symbolItems, float cellSize, int rowColorsCount,
               int pageColorsCount, int startIndex, const SelectedCallback& selectedCallback);

  engine::ui::TableLayoutGroup* LayoutGroup() const;

  // Scene-set references: the table and the page's button slots.
  engine::Handle<engine::ui::TableLayoutGroup> m_tableLayoutGroup;
  Buttons m_symbolItems;
};

}  // namespace colouring
