/*
 * Gives the menu's grids small helpers that react to events. An empty-page screen follows a grid's
 * image count, a button reloads a set of grids, a repeated tab tap sends the tab's lists back to
 * the top, and a grid layout gets square cells. The event-driven helpers subscribe in Start
 * through whichever scene handles are set and clear those subscriptions in OnDestroy. The cell
 * sizing is a single calculation in Start.
 */
#include <string>

#include "core/device_tools.h"
#include "engine/scheduler.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/grid_layout_group.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "menu/grid_cell_auto_size.h"
#include "menu/models_scroll.h"
#include "menu/new_content_button.h"
#include "menu/no_images_in_tab_checker.h"
#include "menu/tab_repeat_scroll_to_top.h"
#include "menu/tab_toggles.h"
#include "shell/localization_manager.h"
#include "shell/localize_keys.h"
#include "shell/scene_tools.h"
#include "works/saved_works_list.h"

namespace menu {

// ---- empty-page screens ----

void NoImagesInTabChecker::Awake() { _modelScroll = GetComponent<ModelsScroll>(); }

// The screen keeps its scene state until the grid first raises OnUpdated; nothing is evaluated
// here.
void NoImagesInTabChecker::Start() {
  if (auto* grid = _modelScroll.get())
    m_subscriptions += grid->OnUpdated.Subscribe([this] { SwitchNoImagesYetScreen(); });
}

void NoImagesInTabChecker::OnDestroy() { m_subscriptions.Clear(); }

void NoImagesInTabChecker::SwitchNoImagesYetScreen() {
  auto* grid = _modelScroll.get();
  auto* screen = noImagesYetObject.get();
  // With either handle missing the screen is left as it was, neither shown nor hidden.
  if (grid && screen) screen->SetActive(grid->ImagesCount() == 0);
}

void NoImagesInTabCheckerForProgress::Start() {
  NoImagesInTabChecker::Start();
  // A change in the completed grid alters the wording, so it needs its own refresh besides the
  // base's.
  if (auto* completed = m_modelsScrollCompleted.get())
    m_subscriptions += completed->OnUpdated.Subscribe([this] { SwitchNoImagesYetScreen(); });
}

void NoImagesInTabCheckerForProgress::SwitchNoImagesYetScreen() {
  auto* completed = m_modelsScrollCompleted.get();
  // A missing completed grid counts as having no completed pictures, which selects the default
  // texts and icon.
  const bool hasCompleted = completed && completed->ImagesCount() > 0;
  using Format = shell::LocalizationManager::Format;
  auto text = [](shell::LocalizeKeys key, Format format) {
    auto* localization = shell::LocalizationManager::Instance();
    return localization ? localization->GetString(key, format, true) : std::string();
  };
  if (auto* main = m_textMain.get())
    main->SetText(text(hasCompleted ? shell::LocalizeKeys::empty_works_header_completed
                                    : shell::LocalizeKeys::empty_works_header_v2,
                       Format::None));
  if (auto* button = m_textButton.get())
    button->SetText(hasCompleted ? text(shell::LocalizeKeys::empty_works_button_completed, Format::None)
                                 : text(shell::LocalizeKeys::library_menu_tab, Format::Caps));
  if (auto* icon = m_icon.get()) icon->SetSprite(hasCompleted ? m_iconWithCompleted : m_iconDefault);
  // Visibility still depends on this component's own grid alone; the completed grid only picks the
  // wording and icon set above.
  NoImagesInTabChecker::SwitchNoImagesYetScreen();
}

// ---- new-content button ----

void NewContentButton::Awake() { m_button = GetComponent<engine::ui::Button>(); }

void NewContentButton::Start() {
  if (auto works = works::SavedWorksList::Instance())
    m_subscriptions += works->OnWorksUpdated.Subscribe([this] { OnWorksUpdatedHandler(); });
  if (auto* button = m_button.get()) m_subscriptions += button->onClick.Subscribe([this] { OnClick(); });
  if (auto* toggles = _pageToggles.get())
    m_subscriptions += toggles->OnToggle.Subscribe([this](int index) { OnToggleHander(index); });
  // Stays hidden until a works update finds the flag set while tab 0 is current.
  ActivateGraphics(false);
}

void NewContentButton::OnDestroy() { m_subscriptions.Clear(); }

void NewContentButton::ActivateGraphics(bool value) {
  // The graphics are collected on the first call and reused, so one added below this object later
  // is not switched. Disabling graphics rather than the object leaves the object itself active.
  if (!m_graphicsFound) {
    for (auto* graphic : GetComponentsInChildren<engine::ui::Graphic>(true)) m_graphics.push_back(engine::Ref(graphic));
    m_graphicsFound = true;
  }
  for (const auto& handle : m_graphics)
    if (auto* graphic = handle.get()) graphic->SetEnabled(value);
}

void NewContentButton::OnWorksUpdatedHandler() {
  // The flag is remembered even when another tab is open, so OnToggleHander can show the button on
  // the return to tab 0.
  _isActiveState = shell::SceneTools::IsButtonNewImagesShow;
  auto* toggles = _pageToggles.get();
  ActivateGraphics(_isActiveState && toggles && toggles->Current() == 0);
}

void NewContentButton::OnToggleHander(int index) { ActivateGraphics(_isActiveState && index == 0); }

void NewContentButton::OnClick() {
  // Cleared first, so switching tabs during the reload cannot bring the button back; the next
  // works update sets it anew.
  _isActiveState = false;
  ActivateGraphics(false);
  shell::SceneTools::DisableEventSystem();
  StartTask(ReloadGrids());
}

engine::Task<void> NewContentButton::ReloadGrids() {
  auto self = engine::Ref(this);
  // The loop runs over its own copy because it is suspended at each reload, when the member list
  // could change or go away with the component.
  const auto grids = _updatableScrolls;
  for (const auto& handle : grids) {
    auto* grid = handle.get();
    if (!grid) continue;
    co_await grid->UpdateModelsUI("", true, false, true);
    if (!engine::Alive(self)) co_return;
    // The handle is resolved again since the grid may have been destroyed during the wait.
    if (auto* g = handle.get()) g->ScrollToTop();
  }
  // Ends the input block begun in OnClick, once the last grid has reloaded.
  shell::SceneTools::EnableEventSystem();
}

// ---- repeated tab tap ----

void TabRepeatScrollToTop::Start() {
  if (auto* main = _tabTogglesMain.get())
    m_subscriptions += main->OnToggleRepeat.Subscribe([this](int tab) { OnTabRepeat(tab); });
}

void TabRepeatScrollToTop::OnDestroy() { m_subscriptions.Clear(); }

void TabRepeatScrollToTop::OnTabRepeat(int tab) {
  if (tab < 0 || tab > static_cast<int>(_tabToggles.size())) return;
  // Tab 0 passes setValue to its grids through OnToggle, while tabs 1 and 2 scroll straight to the
  // top.
  switch (tab) {
    case 0:
      for (const auto& grid : _scrolls1)
        if (auto* g = grid.get()) g->OnToggle(static_cast<float>(setValue));
      break;
    case 1:
      if (auto* daily = _dailyScroll.get()) daily->ScrollToTop();
      break;
    case 2:
      for (const auto& grid : _scrolls2)
        if (auto* g = grid.get()) g->ScrollToTop();
      break;
    default:
      break;
  }
}

// ---- square cells ----

void GridCellAutoSize::Start() {
  if (!gridGroup) gridGroup = GetComponent<engine::ui::GridLayoutGroup>();
  if (!copyTransfrom) {
    auto* parent = transform()->parent();
    auto* grand = parent ? parent->parent() : nullptr;
    copyTransfrom = grand ? engine::ui::RectTransform::Of(grand) : nullptr;
  }
  auto* grid = gridGroup.get();
  auto* source = copyTransfrom.get();
  if (!grid || !source) return;
  const bool tablet = core::DeviceTools::IsTablet();
  const auto& padding = grid->padding();
  // A row of n cells has n - 1 gaps. With width 1000, paddings of 20 and spacing 10, a tablet gets
  // (1000 - 40 - 20) / 3 = 313.3 and a phone (1000 - 40 - 10) / 2 = 475.
  const float side = (source->rect().width - static_cast<float>(padding.left) - static_cast<float>(padding.right) -
                      grid->spacing().x * (tablet ? 2.0f : 1.0f)) /
                     (tablet ? 3.0f : 2.0f);
  grid->SetCellSize({side, side});
}

}  // namespace menu
