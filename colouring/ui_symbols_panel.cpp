#include "colouring/ui_symbols_panel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

#include "colouring/layer_symbol_item.h"
#include "colouring/ui_bonus_base.h"
#include "colouring/ui_symbol_animation.h"
#include "colouring/ui_symbol_item.h"
#include "colouring/ui_symbol_page.h"
#include "core/ddebug.h"
#include "core/device_tools.h"
#include "engine/scheduler.h"
#include "engine/templates.h"
#include "engine/ui/canvas.h"
#include "engine/ui/content_size_fitter.h"
#include "engine/ui/horizontal_layout_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/scroll_snap.h"
#include "shell/main_manager.h"

namespace colouring {

using engine::ui::RectTransform;

const engine::Color32 UISymbolsPanel::PointSelected{46, 134, 237, 255};
const engine::Color32 UISymbolsPanel::PointUnselected{134, 141, 155, 255};

int UISymbolsPanel::RowLength(float width, float height, int minColorsInRow) {
  const int least = std::max(minColorsInRow, 1);
  if (!(width > 0) || !std::isfinite(width)) return least;
  // Down to a = 2 at most, where the rule holds for any strip with width.
  int a = 12;
  while (a > 2 && !(width / static_cast<float>(a - 2) / height * 2 >= 0.25f)) --a;
  return std::max(a - 1, least);
}

RectTransform* UISymbolsPanel::Strip() const {
  if (auto* strip = m_strip.get()) return strip;
  return RectTransform::Of(transform());
}

float UISymbolsPanel::CanvasHeight() const {
  if (auto* rect = m_canvasRect.get()) return rect->rect().height;
  if (auto* canvas = gameObject()->GetComponentInParent<engine::ui::Canvas>(true))
    if (auto* root = canvas->rootCanvas())
      if (auto* rect = RectTransform::Of(root->transform())) return rect->rect().height;
  return 0;
}

void UISymbolsPanel::Start() {
  if (auto* container = m_pointsContainer.get()) {
    m_pointsLayoutGroup = container->gameObject()->GetComponent<engine::ui::HorizontalLayoutGroup>();
    if (auto* group = m_pointsLayoutGroup.get()) group->SetPadding({0, 0, -15, 10});
  }
  StartTask(FirstRun());
}

engine::Task<void> UISymbolsPanel::FirstRun() {
  co_await engine::Frames(2);
  if (auto* snap = m_scrollSnap.get()) snap->UpdateLayout();
  if (auto* main = shell::MainManager::Instance())
    m_appPaused = main->OnAppPaused.Subscribe([self = engine::Ref(this)](bool paused) {
      if (auto* panel = self.get(); panel && !paused) panel->StartTask(panel->Relayout());
    });
}

engine::Task<void> UISymbolsPanel::Relayout() {
  co_await engine::Frames(2);
  try {
    if (auto* snap = m_scrollSnap.get()) snap->UpdateLayout();
  } catch (...) {
    // The strip is laid out again at the next build.
  }
}

void UISymbolsPanel::OnDestroy() {
  m_pageChanged.Reset();
  m_appPaused.Reset();
}

void UISymbolsPanel::Prepare() {
  // A page's buttons go with it, and with them their subscriptions.
  for (const auto& item : m_symbolItems)
    if (auto* i = item.get()) engine::Destroy(i->gameObject());
  for (const auto& page : m_symbolsPages)
    if (auto* p = page.get()) engine::Destroy(p->gameObject());
  for (const auto& point : m_points)
    if (auto* p = point.get()) engine::Destroy(p->gameObject());
  m_symbolItems.clear();
  m_symbolsPages.clear();
  m_points.clear();

  RectTransform* own = RectTransform::Of(transform());
  const float w = own ? own->rect().width : 0;
  const float h = CanvasHeight();
  if (!(w > 0) || !(h > 0))
    core::DDebug::LogError("UISymbolsPanel: no room for the palette (width " + std::to_string(w) +
                           ", canvas height " + std::to_string(h) + ")");
  m_rowColorsCount = RowLength(w, h, m_minColorsInRow);
  m_cellSize = w > 0 && std::isfinite(w) ? w / static_cast<float>(m_rowColorsCount) : 0;
}

void UISymbolsPanel::SetSymbols(const AssetImage::Symbols& symbols) { StartTask(Build(symbols)); }

engine::Task<void> UISymbolsPanel::Build(AssetImage::Symbols symbolHandles) {
  const int build = ++m_build;
  m_inited = false;
  Prepare();
  std::vector<LayerSymbolItem*> symbols;
  symbols.reserve(symbolHandles.size());
  for (const auto& handle : symbolHandles)
    if (auto* symbol = handle.get()) symbols.push_back(symbol);
  const int n = static_cast<int>(symbols.size());
  const int R = m_rowColorsCount;
  const bool twoRows = n > R;
  m_pageColorsCount = twoRows ? 2 * R : R;
  for (int start = 0; start < n; start += 2 * R) {
    const auto first = symbols.begin() + start;
    CreatePage(std::vector<LayerSymbolItem*>(first, first + std::min(2 * R, n - start)));
  }
  if (RectTransform* strip = Strip()) {
    RectTransform* own = RectTransform::Of(transform());
    const float height = m_cellSize * (twoRows ? 2.0f : 1.0f);
    // The rest of the panel (the dots' row under the strip) keeps its height.
    const float rest = own && own != strip ? own->rect().height - strip->rect().height : 0;
    strip->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, height);
    if (own && own != strip) own->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, height + rest);
  }
  GeneratePoints();
  if (auto* snap = m_scrollSnap.get())
    m_pageChanged = snap->OnSelectionPageChangedEvent.Subscribe([self = engine::Ref(this)](int page) {
      if (auto* panel = self.get()) panel->OnSelectIndex(page);
    });
  for (auto it = m_bonuses.rbegin(); it != m_bonuses.rend(); ++it)
    if (auto* bonus = it->get()) bonus->Init();
  if (auto* snap = m_scrollSnap.get()) snap->UpdateLayout();
  co_await engine::NextFrame();
  if (build != m_build) co_return;  // a newer build took over
  if (auto* fitter = m_sizeFitter.get()) {
    fitter->SetEnabled(true);
    fitter->SetLayoutHorizontal();
  }
  m_inited = true;
}

void UISymbolsPanel::CreatePage(const std::vector<LayerSymbolItem*>& symbols) {
  auto* snap = m_scrollSnap.get();
  auto* scroll = snap ? snap->GetComponent<engine::ui::ScrollRect>() : nullptr;
  RectTransform* content = scroll ? scroll->content() : nullptr;
  auto object = content ? engine::Instantiate(m_pageTemplate, content) : nullptr;
  auto* page = object ? object->GetComponent<UISymbolPage>() : nullptr;
  if (!page) {
    core::DDebug::LogError("UISymbolsPanel: cannot make a page from \"" + m_pageTemplate + "\"");
    if (object) engine::Destroy(object.get());
    return;
  }
  const int startIndex = static_cast<int>(m_symbolsPages.size()) * m_pageColorsCount;
  auto onSelected = [self = engine::Ref(this)](LayerSymbolItem* symbol) {
    if (auto* panel = self.get()) panel->OnSymbolSelected(symbol);
  };
  for (const auto& item : page->Init(symbols, m_cellSize, m_rowColorsCount, m_pageColorsCount, startIndex, onSelected))
    m_symbolItems.push_back(item);
  m_symbolsPages.emplace_back(page);
}

void UISymbolsPanel::AddPoint(const std::string& templateName) {
  auto object = engine::Instantiate(templateName, m_pointsContainer.get());
  auto* dot = object ? object->GetComponent<UISymbolsPanelPaginationDot>() : nullptr;
  if (!dot) {
    core::DDebug::LogError("UISymbolsPanel: cannot make a dot from \"" + templateName + "\"");
    if (object) engine::Destroy(object.get());
    return;
  }
  object->SetActive(true);
  m_points.emplace_back(dot);
}

void UISymbolsPanel::GeneratePoints() {
  if (!m_pointsContainer.get()) return;
  AddPoint(m_pointBoosterTemplate);
  for (std::size_t i = 0; i < m_symbolsPages.size(); ++i) AddPoint(m_pointTemplate);
}

void UISymbolsPanel::OnSelectIndex(int index) {
  if (index < 0 || index >= static_cast<int>(m_points.size())) return;
  for (std::size_t i = 0; i < m_points.size(); ++i)
    if (auto* dot = m_points[i].get())
      if (auto* image = dot->m_image.get())
        image->SetColor(static_cast<int>(i) == index ? PointSelected : PointUnselected);
  if (index == 0)
    for (auto it = m_bonuses.rbegin(); it != m_bonuses.rend(); ++it)
      if (auto* bonus = it->get()) bonus->Prepare();
}

void UISymbolsPanel::OnSymbolSelected(LayerSymbolItem* symbol) { OnSelectedSymbol.Invoke(symbol); }

UISymbolItem* UISymbolsPanel::FindItem(const LayerSymbolItem* symbol, std::size_t* position) const {
  if (!symbol) return nullptr;
  for (std::size_t i = 0; i < m_symbolItems.size(); ++i)
    if (auto* item = m_symbolItems[i].get(); item && item->Index() == symbol->Index) {
      if (position) *position = i;
      return item;
    }
  return nullptr;
}

void UISymbolsPanel::SetSelectSymbol(LayerSymbolItem* symbol) {
  if (!symbol || !symbol->AutoSelect) return;
  std::size_t position = 0;
  UISymbolItem* item = FindItem(symbol, &position);
  if (!item) return;
  item->SetSelectSymbol(true);
  auto* snap = m_scrollSnap.get();
  if (!snap || m_pageColorsCount <= 0) return;
  const int page = static_cast<int>(position) / m_pageColorsCount + 1;
  if (snap->CurrentPage() != page) snap->GoToScreen(page);
}

void UISymbolsPanel::SetDeselectSymbol(LayerSymbolItem* symbol) {
  if (!symbol || !symbol->AutoSelect) return;
  if (UISymbolItem* item = FindItem(symbol)) item->SetSelectSymbol(false);
}

void UISymbolsPanel::SetProgressSymbol(LayerSymbolItem* symbol, float progress) {
  if (UISymbolItem* item = FindItem(symbol)) item->SetProgressSymbol(progress);
}

void UISymbolsPanel::StartAnimation() { StartTask(Animate()); }

engine::Task<void> UISymbolsPanel::Animate() {
  auto self = engine::Ref(this);
  auto ready = [self] { return !engine::Alive(self) || self->m_inited || core::DeviceTools::AppInBackground; };
  co_await engine::Until(ready);
  if (!engine::Alive(self) || !m_inited) co_return;
  if (auto* snap = m_scrollSnap.get()) {
    snap->GoToScreen(1, true);
    snap->UpdateLayout();
  }
  if (auto* animation = m_contentAnimation.get()) animation->Play();
}

}  // namespace colouring
