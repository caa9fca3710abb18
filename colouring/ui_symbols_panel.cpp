/*
 * Passes a pressed colour on to the panel's listeners, starts the palette's build as a task and
 * clears the panel's subscriptions when it is destroyed. SetSymbols hands its list to Build, which
 * raises the flag that Inited reports.
 */
#include "colouring/ui_symbols_panel.h"

#include "colouring/layer_symbol_item.h"
#include "colouring/ui_bonus_base.h"
#include "colouring/ui_symbol_item.h"
#include "colouring/ui_symbol_page.h"

namespace colouring {

const engine::Color32 UISymbolsPanel::PointSelected{46, 134, 237, 255};
const engine::Color32 UISymbolsPanel::PointUnselected{134, 141, 155, 255};

// Placeholders until the palette lands.
void UISymbolsPanel::SetSymbols(const AssetImage::Symbols& symbols) { StartTask(Build(symbols)); }
// Takes the list by value, so the coroutine holds its own copy and does not depend on the caller's
// reference.
engine::Task<void> UISymbolsPanel::Build(AssetImage::Symbols) {
  m_inited = true;
  co_return;
}
void UISymbolsPanel::SetSelectSymbol(LayerSymbolItem*) {}
void UISymbolsPanel::SetDeselectSymbol(LayerSymbolItem*) {}
void UISymbolsPanel::SetProgressSymbol(LayerSymbolItem*, float) {}
void UISymbolsPanel::StartAnimation() {}
void UISymbolsPanel::Start() {}
void UISymbolsPanel::OnDestroy() { m_subscriptions.Clear(); }
void UISymbolsPanel::Prepare() {}
void UISymbolsPanel::CreatePage(const std::vector<LayerSymbolItem*>&) {}
void UISymbolsPanel::GeneratePoints() {}
void UISymbolsPanel::OnSelectIndex(int) {}
void UISymbolsPanel::OnSymbolSelected(LayerSymbolItem* symbol) { OnSelectedSymbol.Invoke(symbol); }

}  // namespace colouring
