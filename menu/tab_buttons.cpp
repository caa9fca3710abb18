/*
 * Gives each kind of tab button its own look for the active and inactive states, and picks which
 * buttons a bar uses. The bar calls Init once with the tab's index and then SetActive on every
 * refresh; the overrides call their base first so that Active, the index and the click
 * subscription are kept up. TabTogglesSwitcher has to apply its set before the bar runs Init,
 * since a button's index is its place in that set.
 */
#include "menu/tab_buttons.h"

#include <string>

#include "core/date_time.h"
#include "core/device_tools.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "shell/main_manager.h"

namespace menu {

// ---- SimpleTab ----

void SimpleTab::SetActive(bool active) {
  ToggleButton::SetActive(active);
  const engine::Color color = active ? tabTextActiveColor : tabTextInactiveColor;
  if (auto* image = icon.get()) image->SetColor(color);
  if (auto* label = tabText.get()) label->SetColor(color);
}

// ---- CalendarTab ----

void CalendarTab::Awake() {
  if (auto* main = shell::MainManager::Instance()) {
    m_paused = main->OnAppPaused.Subscribe([this](bool paused) {
      // The day can change while the app is in the background, so the text is checked on resume.
      if (!paused) UpdateTodayText();
    });
  }
}

void CalendarTab::OnDestroy() { m_paused.Reset(); }

void CalendarTab::SetActive(bool active) {
  SimpleTab::SetActive(active);
  if (auto* day = _textView.get()) day->SetColor(active ? highColor : simpleColor);
}

void CalendarTab::Init(TabToggles* tabSystem, int i) {
  SimpleTab::Init(tabSystem, i);
  UpdateTodayText();
}

void CalendarTab::UpdateTodayText() {
  const int today = core::DateTime::Now().Day();
  // m_currentDay starts at 0, which is no day of the month, so the first call writes the text.
  if (m_currentDay == today) return;
  m_currentDay = today;
  if (auto* day = _textView.get()) day->SetText(std::to_string(today));
}

void CalendarTab::OnDown() {
  m_react = true;
  if (!Active)
    if (auto* day = _textView.get()) day->SetColor(highColor);
}

void CalendarTab::OnUp() { m_react = false; }

void CalendarTab::OnEnter() {
  // Colour follows the pointer only while a press that began on this tab is held; the active tab
  // keeps its colour.
  if (m_react && !Active)
    if (auto* day = _textView.get()) day->SetColor(highColor);
}

void CalendarTab::OnExit() {
  if (m_react && !Active)
    if (auto* day = _textView.get()) day->SetColor(simpleColor);
}

// ---- GPStyleTab ----

void GPStyleTab::SetActive(bool active) {
  ToggleButton::SetActive(active);
  activeTab = active;
  if (auto* graphic = view.get()) graphic->SetColor(active ? activeColor : unactiveColor);
  auto* label = text.get();
  // The font changes only when both are set, so a tab with one font keeps what it has.
  if (label && m_activeFont && m_unactiveFont) label->SetFont(active ? m_activeFont : m_unactiveFont);
}

void GPStyleTab::Init(TabToggles* tabSystem, int i) {
  ToggleButton::Init(tabSystem, i);
  text = engine::Ref(GetComponent<engine::ui::Text>());
}

// ---- NameLineTab ----

void NameLineTab::SetActive(bool active) {
  ToggleButton::SetActive(active);
  // The current tab's button takes no taps, so tapping it does not reach the bar's repeat event.
  if (auto* button = GetComponent<engine::ui::Button>()) button->SetInteractable(!active);
  if (auto* line = Off.get()) line->SetActive(active);
}

// ---- TabTogglesSwitcher ----

void TabTogglesSwitcher::Awake() { Apply(); }

void TabTogglesSwitcher::Apply() {
  auto* bar = m_tabToggles.get();
  if (!bar) return;
  const bool tablet = core::DeviceTools::IsTablet();
  const auto& chosen = tablet ? m_togglesForTablet : m_togglesForPhone;
  const auto& other = tablet ? m_togglesForPhone : m_togglesForTablet;
  // The unused set is hidden first, so a button listed in both sets ends up visible.
  for (const auto& button : other)
    if (auto* b = button.get()) b->gameObject()->SetActive(false);
  for (const auto& button : chosen)
    if (auto* b = button.get()) b->gameObject()->SetActive(true);
  bar->SetToggles(chosen);
}

}  // namespace menu
