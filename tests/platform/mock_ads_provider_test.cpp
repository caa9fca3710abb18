// The desktop's simulated ads module: its delays on real time, its keys,
// its banner strip, and what it gives the facade.

#include "platform/mock_ads_provider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/screen_tools.h"
#include "engine/input/input_injector.h"
#include "engine/templates.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "platform/ads_provider.h"
#include "tests/platform/platform_support.h"

namespace {

using engine::testing::InputInjector;

// Drives the simulated ads module through the facade on a fake clock and records the module's five
// events as strings in the order they come. SetUp puts both components on one object and hands the
// module to the facade, so a show request goes facade to module and the answer returns through the
// module's events. Time moves only when a test advances frames, which lets each test check just
// before and just after a delay.
class MockAdsProviderTest : public platform_test::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    auto object = engine::GameObject::Create("AdsProvider");
    module = object->AddComponent<platform::MockAdsProvider>();
    ads = object->AddComponent<platform::AdsProvider>();
    ads->SetInstantiate(module);
    module->InterstitialShow.Add([this] { events.push_back("InterShow"); });
    module->InterstitialClosed.Add([this] { events.push_back("InterClosed"); });
    module->RewardedShow.Add([this](const std::string&) { events.push_back("RewardedShow"); });
    module->RewardedComplete.Add([this](const std::string&) { events.push_back("RewardedComplete"); });
    module->RewardedClose.Add([this] { events.push_back("RewardedClose"); });
  }
  void TearDown() override {
    // The banner test registers this template through a static call, so it is taken out here
    // before the next test. It runs after the other tests too, which registered nothing.
    engine::Templates::Unregister(platform::kMockBannerTemplate);
    PlatformTest::TearDown();
  }
  void Pass(double seconds) {
    // The tolerance absorbs rounding: nine additions of 0.1 give 0.8999999999999999, so without it
    // Pass(0.9) would take a tenth step and reach the one-second mark.
    for (double t = 0; t < seconds - 1e-9; t += 0.1) frames().Advance(0.1);
  }
  void Hold(engine::KeyCode key) {
    InputInjector::KeyDown(key);
    // The module sees the key during this frame. The release gets its own frame, so what
    // FailRewarded reports afterwards is a remembered choice, not a key still down.
    frames().RunFrames(1);
    InputInjector::KeyUp(key);
    frames().RunFrames(1);
  }

  platform::MockAdsProvider* module = nullptr;
  platform::AdsProvider* ads = nullptr;
  std::vector<std::string> events;
};

TEST_F(MockAdsProviderTest, InterstitialClosesASecondLaterWithoutAShow) {
  std::vector<bool> answers;
  auto wait = ads->ShowInterstitialAndWaitEnd("gameScreen_opened", false, [&](bool r) { answers.push_back(r); });
  Pass(0.9);
  EXPECT_TRUE(events.empty());
  Pass(0.2);
  EXPECT_EQ(events, std::vector<std::string>{"InterClosed"});
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_TRUE(wait.IsCompleted());  // it never came up: done at the first look
}

TEST_F(MockAdsProviderTest, RewardedCompletesAndClosesAfterThreeSecondsUnlessKeyTwoWasHeldLast) {
  engine::LogCapture log;
  auto watched = ads->ShowRewardAndWaitEnd("hint");
  EXPECT_EQ(events, std::vector<std::string>{"RewardedShow"});
  Pass(2.9);
  EXPECT_EQ(events.size(), 1u);
  // 2.9 + 2.2 = 5.1 s in all, which covers the video's end and leaves the facade time to finish
  // its wait.
  Pass(2.2);
  EXPECT_EQ(events, (std::vector<std::string>{"RewardedShow", "RewardedComplete", "RewardedClose"}));
  ASSERT_TRUE(watched.IsCompleted());
  EXPECT_TRUE(watched.Result());
  EXPECT_TRUE(log.Contains(engine::LogType::Log, "ShowRewardedVideo(hint)"));

  Hold(engine::KeyCode::Alpha2);
  EXPECT_TRUE(module->FailRewarded());
  events.clear();
  auto failing = ads->ShowRewardAndWaitEnd("hint");
  // Well past the three seconds of a normal video: with key 2 chosen neither completion nor close
  // arrives, so the facade still counts a video as running.
  Pass(10);
  EXPECT_EQ(events, std::vector<std::string>{"RewardedShow"});
  EXPECT_FALSE(failing.IsCompleted());
  EXPECT_TRUE(ads->IsVideo());
  // The facade's limit ends the wait unanswered by the module.
  Pass(platform::AdsProvider::kRewardedCloseLimitSeconds);
  ASSERT_TRUE(failing.IsCompleted());
  EXPECT_FALSE(failing.Result());

  // Both keys: 1 wins.
  InputInjector::KeyDown(engine::KeyCode::Alpha1);
  InputInjector::KeyDown(engine::KeyCode::Alpha2);
  frames().RunFrames(1);
  // The flag was true from the earlier Hold, so false shows that key 1 actively cleared it.
  EXPECT_FALSE(module->FailRewarded());
}

TEST_F(MockAdsProviderTest, BannerIsAStripAsTallAsItsHeight) {
  core::ScreenTools::ScreenDencity = 2.0f;
  EXPECT_FLOAT_EQ(ads->BannerHeight(), 100.0f);
  // The strip's first child has to be the banner, because the test reads its height through
  // GetChild(0).
  engine::Templates::Register(platform::kMockBannerTemplate, [] {
    auto root = engine::ui::CreateUIObject(platform::kMockBannerTemplate);
    root->AddComponent<engine::ui::Canvas>();
    engine::ui::CreateUIObject("Banner", root->transform());
    return root;
  });
  EXPECT_TRUE(module->IsBannerHidden());
  ads->ShowBanner(true);
  EXPECT_FALSE(module->IsBannerHidden());
  auto* strip = module->transform()->GetChild(0);
  ASSERT_NE(strip, nullptr);
  EXPECT_TRUE(strip->gameObject()->activeSelf());
  auto* banner = static_cast<engine::ui::RectTransform*>(strip->GetChild(0));
  EXPECT_FLOAT_EQ(banner->sizeDelta().y, 100.0f);
  ads->HideBanner(true);
  EXPECT_TRUE(module->IsBannerHidden());
  // Hiding switches the strip off but keeps it, so the pointer taken above still answers.
  EXPECT_FALSE(strip->gameObject()->activeSelf());
}

}  // namespace
