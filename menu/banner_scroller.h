#pragma once
// Drives the library header from the visible grid: its height follows the
// grid's scroll offset, a half-open header is pushed to an end, and a grid
// shown by a sub-page switch is aligned with the header.

#include <vector>

#include "engine/event.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/render/animation.h"

namespace engine::ui {
class PointerEventData;
}

namespace menu {

class LibraryBanner;
class ModelsScroll;
class TabToggles;

class BannerScroller : public engine::Component {
 public:
  // ---- set in the scene ----
  engine::Handle<LibraryBanner> _banner;
  // Speed factor over the open fraction while coasting.
  engine::AnimationCurve m_bannerVel;
  engine::Handle<TabToggles> _tabToggles;
  engine::Vector2 m_minVelocity{0, 1200};

  // The remembered grid while it is active, else the first active grid,
  // else the first grid.
  ModelsScroll* ActiveScroll();
  const std::vector<engine::Handle<ModelsScroll>>& Scrolls() const { return _scrolls; }

  void OnScrollForBanner(engine::Vector2 delta);
  void OnBeginDragging(engine::ui::PointerEventData& data);
  void OnEndDragging(engine::ui::PointerEventData& data);
  void CheckMinScrollVel();
  void OnChangeScrollHandler(int scrollNum);
  void OnPointerUpCustom();

  bool IsBannerOpened() const { return m_isBannerOpened; }
  bool IsBannerClosed() const { return m_isBannerClosed; }
  bool IsPositiveVelocity() const { return m_isPositiveVelocity; }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  std::vector<engine::Handle<ModelsScroll>> _scrolls;
  float m_minBannerSize = 0;
  float m_startPosY = 0;
  bool m_isBannerOpened = false;
  bool m_isBannerClosed = false;
  bool m_isPositiveVelocity = true;
  engine::Handle<ModelsScroll> _activeScroll;
  engine::Subscriptions m_subscriptions;
};

}  // namespace menu
