// The library header: its looks for a banner height, and the scroller that
// ties it to the visible grid.

#include <gtest/gtest.h>

#include "engine/ui/image.h"
#include "menu/banner_scroller.h"
#include "menu/library_banner.h"
#include "tests/menu/menu_support.h"

namespace menu_test {
namespace {

class LibraryHeaderTest : public MenuTest {
 protected:
  // A header: a 600-unit banner area over a 120-unit tab bar at 20 units.
  menu::LibraryBanner* MakeBanner() {
    auto header = engine::ui::CreateUIObject("Header", MenuCanvas()->transform());
    header->SetActive(false);
    auto* thiz = Place(header.get(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 740});
    auto area = engine::ui::CreateUIObject("Banner", header->transform());
    auto* scroll = Place(area.get(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 10});
    auto content = engine::ui::CreateUIObject("Content", area->transform());
    auto* scrollContent = Place(content.get(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 600});
    auto tab = engine::ui::CreateUIObject("Tabs", header->transform());
    auto* tabRect = Place(tab.get(), {0, 0}, {1, 0}, {0.5f, 0}, {0, 120}, {0, 20});
    tab->AddComponent<engine::ui::Image>();
    auto* banner = header->AddComponent<menu::LibraryBanner>();
    banner->thiz = thiz;
    banner->_scroll = scroll;
    banner->_scrollContent = scrollContent;
    banner->_tabTransform = tabRect;
    for (const char* name : {"Separator", "Panel", "Blocker"}) {
      auto g = engine::ui::CreateUIObject(name, header->transform());
      auto* image = g->AddComponent<engine::ui::Image>();
      if (std::string(name) == "Separator") banner->_topSeparator = image;
      if (std::string(name) == "Panel") banner->_topPanel = image;
      if (std::string(name) == "Blocker") banner->_blockers = {image};
    }
    header->SetActive(true);
    Pump([] { return false; }, 3);
    return banner;
  }
  static float Alpha(const engine::Handle<engine::ui::Graphic>& g) { return g->color().a; }
};

TEST_F(LibraryHeaderTest, TheHeaderOpensAndClosesWithItsHeight) {
  auto* banner = MakeBanner();
  ASSERT_TRUE(banner->Inited());
  EXPECT_FLOAT_EQ(menu::LibraryBanner::BANNER_SIZE(), 600);
  EXPECT_FLOAT_EQ(banner->SizeOfBannerAndWithTab(), 720);
  EXPECT_FLOAT_EQ(banner->TabBarStartPosition(), 20);
  auto* image = banner->_tabTransform->gameObject()->GetComponent<engine::ui::Image>();

  // Fully open: nothing drawn over the banner, the bar at its place.
  EXPECT_FLOAT_EQ(banner->BannerNowHeight(), 600);
  EXPECT_FLOAT_EQ(banner->GetBannerVisionPersents(), 1);
  EXPECT_FLOAT_EQ(Alpha(banner->_topSeparator), 0);
  EXPECT_FLOAT_EQ(Alpha(banner->_topPanel), 0);
  EXPECT_FLOAT_EQ(Alpha(banner->_blockers[0]), 0);
  EXPECT_FALSE(banner->_blockers[0]->raycastTarget());
  EXPECT_FLOAT_EQ(image->color().a, 0);
  EXPECT_FLOAT_EQ(banner->_tabTransform->anchoredPosition().y, 20);
  EXPECT_FLOAT_EQ(banner->thiz->rect().height, 740);
  EXPECT_TRUE(banner->_scroll->gameObject()->activeSelf());

  // Past the banner: only the pinned bar with its background.
  banner->SetHeight(-50);
  EXPECT_FLOAT_EQ(banner->BannerNowHeight(), 0);
  EXPECT_FLOAT_EQ(Alpha(banner->_blockers[0]), 1);
  EXPECT_TRUE(banner->_blockers[0]->raycastTarget());
  EXPECT_FLOAT_EQ(image->color().a, 1);
  EXPECT_FLOAT_EQ(banner->_tabTransform->anchoredPosition().y, 0);
  EXPECT_FALSE(banner->_scroll->gameObject()->activeSelf());
  EXPECT_FALSE(banner->IsVisible());

  // Half open: the separator and the panel show.
  banner->SetHeight(300);
  EXPECT_FLOAT_EQ(Alpha(banner->_topSeparator), 1);
  EXPECT_FLOAT_EQ(Alpha(banner->_topPanel), 1);
  EXPECT_TRUE(banner->IsVisible());
}

TEST_F(LibraryHeaderTest, TheScrollerReservesTheHeaderAndAlignsAGridShownBySwitching) {
  StartCatalogue(30);
  auto* banner = MakeBanner();
  auto* first = MakeGrid("New", ModelsScroll::Types::New);
  auto* second = MakeGrid("Popular", ModelsScroll::Types::Popular);
  second->gameObject()->SetActive(false);
  auto* scroller = MenuCanvas()->gameObject()->AddComponent<menu::BannerScroller>();
  scroller->_banner = banner;
  Pump([] { return false; }, 2);
  EXPECT_FLOAT_EQ(first->BannerSize(), 720 + 35 + 20);
  ASSERT_TRUE(UntilInited(first));
  EXPECT_EQ(scroller->ActiveScroll(), first);

  // Scrolled well past the banner: the header closes.
  first->SetContentAnchoredPosition({0, 2000});
  scroller->OnScrollForBanner({0, 0.5f});
  EXPECT_FLOAT_EQ(banner->BannerNowHeight(), 0);
  EXPECT_TRUE(scroller->IsBannerClosed());

  // The other sub-page, at its top, is moved so the header stays closed.
  second->gameObject()->SetActive(true);
  first->gameObject()->SetActive(false);
  scroller->OnChangeScrollHandler(1);
  EXPECT_FLOAT_EQ(second->ContentAnchoredPosition().y, 600);
}

}  // namespace
}  // namespace menu_test
