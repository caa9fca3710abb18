/*
 * Keeps a row of dots matched to a pager's pages and tints them for the current page. Start only
 * subscribes to the pager's two selection events, which both repaint through OnSelectIndex; the
 * dots themselves come from ReInit, which has to be called again whenever the page count changes.
 */
#include "menu/page_visual_points.h"

#include "core/ddebug.h"
#include "engine/templates.h"
#include "menu/varnet_scroll_rect.h"

namespace menu {

void PageVisualPoints::Start() {
  if (auto* pager = _varnetScrollRect.get()) {
    m_subscriptions += pager->OnSelectIndex.Subscribe([this](int i) { OnSelectIndex(i); });
    m_subscriptions += pager->OnDragSelectIndex.Subscribe([this](int i) { OnSelectIndex(i); });
  }
}

void PageVisualPoints::ReInit() {
  auto* pager = _varnetScrollRect.get();
  const int pages = pager ? pager->ElementsCount() : 0;
  const std::size_t wanted = pages < 2 ? 0 : static_cast<std::size_t>(pages);
  // Only the difference is removed or added: going from 5 pages to 3 destroys the last two dots
  // and keeps the first three.
  while (m_points.size() > wanted) {
    if (auto* dot = m_points.back().get()) engine::Destroy(dot);
    m_points.pop_back();
  }
  while (m_points.size() < wanted) {
    auto dot = engine::Instantiate(_point, transform());
    if (!dot) {
      core::DDebug::LogError("PageVisualPoints: no dot template \"" + _point + "\"");
      // Without a dot m_points does not grow, so staying in the loop would never end it.
      break;
    }
    dot->SetActive(true);
    m_points.push_back(engine::Ref(dot.get()));
  }
  if (pager && !m_points.empty()) OnSelectIndex(pager->ElementsCurrent());
}

void PageVisualPoints::OnSelectIndex(int index) {
  // An index with no colour leaves the dots as they were, so Colors needs an entry for every page:
  // with 3 colours, index 3 repaints nothing.
  if (index < 0 || index >= static_cast<int>(Colors.size())) return;
  engine::Color color = Colors[static_cast<std::size_t>(index)];
  for (std::size_t i = 0; i < m_points.size(); ++i) {
    auto* dot = m_points[i].get();
    auto* graphic = dot ? dot->GetComponent<engine::ui::Graphic>() : nullptr;
    if (!graphic) continue;
    color.a = static_cast<int>(i) == index ? 1.0f : 0.5f;
    graphic->SetColor(color);
  }
}

}  // namespace menu
