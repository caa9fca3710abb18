#pragma once
// UISymbolsPanel: the palette at the bottom of the game screen: one button
// per colour in pages of one or two rows inside a horizontally snapping
// scroll view; scroll page 0 is the booster page, the colour pages follow;
// pagination dots mark the page shown.

#include <memory>
#include <vector>

#include "colouring/asset_image.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/render/color.h"
#include "engine/task.h"

namespace engine::ui {
class ContentSizeFitter;
class HorizontalLayoutGroup;
class HorizontalScrollSnap;
class Image;
class RectTransform;
}  // namespace engine::ui

namespace colouring {

class LayerSymbolItem;
class UIBonusBase;
class UISymbolItem;
class UISymbolPage;

// One pagination dot.
class UISymbolsPanelPaginationDot : public engine::Component {
 public:
  engine::Handle<engine::ui::Image> m_image;
};

class UISymbolsPanel : public engine::Component {
 public:
  static const engine::Color32 PointSelected;
  static const engine::Color32 PointUnselected;

  // Raised when the player presses a colour button.
  engine::Event<LayerSymbolItem*> OnSelectedSymbol;

  // Starts building the palette for the colours (in Index order) and
  // returns at once.
  void SetSymbols(const AssetImage::Symbols& symbols);
  // The build itself.
  engine::Task<void> Build(AssetImage::Symbols symbols);
  void SetSelectSymbol(LayerSymbolItem* symbol);
  void SetDeselectSymbol(LayerSymbolItem* symbol);
  // Progress of a colour, 0..1 (1 = finished).
  void SetProgressSymbol(LayerSymbolItem* symbol, float progress);
  // Plays the entry animation once the palette is built.
  void StartAnimation();

  bool Inited() const { return m_inited; }
  int RowColorsCount() const { return m_rowColorsCount; }
  int PageColorsCount() const { return m_pageColorsCount; }
  float CellSize() const { return m_cellSize; }
  const std::vector<engine::Handle<UISymbolItem>>& SymbolItems() const { return m_symbolItems; }
  const std::vector<engine::Handle<UISymbolPage>>& SymbolsPages() const { return m_symbolsPages; }
  const std::vector<engine::Handle<UISymbolsPanelPaginationDot>>& Points() const { return m_points; }

  // Scene-set references and values.
  engine::Handle<engine::ui::RectTransform> m_canvasRect;
  engine::Handle<engine::ui::HorizontalScrollSnap> m_scrollSnap;
  engine::Handle<engine::GameObject> m_contentAnimation;  // the entry animation's object
  engine::Handle<UISymbolPage> m_pageTemplate;
  int m_minColorsInRow = 5;
  engine::Handle<UISymbolsPanelPaginationDot> m_pointTemplate;
  engine::Handle<UISymbolsPanelPaginationDot> m_pointBoosterTemplate;
  engine::Handle<engine::ui::RectTransform> m_pointsContainer;
  engine::Handle<engine::ui::ContentSizeFitter> m_sizeFitter;
  std::vector<engine::Handle<UIBonusBase>> m_bonuses;

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  // Row length and cell size; discards every button, page and dot.
  void Prepare();
  void CreatePage(const std::vector<LayerSymbolItem*>& symbols);
  void GeneratePoints();
  // The scroll snap's page changed.
  void OnSelectIndex(int index);
  void OnSymbolSelected(LayerSymbolItem* symbol);

  bool m_inited = false;
  int m_rowColorsCount = -1;
  int m_pageColorsCount = -1;
  float m_cellSize = 0;
  std::vector<engine::Handle<UISymbolItem>> m_symbolItems;
  std::vector<engine::Handle<UISymbolPage>> m_symbolsPages;
  std::vector<engine::Handle<UISymbolsPanelPaginationDot>> m_points;
  engine::Handle<engine::ui::HorizontalLayoutGroup> m_pointsLayoutGroup;
  engine::Subscriptions m_subscriptions;
};

}  // namespace colouring
