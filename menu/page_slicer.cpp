/*
 * Moves a container of pages so that the selected tab's page comes into view, and lays the pages
 * out by sibling index. On waking, PageSlicer hands the bar the remembered page, waits one frame,
 * jumps to the bar's page and only then listens for selections, which start a Slide. Page count,
 * page width and last page are static values shared by the pagers and refreshed on every page
 * change.
 */
#include "menu/page_slicer.h"

#include <cmath>

#include "core/device_spacing.h"
#include "engine/scheduler.h"
#include "menu/tab_toggles.h"

namespace menu {

// ---- PageSlicer ----

void PageSlicer::Awake() {
  if (auto* bar = toggleGroup.get()) bar->Awake_SetCurrent(lastPage);
  StartTask(AfterCreation());
}

engine::Task<void> PageSlicer::AfterCreation() {
  co_await engine::NextFrame();
  auto* bar = toggleGroup.get();
  if (!bar) co_return;
  SetStateForce(bar->Current());
  m_toggle = bar->OnToggle.Subscribe([this](int state) { OnSetState(state); });
}

void PageSlicer::ApplyPage(int state) {
  lastPage = state;
  UpdateVariables();
}

void PageSlicer::UpdateVariables() {
  ++m_slideGeneration;  // stops a running slide
  m_sliding = false;
  auto* container = _windowsContainer.get();
  if (!container) return;
  _COUNT_WINDOWS = static_cast<float>(container->childCount());
  _WINDOW_SIZE = container->rect().width;
}

void PageSlicer::SetStateForce(int state) {
  ApplyPage(state);
  auto* container = _windowsContainer.get();
  if (!container) return;
  const engine::Vector2 p = container->anchoredPosition();
  // With 3 pages of width 768, _LEFT_WINDOW() is 768 * 2 * 0.5 = 768, so pages 0, 1 and 2 put the
  // container at x = 768, 0 and -768.
  container->SetAnchoredPosition({_LEFT_WINDOW() - _WINDOW_SIZE * static_cast<float>(state), p.y});
}

void PageSlicer::OnSetState(int state) {
  ApplyPage(state);
  if (!_windowsContainer.get()) return;
  m_sliding = true;
  // The generation is read after ApplyPage has raised it, so this slide runs on while an earlier
  // one ends at its next check.
  StartTask(Slide(_LEFT_WINDOW() - _WINDOW_SIZE * static_cast<float>(state), m_slideGeneration));
}

engine::Task<void> PageSlicer::Slide(float target, int generation) {
  for (;;) {
    auto* container = _windowsContainer.get();
    if (!container || generation != m_slideGeneration) co_return;
    engine::Vector2 p = container->anchoredPosition();
    // Each frame covers 70% of the distance left (768, 230.4, 69.12 and so on), so the last step
    // under one unit is a snap to the exact target.
    if (std::fabs(p.x - target) < 1) {
      container->SetAnchoredPosition({target, p.y});
      break;
    }
    p.x += (target - p.x) * 0.7f;
    container->SetAnchoredPosition(p);
    co_await engine::NextFrame();
  }
  m_sliding = false;
}

// ---- PageUI ----

void PageUI::Start() {
  auto* size = _sizeTransform.get();
  auto* own = dynamic_cast<engine::ui::RectTransform*>(transform());
  if (!size || !own) return;
  const float w = size->rect().width;
  const float i = static_cast<float>(own->GetSiblingIndex());
  // Centres the row of pages: with w = 768 and pageCount = 3, siblings 0, 1 and 2 land at x =
  // -768, 0 and 768.
  own->SetAnchoredPosition({w * i - w * (static_cast<float>(pageCount) - 1) * 0.5f, own->anchoredPosition().y});
  for (auto* scaler : GetComponentsInChildren<core::ScaleWithParentWidth>(true)) scaler->Init(own);
}

}  // namespace menu
