/*
 * Defines the palette button's colours and passes its colour and selection calls straight to
 * UIActionItem.
 */
#include "colouring/ui_symbol_item.h"

namespace colouring {

const engine::Color UISymbolItem::WhiteColor{1, 1, 1, 1};
const engine::Color UISymbolItem::BlackColor{0, 0, 0, 1};
// The selection pair is translucent, with white at 0.4 and black at the weaker 0.18; the
// background pair below is fully opaque.
const engine::Color UISymbolItem::SelectionLight{1, 1, 1, 0.4f};
const engine::Color UISymbolItem::SelectionDark{0, 0, 0, 0.18f};
const engine::Color UISymbolItem::SelectionBackgroundLight{1, 1, 1, 1};
const engine::Color UISymbolItem::SelectionBackgroundDark{0, 0, 0, 1};

// Placeholders until the palette lands.
void UISymbolItem::SetSymbol(LayerSymbolItem* symbol, int index) { UIActionItem::SetSymbol(symbol, index); }
void UISymbolItem::SetSelectSymbol(bool isActive) { UIActionItem::SetSelectSymbol(isActive); }
void UISymbolItem::SetProgressSymbol(float) {}

}  // namespace colouring
