#pragma once
// The library page's collapsing header: a banner area with the "Library" tab
// bar under it. SetHeight draws it for a banner height from 0 (only the bar,
// pinned under the top edge) to BANNER_SIZE (fully open).

#include <vector>

#include "engine/object.h"
#include "engine/task.h"

namespace engine::ui {
class Graphic;
class Image;
class RectTransform;
}  // namespace engine::ui

namespace menu {

class TabToggles;

class LibraryBanner : public engine::Component {
 public:
  // ---- set in the scene ----
  // Drawn over the banner area as it closes.
  std::vector<engine::Handle<engine::ui::Graphic>> _blockers;
  engine::Handle<engine::ui::Graphic> _topSeparator;
  engine::Handle<engine::ui::Graphic> _topPanel;
  engine::Handle<TabToggles> _tabToggles;
  engine::Handle<engine::ui::RectTransform> _scroll;
  engine::Handle<engine::ui::RectTransform> _scrollContent;
  engine::Handle<engine::ui::RectTransform> _tabTransform;
  // The header's own rectangle.
  engine::Handle<engine::ui::RectTransform> thiz;

  // The full banner height, shared by every header (the last one measured).
  static float BANNER_SIZE();
  static void SetBANNER_SIZE(float size);

  float SizeOfBannerAndWithTab() const { return m_sizeOfBannerAndWithTab; }
  float TabBarStartPosition() const { return m_tabBarStartPosition; }
  float BannerNowHeight() const { return m_bannerNowHeight; }
  float TopEdgeSize() const { return m_topEdgeSize; }
  float TabBarSize() const { return tabBarSize; }
  bool IsVisible() const;
  float GetBannerVisionPersents() const;
  bool Inited() const { return m_inited; }

  void SetHeight(float bannerHeight);
  // Fades and moves the parts for an open fraction (1 = fully open).
  void BannerVision(float persents);

 protected:
  void Start() override;
  void OnEnable() override;

  engine::Task<void> StartTask_();
  engine::Task<void> RestoreHeight();

  engine::Handle<engine::ui::Image> toggleImage;
  float m_sizeOfBannerAndWithTab = 0;
  float m_tabBarStartPosition = 0;
  float m_bannerNowHeight = 0;
  float m_topEdgeSize = 0;
  float tabBarSize = 0;
  bool m_inited = false;
  float m_lastHeight = -1;
};

}  // namespace menu
