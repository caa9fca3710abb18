// Which ads module a device gets, and the start that binds it.

#include "platform/ads_modules.h"

#include <gtest/gtest.h>

#include "platform/android_ads_provider.h"
#include "platform/ios_ads_provider.h"
#include "platform/mock_ads_provider.h"
#include "tests/platform/platform_support.h"

namespace {

using platform::AdsModuleKind;
using AdsModulesTest = platform_test::PlatformTest;

// Checks the choice of an ads module from four flags, then the start that creates the chosen
// module and binds it to the facade. The choice depends on its arguments alone, so it is tested as
// a table; the start runs against the fake host, where a failing SDK call must end as a logged
// error with the module still bound.
TEST(AdsModuleChoice, AdsOffOrTheEditorSimulateAndEachPlatformGetsItsOwn) {
  struct Case {
    bool disableAds, inEditor, isIos, isAndroid;
    AdsModuleKind kind;
  };
  // The first two rows also set a platform flag, which shows that disabled ads win over Android
  // and the editor wins over iOS; the last row sets none and falls back to Mock.
  for (const Case c : {Case{true, false, false, true, AdsModuleKind::Mock},
                       Case{false, true, true, false, AdsModuleKind::Mock},
                       Case{false, false, true, false, AdsModuleKind::Ios},
                       Case{false, false, false, true, AdsModuleKind::Android},
                       Case{false, false, false, false, AdsModuleKind::Mock}}) {
    EXPECT_EQ(platform::ChooseAdsModule(c.disableAds, c.inEditor, c.isIos, c.isAndroid), c.kind)
        << c.disableAds << c.inEditor << c.isIos << c.isAndroid;
  }
}

TEST_F(AdsModulesTest, StartBindsTheModuleAndSurvivesOneThatFailsToStart) {
  auto object = engine::GameObject::Create("AdsProvider");
  auto* ads = object->AddComponent<platform::AdsProvider>();
  host->SetFailure(platform::maker::kWrapper, platform::maker::method::kInit, "no SDK");
  // The capture has to exist before the start, since that is when the error is logged.
  engine::LogCapture log;
  auto* module = platform::InitNuveAds(*ads, AdsModuleKind::Android);
  ASSERT_NE(dynamic_cast<platform::AndroidAdsProvider*>(module), nullptr);
  EXPECT_EQ(ads->Module(), module);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "AndroidAdsProvider failed to start"));
  EXPECT_FALSE(ads->IsRewardedReady("hint"));  // answered, not thrown

  auto* mock = platform::InitNuveAds(*engine::GameObject::Create("Other")->AddComponent<platform::AdsProvider>(),
                                     AdsModuleKind::Mock);
  EXPECT_NE(dynamic_cast<platform::MockAdsProvider*>(mock), nullptr);
}

}  // namespace
