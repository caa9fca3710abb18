#pragma once
// AssetImage: the component at the root of a picture: its art (coloured art
// behind, outlines in front), its pieces in piece order (the order a work's
// history and the numbers file index) and its colours in display order,
// with the progress counters and events that drive the palette, the
// autosave and the ending. The package binder adds it, the pieces and the
// colours to every build (Bind, installed by the composition root); Init
// builds the model of a placed copy.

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

class LayerImageItem;
class LayerSymbolItem;
class NumbersModel;

class AssetImage : public engine::Component {
 public:
  using Pieces = std::vector<engine::Handle<LayerImageItem>>;
  using Symbols = std::vector<engine::Handle<LayerSymbolItem>>;
  using ArtList = std::vector<engine::Handle<engine::VectorArtRenderer>>;

  engine::Event<> OnEnded;                                  // once, when every piece is filled
  engine::Event<LayerSymbolItem*> OnSymbolEnded;            // a colour became complete
  engine::Event<LayerSymbolItem*, float> OnSymbolProgressChanged;
  engine::Event<LayerSymbolItem*> OnSymbolSelected;         // asks the controller to select it

  static constexpr engine::Color WhiteColor{1, 1, 1, 1};

  const std::shared_ptr<NumbersModel>& NumberModelPtr() const { return m_numberModel; }
  void NumberModelPtr(std::shared_ptr<NumbersModel> model) { m_numberModel = std::move(model); }

  // Builds the model of a freshly placed copy. Throws on broken data (a
  // piece without colour, a numbers file lacking a piece).
  void Init();
  void InitImages();
  // One filled piece of that colour counted; with the check, its progress.
  void OnUseSymbol(LayerSymbolItem* symbolItem, bool isProgressCheck);
  void CheckProgressChange(LayerSymbolItem* symbolItem);
  // With no colour: the first colour not complete, or null.
  LayerSymbolItem* GetNextSymbol(LayerSymbolItem* symbol = nullptr) const;
  void ActivateNextSymbol(LayerSymbolItem* symbol = nullptr);

  engine::Vector2 TopLeftCorner() const { return m_topLeftCorner; }
  engine::Vector2 BottomRightCorner() const { return m_bottomRightCorner; }
  engine::Vector2 Center() const { return m_center; }
  bool IsCollider3D() const { return m_isCollider3D; }
  // The pieces by index; the colours in display order (after Init).
  const Pieces& GetImages() const { return _images; }
  const Symbols& GetSymbols() const { return _generateSymbols; }
  int ItemsAllCount() const { return m_itemsAllCount; }
  int ItemsColoredCount() const { return m_itemsColoredCount; }
  float GlobalProgress() const {
    return m_itemsAllCount > 0 ? float(m_itemsColoredCount) / float(m_itemsAllCount) : 0.0f;
  }
  const ArtList& Borders() const { return m_borders; }
  const ArtList& ColoredImages() const { return m_coloredImages; }

  // The scene switches the copy's art off and back on one renderer per
  // frame: DeactivateArt, then ActivateNextArt once a frame until it returns
  // false. Only the renderers are switched: every object keeps the active
  // flag the template gives it, so art the template keeps inactive stays so.
  void DeactivateArt();
  bool ActivateNextArt();

  // The package binder: the picture on the build's root, a piece on every
  // piece object and a colour on every colour object, from the package.
  static void Bind(const engine::package::PictureData& data, engine::PictureObjects& objects);

 private:
  void Classify();
  void CalculateBounds();
  void TintBorders();
  void DropEmptySymbols();
  void SortSymbols();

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
  ArtList m_art;  // every art renderer of the build
  std::size_t m_nextArt = 0;
};

}  // namespace colouring
