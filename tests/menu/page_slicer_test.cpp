// The tab-driven pager: pages placed side by side, the remembered page
// shown at once, and a slide to the chosen tab's page.

#include <gtest/gtest.h>

#include <cmath>

#include "menu/page_slicer.h"
#include "tabs_support.h"

namespace menu_test {
namespace {

using menu::PageSlicer;

class PageSlicerTest : public TabsTest {
 protected:
  // A bar of three tabs over a 768-wide container of three pages.
  PageSlicer* MakeSlicer() {
    m_bar = MakeBar("Pager", 3);
    engine::BuildScope scope;
    m_container = MakeRect("Windows", nullptr, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {768, 1000});
    for (int i = 0; i < 3; ++i) {
      RectTransform* page = MakeRect("Page" + std::to_string(i), m_container, {0.5f, 0.5f}, {0.5f, 0.5f},
                                     {0.5f, 0.5f}, {0, 0}, {768, 1000});
      auto* ui = page->gameObject()->AddComponent<menu::PageUI>();
      ui->_sizeTransform = engine::Ref(m_container);
      m_pages[i] = page;
    }
    auto* slicer = m_container->gameObject()->AddComponent<PageSlicer>();
    slicer->toggleGroup = engine::Ref(m_bar);
    slicer->_windowsContainer = engine::Ref(m_container);
    return slicer;
  }
  float X() const { return m_container->anchoredPosition().x; }

  menu::TabToggles* m_bar = nullptr;
  RectTransform* m_container = nullptr;
  RectTransform* m_pages[3] = {};
};

TEST_F(PageSlicerTest, PagesStandSideBySideAndTheRememberedPageShowsAtOnce) {
  PageSlicer::lastPage = 2;
  PageSlicer* slicer = MakeSlicer();
  EXPECT_EQ(m_bar->Current(), 2);
  Frame(2);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(m_pages[i]->anchoredPosition().x, 768.0f * (i - 1), 1e-3f);
  EXPECT_NEAR(X(), -768, 1e-3f) << "page 2 is in the middle of the view";
  EXPECT_FALSE(slicer->Sliding());
}

TEST_F(PageSlicerTest, ChoosingATabSlidesThereAndIsRemembered) {
  PageSlicer* slicer = MakeSlicer();
  Frame(2);
  EXPECT_NEAR(X(), 768, 1e-3f);
  Tap(m_bar, 1);
  EXPECT_EQ(PageSlicer::lastPage, 1);
  Frame();
  EXPECT_TRUE(slicer->Sliding());
  EXPECT_GT(X(), 0) << "a slide takes frames";
  Frame(10);
  EXPECT_FALSE(slicer->Sliding());
  EXPECT_EQ(X(), 0);
  // A new choice during a slide takes over from it.
  Tap(m_bar, 2);
  Frame();
  Tap(m_bar, 0);
  Frame(12);
  EXPECT_EQ(X(), 768);
}

}  // namespace
}  // namespace menu_test
