#pragma once
// Tab bars, pages and scroll views built in tests: a UI test App with the
// menu's remembered state fresh in every test (a fresh App is a fresh world).

#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "menu/page_tab_toggle.h"
#include "menu/tab_buttons.h"
#include "menu/tab_toggles.h"
#include "tests/engine/ui/ui_support.h"

namespace menu_test {

using engine::Vector2;
using engine::ui::RectTransform;

class TabsTest : public ui_test::UITest {
 protected:
  // A bar named `name` with `count` SimpleTab buttons spread over 1000 × 100.
  // With waitForIt the bar waits for the main bar's EndWait.
  menu::TabToggles* MakeBar(const std::string& name, int count, bool waitForIt = false) {
    engine::BuildScope scope;
    RectTransform* rt = MakeRect(name, nullptr, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {1000, 100});
    auto* bar = rt->gameObject()->AddComponent<menu::TabToggles>();
    bar->WaitForIt = waitForIt;
    std::vector<engine::Handle<menu::TabToggles::ToggleButton>> buttons;
    for (int i = 0; i < count; ++i) {
      RectTransform* b = MakeRect(name + "Tab" + std::to_string(i), rt, {0, 0}, {0, 0}, {0, 0},
                                  {100.0f * i, 0}, {100, 100});
      b->gameObject()->AddComponent<engine::ui::Image>();
      b->gameObject()->AddComponent<engine::ui::Button>();
      buttons.push_back(engine::Ref<menu::TabToggles::ToggleButton>(b->gameObject()->AddComponent<menu::SimpleTab>()));
    }
    bar->SetToggles(std::move(buttons));
    return bar;
  }

  // Pages for a bar: `count` children of one parent.
  engine::GameObject* MakePages(const std::string& name, int count) {
    engine::BuildScope scope;
    RectTransform* father = MakeRect(name, nullptr);
    for (int i = 0; i < count; ++i) MakeRect(name + std::to_string(i), father);
    return father->gameObject();
  }

  static menu::PageTabToggle* Bind(menu::TabToggles* bar, engine::GameObject* pages, menu::PageTabToggle::Type type) {
    return menu::PageTabToggle::Bind(bar, pages, type);
  }

  static void Tap(menu::TabToggles* bar, int index) {
    bar->Toggles()[static_cast<std::size_t>(index)]->GetComponent<engine::ui::Button>()->Press();
  }
  static std::vector<bool> Shown(engine::GameObject* pages) {
    std::vector<bool> out;
    for (std::size_t i = 0; i < pages->transform()->childCount(); ++i)
      out.push_back(pages->transform()->GetChild(i)->gameObject()->activeSelf());
    return out;
  }
  static std::vector<bool> Actives(menu::TabToggles* bar) {
    std::vector<bool> out;
    for (const auto& b : bar->Toggles()) out.push_back(b->Active);
    return out;
  }
};

}  // namespace menu_test
