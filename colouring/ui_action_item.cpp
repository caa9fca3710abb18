/*
 * Holds a palette entry's colour, index and selected flag. SelectSymbol passes the stored colour
 * to OnSelected's listeners, and OnDisable drops the click subscription.
 */
#include "colouring/ui_action_item.h"

#include "colouring/layer_symbol_item.h"

namespace colouring {

// Placeholders until the palette lands.
void UIActionItem::SetSymbol(LayerSymbolItem* symbol, int index) {
  _symbol = engine::Ref(symbol);
  _index = index;
}
void UIActionItem::SetSelectSymbol(bool isActive) { _isActive = isActive; }
void UIActionItem::SelectSymbol() { OnSelected.Invoke(_symbol.get()); }
void UIActionItem::OnDisable() { m_click.Reset(); }
LayerSymbolItem* UIActionItem::Symbol() const { return _symbol.get(); }

}  // namespace colouring
