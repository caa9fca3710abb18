#include "colouring/layer_symbol_item.h"

#include "colouring/layer_image_item.h"
#include "engine/render/mesh.h"

namespace colouring {

void LayerSymbolItem::AddImageItem(LayerImageItem* item) {
  if (!item) return;
  for (const auto& known : m_items)
    if (known == item) return;
  m_items.push_back(engine::Ref(item));
  ++m_itemsAllCount;
}

void LayerSymbolItem::OnUseSymbol() { ++m_itemsColored; }

void LayerSymbolItem::SetHighlighted(bool isHighlighted, bool isForce, bool isSaveHighlightedState) {
  if (IsComplete && !isForce) return;
  if (isSaveHighlightedState) m_currentHighlighted = isHighlighted;
  for (const auto& item : m_items)
    if (auto* piece = item.get()) piece->SetHighlighted(isHighlighted);
}

// Placeholders until the numbers land.
void LayerSymbolItem::SetZoom(float) {}
void LayerSymbolItem::EnableNumbers() {}
std::shared_ptr<engine::Mesh> LayerSymbolItem::Number() const { return nullptr; }

}  // namespace colouring
