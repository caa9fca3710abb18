// The ads facade over a scripted module: interstitials and their waits,
// rewarded videos and their single answer, the banner and its resume rule,
// and the guard around a module that throws.

#include "platform/ads_provider.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/task.h"
#include "tests/platform/ads_test_support.h"

namespace {

using platform::AdsProvider;

// Drives the ads facade from both sides: a test calls the facade as the game would, then raises
// the module's events by hand and lets fake time pass in small frames. The facade's own events are
// collected in one list, so their order can be compared, while each test gathers callback answers
// separately to catch a missing or doubled one. Exceptions the facade swallows end up in the
// inherited list of recorded messages. Many checks sit just before and just after a delay, so
// changing a delay in the facade means changing the times here.
class AdsProviderTest : public ads_test::AdsTest {
 protected:
  void SetUp() override {
    AdsTest::SetUp();
    ads->InterstitialWillShow.Add([this] { events.push_back("WillShow"); });
    ads->InterstitialShowRejected.Add([this] { events.push_back("Rejected"); });
    ads->InterstitialShow.Add([this] { events.push_back("Show"); });
    ads->InterstitialClosed.Add([this] { events.push_back("Closed"); });
    ads->RewardedStarted.Add([this] { events.push_back("RewardedStarted"); });
    ads->RewardedClose.Add([this] { events.push_back("RewardedClose"); });
  }

  std::vector<std::string> events;
};

// A refusal is told by the finished wait alone: the callback is not run, and WillShow is not
// raised because the module declined first.
TEST_F(AdsProviderTest, RefusedInterstitialEndsAtOnceAndNoLaterCloseAnswersIt) {
  module.acceptInterstitial = false;
  int answers = 0;
  auto wait = ads->ShowInterstitialAndWaitEnd("gameScreen_opened", false, [&](bool) { ++answers; });
  EXPECT_TRUE(wait.IsCompleted());
  EXPECT_TRUE(events.empty());
  // A close that belongs to another ad does not reach the refused caller.
  module.InterstitialClosed.Invoke();
  EXPECT_EQ(answers, 0);
}

// Timeline: accepted at 0 s, rejected by 0.5 s because no show event came, and the wait ends at
// its first look at 0.6 s.
TEST_F(AdsProviderTest, AcceptedButNeverShownIsRejectedAndTheWaitEndsAfterItsFirstLook) {
  auto wait = ads->ShowInterstitialAndWaitEnd("winScreen_opened", true, nullptr);
  EXPECT_EQ(events, std::vector<std::string>{"WillShow"});
  Pass(0.5);
  EXPECT_EQ(events, (std::vector<std::string>{"WillShow", "Rejected"}));
  EXPECT_FALSE(wait.IsCompleted());
  Pass(0.1);
  EXPECT_TRUE(wait.IsCompleted());
}

TEST_F(AdsProviderTest, WaitEndsAtTheFirstPollAfterTheCloseAndTheCallbackRunsOnce) {
  std::vector<bool> answers;
  auto wait = ads->ShowInterstitialAndWaitEnd("gameScreen_opened", false, [&](bool r) { answers.push_back(r); });
  // Without this event within the first half second the facade would raise Rejected, as in the
  // test above.
  module.InterstitialShow.Invoke();
  EXPECT_TRUE(ads->IsInterstitial);
  EXPECT_TRUE(ads->IsVideo());
  Pass(3.5);
  module.InterstitialClosed.Invoke();
  module.InterstitialClosed.Invoke();  // a repeated close answers nobody
  // The callback is answered by the close itself, at 3.5 s; the wait notices it at its next poll,
  // at 3.6 s.
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_FALSE(ads->IsVideo());
  EXPECT_FALSE(wait.IsCompleted());
  Pass(0.1);  // 0.6 s + 3 polls of 1 s
  EXPECT_TRUE(wait.IsCompleted());
  EXPECT_EQ(events, (std::vector<std::string>{"WillShow", "Show", "Closed", "Closed"}));
}

TEST_F(AdsProviderTest, InterstitialThatNeverClosesEndsTheWaitAtTheTimeLimit) {
  std::vector<bool> answers;
  auto wait = ads->ShowInterstitialAndWaitEnd("gameScreen_opened", false, [&](bool r) { answers.push_back(r); });
  module.InterstitialShow.Invoke();
  engine::LogCapture log;
  // Stops half a second short of the limit, so the video must still count as running; the next
  // step goes 1.5 s past it.
  Pass(AdsProvider::kInterstitialCloseLimitSeconds - 0.5);
  EXPECT_TRUE(ads->IsVideo());
  Pass(2);
  EXPECT_TRUE(wait.IsCompleted());
  EXPECT_FALSE(ads->IsVideo());
  // Running into the limit still answers true, since the interstitial was shown.
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "sent no close"));
}

// Unlike a refusal, a module that throws does run the callback, with false; the exception stays
// inside the facade and its message is recorded.
TEST_F(AdsProviderTest, ThrowingInterstitialIsRecordedAndAnswersFalse) {
  module.throwIn = "ShowInterstitial";
  std::vector<bool> answers;
  EXPECT_FALSE(ads->ShowInterstitial("gameScreen_opened", false, [&](bool r) { answers.push_back(r); }));
  EXPECT_EQ(answers, std::vector<bool>{false});
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_NE(recorded[0].find("module broke in ShowInterstitial"), std::string::npos);
  EXPECT_TRUE(events.empty());
}

TEST_F(AdsProviderTest, RewardedAnswersASecondAfterTheCloseWhetherItWasWatched) {
  struct Case {
    const char* name;
    bool completed;
  };
  for (const Case c : {Case{"watched", true}, Case{"closed early", false}}) {
    SCOPED_TRACE(c.name);
    std::vector<bool> answers;
    ads->ShowRewardedVideo("hint", [&](bool r) { answers.push_back(r); });
    EXPECT_TRUE(ads->IsRewarded);
    module.RewardedShow.Invoke("net");
    if (c.completed) module.RewardedComplete.Invoke("net");
    module.RewardedClose.Invoke();
    module.RewardedComplete.Invoke("net");  // too late to count
    // The answer is due one second after the close: at 0.9 s it is still held back and the video
    // counts as running, at 1.1 s it is given.
    Pass(0.9);
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(ads->IsVideo());
    Pass(0.2);
    EXPECT_EQ(answers, std::vector<bool>{c.completed});
    EXPECT_FALSE(ads->IsRewarded);
  }
}

TEST_F(AdsProviderTest, ARewardIsPaidOnceWhateverTheModuleRepeats) {
  int paid = 0;
  // Adding the bool counts 1 for a watched answer and 0 otherwise, so the sum is the number of
  // rewards paid.
  ads->ShowRewardedVideo("hint", [&](bool watched) { paid += watched; });
  module.RewardedComplete.Invoke("net");
  module.RewardedClose.Invoke();
  module.RewardedClose.Invoke();
  Pass(0.5);
  // This close falls inside the answer delay, and the long pass that follows also covers the time
  // limit; neither may pay again.
  module.RewardedClose.Invoke();
  Pass(AdsProvider::kRewardedCloseLimitSeconds + 2);
  EXPECT_EQ(paid, 1);
}

TEST_F(AdsProviderTest, NewRequestDuringTheAnswerDelayKeepsBothAnswers) {
  std::vector<std::string> answers;
  ads->ShowRewardedVideo("first", [&](bool r) { answers.push_back(std::string("first:") + (r ? "1" : "0")); });
  module.RewardedComplete.Invoke("net");
  module.RewardedClose.Invoke();
  Pass(0.5);
  ads->ShowRewardedVideo("second", [&](bool r) { answers.push_back(std::string("second:") + (r ? "1" : "0")); });
  // Now 1.1 s after the first close and 0.6 s after the second request: the first answer is due
  // and must not clear the state of the second.
  Pass(0.6);
  EXPECT_EQ(answers, std::vector<std::string>{"first:1"});
  EXPECT_TRUE(ads->IsRewarded);  // the second one still runs
  module.RewardedClose.Invoke();
  Pass(1.1);
  // The second gets 0 because the completion belonged to the first video and is not carried over.
  EXPECT_EQ(answers, (std::vector<std::string>{"first:1", "second:0"}));
  EXPECT_FALSE(ads->IsRewarded);
}

TEST_F(AdsProviderTest, ThrowingRewardedLeavesNothingMarkedAsShowing) {
  module.throwIn = "ShowRewardedVideo";
  std::vector<bool> answers;
  ads->ShowRewardedVideo("hint", [&](bool r) { answers.push_back(r); });
  EXPECT_EQ(answers, std::vector<bool>{false});
  EXPECT_FALSE(ads->IsRewarded);
  EXPECT_FALSE(ads->IsVideo());
  // Checked before the awaiting call below, which makes the module throw once more.
  EXPECT_EQ(recorded.size(), 1u);
  // The awaiting form answers false at its first look.
  auto wait = ads->ShowRewardAndWaitEnd("hint");
  Pass(0.6);
  ASSERT_TRUE(wait.IsCompleted());
  EXPECT_FALSE(wait.Result());
}

TEST_F(AdsProviderTest, RewardAndWaitEndReturnsTheAnswerOrFalseAtTheTimeLimit) {
  auto watched = ads->ShowRewardAndWaitEnd("hint");
  module.RewardedComplete.Invoke("net");
  Pass(2);
  module.RewardedClose.Invoke();
  // Long enough for the one-second answer delay after the close and for the wait to see the
  // answer.
  Pass(2.1);
  ASSERT_TRUE(watched.IsCompleted());
  EXPECT_TRUE(watched.Result());

  // No close ever: the limit answers, not watched.
  auto never = ads->ShowRewardAndWaitEnd("hint");
  Pass(AdsProvider::kRewardedCloseLimitSeconds + 1.5);
  ASSERT_TRUE(never.IsCompleted());
  EXPECT_FALSE(never.Result());
  EXPECT_FALSE(ads->IsVideo());
}

TEST_F(AdsProviderTest, OfflineDeviceHasNoRewardedVideoWithoutAskingTheModule) {
  EXPECT_TRUE(ads->IsRewardedReady("hint"));
  Offline();
  // The online question above was noted too; clearing it lets the empty list prove that the module
  // was not asked.
  module.calls.clear();
  EXPECT_FALSE(ads->IsRewardedReady("hint"));
  EXPECT_TRUE(module.calls.empty());
}

// The flag given to HideBanner decides what a resume does: after false the banner returns about a
// second later, after true it stays hidden until ShowBanner(true).
TEST_F(AdsProviderTest, BannerResumeFollowsTheAppsChoice) {
  EXPECT_FLOAT_EQ(ads->BannerHeight(), 150);
  ads->HideBanner(false);
  module.calls.clear();
  controller->OnAppPaused.Invoke(true);
  controller->OnAppPaused.Invoke(false);
  Pass(0.9);
  EXPECT_TRUE(module.calls.empty());
  Pass(0.2);
  EXPECT_EQ(module.calls, std::vector<std::string>{"ShowBanner()"});

  ads->HideBanner(true);
  EXPECT_TRUE(ads->IsBannerHidden());
  module.calls.clear();
  controller->OnAppPaused.Invoke(false);
  Pass(1.5);
  EXPECT_TRUE(module.calls.empty());
  ads->ShowBanner(true);
  EXPECT_FALSE(ads->IsBannerHidden());
}

// Each round makes one operation throw and still calls them all, so exactly one record shows that
// the others were unaffected.
TEST_F(AdsProviderTest, EveryGuardedCallAnswersItsSafeDefaultWhenTheModuleThrows) {
  for (const char* op : {"BannerHeight", "IsInterstitialReady", "IsRewardedReady", "ShowBanner", "HideBanner",
                         "CacheRewarded", "SetAdsEnable", "SetAdsSoundsMuted", "UpdateBannerPosition"}) {
    SCOPED_TRACE(op);
    module.throwIn = op;
    recorded.clear();
    EXPECT_FLOAT_EQ(ads->BannerHeight(), module.throwIn == "BannerHeight" ? 0.0f : 150.0f);
    EXPECT_EQ(ads->IsInterstitialReady(), module.throwIn != "IsInterstitialReady");
    EXPECT_EQ(ads->IsRewardedReady("x"), module.throwIn != "IsRewardedReady");
    // An explicit string is needed: a plain literal would convert to bool and pick the other
    // overload.
    ads->ShowBanner(std::string());
    ads->HideBanner();
    ads->CacheRewarded();
    ads->SetAdsEnable(true);
    ads->SetAdsSoundsMuted(true);
    ads->UpdateBannerPosition();
    EXPECT_EQ(recorded.size(), 1u);
  }
}

TEST_F(AdsProviderTest, InitModuleCachesARewardedVideoAndAFacadeWithoutModuleAnswersDefaults) {
  ads->InitModule();
  EXPECT_EQ(module.calls, (std::vector<std::string>{"InitModule", "CacheRewarded"}));

  auto bare = engine::GameObject::Create("Bare")->AddComponent<AdsProvider>();
  // InitModule is the exception among these calls: without a module it throws to its caller, while
  // the rest answer defaults.
  EXPECT_THROW(bare->InitModule(), std::logic_error);
  EXPECT_FALSE(bare->ShowInterstitial("p", false, nullptr));
  EXPECT_FLOAT_EQ(bare->BannerHeight(), 0);
  EXPECT_FALSE(bare->IsVideo());
}

}  // namespace
