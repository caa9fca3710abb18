// Build helpers for the menu's tab bars, title bar and scroll views.

#include "app/templates/tabs_templates.h"

#include "app/templates/ui_build.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_mask.h"
#include "menu/pivot_scroll_view.h"
#include "menu/tab_buttons.h"
#include "menu/tab_toggles.h"
#include "menu/top_panel.h"
#include "platform/audio_button.h"

namespace app::tabs {
namespace {

using engine::Vector2;

// The label of a tab: a localised title in the lower part of the button
// (the whole button when it has no icon).
engine::ui::Text* TabLabel(engine::GameObject* button, shell::LocalizeKeys key, int size, bool withIcon,
                           engine::Color color) {
  auto label = engine::ui::CreateUIObject("Label", button->transform());
  // With an icon the label keeps to the lower 42 percent; TabIcon is anchored to the same line, so
  // both values belong together.
  build::Rect(label.get(), {0, 0}, {1, withIcon ? 0.42f : 1.0f});
  auto* text = build::Localized(label.get(), key, size, color);
  // A long translation runs past the sides of its tab instead of wrapping to a second line.
  text->SetHorizontalOverflow(engine::HorizontalWrapMode::Overflow);
  return text;
}

// The icon above the label: a rounded badge that takes the tab's colour.
engine::ui::Image* TabIcon(engine::GameObject* button, const std::string& glyph, engine::Color color) {
  auto icon = engine::ui::CreateUIObject("Icon", button->transform());
  // The badge's centre is 48 above the label's top line and half its size is 38, so 10 units stay
  // free between them.
  build::Rect(icon.get(), {0.5f, 0.42f}, {0.5f, 0.42f}, {76, 76}, {0, 48});
  auto* image = build::Fill(icon.get(), color);
  // The calendar tab passes an empty glyph and puts its own page on the badge.
  if (!glyph.empty()) {
    auto mark = build::Stretched("Glyph", icon->transform());
    build::Label(mark.get(), glyph, 44, {1, 1, 1, 1});
  }
  return image;
}

// Builds one tab of the kind the entry asks for and returns it as the common ToggleButton. Each
// kind picks its own target graphic for the button and its own way to show the selection.
menu::TabToggles::ToggleButton* BuildButton(engine::GameObject* bar, const TabEntry& entry, int index, int count,
                                            const TabBarLook& look) {
  auto object = engine::ui::CreateUIObject(entry.name, bar->transform());
  // The tabs share the bar's width equally through anchors: index 1 of 4 covers 0.25 to 0.5. The
  // cast comes before the division, as whole numbers would give 0 here.
  const float from = static_cast<float>(index) / count, to = static_cast<float>(index + 1) / count;
  build::Rect(object.get(), {from, 0}, {to, 1});
  auto* go = object.get();
  auto* button = go->AddComponent<platform::AudioButton>();

  switch (entry.kind) {
    case TabKind::Simple:
    // The calendar tab is also a SimpleTab, so both kinds share the hit area, the label and the
    // text colours set after the branch.
    case TabKind::Calendar: {
      // A clear fill over the whole tab lets taps between the icon and the label count as well.
      auto* hit = build::Fill(go, {1, 1, 1, 0});
      button->SetTargetGraphic(hit);
      menu::SimpleTab* tab = nullptr;
      if (entry.kind == TabKind::Calendar) {
        // A framed calendar page with today's day on it, both in the tab's colour.
        auto* calendar = go->AddComponent<menu::CalendarTab>();
        calendar->simpleColor = look.inactiveColor;
        calendar->highColor = look.activeColor;
        auto* icon = TabIcon(go, "", look.inactiveColor);
        auto page = engine::ui::CreateUIObject("Page", icon->transform());
        // On the 76-unit badge the page measures 64 × 54. Its shift of 5 downward leaves 6 units
        // of colour at the sides and the bottom and 16 at the top, the calendar's header band.
        build::Rect(page.get(), {0, 0}, {1, 1}, {-12, -22}, {0, -5});
        build::Fill(page.get(), {1, 1, 1, 1});
        auto day = build::Stretched("Day", page->transform());
        calendar->_textView = engine::Ref(build::Label(day.get(), "", 36, calendar->simpleColor));
        calendar->icon = engine::Ref(icon);
        tab = calendar;
      } else {
        tab = go->AddComponent<menu::SimpleTab>();
        tab->icon = engine::Ref(TabIcon(go, entry.icon, look.inactiveColor));
      }
      tab->tabTextActiveColor = look.activeColor;
      tab->tabTextInactiveColor = look.inactiveColor;
      // Icon and label start in the inactive colour; both colours are handed to the tab for later
      // changes.
      tab->tabText = engine::Ref(TabLabel(go, entry.key, look.fontSize, true, look.inactiveColor));
      return tab;
    }
    case TabKind::GPStyle: {
      // The label is the button's own graphic; the view is a line under it.
      auto* text = build::Localized(go, entry.key, look.fontSize, look.inactiveColor);
      text->SetHorizontalOverflow(engine::HorizontalWrapMode::Overflow);
      button->SetTargetGraphic(text);
      auto* tab = go->AddComponent<menu::GPStyleTab>();
      auto line = engine::ui::CreateUIObject("View", go->transform());
      // The line spans the middle 70 percent of the tab and is 8 units high. Its centre is 4 above
      // the bottom edge, so it stays inside the bar.
      build::Rect(line.get(), {0.15f, 0}, {0.85f, 0}, {0, 8}, {0, 4});
      tab->view = engine::Ref<engine::ui::Graphic>(build::Fill(line.get(), look.inactiveColor));
      tab->activeColor = look.activeColor;
      // The same colour as the bar's fill, so a line painted with it cannot be told from the bar.
      tab->unactiveColor = look.background;
      return tab;
    }
    case TabKind::NameLine: {
      auto* hit = build::Fill(go, {1, 1, 1, 0});
      button->SetTargetGraphic(hit);
      auto* tab = go->AddComponent<menu::NameLineTab>();
      // This label has the active colour from the start and is not handed to the tab; the line
      // below is the one part the tab receives.
      TabLabel(go, entry.key, look.fontSize, false, look.activeColor);
      auto line = engine::ui::CreateUIObject("Off", go->transform());
      build::Rect(line.get(), {0.2f, 0}, {0.8f, 0}, {0, 8}, {0, 4});
      build::Fill(line.get(), look.activeColor);
      // Starts hidden, so a new bar shows no line under these tabs.
      line->SetActive(false);
      tab->Off = engine::Ref(line.get());
      return tab;
    }
  }
  // Every case above returns, so this is reached just for a kind that has no case. A new TabKind
  // needs its own branch here.
  return nullptr;
}

}  // namespace

// Builds the bar and then its tabs, in the order of `tabs`, which is both their order from left to
// right and their order in SetToggles. An empty list gives a bar without buttons, and the division
// by the count is not reached.
menu::TabToggles* BuildTabBar(engine::Transform* parent, const std::string& name, Vector2 anchorMin, Vector2 anchorMax,
                              Vector2 size, Vector2 position, const std::vector<TabEntry>& tabs,
                              const TabBarLook& look) {
  auto object = engine::ui::CreateUIObject(name, parent);
  build::Rect(object.get(), anchorMin, anchorMax, size, position);
  build::Fill(object.get(), look.background);
  auto* bar = object->AddComponent<menu::TabToggles>();
  std::vector<engine::Handle<menu::TabToggles::ToggleButton>> buttons;
  const int count = static_cast<int>(tabs.size());
  for (int i = 0; i < count; ++i)
    buttons.push_back(engine::Ref(BuildButton(object.get(), tabs[static_cast<std::size_t>(i)], i, count, look)));
  // Handed over once, after the loop, so the bar receives the complete set and not a growing one.
  bar->SetToggles(std::move(buttons));
  return bar;
}

menu::PageTabToggle* BindPages(menu::TabToggles* bar, engine::GameObject* fatherOfPages,
                               menu::PageTabToggle::Type type) {
  return menu::PageTabToggle::Bind(bar, fatherOfPages, type);
}

menu::PivotScrollView* BuildPivotScroll(engine::Transform* parent, const std::string& name, Vector2 anchorMin,
                                        Vector2 anchorMax, Vector2 size, Vector2 position) {
  auto object = engine::ui::CreateUIObject(name, parent);
  build::Rect(object.get(), anchorMin, anchorMax, size, position);
  // A clear fill catches the drags between the cells.
  build::Fill(object.get(), {1, 1, 1, 0});
  object->AddComponent<engine::ui::RectMask2D>();
  auto content = engine::ui::CreateUIObject("Content", object->transform());
  // The content is as wide as the view and has no layout group or fitter here, so its height is
  // left to whoever fills it.
  auto* rt = build::Rect(content.get(), {0, 1}, {1, 1});
  // The top pivot keeps the first cells in place when the content's height changes.
  rt->SetPivot({0.5f, 1});
  auto* scroll = object->AddComponent<menu::PivotScrollView>();
  scroll->SetContent(rt);
  scroll->horizontal = false;
  scroll->vertical = true;
  return scroll;
}

// The bar and the two scroll views must exist before this call: the panel takes handles to them
// and does not move them under itself.
menu::TopPanel* BuildTopPanel(engine::Transform* parent, float height, menu::TabToggles* mainBar,
                              engine::ui::ScrollRect* dailyScroll, engine::ui::ScrollRect* newsScroll) {
  auto object = engine::ui::CreateUIObject("TopPanel", parent);
  build::Rect(object.get(), {0, 1}, {1, 1}, {0, height}, {0, -height / 2});
  auto* panel = object->AddComponent<menu::TopPanel>();
  panel->m_backgroundImage = engine::Ref(build::Fill(object.get(), {1, 1, 1, 1}));

  auto title = build::Stretched("Title", object->transform());
  panel->m_title = engine::Ref(build::Label(title.get(), "", 60, build::palette::kInk));

  auto separator = engine::ui::CreateUIObject("Separator", object->transform());
  // The centre at half the line's thickness keeps the separator inside the panel, on its bottom
  // edge.
  build::Rect(separator.get(), {0, 0}, {1, 0}, {0, 3}, {0, 1.5f});
  panel->m_topSeparator = engine::Ref<engine::ui::Graphic>(build::Fill(separator.get(), {0.85f, 0.86f, 0.88f, 1}));

  auto settings = engine::ui::CreateUIObject("SettingsButton", object->transform());
  // The button scales with the panel. At a height of 200 it is 160 square with its centre 110 from
  // the right edge, which leaves a margin of 30; the symbol's size is then 100.
  build::Rect(settings.get(), {1, 0.5f}, {1, 0.5f}, {height * 0.8f, height * 0.8f}, {-height * 0.55f, 0});
  auto* hit = build::Fill(settings.get(), {1, 1, 1, 0});
  auto* button = settings->AddComponent<platform::AudioButton>();
  button->SetTargetGraphic(hit);
  auto icon = build::Stretched("Icon", settings->transform());
  build::Label(icon.get(), "⚙", static_cast<int>(height * 0.5f), build::palette::kInk);
  // The field holds the base Button type, so the handle's type is named explicitly.
  panel->m_settingsButton = engine::Ref<engine::ui::Button>(button);

  panel->m_tabSystem = engine::Ref(mainBar);
  panel->m_dailyScroll = engine::Ref(dailyScroll);
  panel->m_newsScroll = engine::Ref(newsScroll);
  return panel;
}

}  // namespace app::tabs
