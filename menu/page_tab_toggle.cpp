/*
 * Shows the page that belongs to a bar's selected button and keeps the selection in static values
 * from which the next menu starts. Awake picks the remembered index by the bar's type and gives it
 * to the bar; AfterCreation waits until the main bar's EndWait is set, then shows the page and
 * subscribes. From then on OnToggle stores a selection, reports it to the statistics and switches
 * the page. The main bar's binding also looks after the status bar, the continue hint and the news
 * tab.
 */
#include "menu/page_tab_toggle.h"

#include <algorithm>

#include "core/app_data.h"
#include "engine/scheduler.h"
#include "engine/ui/rect_transform.h"
#include "platform/event_manager.h"
#include "platform/nuvelo_ab_test.h"
#include "platform/status_bar_wrapper.h"
#include "shell/alert_toast.h"
#include "shell/main_manager.h"
#include "shell/windows_manager.h"
#include "works/cloud_manager.h"
#include "works/saved_works_list.h"

namespace menu {
namespace {

using platform::StatusBarStyle;
using Stats = platform::EventManager::ScreenStatistics;

// Without a main bar there is nothing to wait for, so a binding goes straight on to show its page.
bool MainBarWaits() {
  auto* main = PageTabToggle::MenuTabs();
  return main && !main->EndWait;
}

void ApplyDarkStatusBar() {
  auto* windows = shell::WindowsManager::Instance();
  if (!windows) return;
  windows->BarStyle = StatusBarStyle::Dark;
  platform::StatusBarWrapper::BarStyle(windows->BarStyle, true);
}

}  // namespace

void PageTabToggle::Awake() {
  // A menu entered from a finished picture never lands on my works. Every
  // bar applies this to the remembered page before it clears the mark, so
  // the outcome does not depend on which bar of the scene is created first.
  if (gameOver) {
    if (lastPage == 2) lastPage = 0;
    gameOver = false;
  }

  int index = 0;
  switch (m_type) {
    case Type::Library:
      index = lastLibrary;
      break;
    case Type::MyWorks:
      index = lastWorks;
      break;
    case Type::Menu:
      index = lastPage;
      break;
  }

  if (m_type == Type::Menu) {
    if (auto* windows = shell::WindowsManager::Instance()) {
      // The style is recorded in the windows manager either way, but passed to the platform only
      // when the current style is neither None nor Off.
      windows->BarStyle = StatusBarStyle::Dark;
      const auto current = platform::StatusBarWrapper::CurrentStyle();
      if (current != StatusBarStyle::None && current != StatusBarStyle::Off)
        platform::StatusBarWrapper::BarStyle(windows->BarStyle, true);
    }
    if (auto* bar = tabSystem.get()) {
      // Set before AfterCreation starts, because its wait finds the main bar through menuTabs.
      menuTabs = engine::Ref(bar);
      bar->WaitForIt = true;
    }
    if (index == 2) CheckHintContinueShow();
  }

  if (auto* bar = tabSystem.get()) bar->Awake_SetCurrent(index);
  StartTask(AfterCreation());
}

engine::Task<void> PageTabToggle::AfterCreation() {
  auto waiting = [] { return !MainBarWaits(); };
  co_await engine::Until(waiting);
  auto* bar = tabSystem.get();
  if (!bar) co_return;
  // Asks the bar again instead of reusing the index from Awake, so the page matches what is
  // selected once the wait is over. Calling ShowPage directly stores and reports nothing.
  ShowPage(bar->Current());
  m_toggle = bar->OnToggle.Subscribe([this](int index) { OnToggle(index); });

  if (m_type != Type::Menu) co_return;
  auto* windows = shell::WindowsManager::Instance();
  // OnToggle reports only later selections, so the starting page is reported here, unless a window
  // is already open.
  if (!windows || !windows->IsHasOpened()) Stats::SetActivePage(lastPage);
  if (!platform::NuveloAbTest::IsNewsEnabled()) {
    if (auto* main = MenuTabs()) {
      const auto& buttons = main->Toggles();
      const int count = static_cast<int>(buttons.size());
      // The news tab is the last; a bar of one button keeps it and lays it
      // out over the whole bar.
      if (count > 1)
        if (auto* news = buttons.back().get()) news->gameObject()->SetActive(false);
      // Four buttons leave three to spread, each a third of the bar wide. An empty bar also passes
      // 1 here, and SpreadButtons then returns because it has no buttons.
      SpreadButtons(main, std::max(1, count - 1));
    }
  }
}

PageTabToggle* PageTabToggle::Bind(TabToggles* bar, engine::GameObject* fatherOfPages, Type type) {
  if (!bar) return nullptr;
  // Awake reads m_type and tabSystem, so both must be assigned before this scope ends.
  engine::BuildScope scope;
  if (type == Type::Menu) bar->WaitForIt = true;
  auto* binding = bar->gameObject()->AddComponent<PageTabToggle>();
  binding->tabSystem = engine::Ref(bar);
  binding->fatherOfPages = engine::Ref(fatherOfPages);
  binding->m_type = type;
  return binding;
}

void PageTabToggle::SpreadButtons(TabToggles* bar, int count) {
  if (!bar || count <= 0) return;
  const auto& buttons = bar->Toggles();
  const int n = std::min(count, static_cast<int>(buttons.size()));
  if (n <= 0) return;
  for (int i = 0; i < n; ++i) {
    auto* button = buttons[static_cast<std::size_t>(i)].get();
    auto* rt = button ? dynamic_cast<engine::ui::RectTransform*>(button->transform()) : nullptr;
    if (!rt) continue;
    // The height and vertical place on screen stay as they are, whatever
    // the vertical anchors were.
    const float height = rt->rect().height;
    auto* parent = dynamic_cast<engine::ui::RectTransform*>(rt->parent());
    const float top = parent ? parent->rect().yMax() : 0;
    // Read before the anchors change. The new anchors sit on the parent's top edge, so the offset
    // is the pivot's height relative to that edge: a pivot at 20 under a top of 50 gives -30.
    const float pivotY = rt->localPosition().y;
    // With n = 3, button 1 is anchored from 1/3 to 2/3 of the width, and the zero width delta
    // below makes it fill exactly that span.
    rt->SetAnchors({static_cast<float>(i) / n, 1}, {static_cast<float>(i + 1) / n, 1});
    rt->SetSizeDelta({0, height});
    rt->SetAnchoredPosition({0, pivotY - top});
  }
}

void PageTabToggle::OnToggle(int index) {
  // The bar is told apart by its object's name here, but by m_type in Awake. Renaming the object
  // would still switch pages, but the selection would no longer be remembered or reported.
  const std::string& barName = gameObject()->name();
  if (barName == "Menu") {
    lastPage = index;
    Stats::SetActivePage(index);
    if (index == 0 || index == 1) shell::TilvaneAlert::HideAlert();
    if (index == 2) CheckHintContinueShow();
    ApplyDarkStatusBar();
  } else if (barName == "Library") {
    lastLibrary = index;
    Stats::SetActiveLibraryPage(index);
  } else if (barName == "Works") {
    lastWorks = index;
    Stats::SetActiveWorksPage(index);
  }
  ShowPage(index);
}

void PageTabToggle::ShowPage(int index) {
  auto* pages = fatherOfPages.get();
  if (!pages) return;
  auto* t = pages->transform();
  // Pages are matched by child order, so reordering the children changes which tab shows them. An
  // index beyond the last child hides all pages.
  for (std::size_t i = 0; i < t->childCount(); ++i) t->GetChild(i)->gameObject()->SetActive(static_cast<int>(i) == index);
}

void PageTabToggle::CheckHintContinueShow() {
  // Checked first, so once the hint is marked the saved works are not searched again and the cloud
  // settings are not updated again.
  if (core::AppData::IsHintContinueShown()) return;
  auto* main = shell::MainManager::Instance();
  const auto& list = main ? main->SavedWorksList() : nullptr;
  // The saves may not be there yet; the flag then stays unset and a later visit to my works tries
  // again.
  if (!list || !list->Saves) return;
  const bool anyCompleted = std::any_of(list->Saves->begin(), list->Saves->end(),
                                        [](const auto& entry) { return entry.second && entry.second->Completed; });
  if (!anyCompleted) return;
  core::AppData::IsHintContinueShown(true);
  works::CloudManager::UpdateCloudSettigns();
}

void PageTabToggle::ResetPositions() {
  // Awake takes its index from these three values, so the next bars created open on their first
  // tab.
  lastPage = 0;
  lastLibrary = 0;
  lastWorks = 0;
  lastVerticalNormalizedScroll = 0.0f;
  lastContainerName = std::string();
  lastMonths.Ref().Clear();
}

}  // namespace menu
