// The tab bars, the title bar and the pivot scroll view as the menu
// templates build them, in a started game. With ZELVO_TABS_SHOTS set to a
// folder, the bars are also written there as PNGs.

#include <gtest/gtest.h>

#include <string>

#include "app/templates/tabs_templates.h"
#include "app/templates/ui_build.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"
#include "menu/pivot_scroll_view.h"
#include "menu/tab_buttons.h"
#include "menu/tab_toggles.h"
#include "menu/top_panel.h"
#include "shell/localization_manager.h"
#include "tests/app/game_boot_support.h"

namespace {

using menu::PageTabToggle;
using shell::LocalizeKeys;

// Builds a small menu by hand in a started game and checks that the main bar, the works bar inside
// one of its pages and the title bar follow each other. Pages and bars are made in one build
// scope, and BindPages ties a bar's tabs to the children of a page holder by position. After that
// the test presses tabs, scrolls and runs frames, and reads the outcome from the active pages, the
// static page numbers of PageTabToggle and the title bar.
class TabsTemplates : public app_test::GameBoot {
 protected:
  TabsTemplates() : GameBoot("zelvo-tabs", "ZELVO_TABS_SHOTS") {}
};

TEST_F(TabsTemplates, TheMainBarTheTitleBarAndTheWorksBarWorkTogether) {
  ASSERT_NE(BootForWindows(), nullptr);
  // A static value would carry over from earlier code in the same process; 0 is the library tab,
  // whose title is expected first.
  PageTabToggle::lastPage = 0;

  menu::TabToggles* main = nullptr;
  menu::TabToggles* works = nullptr;
  menu::TopPanel* panel = nullptr;
  menu::PivotScrollView* daily = nullptr;
  engine::GameObject* pages = nullptr;
  {
    // The scope closes with the block, before the first check and the first frame.
    engine::BuildScope scope;
    auto root = engine::ui::CreateUIObject("TabsCanvas");
    auto* canvas = root->AddComponent<engine::ui::Canvas>();
    canvas->SetSortingOrder(10);
    root->AddComponent<engine::ui::CanvasScaler>()->referenceResolution = {1080, 1920};
    root->AddComponent<engine::ui::GraphicRaycaster>();
    app::build::Fill(app::build::Stretched("Background", root->transform()).get(), {0.97f, 0.97f, 0.98f, 1});

    auto father = app::build::Stretched("Pages", root->transform());
    pages = father.get();
    // The order must match the tabs of the main bar: 0 library, 1 daily, 2 works, 3 news. The
    // GetChild calls and the Toggles indexes below count on it.
    for (const char* name : {"LibraryPage", "DailyPage", "WorksPage", "NewsPage"})
      app::build::Stretched(name, father->transform());
    daily = app::tabs::BuildPivotScroll(pages->transform()->GetChild(1), "DailyScroll", {0, 0}, {1, 1}, {0, -400},
                                        {0, 0});
    // Well beyond the reference height of 1920, so that there is something to scroll.
    daily->content()->SetSizeDelta({0, 4000});

    main = app::tabs::BuildTabBar(root->transform(), "Menu", {0, 0}, {1, 0}, {0, 200}, {0, 100},
                                  {{"Library", LocalizeKeys::library_menu_tab, app::tabs::TabKind::Simple, "L"},
                                   {"Daily", LocalizeKeys::daily, app::tabs::TabKind::Calendar, ""},
                                   {"MyWorks", LocalizeKeys::library_puzzles_tab, app::tabs::TabKind::Simple, "W"},
                                   {"News", LocalizeKeys::news_tab, app::tabs::TabKind::Simple, "N"}});
    app::tabs::BindPages(main, pages, PageTabToggle::Type::Menu);

    auto* worksPage = pages->transform()->GetChild(2);
    // A holder of its own, so the works bar binds to these two pages only. The bar itself is built
    // beside it under the works page and is shown and hidden with that page.
    auto worksPages = app::build::Stretched("WorksPages", worksPage);
    app::build::Stretched("AllWorks", worksPages->transform());
    app::build::Stretched("InProgress", worksPages->transform());
    works = app::tabs::BuildTabBar(worksPage, "Works", {0, 1}, {1, 1}, {0, 140}, {0, -260},
                                   {{"All", LocalizeKeys::my_works_puzzles_tab, app::tabs::TabKind::NameLine, ""},
                                    {"Progress", LocalizeKeys::my_works_progress_tab, app::tabs::TabKind::NameLine, ""}});
    app::tabs::BindPages(works, worksPages.get(), PageTabToggle::Type::MyWorks);

    // Built last, as it takes the main bar and the daily scroll view.
    panel = app::tabs::BuildTopPanel(root->transform(), 180, main, daily, nullptr);
  }
  // Two bars exist by now; the one bound as Type::Menu must be the one given here.
  ASSERT_EQ(PageTabToggle::MenuTabs(), main);
  EXPECT_TRUE(main->WaitForIt);
  main->EndWait = true;
  frames().RunFrames(3);

  // The news test is off: three tabs share the bar.
  ASSERT_EQ(main->Toggles().size(), 4u);
  // The hidden tab keeps its slot, so the indexes of the others do not shift.
  EXPECT_FALSE(main->Toggles()[3]->gameObject()->activeSelf());
  auto* localization = shell::LocalizationManager::Instance();
  ASSERT_NE(localization, nullptr);
  // The expected title comes from the same localization, so the check does not depend on the
  // language.
  EXPECT_EQ(panel->m_title->text(),
            localization->GetString(LocalizeKeys::library_menu_tab, shell::LocalizationManager::Format::Title, true));
  Shot("tabs-library.png");

  main->Toggles()[2]->Button()->Press();
  frames().RunFrames(2);
  EXPECT_EQ(PageTabToggle::lastPage, 2);
  EXPECT_TRUE(pages->transform()->GetChild(2)->gameObject()->activeSelf());
  EXPECT_FALSE(pages->transform()->GetChild(0)->gameObject()->activeSelf());
  works->Toggles()[1]->Button()->Press();
  // No frame runs in between: the press itself must record the tab.
  EXPECT_EQ(PageTabToggle::lastWorks, 1);
  Shot("tabs-works.png");

  main->Toggles()[1]->Button()->Press();
  frames().RunFrames(2);
  EXPECT_EQ(panel->m_backgroundImage->color().a, 0) << "the daily page at rest under a clear bar";
  // A move of 30 is enough to take the bar's background from alpha 0 to 1.
  daily->content()->SetAnchoredPosition({0, 30});
  frames().RunFrames(2);
  EXPECT_EQ(panel->m_backgroundImage->color().a, 1);
  // Built with TabKind::Calendar, this tab shows the day of the month, without a leading zero: "7"
  // on the seventh.
  auto* calendar = dynamic_cast<menu::CalendarTab*>(main->Toggles()[1].get());
  ASSERT_NE(calendar, nullptr);
  EXPECT_EQ(calendar->_textView->text(), std::to_string(core::DateTime::Now().Day()));
  Shot("tabs-daily.png");
}

}  // namespace
