/*
 * Defines LibraryBanner and BannerScroller with bodies that do nothing: sizes read 0, the banner
 * is never visible, and SetBANNER_SIZE discards its argument. OnDestroy alone has an effect,
 * clearing the subscriptions.
 */
#include "menu/banner_scroller.h"
#include "menu/library_banner.h"
#include "menu/models_scroll.h"

namespace menu {

float LibraryBanner::BANNER_SIZE() { return 0; }
void LibraryBanner::SetBANNER_SIZE(float) {}
bool LibraryBanner::IsVisible() const { return false; }
float LibraryBanner::GetBannerVisionPersents() const { return 0; }
void LibraryBanner::SetHeight(float) {}
void LibraryBanner::BannerVision(float) {}
void LibraryBanner::Start() {}
void LibraryBanner::OnEnable() {}
// The co_return makes this a coroutine that finishes without waiting, so awaiting it is valid.
engine::Task<void> LibraryBanner::StartTask_() { co_return; }
engine::Task<void> LibraryBanner::RestoreHeight() { co_return; }

// Callers must handle null, the result on each call.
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
