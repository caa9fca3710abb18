/*
 * Ties a header's height to the scroll offset of the grid in use. Start subscribes to the pivot
 * scrolls and the tab bar; a value change recomputes the height and the opened and closed flags,
 * and the start and end positions of a drag give the direction of a later push. That push comes
 * either at the end of a drag or pointer press, or while the grid coasts slowly with the header
 * half open. The handlers share the flags, the direction and the remembered grid.
 */
#include "menu/banner_scroller.h"

#include <cmath>

#include "engine/ui/rect_transform.h"

#include "menu/library_banner.h"
#include "menu/models_scroll.h"
#include "menu/pivot_scroll_view.h"
#include "menu/tab_toggles.h"

namespace menu {
namespace {

constexpr float kSpeed = 1200;

}  // namespace

void BannerScroller::Awake() {
  // Grids of hidden pages are collected too, so a tab index can address one before it is shown.
  for (auto* grid : GetComponentsInChildren<ModelsScroll>(true)) _scrolls.push_back(engine::Ref(grid));
}

void BannerScroller::Start() {
  m_minBannerSize = 0;
  const float bannerSize = LibraryBanner::BANNER_SIZE();
  if (auto* active = ActiveScroll()) {
    const float y = active->ContentAnchoredPosition().y;
    m_isBannerOpened = y <= 1;
    m_isBannerClosed = m_isPositiveVelocity = y > bannerSize;
  }
  auto* banner = _banner.get();
  for (const auto& handle : _scrolls) {
    auto* grid = handle.get();
    if (!grid) continue;
    if (banner) grid->SetBannerSize(banner->SizeOfBannerAndWithTab() + 35 + banner->TabBarStartPosition());
    if (auto* scroll = grid->PivotScroll()) {
      m_subscriptions += scroll->OnEndDragging.Subscribe([this](engine::ui::PointerEventData& d) { OnEndDragging(d); });
      m_subscriptions += scroll->OnBeginDragging.Subscribe([this](engine::ui::PointerEventData& d) { OnBeginDragging(d); });
      m_subscriptions += scroll->onValueChanged.Subscribe([this](engine::Vector2 v) { OnScrollForBanner(v); });
    }
  }
  if (auto* tabs = _tabToggles.get())
    m_subscriptions += tabs->OnToggle.Subscribe([this](int index) { OnChangeScrollHandler(index); });
}

// The handlers capture a bare this, so the subscriptions must end with the component.
void BannerScroller::OnDestroy() { m_subscriptions.Clear(); }

ModelsScroll* BannerScroller::ActiveScroll() {
  if (auto* remembered = _activeScroll.get(); remembered && remembered->isActiveAndEnabled()) return remembered;
  for (const auto& handle : _scrolls) {
    auto* grid = handle.get();
    if (grid && grid->isActiveAndEnabled()) {
      _activeScroll = handle;
      return grid;
    }
  }
  for (const auto& handle : _scrolls)
    if (auto* grid = handle.get()) return grid;
  return nullptr;
}

void BannerScroller::OnScrollForBanner(engine::Vector2 delta) {
  auto* banner = _banner.get();
  auto* grid = ActiveScroll();
  auto* scroll = grid ? grid->PivotScroll() : nullptr;
  if (!banner || !scroll) return;
  const float size = LibraryBanner::BANNER_SIZE();
  const float y = grid->ContentAnchoredPosition().y;
  // Offset 0 gives size + 1, which is clamped below. With a size of 400 and an offset of 201, h is
  // 200 and the curve is read at 0.5.
  float h = size - y + 1;
  const auto velocity = scroll->velocity();
  if (delta.y > 0 && !scroll->IsDragging() && std::fabs(velocity.y) < kSpeed) {
    if (h > 0 && h < size) {
      const float factor = m_bannerVel.length() > 0 ? m_bannerVel.Evaluate(h / size) : 1.0f;
      scroll->SetVelocity({0, (m_isPositiveVelocity ? 1.0f : -1.0f) * kSpeed * factor});
    } else if ((h < 0 && !m_isBannerClosed) || (h > size && !m_isBannerOpened)) {
      // An end was passed during this movement. The flags still hold the previous call's result
      // here, which is why they are reset only after this test; once an end is flagged, the grid
      // scrolls on freely.
      scroll->StopMovement();
    }
  }
  m_isBannerOpened = m_isBannerClosed = false;
  if (h <= 0) {
    m_isBannerClosed = true;
    h = 0;
  } else if (h >= size) {
    m_isBannerOpened = true;
    h = size;
  }
  banner->SetHeight(h);
}

void BannerScroller::OnBeginDragging(engine::ui::PointerEventData& data) { m_startPosY = data.position.y; }

void BannerScroller::OnEndDragging(engine::ui::PointerEventData& data) {
  m_isPositiveVelocity = data.position.y > m_startPosY;
  CheckMinScrollVel();
}

void BannerScroller::CheckMinScrollVel() {
  auto* grid = ActiveScroll();
  auto* scroll = grid ? grid->PivotScroll() : nullptr;
  if (!scroll) return;
  const float speed = std::fabs(scroll->velocity().y);
  // A fling that is already this fast needs no push.
  if (speed >= kSpeed) return;
  const float size = LibraryBanner::BANNER_SIZE();
  const float x = size - grid->ContentAnchoredPosition().y;
  if (x > 0 && x < size) scroll->SetVelocity({0, m_isPositiveVelocity ? kSpeed : -kSpeed});
}

void BannerScroller::OnChangeScrollHandler(int scrollNum) {
  auto* banner = _banner.get();
  // The sub-pages' grids are found in tab order; the chosen one may not be
  // shown yet when the bar announces it.
  _activeScroll.reset();
  // An index outside the list leaves the handle empty, and ActiveScroll chooses instead.
  if (scrollNum >= 0 && scrollNum < static_cast<int>(_scrolls.size())) _activeScroll = _scrolls[scrollNum];
  auto* grid = _activeScroll ? _activeScroll.get() : ActiveScroll();
  if (!banner || !grid) return;
  const float size = LibraryBanner::BANNER_SIZE();
  const auto position = grid->ContentAnchoredPosition();
  const float now = banner->BannerNowHeight();
  // A hidden header needs a correction only when the offset would leave room for it: with size 400
  // and height 0, an offset of 100 moves to 400, while 900 stays.
  const bool align = banner->IsVisible() ? std::fabs(size - position.y - now) > 0 : now < size - position.y;
  if (align) grid->SetContentAnchoredPosition({position.x, size - now});
}

void BannerScroller::OnPointerUpCustom() { CheckMinScrollVel(); }

}  // namespace menu
