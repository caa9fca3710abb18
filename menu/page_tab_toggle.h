#pragma once
// Binds a tab bar to the pages it switches, and remembers what the player
// last chose for the whole run, so the menu opens again on the same page,
// sub-page and grid position after a picture was coloured (the remembered
// state lives in the current App's world; nothing is written to storage).
//
// The three bars: "Menu" (type Menu, the main bar: 0 library, 1 daily,
// 2 my works, 3 news), "Library" (0 new, 1 popular, 2 bonus) and "Works"
// (0 my works, 1 in progress). The pages are the children of fatherOfPages,
// in tab order. Main thread only.

#include <cstdint>
#include <string>

#include "core/date_time.h"
#include "core/ordered_map.h"
#include "core/world_value.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/task.h"
#include "menu/tab_toggles.h"

namespace menu {

class PageTabToggle : public engine::Component {
 public:
  enum class Type : std::uint8_t { Menu = 0, Library = 1, MyWorks = 2 };

  // The parent of the bar's pages.
  engine::Handle<engine::GameObject> fatherOfPages;
  // The bar.
  engine::Handle<TabToggles> tabSystem;
  Type m_type = Type::Menu;

  // ---- remembered for the run ----
  // Last main-bar page.
  static inline core::WorldValue<struct LastPageTag, int> lastPage{0};
  // Last library sub-page.
  static inline core::WorldValue<struct LastLibraryTag, int> lastLibrary{0};
  // Last works sub-page.
  static inline core::WorldValue<struct LastWorksTag, int> lastWorks{0};
  // Vertical scroll position of one grid, and the object name of that grid.
  static inline core::WorldValue<struct LastVerticalScrollTag, float> lastVerticalNormalizedScroll{0};
  static inline core::WorldValue<struct LastContainerNameTag, std::string> lastContainerName{std::string()};
  // The menu is entered from a finished picture (or forced to the library):
  // a menu last left on my works opens on the library.
  static inline core::WorldValue<struct GameOverTag, bool> gameOver{false};
  // The daily calendar's collapsed months by month sequence number, and the
  // date they were saved for.
  using Months = core::OrderedMap<int, bool>;
  static inline core::WorldValue<struct LastMonthsTag, Months> lastMonths{Months()};
  static inline core::WorldValue<struct LastDateTag, core::DateTime> lastDate{core::DateTime::MinValue()};
  // The main bar of the current menu scene.
  static inline core::WorldValue<struct MenuTabsTag, engine::Handle<TabToggles>> menuTabs{engine::Handle<TabToggles>()};
  static TabToggles* MenuTabs() { return menuTabs.Ref().get(); }

  // Forgets the remembered menu state (keeps lastDate, gameOver, menuTabs).
  static void ResetPositions();
  // Marks the continue hint shown (and backs the settings up) the first
  // time a finished work exists.
  static void CheckHintContinueShow();

  // Subscribed to the bar's OnToggle.
  void OnToggle(int index);

  // Puts a binding of `bar` to the children of fatherOfPages on the bar's
  // object (a main bar waits for the grids before its buttons react).
  // Inside a BuildScope it wakes with the scope, its fields set.
  static PageTabToggle* Bind(TabToggles* bar, engine::GameObject* fatherOfPages, Type type);

  // Spreads the first `count` buttons of a bar evenly over its width.
  static void SpreadButtons(TabToggles* bar, int count);

 protected:
  void Awake() override;

 private:
  engine::Task<void> AfterCreation();
  void ShowPage(int index);

  engine::Subscription m_toggle;
};

}  // namespace menu
