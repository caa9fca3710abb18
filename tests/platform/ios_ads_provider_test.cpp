// The inert iOS ads module: no ad, its banner height, and its notifications.

#include "platform/ios_ads_provider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/screen_tools.h"
#include "engine/object.h"
#include "tests/platform/platform_support.h"

namespace {

using IosAdsProviderTest = platform_test::PlatformTest;

// The first half shows that asking for ads neither runs a callback nor reaches the native host.
// The second half sends native messages in and watches which events they raise.
TEST_F(IosAdsProviderTest, OffersNoAdAndRaisesWhatItIsTold) {
  auto* module = engine::GameObject::Create("AdsProvider")->AddComponent<platform::IosAdsProvider>();
  // Both callbacks share this flag, so a single check covers the interstitial and the rewarded
  // request.
  bool called = false;
  EXPECT_FALSE(module->ShowInterstitial("p", false, [&](bool) { called = true; }));
  EXPECT_FALSE(module->IsRewardedReady("hint"));
  EXPECT_FALSE(module->IsInterstitialReady());
  EXPECT_FALSE(module->IsBannerHidden());
  module->ShowRewardedVideo("hint", [&](bool) { called = true; });
  EXPECT_FALSE(called);
  // The density is a static value, so it is set just before the height is read.
  core::ScreenTools::ScreenDencity = 3.0f;
  EXPECT_FLOAT_EQ(module->BannerHeight(), 270.0f);
  EXPECT_TRUE(host->Calls().empty());

  std::vector<std::string> seen;
  module->InterstitialHide.Add([&](const std::string& v) { seen.push_back("Hide(" + v + ")"); });
  module->InterstitialClosed.Add([&] { seen.push_back("Closed"); });
  module->RewardedComplete.Add([&](const std::string& n) { seen.push_back("Complete(" + n + ")"); });
  for (const auto& [method, text] : std::vector<std::pair<std::string, std::string>>{
           {"OnInterstitialShown", "v"}, {"OnInterstitialClosed", ""}, {"OnRewardedComplete", "net"}})
    host->Post({"AdsProvider", method, text});
  frames().RunFrames(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"Hide(v)", "Closed", "Complete(net)"}));
}

}  // namespace
