// The phone and tablet menu canvases and the library grids' rows.
//
// The menu: the title bar with the settings button at the top, the main tab
// bar ("Menu": library, daily, my works, news) at the bottom, and between
// them the pages. The library page has a collapsing header (today's banner
// over the "Library" bar) above the new, popular and bonus grids; the works
// page has the "Works" bar over the my-works and in-progress grids; the
// daily page holds the calendar; the news page is empty for now.

#include <string>
#include <vector>

#include "app/templates/app_templates.h"
#include "app/templates/tabs_templates.h"
#include "app/templates/ui_build.h"
#include "engine/templates.h"
#include "engine/ui/aspect_ratio_fitter.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "menu/banner_scroller.h"
#include "menu/daily_banner.h"
#include "menu/library_banner.h"
#include "menu/models_scroll.h"
#include "menu/new_content_button.h"
#include "menu/no_images_in_tab_checker.h"
#include "menu/pair_ui.h"
#include "menu/pivot_scroll_view.h"
#include "menu/tab_repeat_scroll_to_top.h"
#include "menu/tab_toggles.h"
#include "shell/settings_window.h"
#include "shell/windows_manager.h"

namespace app {
namespace {

using Types = menu::ModelsScroll::Types;
using shell::LocalizeKeys;

const engine::Color kMenuBackground{0.97f, 0.96f, 0.99f, 1};
const engine::Color kBarBackground{1, 1, 1, 1};
const engine::Color kEmptyText{0.47f, 0.5f, 0.58f, 1};
const engine::Color kSeparator{0.86f, 0.86f, 0.9f, 1};

// Heights in the menu's reference units.
constexpr float kTitleBarHeight = 220;
// The layout below is worked out from these heights, so changing one moves everything that depends
// on it: the pages' rect, the header and the space left above the works grids.
constexpr float kMainBarHeight = 170;
constexpr float kSubBarHeight = 120;
constexpr float kBannerHeight = 520;

struct Sizes {
  float width;
  float height;
};

// A page of one grid: a vertical scroll view over the page with the grid on
// it, and the page's empty screen (shown by the grid's checker).
template <class Checker = menu::NoImagesInTabChecker>
menu::ModelsScroll* BuildGridPage(engine::Transform* parent, const std::string& name, Types type, float top,
                                  LocalizeKeys emptyText, Checker** checkerOut = nullptr) {
  // `top` is the strip left free above the grid. The scroll view is made shorter by it and its
  // centre lowered by half of it: with 120 the height shrinks by 120 and the centre drops by 60,
  // so the bottom edge stays where it was.
  auto page = build::Stretched(name + "Page", parent);
  auto* scroll = tabs::BuildPivotScroll(page->transform(), name + "Grid", {0, 0}, {1, 1}, {0, -top}, {0, -top / 2});
  // Without a scroll view there is no grid, and the caller gets null. The page itself has already
  // been added to the parent, so the number and order of pages stay the same.
  if (!scroll) return nullptr;
  scroll->horizontal = false;
  auto* grid = scroll->gameObject()->AddComponent<menu::ModelsScroll>();
  grid->m_type = type;
  grid->m_rememberScrollPosition = true;

  auto empty = engine::ui::CreateUIObject("NoImagesYet", page->transform());
  // The empty screen takes the middle 80% of the page's width and 30% of its height. It belongs to
  // the page and not to the scroll view, so it doesn't scroll.
  build::Rect(empty.get(), {0.1f, 0.35f}, {0.9f, 0.65f});
  auto text = build::Stretched("Text", empty->transform());
  build::Localized(text.get(), emptyText, 52, kEmptyText);
  // It starts hidden; showing it is up to the checker, which gets its reference below.
  empty->SetActive(false);
  auto* checker = scroll->gameObject()->AddComponent<Checker>();
  checker->noImagesYetObject = empty;
  // A caller that picks its own Checker type gets the component back here to set its extra fields.
  // After the early return above this is not reached, so the caller's pointer should start as
  // null.
  if (checkerOut) *checkerOut = checker;
  return grid;
}

// The library page: its three grids under the collapsing header.
std::vector<menu::ModelsScroll*> BuildLibraryPage(engine::Transform* pages) {
  // The returned list holds the grids in tab order and may contain nulls, which callers have to
  // skip.
  auto page = build::Stretched("LibraryPage", pages);
  auto sub = build::Stretched("LibraryPages", page->transform());
  // With a top of 0 the grids take the whole page and pass under the header, which is created
  // after them. No strip is reserved because the header's height on screen changes as it
  // collapses.
  std::vector<menu::ModelsScroll*> grids = {
      BuildGridPage(sub->transform(), "New", Types::New, 0, LocalizeKeys::new_content),
      BuildGridPage(sub->transform(), "Popular", Types::Popular, 0, LocalizeKeys::new_content),
      BuildGridPage(sub->transform(), "Bonus", Types::Bonus, 0, LocalizeKeys::library_tab_bonus),
  };

  // The header: the banner area (today's picture) over the "Library" bar.
  auto header = engine::ui::CreateUIObject("Header", page->transform());
  // The header is 520 + 120 = 640 units tall: the banner area fills the upper 520 and the tab bar
  // the lower 120.
  auto* headerRect = build::Rect(header.get(), {0, 1}, {1, 1}, {0, kBannerHeight + kSubBarHeight});
  // With the pivot on the top edge, a position of 0 means flush with the page's top, and offsets
  // while collapsing are counted from there. The position is set after the pivot, as it is the
  // pivot's point that it places. The area and its content follow the same pattern.
  headerRect->SetPivot({0.5f, 1});
  headerRect->SetAnchoredPosition({0, 0});
  auto area = engine::ui::CreateUIObject("BannerArea", header->transform());
  auto* areaRect = build::Rect(area.get(), {0, 1}, {1, 1}, {0, kBannerHeight});
  areaRect->SetPivot({0.5f, 1});
  areaRect->SetAnchoredPosition({0, 0});
  build::Fill(area.get(), kMenuBackground);
  auto content = engine::ui::CreateUIObject("Content", area->transform());
  auto* contentRect = build::Rect(content.get(), {0, 1}, {1, 1}, {0, kBannerHeight});
  contentRect->SetPivot({0.5f, 1});
  contentRect->SetAnchoredPosition({0, 0});
  // If today's banner can't be created, the area just stays empty and the rest of the header is
  // built as usual. Otherwise it fills the content with a margin of 30 on each side.
  if (auto today = engine::Instantiate(kDailyBannerTemplate, content->transform())) {
    build::Rect(today.get(), {0, 0}, {1, 1}, {-60, -60});
    if (auto* banner = today->GetComponent<menu::DailyBanner>()) banner->InLibrary = true;
  }
  auto blocker = build::Stretched("Blocker", area->transform());
  // The blocker has the page background's colour at zero alpha, so raising the alpha fades the
  // banner into the background.
  auto* blockerImage = build::Fill(blocker.get(), {kMenuBackground.r, kMenuBackground.g, kMenuBackground.b, 0});

  auto* bar = tabs::BuildTabBar(header->transform(), "Library", {0, 0}, {1, 0}, {0, kSubBarHeight},
                                {0, kSubBarHeight / 2},
                                {{"New", LocalizeKeys::library_tab_new, tabs::TabKind::NameLine, ""},
                                 {"Popular", LocalizeKeys::library_tab_popular, tabs::TabKind::NameLine, ""},
                                 {"Bonus", LocalizeKeys::library_tab_bonus, tabs::TabKind::NameLine, ""}},
                                {kBarBackground});
  engine::ui::RectTransform* barRect = nullptr;
  // The bar may be null. Then barRect stays null too, and both are passed on to the banner and the
  // scroller as they are.
  if (bar) {
    barRect = engine::ui::RectTransform::Of(bar->transform());
    // The bar hangs from its bottom edge, so it stays on the header's lower border whatever the
    // header's height.
    barRect->SetPivot({0.5f, 0});
    barRect->SetAnchoredPosition({0, 0});
    tabs::BindPages(bar, sub.get(), menu::PageTabToggle::Type::Library);
  }
  auto separator = engine::ui::CreateUIObject("Separator", header->transform());
  // The line is 3 units thick with its centre 1.5 below the header's edge, so it lies just outside
  // the header and covers none of the bar.
  build::Rect(separator.get(), {0, 0}, {1, 0}, {0, 3}, {0, -1.5f});
  auto* separatorImage = build::Fill(separator.get(), kSeparator);

  // The banner component gets every part it works with from here: its own rect, the area, the
  // content, the bar, the separator and the blocker. A part that is rebuilt or replaced has to be
  // set here again.
  auto* banner = header->AddComponent<menu::LibraryBanner>();
  banner->thiz = headerRect;
  banner->_scroll = areaRect;
  banner->_scrollContent = contentRect;
  banner->_tabTransform = barRect;
  banner->_tabToggles = bar;
  banner->_topSeparator = separatorImage;
  banner->_blockers = {blockerImage};

  // The scroller sits on the page, not the header, and shares the banner and the tab bar with it,
  // which ties the grids' side of the page to the header's.
  auto* scroller = page->AddComponent<menu::BannerScroller>();
  scroller->_banner = banner;
  scroller->_tabToggles = bar;

  // New pictures arrived: a button over the banner offers the reload.
  auto fresh = engine::ui::CreateUIObject("NewContentButton", page->transform());
  // The button's centre is 80 below the page's top and it is 110 tall, so it covers 25 to 135,
  // within the banner area.
  build::Rect(fresh.get(), {0.5f, 1}, {0.5f, 1}, {520, 110}, {0, -80});
  auto* freshImage = build::Fill(fresh.get(), {0.42f, 0.36f, 0.78f, 1});
  auto* freshButton = fresh->AddComponent<engine::ui::Button>();
  freshButton->SetTargetGraphic(freshImage);
  auto freshText = build::Stretched("Text", fresh->transform());
  build::Localized(freshText.get(), LocalizeKeys::new_content, 44, {1, 1, 1, 1});
  auto* newContent = fresh->AddComponent<menu::NewContentButton>();
  // Grids that couldn't be built are left out, so the button's list holds only real ones.
  for (auto* g : grids)
    if (g) newContent->_updatableScrolls.push_back(engine::Ref(g));
  newContent->_pageToggles = bar;
  return grids;
}

// The works page: the "Works" bar over the my-works and in-progress grids.
std::vector<menu::ModelsScroll*> BuildWorksPage(engine::Transform* pages) {
  auto page = build::Stretched("WorksPage", pages);
  auto sub = build::Stretched("WorksPages", page->transform());
  menu::NoImagesInTabCheckerForProgress* progressChecker = nullptr;
  // Unlike the library's grids, these start below the bar, which is fixed here: a top of
  // kSubBarHeight keeps the strip free. The first entry has to stay the my-works grid, because the
  // checker below takes it by index.
  std::vector<menu::ModelsScroll*> grids = {
      BuildGridPage(sub->transform(), "MyWorks", Types::MyWorks, kSubBarHeight, LocalizeKeys::empty_works_header),
      BuildGridPage(sub->transform(), "InProgress", Types::InProgress, kSubBarHeight,
                    LocalizeKeys::empty_works_header_v2, &progressChecker),
  };
  if (progressChecker) {
    // The in-progress checker is also given the my-works grid, so it can tell one empty tab from
    // both being empty. That grid may be null even when the checker exists, as the two are built
    // separately.
    progressChecker->m_modelsScrollCompleted = grids[0];
    if (auto* empty = progressChecker->noImagesYetObject.get())
      progressChecker->m_textMain = empty->GetComponentInChildren<engine::ui::Text>(true);
  }
  auto* bar = tabs::BuildTabBar(page->transform(), "Works", {0, 1}, {1, 1}, {0, kSubBarHeight},
                                {0, -kSubBarHeight / 2},
                                {{"MyWorks", LocalizeKeys::my_works_puzzles_tab, tabs::TabKind::NameLine, ""},
                                 {"InProgress", LocalizeKeys::my_works_progress_tab, tabs::TabKind::NameLine, ""}},
                                {kBarBackground});
  // The bar is bound after both grid pages have been created under `sub`.
  if (bar) tabs::BindPages(bar, sub.get(), menu::PageTabToggle::Type::MyWorks);
  return grids;
}

// The title bar: the title and the settings button.
void BuildTitleBar(engine::Transform* root) {
  auto header = engine::ui::CreateUIObject("TitleBar", root);
  build::Rect(header.get(), {0, 1}, {1, 1}, {0, kTitleBarHeight}, {0, -kTitleBarHeight / 2});
  build::Fill(header.get(), {0.42f, 0.36f, 0.78f, 1});
  auto title = build::Stretched("Title", header->transform());
  build::Localized(title.get(), LocalizeKeys::library_menu_tab, 72, {1, 1, 1, 1});
  auto settings = engine::ui::CreateUIObject("SettingsButton", header->transform());
  build::Rect(settings.get(), {1, 0.5f}, {1, 0.5f}, {180, 180}, {-110, 0});
  // The image has zero alpha and serves only as the button's target, giving a tap area of 180 by
  // 180 units; what is seen is the icon label above it.
  auto* image = build::Fill(settings.get(), {1, 1, 1, 0});
  auto* button = settings->AddComponent<engine::ui::Button>();
  button->SetTargetGraphic(image);
  auto icon = build::Stretched("Icon", settings->transform());
  build::Label(icon.get(), "⚙", 96, {1, 1, 1, 1});
  // The windows manager is looked up at the moment of the tap, so the menu can be built before it
  // exists. If there is none then, the tap does nothing.
  button->onClick.Add([] {
    if (auto* windows = shell::WindowsManager::Instance()) windows->OpenWindow<shell::SettingsWindow>();
  });
}

// Phone and tablet share this one layout and differ only in the reference resolution that the
// scaler gets. The heights above are therefore the same number of units on both.
std::shared_ptr<engine::GameObject> BuildMenu(const char* name, const Sizes& sizes) {
  auto root = engine::ui::CreateUIObject(name);
  auto* canvas = root->AddComponent<engine::ui::Canvas>();
  canvas->SetRenderMode(engine::ui::RenderMode::ScreenSpaceCamera);
  auto* scaler = root->AddComponent<engine::ui::CanvasScaler>();
  scaler->referenceResolution = {sizes.width, sizes.height};
  root->AddComponent<engine::ui::GraphicRaycaster>();

  auto bg = build::Stretched("Background", root->transform());
  build::Fill(bg.get(), kMenuBackground);

  // The pages between the title bar and the main bar, in the main bar's order.
  auto pages = engine::ui::CreateUIObject("Pages", root->transform());
  // The pages' height is the canvas less both bars, 220 + 170 = 390, and the centre moves by (170
  // - 220) / 2 = -25 because the upper bar is taller. On a canvas 1920 high that leaves 1530
  // units, from 220 below the top to 170 above the bottom.
  build::Rect(pages.get(), {0, 0}, {1, 1}, {0, -(kTitleBarHeight + kMainBarHeight)},
              {0, (kMainBarHeight - kTitleBarHeight) / 2});
  const auto library = BuildLibraryPage(pages->transform());
  menu::ModelsScroll* daily = nullptr;
  std::shared_ptr<engine::GameObject> dailyPage;
  // The calendar is optional: if its template isn't registered or gives nothing, an empty page
  // takes its place. That keeps the works and news pages in third and fourth position, matching
  // the main bar's tabs.
  if (engine::Templates::Has(kDailyCalendarTemplate)) dailyPage = engine::Instantiate(kDailyCalendarTemplate, pages->transform());
  if (dailyPage) {
    dailyPage->SetName("DailyPage");
    build::Rect(dailyPage.get(), {0, 0}, {1, 1});
    // The grid is searched for among inactive children as well. With the empty page, `daily` stays
    // null.
    daily = dailyPage->GetComponentInChildren<menu::ModelsScroll>(true);
  } else {
    dailyPage = build::Stretched("DailyPage", pages->transform());
  }
  const auto works = BuildWorksPage(pages->transform());
  build::Stretched("NewsPage", pages->transform());

  auto* mainBar = tabs::BuildTabBar(root->transform(), "Menu", {0, 0}, {1, 0}, {0, kMainBarHeight},
                                    {0, kMainBarHeight / 2},
                                    {{"Library", LocalizeKeys::library_menu_tab, tabs::TabKind::Simple, "▦"},
                                     {"Daily", LocalizeKeys::daily, tabs::TabKind::Calendar, ""},
                                     {"Works", LocalizeKeys::my_works_puzzles_tab, tabs::TabKind::Simple, "♥"},
                                     {"News", LocalizeKeys::news_tab, tabs::TabKind::Simple, "✉"}},
                                    {kMenuBackground});
  // Binding comes after all four pages are in place, since the bar is matched with the children of
  // `pages`.
  if (mainBar) tabs::BindPages(mainBar, pages.get(), menu::PageTabToggle::Type::Menu);
  BuildTitleBar(root->transform());

  // A tap on the open main tab brings its grids to the top.
  auto* repeat = root->AddComponent<menu::TabRepeatScrollToTop>();
  // The library and works grids go into separate lists, one for each main tab, and missing grids
  // are skipped.
  for (auto* g : library)
    if (g) repeat->_scrolls1.push_back(engine::Ref(g));
  for (auto* g : works)
    if (g) repeat->_scrolls2.push_back(engine::Ref(g));
  repeat->_dailyScroll = daily;
  repeat->_tabTogglesMain = mainBar;
  repeat->_tabToggles = {mainBar, mainBar, mainBar};
  return root;
}

// A row of `cells` picture cells, as tall as the width shares give them.
std::shared_ptr<engine::GameObject> BuildPair(int cells) {
  // `cells` must be at least 1, as the width is divided by it. The height set here is only a
  // starting value, which the fitter replaces.
  auto row = engine::ui::CreateUIObject("Pair");
  auto* rect = build::Rect(row.get(), {0, 1}, {1, 1}, {0, 540});
  rect->SetPivot({0.5f, 1});
  auto* fitter = row->AddComponent<engine::ui::AspectRatioFitter>();
  // The ratio of width to height equals the number of cells, so each share of the row is a square:
  // a row 1080 wide with two cells is 540 tall, and one 1536 wide with three is 512.
  fitter->SetAspectRatio(static_cast<float>(cells));
  fitter->SetAspectMode(engine::ui::AspectRatioFitter::AspectMode::WidthControlsHeight);
  const float share = 1.0f / static_cast<float>(cells);
  for (int i = 0; i < cells; ++i) {
    auto cell = engine::Instantiate(kModelCellTemplate, row->transform());
    // A cell that can't be created leaves its column empty. The others keep their places, because
    // each position comes from the index and not from the number of cells made so far.
    if (!cell) continue;
    cell->SetName("Cell" + std::to_string(i));
    // Each cell spans its share of the width, the second of three from 1/3 to 2/3, and is 36 units
    // smaller than it. That leaves 18 at the outer edges and 36 between neighbours.
    build::Rect(cell.get(), {share * static_cast<float>(i), 0}, {share * static_cast<float>(i + 1), 1}, {-36, -36});
  }
  // PairUI is added last, when the cells are already children of the row.
  row->AddComponent<menu::PairUI>();
  return row;
}

}  // namespace

// The builders that need arguments are wrapped in lambdas, as a registered builder takes none. A
// phone row has two cells and a tablet row three, and each form of the menu has its own pair
// template.
void RegisterMenuTemplates() {
  engine::Templates::Register(kMenuPhoneTemplate, [] { return BuildMenu(kMenuPhoneTemplate, {1080, 1920}); });
  engine::Templates::Register(kMenuTabletTemplate, [] { return BuildMenu(kMenuTabletTemplate, {1536, 2048}); });
  engine::Templates::Register(menu::ModelsScroll::kPairPhoneTemplate, [] { return BuildPair(2); });
  engine::Templates::Register(menu::ModelsScroll::kPairTabletTemplate, [] { return BuildPair(3); });
}

}  // namespace app
