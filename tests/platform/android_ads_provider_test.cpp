// The production ads module against the fake device side, answer by answer,
// and once against the desktop's stand-in of the maker's SDK, through the
// facade.

#include "platform/android_ads_provider.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/core_hooks.h"
#include "native/desktop_host.h"
#include "platform/ads_provider.h"
#include "tests/platform/platform_support.h"

namespace {

using native::Call;
using platform::maker::kWrapper;
namespace method = platform::maker::method;

// Runs the Android ads module under the real facade and checks both directions of its traffic.
// Downwards, a facade call becomes a static call on the SDK wrapper, which the fake host records
// and answers with a preset result or failure. Upwards, a message posted to the ads object reaches
// the module in the next frame and is raised as one of its events, which the fixture lists in
// order. The last test swaps the fake host for the desktop one and goes through the same paths
// without scripted messages.
class AndroidAdsProviderTest : public platform_test::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    core::CoreHooks::Get().recordException = [this](const std::string& m) { recorded.push_back(m); };
    // Notifications are addressed to this object name, so it must match the one used in Notify;
    // the module and the facade share the object.
    auto object = engine::GameObject::Create("AdsProvider");
    module = object->AddComponent<platform::AndroidAdsProvider>();
    ads = object->AddComponent<platform::AdsProvider>();
    ads->SetInstantiate(module);
    // These three events carry no argument and can share a loop; the pointer is captured by value
    // because each handler needs its own event after the loop has moved on.
    for (auto* e : {&module->InterstitialShow, &module->InterstitialClosed, &module->RewardedClose})
      e->Add([this, e] { events.push_back(Name(e)); });
    module->InterstitialHide.Add([this](const std::string& v) { events.push_back("Hide(" + v + ")"); });
    module->RewardedShow.Add([this](const std::string& n) { events.push_back("RewardedShow(" + n + ")"); });
    module->RewardedComplete.Add([this](const std::string& n) { events.push_back("RewardedComplete(" + n + ")"); });
    module->RewardedClick.Add([this](const std::string& n) { events.push_back("RewardedClick(" + n + ")"); });
    module->BannerClick.Add([this](const std::string& n) { events.push_back("BannerClick(" + n + ")"); });
    module->InterstitialClick.Add([this](const std::string& n) { events.push_back("InterClick(" + n + ")"); });
  }
  std::string Name(const engine::Event<>* e) const {
    // The event is told apart by its address within the module, as it carries no name of its own.
    if (e == &module->InterstitialShow) return "InterShow";
    if (e == &module->InterstitialClosed) return "InterClosed";
    return "RewardedClose";
  }
  // The device side's notification, delivered in the next frame.
  void Notify(const std::string& method, const std::string& text = "") {
    host->Post({"AdsProvider", method, text});
    frames().RunFrames(1);
  }

  platform::AndroidAdsProvider* module = nullptr;
  platform::AdsProvider* ads = nullptr;
  std::vector<std::string> events;
  std::vector<std::string> recorded;
};

TEST_F(AndroidAdsProviderTest, EachOperationMakesItsWrapperCall) {
  ads->InitModule();
  // The second call comes from the facade, which asks for a rewarded video as soon as the module
  // is initialised.
  EXPECT_EQ(host->Calls(), (std::vector<Call>{Call::Static(kWrapper, method::kInit),
                                              Call::Static(kWrapper, method::kRequestVideo)}));
  // Preset answers that differ from the facade's defaults of false and 0, so a result below must
  // have come from the device side.
  host->SetResult(kWrapper, method::kShowInterstitialOrRate, true);
  host->SetResult(kWrapper, method::kIsVideoAvailable, true);
  host->SetResult(kWrapper, method::kSizeBanner, 168.0f);

  struct Case {
    const char* name;
    std::function<void()> run;
    Call expected;
  };
  // Rewarded placements reach the wrapper with a prefix, "icon" as "rewarded_icon"; interstitial
  // placements go through unchanged, and the banner's placement is not passed on.
  const std::vector<Case> cases = {
      {"interstitial", [&] { EXPECT_TRUE(ads->ShowInterstitial("winScreen_opened", true, nullptr)); },
       Call::Static(kWrapper, method::kShowInterstitialOrRate, "winScreen_opened", true)},
      {"ready", [&] { EXPECT_TRUE(ads->IsRewardedReady("icon")); },
       Call::Static(kWrapper, method::kIsVideoAvailable, "rewarded_icon")},
      {"show video", [&] { ads->ShowRewardedVideo("hint", nullptr); },
       Call::Static(kWrapper, method::kShowVideo, "rewarded_hint")},
      {"banner", [&] { ads->ShowBanner(std::string("ignored")); }, Call::Static(kWrapper, method::kShowBanner)},
      {"hide banner", [&] { ads->HideBanner(); }, Call::Static(kWrapper, method::kHideBanner)},
      {"banner height", [&] { EXPECT_FLOAT_EQ(ads->BannerHeight(), 168.0f); },
       Call::Static(kWrapper, method::kSizeBanner)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host->ClearCalls();
    c.run();
    EXPECT_EQ(OnlyCall(), c.expected);
  }
  // Asked of nobody.
  host->ClearCalls();
  // The module answers this without the device, and the answer is false even though nothing
  // failed.
  EXPECT_FALSE(ads->IsInterstitialReady());
  ads->SetAdsSoundsMuted(true);
  ads->UpdateBannerPosition();
  ads->SetAdsEnable(true);
  EXPECT_TRUE(host->Calls().empty());
  EXPECT_TRUE(recorded.empty());
}

// Two kinds of early call: showing the banner is dropped without a trace and leaves it hidden,
// while an interstitial or a banner height raises an error that the facade records and turns into
// its default. Neither kind reaches the device.
TEST_F(AndroidAdsProviderTest, BeforeInitBannerCallsAreIgnoredAndOthersAreRecordedFailures) {
  ads->ShowBanner(std::string());
  EXPECT_TRUE(module->IsBannerHidden());
  EXPECT_TRUE(host->Calls().empty());
  EXPECT_TRUE(recorded.empty());

  EXPECT_FALSE(ads->ShowInterstitial("gameScreen_opened", false, nullptr));
  EXPECT_FLOAT_EQ(ads->BannerHeight(), 0);
  EXPECT_EQ(recorded.size(), 2u);
  EXPECT_TRUE(host->Calls().empty());
}

TEST_F(AndroidAdsProviderTest, AFailingDeviceCallIsRecordedAndAnsweredWithTheDefault) {
  ads->InitModule();
  // Set after InitModule, so the start itself succeeds and adds nothing to the recorded failures.
  host->SetFailure(kWrapper, method::kIsVideoAvailable, "no such method");
  host->SetFailure(kWrapper, method::kShowVideo, "no such method");
  EXPECT_FALSE(ads->IsRewardedReady("hint"));
  // Starts as true so that the false below proves the callback was run.
  bool answer = true;
  ads->ShowRewardedVideo("hint", [&](bool r) { answer = r; });
  EXPECT_FALSE(answer);
  EXPECT_FALSE(ads->IsVideo());
  ASSERT_EQ(recorded.size(), 2u);
  // The second record belongs to the video, since the readiness question failed first; its text
  // names the wrapper and the method that broke.
  EXPECT_NE(recorded[1].find("NuveloWrapper.ShowVideo"), std::string::npos);
}

TEST_F(AndroidAdsProviderTest, NotificationsRaiseTheirEventsInOrder) {
  // Raises none of the events the fixture listens to, so the expected list starts with the click.
  Notify("OnBannerLoaded", "ok");
  Notify("OnBannerClick", "netA");
  Notify("OnInterShown");
  Notify("OnInterClick", "netB");
  // One hide notification raises two events, InterstitialHide with its empty text and then
  // InterstitialClosed; the facade's wait and callback depend on the second.
  Notify("OnInterHide");
  Notify("OnRewardedShown", "netC");
  Notify("OnRewardedClick", "netC");
  Notify("OnRewardedCompleted", "netC");
  Notify("OnRewardedClose");
  EXPECT_EQ(events, (std::vector<std::string>{"BannerClick(netA)", "InterShow", "InterClick(netB)", "Hide()",
                                              "InterClosed", "RewardedShow(netC)", "RewardedClick(netC)",
                                              "RewardedComplete(netC)", "RewardedClose"}));
}

TEST_F(AndroidAdsProviderTest, ARewardedVideoWatchedToTheEndPaysThroughTheFacade) {
  ads->InitModule();
  std::vector<bool> answers;
  ads->ShowRewardedVideo("hint", [&](bool r) { answers.push_back(r); });
  Notify("OnRewardedShown", "net");
  Notify("OnRewardedCompleted", "net");
  Notify("OnRewardedClose");
  // One step covers the whole second between the close and the facade's answer.
  frames().Advance(1.0);
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_FALSE(ads->IsVideo());
}

TEST_F(AndroidAdsProviderTest, TheDesktopStandInAnswersAsTheDeviceSdk) {
  // Must come before InitModule, whose calls go to the host installed at that moment; the fake
  // host's presets and recorded calls play no part from here on.
  native::InstallHost(std::make_shared<native::DesktopHost>(native::DesktopOptions::For(app())));
  ads->InitModule();
  EXPECT_TRUE(recorded.empty());
  EXPECT_GT(ads->BannerHeight(), 0);

  std::vector<bool> interstitial;
  auto wait = ads->ShowInterstitialAndWaitEnd("gameScreen_opened", false, [&](bool r) { interstitial.push_back(r); });
  // A single frame delivers both the show and the hide, so the callback is already answered while
  // the wait still has to reach its first look at 0.6 s.
  frames().RunFrames(1);
  EXPECT_EQ(interstitial, std::vector<bool>{true});
  frames().Advance(0.6);
  EXPECT_TRUE(wait.IsCompleted());

  ASSERT_TRUE(ads->IsRewardedReady("hint"));
  auto watched = ads->ShowRewardAndWaitEnd("hint");
  frames().RunFrames(1);
  // The first second brings the facade's answer after the close, and the next gives the awaiting
  // call time to pick it up.
  frames().Advance(1.0);
  frames().Advance(1.0);
  ASSERT_TRUE(watched.IsCompleted());
  EXPECT_TRUE(watched.Result());
  // The same order as with posted messages, including the hide before the close; the desktop side
  // names its network "desktop" and sends no clicks.
  EXPECT_EQ(events, (std::vector<std::string>{"InterShow", "Hide()", "InterClosed", "RewardedShow(desktop)",
                                              "RewardedComplete(desktop)", "RewardedClose"}));
  EXPECT_TRUE(recorded.empty());
}

}  // namespace
