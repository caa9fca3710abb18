#pragma once
// UISymbolPage: one page of the palette: a table of colour-button slots.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/event.h"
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

  // Shows the page, sizes its table (rowColorsCount columns of cellSize,
  // pageColorsCount places) and fills its first slots with the colours
  // (indices from startIndex), each reporting its presses to
  // selectedCallback for as long as the page lives; returns the buttons used.
  // A page given more colours than it has slots makes the slots it lacks
  // from m_itemTemplate.
  Buttons Init(const std::vector<LayerSymbolItem*>& symbolItems, float cellSize, int rowColorsCount,
               int pageColorsCount, int startIndex, const SelectedCallback& selectedCallback);

  engine::ui::TableLayoutGroup* LayoutGroup() const;

  // Scene-set references: the table and the page's button slots.
  engine::Handle<engine::ui::TableLayoutGroup> m_tableLayoutGroup;
  Buttons m_symbolItems;
  // The template of one button slot.
  std::string m_itemTemplate;

 protected:
  void OnDestroy() override { m_subscriptions.Clear(); }

 private:
  UISymbolItem* Slot(std::size_t k);

  engine::Subscriptions m_subscriptions;
};

}  // namespace colouring
