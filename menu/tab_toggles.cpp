/*
 * Keeps one current tab per bar and passes taps on to listeners. Enabling the bar starts
 * InitSteps, which gives each button its index once; a click then calls ToggleThis, which updates
 * m_current, redraws the buttons and raises the event.
 */
#include "menu/tab_toggles.h"

#include "core/ddebug.h"
#include "engine/scheduler.h"
#include "engine/ui/button.h"
#include "menu/page_tab_toggle.h"
#include "menu/tab_buttons.h"

namespace menu {

// ---- the buttons ----

engine::ui::Button* TabToggles::ToggleButton::Button() const { return m_button.get(); }

void TabToggles::ToggleButton::SetActive(bool active) { Active = active; }

void TabToggles::ToggleButton::Init(TabToggles* tabSystem, int i) {
  father = engine::Ref(tabSystem);
  index = i;
  auto* button = GetComponent<engine::ui::Button>();
  m_button = engine::Ref(button);
  if (!button) {
    core::DDebug::LogError("TabToggles: the tab button \"" + name() + "\" has no button to tap");
    return;
  }
  // The lambda reads father and index at click time and does nothing once the bar is gone.
  m_click = button->onClick.Subscribe([this] {
    if (auto* bar = father.get()) bar->ToggleThis(index);
  });
}

// ---- the bar ----

void TabToggles::ToggleThis(int index) {
  if (index < 0 || disable) return;
  if (index == m_current) {
    OnToggleRepeat.Invoke(index);
    return;
  }
  // The index and the buttons are updated before the event, so listeners that read Current() see
  // the new tab.
  m_current = index;
  ResetActivations();
  OnToggle.Invoke(index);
}

void TabToggles::Awake_SetCurrent(int value) {
  m_current = value;
  ResetActivations();
}

void TabToggles::ResetActivations() {
  for (std::size_t i = 0; i < toggles.size(); ++i) {
    if (auto* button = toggles[i].get()) button->SetActive(static_cast<int>(i) == m_current);
  }
}

void TabToggles::OnEnable() { StartTask(InitSteps()); }

engine::Task<void> TabToggles::InitSteps() {
  if (WaitForIt) {
    auto waiting = [] {
      auto* main = PageTabToggle::MenuTabs();
      // With no main bar there is nothing to wait for, so this counts as ready.
      return !main || main->EndWait;
    };
    co_await engine::Until(waiting);
  }
  if (!m_initialized) {
    // A switcher on the bar chooses the set before the buttons are set up.
    if (auto* switcher = GetComponent<TabTogglesSwitcher>()) switcher->Apply();
    for (std::size_t i = 0; i < toggles.size(); ++i) {
      if (auto* button = toggles[i].get()) button->Init(this, static_cast<int>(i));
    }
    m_initialized = true;
  }
  // Also runs on each later enabling, when Init is skipped, so the buttons show m_current again.
  co_await engine::NextFrame();
  ResetActivations();
}

}  // namespace menu
