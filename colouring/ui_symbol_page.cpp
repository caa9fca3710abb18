/*
 * Hands out the page's table as the plain pointer its scene-set handle yields at the moment of the
 * call, keeping no copy.
 */
#include "colouring/ui_symbol_page.h"

#include "colouring/ui_symbol_item.h"
#include "engine/ui/table_layout_group.h"

namespace colouring {

engine::ui::TableLayoutGroup* UISymbolPage::LayoutGroup() const { return m_tableLayoutGroup.get(); }

// Placeholder until the palette lands.
UISymbolPage::Buttons UISymbolPage::Init(const std::vector<LayerSymbolItem*>&, float, int, int, int,
                                         const SelectedCallback&) {
  return {};
}

}  // namespace colouring
