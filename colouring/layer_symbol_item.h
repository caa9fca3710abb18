#pragma once
// LayerSymbolItem: one colour of a picture: its key, colour and kind from the
// template, its display index (the number shown is Index + 1), its pieces and
// their filled count, and whether it is the selected colour.

#include <memory>
#include <string>
#include <vector>

#include "colouring/game_enums.h"
#include "engine/object.h"
#include "engine/render/color.h"

namespace engine {
class Mesh;
}

namespace colouring {

class LayerImageItem;

class LayerSymbolItem : public engine::Component {
 public:
  using Items = std::vector<engine::Handle<LayerImageItem>>;

  // Every piece of the colour is filled.
  bool IsComplete = false;
  // Set and read by the palette only.
  bool AutoSelect = true;
  // Display position, 0-based.
  int Index = 0;

  // Template values: pieces whose colour has the same key belong to it.
  std::string Key;
  engine::Color Color;
  GameEnums::Symboltems ItemType = GameEnums::Symboltems::Symbol;

  // Adds the piece and counts it, once per piece.
  void AddImageItem(LayerImageItem* item);
  // Filled count + 1.
  void OnUseSymbol();
  // Highlights or un-highlights every piece; a complete colour ignores it
  // unless forced. With isSaveHighlightedState the state is remembered.
  void SetHighlighted(bool isHighlighted, bool isForce, bool isSaveHighlightedState);
  // Applies the zoom rule of the numbers to every piece.
  void SetZoom(float zoomPercent);
  // Shows the number of every piece.
  void EnableNumbers();

  // The colour's pieces, in the order they were added (piece index order).
  const Items& GetItems() const { return m_items; }
  // Largest squared half-extent of its pieces.
  float MaxSize() const { return m_maxSize; }
  void MaxSize(float value) { m_maxSize = value; }
  int ItemsAllCount() const { return m_itemsAllCount; }
  int ItemsColored() const { return m_itemsColored; }
  float ItemsProgress() const {
    return m_itemsAllCount > 0 ? static_cast<float>(m_itemsColored) / static_cast<float>(m_itemsAllCount) : 0.f;
  }
  bool HasItems() const { return m_itemsAllCount > 0; }
  bool CurrentHighlighted() const { return m_currentHighlighted; }
  // The number mesh of the configuration for this Index (numbers repeat
  // when there are more colours than meshes); null when none is configured.
  std::shared_ptr<engine::Mesh> Number() const;

 private:
  Items m_items;
  int m_itemsAllCount = 0;
  int m_itemsColored = 0;
  float m_maxSize = 0;
  bool m_currentHighlighted = false;
};

}  // namespace colouring
