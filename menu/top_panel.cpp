/*
 * Keeps the title bar in step with the open main tab and with the scroll position of the daily and
 * news pages. Start subscribes to the settings button, the tab bar and both scroll views;
 * OnToggleHandler sets the look for a page, and on the two scrolling pages passes on to
 * OnScrollHandler, which derives the transparency. The subscriptions capture this and are cleared
 * in OnDestroy.
 */
#include "menu/top_panel.h"

#include <algorithm>

#include "engine/scheduler.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "menu/graphic_alpha.h"
#include "menu/page_tab_toggle.h"
#include "menu/tab_toggles.h"
#include "shell/localization_manager.h"
#include "shell/localize_keys.h"
#include "shell/settings_window.h"
#include "shell/windows_manager.h"

namespace menu {
void TopPanel::Start() {
  if (auto* button = m_settingsButton.get()) m_subscriptions += button->onClick.Subscribe([this] { OnClickSettingsHandler(); });
  if (auto* bar = m_tabSystem.get()) m_subscriptions += bar->OnToggle.Subscribe([this](int index) { OnToggleHandler(index); });
  for (auto* handle : {&m_dailyScroll, &m_newsScroll}) {
    if (auto* scroll = handle->get()) {
      // The lambda holds a handle rather than the raw pointer, so a scroll view that has been
      // destroyed is skipped.
      auto ref = engine::Ref(scroll);
      m_subscriptions += scroll->onValueChanged.Subscribe([this, ref](engine::Vector2) {
        if (auto* s = ref.get()) OnScrollHandler(s);
      });
    }
  }
  StartTask(StartSteps());
}

engine::Task<void> TopPanel::StartSteps() {
  co_await engine::NextFrame();
  // OnToggle is not raised for the tab open at start-up, so the handler is called by hand a frame
  // later.
  if (auto* main = PageTabToggle::MenuTabs()) OnToggleHandler(main->Current());
}

void TopPanel::OnDestroy() { m_subscriptions.Clear(); }

void TopPanel::OnToggleHandler(int index) {
  struct Look {
    shell::LocalizeKeys key;
    // The bar's background and separator on that page.
    enum { Opaque, Faded, Unchanged } background;
    bool separator;  // shown (faded with the scroll) rather than disabled
  };
  // The table is indexed by main tab, so its rows must stay in the bar's button order; an index
  // outside it only clears the title.
  static constexpr Look kLooks[] = {
      {shell::LocalizeKeys::library_menu_tab, Look::Opaque, false},
      {shell::LocalizeKeys::daily, Look::Faded, true},
      {shell::LocalizeKeys::library_puzzles_tab, Look::Opaque, false},
      {shell::LocalizeKeys::news_tab, Look::Faded, true},
      {shell::LocalizeKeys::options, Look::Unchanged, false},
  };

  auto* title = m_title.get();
  if (index < 0 || index >= static_cast<int>(std::size(kLooks))) {
    if (title) title->SetText("");
    return;
  }
  const Look& look = kLooks[index];
  if (title) {
    auto* localization = shell::LocalizationManager::Instance();
    title->SetText(localization ? localization->GetString(look.key, shell::LocalizationManager::Format::Title, true)
                                : std::string());
  }
  auto* background = m_backgroundImage.get();
  auto* separator = m_topSeparator.get();
  if (look.background == Look::Opaque && background) background->SetColor({1, 1, 1, 1});
  // Faded sets the grey tint with zero alpha; the scroll handler then raises the alpha alone.
  if (look.background == Look::Faded && background) background->SetColor({gray.r, gray.g, gray.b, 0});
  if (!look.separator) {
    if (separator) separator->SetEnabled(false);
    return;
  }
  SetAlpha(separator, 0);
  // Applies the page's present scroll position at once, since a page left half scrolled raises no
  // value change on being reopened. Index 1 is the daily page; the only other row with a separator
  // is news.
  if (auto* scroll = (index == 1 ? m_dailyScroll : m_newsScroll).get()) OnScrollHandler(scroll);
}

void TopPanel::OnScrollHandler(engine::ui::ScrollRect* scroll) {
  if (!scroll) return;
  auto* separator = m_topSeparator.get();
  if (separator) separator->SetEnabled(true);
  auto* content = scroll->content();
  const float y = content ? content->anchoredPosition().y : 0;
  // The fade is complete after 6 units: y = 3 gives 0.5 and y = 6 gives 1. Missing content counts
  // as y = 0, fully clear.
  const float alpha = y < 20 ? y / 6 : 1;
  SetAlpha(m_backgroundImage.get(), alpha);
  SetAlpha(separator, alpha);
}

void TopPanel::OnClickSettingsHandler() {
  if (auto* windows = shell::WindowsManager::Instance()) windows->OpenWindow<shell::SettingsWindow>("");
}

}  // namespace menu
