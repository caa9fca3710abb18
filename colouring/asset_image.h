#pragma once
// AssetImage: the component at the root of a picture package's template and
// of each placed copy. It holds the picture's pieces in piece order (the
// order a work's history and the numbers file index), its colours in display
// order, the outline and coloured art, the picture's bounds, the progress
// counters and the events that drive the palette, the autosave and the
// ending. The package binder adds it (and the pieces' and colours'
// components) to every build (Bind, installed by the composition root).

#include <memory>
#include <vector>

#include "engine/event.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/package/asset_package.h"
#include "engine/render/color.h"

namespace engine {
class VectorArtRenderer;
}

namespace colouring {

class NumbersModel;
class LayerImageItem;
class LayerSymbolItem;

class AssetImage : public engine::Component {
 public:
  using Pieces = std::vector<engine::Handle<LayerImageItem>>;
  using Symbols = std::vector<engine::Handle<LayerSymbolItem>>;
  using ArtList = std::vector<engine::Handle<engine::VectorArtRenderer>>;

  // Raised once, when every piece is filled (through SafeInvoke).
  engine::Event<> OnEnded;
  // A colour became complete.
  engine::Event<LayerSymbolItem*> OnSymbolEnded;
  // A colour's progress was re-evaluated (0..1).
  engine::Event<LayerSymbolItem*, float> OnSymbolProgressChanged;
  // The model asks the controller to select this colour.
  engine::Event<LayerSymbolItem*> OnSymbolSelected;

  static const engine::Color WhiteColor;

  // Number placement of this picture; may be absent.
  const std::shared_ptr<NumbersModel>& NumberModelPtr() const { return m_numberModel; }
  void NumberModelPtr(std::shared_ptr<NumbersModel> model) { m_numberModel = std::move(model); }

  // Builds the model of a freshly placed copy, once, after all its art
  // renderers are active: classifies the art, computes the bounds, indexes
  // the pieces, orders and numbers the colours and enables the numbers.
  // Throws on broken data (the controller handles it).
  void Init();

  // Counts one filled piece for the colour and the picture; with
  // isProgressCheck runs CheckProgressChange for the colour.
  void OnUseSymbol(LayerSymbolItem* symbolItem, bool isProgressCheck);
  // Marks the colour complete (OnSymbolEnded) and the picture (OnEnded, at
  // most once) when their counts are full; raises OnSymbolProgressChanged last.
  void CheckProgressChange(LayerSymbolItem* symbolItem);
  // The first colour in display order that is not complete, or null
  // (called with no colour only).
  LayerSymbolItem* GetNextSymbol(LayerSymbolItem* symbol = nullptr) const;
  // Raises OnSymbolSelected with GetNextSymbol() when there is one.
  void ActivateNextSymbol(LayerSymbolItem* symbol = nullptr);

  // Bounds in the template's local units: top-left = (min x, max y),
  // bottom-right = (max x, min y); zero until computed.
  engine::Vector2 TopLeftCorner() const { return m_topLeftCorner; }
  engine::Vector2 BottomRightCorner() const { return m_bottomRightCorner; }
  engine::Vector2 Center() const { return m_center; }
  // Hit tests use mesh colliders (true) or 2D polygon colliders.
  bool IsCollider3D() const { return m_isCollider3D; }

  // The pieces, by piece index.
  const Pieces& GetImages() const { return _images; }
  // The colours, in display order after Init.
  const Symbols& GetSymbols() const { return _generateSymbols; }
  const ArtList& Borders() const { return m_borders; }
  const ArtList& ColoredImages() const { return m_coloredImages; }
  int ItemsAllCount() const { return m_itemsAllCount; }
  int ItemsColoredCount() const { return m_itemsColoredCount; }
  float GlobalProgress() const {
    return m_itemsAllCount > 0 ? static_cast<float>(m_itemsColoredCount) / static_cast<float>(m_itemsAllCount) : 0.f;
  }

  // The package binder: an AssetImage on the build's root holding its pieces
  // and colours, each piece's LayerImageItem and each colour's LayerSymbolItem.
  static void Bind(const engine::package::PictureData& data, engine::PictureObjects& objects);

 private:
  // Indexes the pieces below the root (active ones, hierarchy order) and
  // settles the collider kind.
  void InitImages();

  std::shared_ptr<NumbersModel> m_numberModel;
  int m_itemsAllCount = 0;
  int m_itemsColoredCount = 0;
  bool m_isComplete = false;
  bool m_isCollider3D = true;
  bool m_rectCalculated = false;
  engine::Vector2 m_topLeftCorner;
  engine::Vector2 m_bottomRightCorner;
  engine::Vector2 m_center;
  ArtList m_borders;
  ArtList m_coloredImages;
  Pieces _images;
  Symbols _generateSymbols;
};

}  // namespace colouring
