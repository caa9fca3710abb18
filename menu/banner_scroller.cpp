#include "menu/banner_scroller.h"
#include "menu/library_banner.h"
#include "menu/models_scroll.h"

namespace menu {

ModelsScroll* BannerScroller::ActiveScroll() { return nullptr; }
void BannerScroller::OnScrollForBanner(engine::Vector2) {}
void BannerScroller::OnBeginDragging(engine::ui::PointerEventData&) {}
void BannerScroller::OnEndDragging(engine::ui::PointerEventData&) {}
void BannerScroller::CheckMinScrollVel() {}
void BannerScroller::OnChangeScrollHandler(int) {}
void BannerScroller::OnPointerUpCustom() {}
void BannerScroller::Awake() {}
void BannerScroller::Start() {}
void BannerScroller::OnDestroy() { m_subscriptions.Clear(); }

}  // namespace menu
