#pragma once
// Build helpers for the menu's tab bars, title bar and scroll views, used by
// the menu templates. Each returns the component it set up; the objects are
// made under `parent`.

#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/render/color.h"
#include "menu/page_tab_toggle.h"
#include "shell/localize_keys.h"

namespace engine::ui {
class ScrollRect;
}
namespace menu {
class PivotScrollView;
class TopPanel;
class TabToggles;
}  // namespace menu

namespace app::tabs {

enum class TabKind { Simple, Calendar, GPStyle, NameLine };

// One button of a bar: its object name, its title and its kind. An icon
// glyph is drawn above the title of Simple and Calendar tabs when given.
struct TabEntry {
  std::string name;
  shell::LocalizeKeys key;
  TabKind kind = TabKind::Simple;
  std::string icon;
};

// How a bar looks.
struct TabBarLook {
  engine::Color background{1, 1, 1, 1};
  int fontSize = 40;
  // GPStyle and NameLine: the underline / view colours.
  engine::Color activeColor{0.078431375f, 0.14509805f, 0.21568628f, 1};
  engine::Color inactiveColor{135 / 255.0f, 160 / 255.0f, 175 / 255.0f, 1};
};

// A bar object named `name` stretched between the anchors, with one button
// per entry side by side in tab order (each anchored to its share of the
// width).
menu::TabToggles* BuildTabBar(engine::Transform* parent, const std::string& name, engine::Vector2 anchorMin,
                              engine::Vector2 anchorMax, engine::Vector2 size, engine::Vector2 position,
                              const std::vector<TabEntry>& tabs, const TabBarLook& look = {});

// Binds a bar to the children of fatherOfPages (its pages, in tab order).
menu::PageTabToggle* BindPages(menu::TabToggles* bar, engine::GameObject* fatherOfPages,
                               menu::PageTabToggle::Type type);

// A vertical PivotScrollView named `name` stretched over its parent's
// rectangle between the anchors, with a masked viewport and a content whose
// pivot and anchors are at the top (its children are laid out by the caller).
menu::PivotScrollView* BuildPivotScroll(engine::Transform* parent, const std::string& name,
                                        engine::Vector2 anchorMin = {0, 0}, engine::Vector2 anchorMax = {1, 1},
                                        engine::Vector2 size = {0, 0}, engine::Vector2 position = {0, 0});

// The title bar at the top of the menu: background, title, separator and
// the settings button; bound to the main bar and the daily and news scroll
// views (either may be null).
menu::TopPanel* BuildTopPanel(engine::Transform* parent, float height, menu::TabToggles* mainBar,
                              engine::ui::ScrollRect* dailyScroll, engine::ui::ScrollRect* newsScroll);

}  // namespace app::tabs
