/*
 * Keeps one colour's list of pieces and passes highlight, zoom and number changes on to them.
 * Pieces are held by handle, so each loop resolves the handle first and skips a piece that no
 * longer resolves.
 */
#include "colouring/layer_symbol_item.h"

#include "colouring/layer_image_item.h"
#include "core/game_config.h"
#include "engine/render/mesh.h"

namespace colouring {

std::shared_ptr<engine::Mesh> LayerSymbolItem::Number() const {
  const core::GameConfig* config = core::GameConfig::Instance();
  if (!config || config->NumberMeshes.empty() || Index < 0) return nullptr;
  // Wraps past the end of the list: with 10 meshes, Index 12 takes mesh 2.
  return config->NumberMeshes[std::size_t(Index) % config->NumberMeshes.size()];
}

void LayerSymbolItem::AddImageItem(LayerImageItem* item) {
  // The insert fails for a repeated piece, so the list and the total that ItemsProgress divides by
  // grow once per piece.
  if (!item || !m_itemSet.insert(item).second) return;
  m_items.emplace_back(item);
  ++m_itemsAllCount;
}

void LayerSymbolItem::SetHighlighted(bool isHighlighted, bool isForce, bool isSaveHighlightedState) {
  if (IsComplete && !isForce) return;
  if (isSaveHighlightedState) m_currentHighlighted = isHighlighted;
  for (const auto& item : m_items)
    if (LayerImageItem* piece = item.get()) piece->SetHighlighted(isHighlighted);
}

void LayerSymbolItem::SetZoom(float zoomPercent) {
  for (const auto& item : m_items)
    if (LayerImageItem* piece = item.get()) piece->SetZoom(zoomPercent);
}

void LayerSymbolItem::EnableNumbers() {
  for (const auto& item : m_items)
    if (LayerImageItem* piece = item.get()) piece->SetActiveNumber(true);
}

}  // namespace colouring
