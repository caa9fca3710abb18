#include "app/templates/tabs_templates.h"

namespace app::tabs {

menu::TabToggles* BuildTabBar(engine::Transform*, const std::string&, engine::Vector2, engine::Vector2,
                              engine::Vector2, engine::Vector2, const std::vector<TabSpec>&, const TabBarLook&) {
  return nullptr;
}
menu::PageTabToggle* BindPages(menu::TabToggles*, engine::GameObject*, menu::PageTabToggle::Type) { return nullptr; }
menu::PivotScrollView* BuildPivotScroll(engine::Transform*, const std::string&, engine::Vector2, engine::Vector2,
                                        engine::Vector2, engine::Vector2) {
  return nullptr;
}
menu::TopPanel* BuildTopPanel(engine::Transform*, float, menu::TabToggles*, engine::ui::ScrollRect*,
                              engine::ui::ScrollRect*) {
  return nullptr;
}

}  // namespace app::tabs
