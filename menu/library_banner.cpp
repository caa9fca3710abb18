/*
 * Draws a collapsing header from a single number, the banner height. Start measures the banner,
 * tab bar and status bar, and a frame later the first SetHeight opens the header fully. SetHeight
 * resizes the header and turns the height into an open fraction, from which BannerVision derives
 * fades, the tab bar's position and touch blocking.
 */
#include "menu/library_banner.h"

#include <algorithm>

#include "core/screen_tools.h"
#include "engine/render/screen.h"
#include "engine/scheduler.h"
#include "engine/slots.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace menu {
namespace {

struct BannerSizeSlot {
  float value = 0;
};

void SetHeightOf(engine::ui::RectTransform* rect, float height) {
  // The rectangle's height is its anchored span plus sizeDelta.y, so the span is subtracted. With
  // height 350 and delta 50 the span is 300, and a target of 400 needs delta 100.
  if (rect) rect->SetSizeDelta({rect->sizeDelta().x, height - (rect->rect().height - rect->sizeDelta().y)});
}

void SetAlpha(engine::ui::Graphic* graphic, float alpha) {
  if (!graphic) return;
  auto c = graphic->color();
  c.a = std::clamp(alpha, 0.0f, 1.0f);
  graphic->SetColor(c);
}

}  // namespace

float LibraryBanner::BANNER_SIZE() { return engine::World().Get<BannerSizeSlot>().value; }
void LibraryBanner::SetBANNER_SIZE(float size) { engine::World().Get<BannerSizeSlot>().value = size; }

bool LibraryBanner::IsVisible() const { return m_bannerNowHeight > m_topEdgeSize - tabBarSize + 0.1f; }

float LibraryBanner::GetBannerVisionPersents() const {
  // The range starts at the status bar's height, not at 0. With banner 500 and status bar 50,
  // height 275 gives 225 / 450 = 0.5; heights under 50 go negative and BannerVision clamps them.
  const float range = BANNER_SIZE() - m_topEdgeSize + tabBarSize;
  if (range <= 0) return m_bannerNowHeight > 0 ? 1.0f : 0.0f;
  return (m_bannerNowHeight - m_topEdgeSize + tabBarSize) / range;
}

void LibraryBanner::Start() {
  auto* scroll = _scroll.get();
  if (scroll) {
    if (auto* content = _scrollContent.get()) SetHeightOf(scroll, content->rect().height);
    SetBANNER_SIZE(scroll->rect().height);
  }
  if (auto* tab = _tabTransform.get()) {
    m_tabBarStartPosition = tab->anchoredPosition().y;
    tabBarSize = tab->rect().height;
    toggleImage = tab->gameObject()->GetComponent<engine::ui::Image>();
  }
  float canvasHeight = 0;
  if (auto* canvas = GetComponentInParent<engine::ui::Canvas>(true)) {
    if (auto* root = canvas->rootCanvas())
      if (auto* rect = engine::ui::RectTransform::Of(root->transform())) canvasHeight = rect->rect().height;
  }
  const float screenHeight = static_cast<float>(engine::Screen::height());
  const float statusBar = core::ScreenTools::GetStatusBarHeight;
  // Converts screen pixels to canvas units: a 60 pixel status bar on a 2400 pixel screen with a
  // 1200 unit canvas takes 30.
  m_topEdgeSize = (screenHeight > 0 ? statusBar * canvasHeight / screenHeight : 0.0f) + tabBarSize;
  m_sizeOfBannerAndWithTab = BANNER_SIZE() + tabBarSize;
  StartTask(StartTask_());
}

engine::Task<void> LibraryBanner::StartTask_() {
  co_await engine::NextFrame();
  SetHeight(BANNER_SIZE());
  // Set after the first draw, so an earlier OnEnable starts no restore while m_lastHeight is still
  // -1.
  m_inited = true;
}

void LibraryBanner::OnEnable() {
  if (m_inited) StartTask(RestoreHeight());
}

engine::Task<void> LibraryBanner::RestoreHeight() {
  co_await engine::NextFrame();
  SetHeight(m_lastHeight);
}

void LibraryBanner::SetHeight(float bannerHeight) {
  m_lastHeight = bannerHeight;
  m_bannerNowHeight = std::clamp(bannerHeight, 0.0f, std::max(0.0f, BANNER_SIZE()));
  SetHeightOf(thiz.get(), m_bannerNowHeight + tabBarSize + m_tabBarStartPosition);
  BannerVision(GetBannerVisionPersents());
}

void LibraryBanner::BannerVision(float persents) {
  const float p = std::clamp(persents, 0.0f, 1.0f);
  float separator = 1;
  if (p < 0.2f) separator = p / 0.2f;
  else if (p > 0.95f) separator = 1 - (p - 0.95f) / 0.05f;
  SetAlpha(_topSeparator.get(), separator);
  // Doubled and clamped, the panel stays opaque up to 0.975 and then fades to 0 at fully open.
  SetAlpha(_topPanel.get(), p > 0.95f ? 2 * separator : 1.0f);
  SetAlpha(toggleImage.get(), p < 0.005f ? 1.0f : 0.0f);
  if (auto* scroll = _scroll.get()) scroll->gameObject()->SetActive(p > 0.00001f);
  if (auto* tab = _tabTransform.get()) tab->SetAnchoredPosition({tab->anchoredPosition().x, p * m_tabBarStartPosition});
  const float b = p < 0.2f ? p / 0.2f : 1.0f;
  for (const auto& handle : _blockers) {
    auto* blocker = handle.get();
    if (!blocker) continue;
    SetAlpha(blocker, 1 - b);
    // Blockers take touches only below an open fraction of 0.04, though they stay partly visible
    // up to 0.2.
    blocker->SetRaycastTarget(b < 0.2f);
  }
}

}  // namespace menu
