#pragma once
// LayerSymbolItem: one colour of a picture: its key, its colour, its pieces
// and how many of them are filled. The palette shows it; the number on its
// pieces is Index + 1.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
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

  bool IsComplete = false;
  bool AutoSelect = true;  // the palette's own mark
  int Index = 0;            // display position

  // From the template.
  std::string Key;  // pieces whose colours share the key belong to one colour
  engine::Color Color;
  GameEnums::Symboltems ItemType = GameEnums::Symboltems::Symbol;

  // The colour's pieces, in the order they were added.
  const Items& GetItems() const { return m_items; }
  // The largest squared half-extent of its pieces' meshes.
  float MaxSize() const { return m_maxSize; }
  void MaxSize(float value) { m_maxSize = value; }
  int ItemsAllCount() const { return m_itemsAllCount; }
  int ItemsColored() const { return m_itemsColored; }
  // Filled / all; 0 for a colour without pieces.
  float ItemsProgress() const {
    return m_itemsAllCount > 0 ? float(m_itemsColored) / float(m_itemsAllCount) : 0.0f;
  }
  bool HasItems() const { return m_itemsAllCount > 0; }
  bool CurrentHighlighted() const { return m_currentHighlighted; }
  // The number mesh of GameConfig for Index (repeating past the last mesh);
  // null when the configuration has none.
  std::shared_ptr<engine::Mesh> Number() const;

  // Adds a piece once.
  void AddImageItem(LayerImageItem* item);
  // One more piece counted as filled.
  void OnUseSymbol() { ++m_itemsColored; }
  // Nothing for a complete colour unless forced.
  void SetHighlighted(bool isHighlighted, bool isForce, bool isSaveHighlightedState);
  void SetZoom(float zoomPercent);
  void EnableNumbers();

 private:
  Items m_items;
  std::unordered_set<const LayerImageItem*> m_itemSet;  // identity only, for "once"
  int m_itemsAllCount = 0;
  int m_itemsColored = 0;
  float m_maxSize = 0;
  bool m_currentHighlighted = false;
};

}  // namespace colouring
