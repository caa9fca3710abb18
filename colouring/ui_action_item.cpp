#include "colouring/ui_action_item.h"

#include "colouring/layer_symbol_item.h"
#include "engine/ui/button.h"

namespace colouring {

void UIActionItem::SetSymbol(LayerSymbolItem* symbol, int index) {
  _symbol = engine::Ref(symbol);
  _index = index;
  if (symbol) symbol->AutoSelect = _autoSelect;
  m_finished = false;
  if (auto* button = _button.get()) button->SetEnabled(true);
  Listen();
}

void UIActionItem::Listen() {
  m_click.Reset();
  auto* button = _button.get();
  if (!button || m_finished || !_symbol.get() || !isActiveAndEnabled()) return;
  m_click = button->onClick.Subscribe([self = engine::Ref(this)] {
    if (auto* item = self.get()) item->SelectSymbol();
  });
}

void UIActionItem::SetSelectSymbol(bool isActive) { _isActive = isActive; }

void UIActionItem::SelectSymbol() { OnSelected.Invoke(_symbol.get()); }

void UIActionItem::OnEnable() { Listen(); }

void UIActionItem::OnDisable() { m_click.Reset(); }

LayerSymbolItem* UIActionItem::Symbol() const { return _symbol.get(); }

}  // namespace colouring
