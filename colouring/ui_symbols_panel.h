#pragma once
// UISymbolsPanel: the palette at the bottom of the game screen: one button
// per colour in pages of one or two rows inside a horizontally snapping
// scroll view; scroll page 0 is the booster page, the colour pages follow;
// pagination dots mark the page shown.
//
// The controller fills it with SetSymbols, hears presses through
// OnSelectedSymbol, marks the selection with SetSelectSymbol and
// SetDeselectSymbol, reports progress with SetProgressSymbol and starts the
// entry animation with StartAnimation. Its pages, buttons and dots are made
// from templates named in its settings.

#include <memory>
#include <string>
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
class UISymbolAnimation;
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

  // Starts building the palette for the colours (in Index order: a button's
  // index is its position in the list) and returns at once.
  void SetSymbols(const AssetImage::Symbols& symbols);
  // The build itself: done a frame after it starts (Inited).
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

  // Colours a row holds on a strip `width` wide on a canvas `height` high:
  // a - 1 for the largest a up to 12 with width / (a - 2) / height * 2 >=
  // 0.25, at least minColorsInRow and at least 1; a strip without width
  // takes minColorsInRow.
  static int RowLength(float width, float height, int minColorsInRow);

  // Scene-set references and values.
  engine::Handle<engine::ui::RectTransform> m_canvasRect;  // the enclosing canvas' when unset
  engine::Handle<engine::ui::HorizontalScrollSnap> m_scrollSnap;
  // The strip whose height follows the rows (the panel's own rectangle when unset).
  engine::Handle<engine::ui::RectTransform> m_strip;
  engine::Handle<UISymbolAnimation> m_contentAnimation;  // the entry animation
  // Templates of a page, a colour page's dot and the booster page's dot.
  std::string m_pageTemplate;
  int m_minColorsInRow = 5;
  std::string m_pointTemplate;
  std::string m_pointBoosterTemplate;
  engine::Handle<engine::ui::RectTransform> m_pointsContainer;
  engine::Handle<engine::ui::ContentSizeFitter> m_sizeFitter;
  std::vector<engine::Handle<UIBonusBase>> m_bonuses;

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Task<void> FirstRun();
  engine::Task<void> Relayout();
  engine::Task<void> Animate();
  // Row length and cell size; discards every button, page and dot.
  void Prepare();
  void CreatePage(const std::vector<LayerSymbolItem*>& symbols);
  void GeneratePoints();
  void AddPoint(const std::string& templateName);
  // The scroll snap's page changed.
  void OnSelectIndex(int index);
  void OnSymbolSelected(LayerSymbolItem* symbol);
  // The first button showing the colour's Index, and its place.
  UISymbolItem* FindItem(const LayerSymbolItem* symbol, std::size_t* position = nullptr) const;
  engine::ui::RectTransform* Strip() const;
  float CanvasHeight() const;

  bool m_inited = false;
  int m_rowColorsCount = -1;
  int m_pageColorsCount = -1;
  float m_cellSize = 0;
  // Counts builds, so a build overtaken by a newer one stops.
  int m_build = 0;
  std::vector<engine::Handle<UISymbolItem>> m_symbolItems;
  std::vector<engine::Handle<UISymbolPage>> m_symbolsPages;
  std::vector<engine::Handle<UISymbolsPanelPaginationDot>> m_points;
  engine::Handle<engine::ui::HorizontalLayoutGroup> m_pointsLayoutGroup;
  engine::Subscription m_pageChanged;
  engine::Subscription m_appPaused;
};

}  // namespace colouring
