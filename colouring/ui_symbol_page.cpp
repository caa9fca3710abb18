#include "colouring/ui_symbol_page.h"

#include <algorithm>
#include <string>

#include "colouring/ui_symbol_item.h"
#include "core/ddebug.h"
#include "engine/templates.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/table_layout_group.h"

namespace colouring {

engine::ui::TableLayoutGroup* UISymbolPage::LayoutGroup() const { return m_tableLayoutGroup.get(); }

UISymbolItem* UISymbolPage::Slot(std::size_t k) {
  while (m_symbolItems.size() <= k) {
    auto object = m_itemTemplate.empty() ? nullptr : engine::Instantiate(m_itemTemplate, transform());
    auto* item = object ? object->GetComponent<UISymbolItem>() : nullptr;
    if (!item) {
      core::DDebug::LogError("UISymbolPage: no button for place " + std::to_string(k + 1) + " (template \"" +
                             m_itemTemplate + "\")");
      if (object) engine::Destroy(object.get());
      return nullptr;
    }
    object->SetActive(false);
    m_symbolItems.emplace_back(item);
  }
  return m_symbolItems[k].get();
}

UISymbolPage::Buttons UISymbolPage::Init(const std::vector<LayerSymbolItem*>& symbolItems, float cellSize,
                                         int rowColorsCount, int pageColorsCount, int startIndex,
                                         const SelectedCallback& selectedCallback) {
  gameObject()->SetActive(true);
  m_subscriptions.Clear();
  const int columns = std::max(rowColorsCount, 1);
  if (auto* table = LayoutGroup()) {
    table->SetMinimumRowHeight(cellSize - 1.1f * table->rowSpacing());
    const float columnWidth = cellSize - 1.1f * table->columnSpacing();
    table->SetColumnWidths(std::vector<float>(static_cast<std::size_t>(columns), columnWidth));
  }
  // As wide as its row and as high as its rows.
  const int rows = std::max(1, pageColorsCount / columns);
  if (auto* rt = engine::ui::RectTransform::Of(transform()))
    rt->SetSizeDelta({static_cast<float>(columns) * cellSize, static_cast<float>(rows) * cellSize});
  Buttons used;
  used.reserve(symbolItems.size());
  for (std::size_t k = 0; k < symbolItems.size(); ++k) {
    UISymbolItem* item = Slot(k);
    if (!item) break;
    item->SetSymbol(symbolItems[k], static_cast<int>(k) + startIndex);
    if (selectedCallback) m_subscriptions += item->OnSelected.Subscribe(selectedCallback);
    item->gameObject()->SetActive(true);
    used.emplace_back(item);
  }
  return used;
}

}  // namespace colouring
