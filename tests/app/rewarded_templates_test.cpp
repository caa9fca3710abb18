// The ads wiring of zelvo's start (the simulated module, the hooks, the
// frame-rate governor, the first banner) and the rewarded-video windows
// built from the app's templates. With ZELVO_REWARDED_SHOTS set to a
// folder, each window is also written there as a PNG.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/composition.h"
#include "app/templates/app_templates.h"
#include "core/core_hooks.h"
#include "core/fps_manager.h"
#include "core/app_data.h"
#include "engine/object.h"
#include "engine/time.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "platform/ads_provider.h"
#include "platform/collect_bonus_windows.h"
#include "platform/mock_ads_provider.h"
#include "platform/premium_model_window.h"
#include "shell/localization_manager.h"
#include "shell/main_manager.h"
#include "shell/scene_tools.h"
#include "shell/shell_hooks.h"
#include "shell/windows_manager.h"
#include "tests/app/window_boot.h"
#include "tests/support/app_fixture.h"

namespace {

class RewardedBoot : public zelvo_test::AppTest {
 protected:
  RewardedBoot() : AppTest("zelvo-rewarded", true) {}

  platform::AdsProvider* Boot() {
    if (!zelvo_test::BootToWindows(app(), frames(), game_)) return nullptr;
    auto* controller = shell::MainManager::Instance();
    return controller ? controller->AdsProvider() : nullptr;
  }
  void Shot(const char* name) {
    const char* dir = std::getenv("ZELVO_REWARDED_SHOTS");
    if (!dir) return;
    frames().RunFrames(1);
    EXPECT_TRUE(game_->WriteScreenshot(std::filesystem::path(dir) / name));
  }
  void TearDown() override {
    game_.reset();
    AppTest::TearDown();
  }
  static engine::ui::Button* Child(engine::Component* window, const std::string& name) {
    for (auto* button : window->gameObject()->GetComponentsInChildren<engine::ui::Button>(true))
      if (button->gameObject()->name() == name) return button;
    return nullptr;
  }

  std::optional<app::Game> game_;
};

TEST_F(RewardedBoot, TheStartBindsTheSimulatedModuleAndFillsTheHooks) {
  platform::AdsProvider* ads = Boot();
  ASSERT_NE(ads, nullptr);
  auto* mock = ads->gameObject()->GetComponent<platform::MockAdsProvider>();
  ASSERT_NE(mock, nullptr);
  EXPECT_EQ(ads->Module(), mock);

  EXPECT_FLOAT_EQ(core::CallHook(&core::CoreHooks::bannerHeight), ads->BannerHeight());
  EXPECT_GT(ads->BannerHeight(), 0);

  // An interstitial drops the frame rate and marks a video.
  auto wait = ads->ShowInterstitialAndWaitEnd("gameScreen_opened", false, nullptr);
  EXPECT_EQ(engine::Time::targetFrameRate(), core::FpsManager::LOW);
  ads->IsRewarded = true;
  EXPECT_TRUE(core::CallHook(&core::CoreHooks::isVideoShowing));
  ads->IsRewarded = false;
  frames().Advance(1.1);
  frames().Advance(1.1);
  EXPECT_TRUE(wait.IsCompleted());
  // A second after the close the rate may stay high again for a while.
  EXPECT_GT(static_cast<double>(core::FpsManager::m_nextTimeLow), engine::Time::realtimeSinceStartupAsDouble());

  // The window manager's banner calls are the app's choice.
  shell::ShellHooks::SetBannerActive(false);
  EXPECT_TRUE(ads->IsBannerHidden());
  EXPECT_TRUE(mock->IsBannerHidden());
  shell::ShellHooks::SetBannerActive(true);
  EXPECT_FALSE(mock->IsBannerHidden());
}

TEST_F(RewardedBoot, TheFirstBannerComesAfterTheStartAsAStripAtTheBottom) {
  platform::AdsProvider* ads = Boot();
  ASSERT_NE(ads, nullptr);
  auto* mock = ads->gameObject()->GetComponent<platform::MockAdsProvider>();
  EXPECT_TRUE(mock->IsBannerHidden());
  frames().RunUntil([&] { return !mock->IsBannerHidden(); }, 60 * 8);
  EXPECT_FALSE(mock->IsBannerHidden());
  EXPECT_GT(engine::Time::time(), 5.0f);
  Shot("ads_banner.png");
}

TEST_F(RewardedBoot, RewardedWindowsOpenFromTheirTemplates) {
  ASSERT_NE(Boot(), nullptr);
  auto* windows = shell::WindowsManager::Instance();
  core::AppData::BoostDay(0);

  auto* offer = windows->OpenWindow<platform::PremiumModelWindowBonus>();
  ASSERT_NE(offer, nullptr);
  EXPECT_EQ(offer->rewarded_placement, "hint");
  EXPECT_TRUE(offer->m_isEnableTriple);
  ASSERT_NE(offer->m_buttonWithWaiting.get(), nullptr);
  ASSERT_NE(Child(offer, "CollectButton"), nullptr);
  int paid = 0;
  offer->Init(shell::BonusTypes::Hint, [&](bool granted, int count) { paid += granted ? count : 0; }, 1);
  frames().Advance(0.3);
  Shot("ads_hint_offer.png");

  // Watch: the simulated video plays out and the triple offer follows.
  Child(offer, "WatchButton")->onClick.Invoke();
  frames().RunFrames(3);
  EXPECT_TRUE(offer->m_buttonWithWaiting->IsAnimating() || shell::MainManager::Instance()->AdsProvider()->IsRewarded);
  for (int i = 0; i < 6; ++i) frames().Advance(1.0);
  auto* triple = dynamic_cast<platform::PremiumModelWindowBonusX3*>(windows->OpenedWindows().back());
  ASSERT_NE(triple, nullptr);
  EXPECT_EQ(triple->Type(), shell::BaseWindow::WindowType::PremiumModelBonusX3);
  frames().Advance(0.3);
  Shot("ads_triple_offer.png");

  Child(triple, "WatchButton")->onClick.Invoke();
  for (int i = 0; i < 6; ++i) frames().Advance(1.0);
  auto* collect = dynamic_cast<platform::CollectBonusWindows*>(windows->OpenedWindows().back());
  ASSERT_NE(collect, nullptr);
  EXPECT_EQ(collect->m_xText->text(), "x3");
  EXPECT_FALSE(triple->gameObject()->activeSelf());  // hidden under the collect window
  frames().Advance(0.3);
  Shot("ads_collect.png");
  Child(collect, "CollectButton")->onClick.Invoke();
  EXPECT_EQ(paid, 3);

  windows->CloseAll();
  auto* plain = windows->OpenWindow<platform::PremiumModelWindow>();
  ASSERT_NE(plain, nullptr);
  frames().Advance(0.3);
  Shot("ads_premium_offer.png");
  // The look of the waiting button: its label gives way to the ring.
  plain->m_buttonWithWaiting->SetWaitingState(true);
  frames().Advance(0.1);
  Shot("ads_premium_waiting.png");
}

}  // namespace
