#include "menu/grid_cell_auto_size.h"
#include "menu/new_content_button.h"
#include "menu/no_images_in_tab_checker.h"
#include "menu/tab_repeat_scroll_to_top.h"

namespace menu {

void NoImagesInTabChecker::SwitchNoImagesYetScreen() {}
void NoImagesInTabChecker::Awake() {}
void NoImagesInTabChecker::Start() {}
void NoImagesInTabChecker::OnDestroy() { m_subscriptions.Clear(); }

void NoImagesInTabCheckerForProgress::SwitchNoImagesYetScreen() {}
void NoImagesInTabCheckerForProgress::Start() {}

void NewContentButton::ActivateGraphics(bool) {}
void NewContentButton::Awake() {}
void NewContentButton::Start() {}
void NewContentButton::OnDestroy() { m_subscriptions.Clear(); }
void NewContentButton::OnWorksUpdatedHandler() {}
void NewContentButton::OnToggleHander(int) {}
void NewContentButton::OnClick() {}
engine::Task<void> NewContentButton::ReloadGrids() { co_return; }

void TabRepeatScrollToTop::OnTabRepeat(int) {}
void TabRepeatScrollToTop::Start() {}
void TabRepeatScrollToTop::OnDestroy() { m_subscriptions.Clear(); }

void GridCellAutoSize::Start() {}

}  // namespace menu
