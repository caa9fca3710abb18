// The reward window pays once, however it closes.

#include "platform/collect_bonus_windows.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/input/input_injector.h"
#include "tests/platform/ads_test_support.h"

namespace {

using platform::CollectBonusWindows;

// Each case opens a reward window for 3 and closes it by its button, the back key or a pause of
// the app. The callback given to Init appends each payout to paid, so the list shows both the
// amount and how often it was paid.
class CollectBonusWindowsTest : public ads_test::RewardedWindowsTest {
 protected:
  CollectBonusWindows* Open(int count) {
    auto* window = windows->OpenWindow<CollectBonusWindows>();
    window->Init([this](int n) { paid.push_back(n); }, count);
    return window;
  }
  std::vector<int> paid;
};

TEST_F(CollectBonusWindowsTest, PaysOnceWhicheverWayItCloses) {
  struct Case {
    const char* name;
    std::function<void(CollectBonusWindowsTest&, CollectBonusWindows*)> close;
  };
  const std::vector<Case> cases = {
      {"button", [](auto&, CollectBonusWindows* w) { w->UICollect(); }},
      {"back key",
       [](CollectBonusWindowsTest& t, CollectBonusWindows*) {
         // The key press needs frames to be handled, while the other two cases close the window
         // within the call.
         engine::testing::InputInjector::KeyPress(engine::KeyCode::Escape);
         t.frames().RunFrames(3);
       }},
      {"to the background", [](CollectBonusWindowsTest& t, CollectBonusWindows*) { t.controller->OnAppPaused.Invoke(true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    paid.clear();
    auto* window = Open(3);
    EXPECT_EQ(window->m_xText->text(), "x3");
    c.close(*this, window);
    EXPECT_FALSE(windows->IsHasOpened());
    // Two late attempts on a window already closed: a second payout would make the list {3, 3}.
    window->UICollect();
    controller->OnAppPaused.Invoke(true);
    EXPECT_EQ(paid, std::vector<int>{3});
  }
}

}  // namespace
