// The rewarded-video offers over the scripted ads module: waiting for a
// video, the offline dialog, the hint offer's rewards and the once-a-day
// triple offer.

#include "platform/premium_model_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/app_data.h"
#include "core/date_time.h"
#include "engine/input/input_injector.h"
#include "native/class_names.h"
#include "tests/platform/ads_test_support.h"

namespace {

using platform::CollectBonusWindows;
using platform::PremiumModelWindow;
using platform::PremiumModelWindowBonus;
using platform::PremiumModelWindowBonusX3;
using Paid = std::vector<std::pair<bool, int>>;

// Plays the rewarded-video offers from tap to payment on a fixed date with a scripted ads module.
// A test opens an offer, taps watch, lets the module finish or break off the video, and then looks
// at the top window and the list of payments. A finished video leads to the collect window or,
// once per date, to the triple offer. Hints are paid when the player collects or declines, so the
// tests also check that nothing was paid earlier.
class PremiumModelWindowTest : public ads_test::RewardedWindowsTest {
 protected:
  void SetUp() override {
    RewardedWindowsTest::SetUp();
    // Noon of 15 March 2026, UTC.
    core::CoreHooks::Get().utcNowTicks = [] { return core::DateTime::Create(2026, 3, 15, 12).ticks; };
  }

  // The hint offer, as the hint button opens it.
  PremiumModelWindowBonus* OpenHintOffer() {
    auto* offer = windows->OpenWindow<PremiumModelWindowBonus>();
    // Each answer is appended, so a double payment shows up as a second entry.
    offer->Init(shell::BonusTypes::Hint, [this](bool granted, int count) { paid.emplace_back(granted, count); }, 1);
    return offer;
  }
  // Watch tapped with a video ready: it is asked for two frames later.
  void WatchReadyVideo(PremiumModelWindow* offer, bool toTheEnd) {
    offer->WatchVideo();
    frames().RunFrames(3);
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller's own
    // checks still run.
    ASSERT_TRUE(ads->IsRewarded);
    module.Play(toTheEnd);
    // Gives the end of the video time to travel through the facade back to the offer.
    Pass(1.1);
  }
  // Counts every call on the host, not only dialogs, which is why the tests clear the calls right
  // before the step they check.
  int DialogsShown() const { return static_cast<int>(host->Calls().size()); }

  Paid paid;
};

TEST_F(PremiumModelWindowTest, OnlineWithoutFillWaitsSevenSecondsThenCollectsOne) {
  module.rewardedReady = false;
  auto* offer = OpenHintOffer();
  offer->WatchVideo();
  EXPECT_TRUE(Waiting(offer));
  // With no video at hand, the tap also asks the module to fetch one.
  EXPECT_NE(std::find(module.calls.begin(), module.calls.end(), "CacheRewarded"), module.calls.end());
  Pass(6.9);
  EXPECT_TRUE(Waiting(offer));
  EXPECT_EQ(Top<CollectBonusWindows>(), nullptr);
  // 6.9 + 0.2 = 7.1 s, just past the wait of seven seconds. The collect window then opens although
  // no video was played.
  Pass(0.2);
  auto* collect = Top<CollectBonusWindows>();
  ASSERT_NE(collect, nullptr);
  EXPECT_EQ(collect->m_xText->text(), "x1");
  EXPECT_TRUE(paid.empty());
  collect->UICollect();
  EXPECT_EQ(paid, (Paid{{true, 1}}));
}

TEST_F(PremiumModelWindowTest, OfflineShowsTheDialogAtOnceAndLeavesNoSpinner) {
  auto* offer = OpenHintOffer();
  Offline();
  host->ClearCalls();
  offer->WatchVideo();
  ASSERT_EQ(DialogsShown(), 1);
  EXPECT_EQ(host->Calls()[0].className, native::classes::kDialogs);
  EXPECT_FALSE(Waiting(offer));
  // Longer than the seven-second wait, so a wait left running would have opened the collect window
  // by now.
  Pass(10);
  EXPECT_TRUE(paid.empty());
  EXPECT_EQ(Top<PremiumModelWindowBonus>(), offer);
}

TEST_F(PremiumModelWindowTest, GoingOfflineWhileWaitingEndsWithTheDialogAndNoReward) {
  module.rewardedReady = false;
  auto* offer = OpenHintOffer();
  offer->WatchVideo();
  Pass(3);
  Offline();
  host->ClearCalls();
  // 3 + 5 = 8 s passes the point where an online wait would have ended in a reward; offline it
  // ends in the dialog instead.
  Pass(5);
  EXPECT_EQ(DialogsShown(), 1);
  EXPECT_FALSE(Waiting(offer));
  EXPECT_TRUE(paid.empty());
}

TEST_F(PremiumModelWindowTest, AnotherWindowOnTopEndsTheWaitQuietly) {
  module.rewardedReady = false;
  auto* offer = OpenHintOffer();
  offer->WatchVideo();
  Pass(2);
  windows->OpenWindow<CollectBonusWindows>();
  Pass(10);
  EXPECT_FALSE(Waiting(offer));
  // The offer and the window opened above it. A third would mean that the wait still ended with
  // its own collect window.
  EXPECT_EQ(windows->OpenedWindows().size(), 2u);
  EXPECT_TRUE(paid.empty());
}

TEST_F(PremiumModelWindowTest, BackKeyOnTheHintOfferTakesOneHintOnce) {
  auto* offer = OpenHintOffer();
  engine::testing::InputInjector::KeyPress(engine::KeyCode::Escape);
  frames().RunFrames(3);
  EXPECT_EQ(paid, (Paid{{true, 1}}));
  EXPECT_FALSE(windows->IsHasOpened());
  offer->UICollect();  // closed already: nothing more is paid
  EXPECT_EQ(paid.size(), 1u);
}

TEST_F(PremiumModelWindowTest, VideoClosedEarlyPaysNothingAndTheOfferStays) {
  // Marks the triple as already used today, so the successful second try leads straight to the
  // collect window.
  core::AppData::BoostDay(PremiumModelWindowBonus::TodayStamp());
  auto* offer = OpenHintOffer();
  WatchReadyVideo(offer, false);
  EXPECT_TRUE(paid.empty());
  EXPECT_FALSE(Waiting(offer));
  EXPECT_EQ(Top<PremiumModelWindowBonus>(), offer);
  WatchReadyVideo(offer, true);  // the player tries again
  ASSERT_NE(Top<CollectBonusWindows>(), nullptr);
}

TEST_F(PremiumModelWindowTest, TripleOfferIsMadeOncePerDate) {
  const int today = PremiumModelWindowBonus::TodayStamp();
  struct Case {
    const char* name;
    int boostDay;
    bool offered;
  };
  // The stamp's last two digits are the day and the two before them the month. On 15 March, today
  // - 100 is 15 February and today % 100 is the bare day 15. Neither equals today's stamp, so the
  // offer is made; only an exact match holds it back.
  for (const Case c : {Case{"tripled today", today, false},
                       Case{"same day last month", today - 100, true},
                       Case{"legacy day of the month", today % 100, true},
                       Case{"never", 0, true}}) {
    SCOPED_TRACE(c.name);
    core::AppData::BoostDay(c.boostDay);
    paid.clear();
    auto* offer = OpenHintOffer();
    WatchReadyVideo(offer, true);
    if (c.offered) {
      ASSERT_NE(Top<PremiumModelWindowBonusX3>(), nullptr);
    } else {
      auto* collect = Top<CollectBonusWindows>();
      ASSERT_NE(collect, nullptr);
      EXPECT_EQ(collect->m_xText->text(), "x1");
    }
    // Windows left from one case would otherwise be on top in the next.
    windows->CloseAll();
  }
}

TEST_F(PremiumModelWindowTest, TripleWatchedPaysThreeAndRemembersTheDate) {
  core::AppData::BoostDay(0);
  WatchReadyVideo(OpenHintOffer(), true);
  auto* triple = Top<PremiumModelWindowBonusX3>();
  ASSERT_NE(triple, nullptr);
  EXPECT_EQ(windows->OpenedWindows().size(), 1u);  // the hint offer made way
  // The single hint's placement is asked for readiness before the triple is offered, while the
  // second video is shown under a placement of its own.
  EXPECT_EQ(module.calls.back(), "IsRewardedReady(hint)");
  WatchReadyVideo(triple, true);
  EXPECT_EQ(module.calls[module.calls.size() - 1], "ShowRewardedVideo(hint_x3)");
  auto* collect = Top<CollectBonusWindows>();
  ASSERT_NE(collect, nullptr);
  EXPECT_EQ(collect->m_xText->text(), "x3");
  collect->UICollect();
  // One payment of three: the triple replaces the single hint and is not added to it.
  EXPECT_EQ(paid, (Paid{{true, 3}}));
  EXPECT_EQ(core::AppData::BoostDay(), PremiumModelWindowBonus::TodayStamp());
}

TEST_F(PremiumModelWindowTest, DecliningTheTripleTakesTheSingleHint) {
  struct Case {
    const char* name;
    bool pause;
  };
  for (const Case c : {Case{"button", false}, Case{"to the background", true}}) {
    SCOPED_TRACE(c.name);
    core::AppData::BoostDay(0);
    paid.clear();
    WatchReadyVideo(OpenHintOffer(), true);
    auto* triple = Top<PremiumModelWindowBonusX3>();
    ASSERT_NE(triple, nullptr);
    if (c.pause) {
      controller->OnAppPaused.Invoke(true);
      // Going to the background already declined the offer, so coming back must not pay again.
      controller->OnAppPaused.Invoke(false);
    } else {
      triple->UICollect();
    }
    EXPECT_EQ(paid, (Paid{{true, 1}}));
    // Declining does not use up the day, as the date is stored only after a tripled reward.
    EXPECT_EQ(core::AppData::BoostDay(), 0);
    windows->CloseAll();
  }
}

TEST_F(PremiumModelWindowTest, PauseDuringTheSecondVideoDoesNotDecline) {
  core::AppData::BoostDay(0);
  WatchReadyVideo(OpenHintOffer(), true);
  auto* triple = Top<PremiumModelWindowBonusX3>();
  ASSERT_NE(triple, nullptr);
  triple->WatchVideo();
  frames().RunFrames(3);
  // This flag sets the case apart from the one above: once the video has started, a pause is part
  // of watching it and must not count as declining.
  ASSERT_TRUE(triple->m_isVideoStarted);
  controller->OnAppPaused.Invoke(true);
  EXPECT_TRUE(paid.empty());
  module.Play(true);
  Pass(1.1);
  ASSERT_NE(Top<CollectBonusWindows>(), nullptr);
}

TEST_F(PremiumModelWindowTest, BaseOfferAnswersItsCallbackOnce) {
  auto* offer = windows->OpenWindow<PremiumModelWindow>();
  std::vector<bool> results;
  int started = 0;
  offer->m_onWatchedVideo = [&](bool done) { results.push_back(done); };
  offer->m_onStartWatchVideo = [&] { ++started; };
  WatchReadyVideo(offer, true);
  EXPECT_EQ(results, std::vector<bool>{true});
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(offer->m_onWatched);
  // The offer is still open and can play another video, but neither the start nor the result
  // callback runs a second time.
  WatchReadyVideo(offer, true);
  EXPECT_EQ(results.size(), 1u);
  EXPECT_EQ(started, 1);
}

TEST_F(PremiumModelWindowTest, AwaitedStepRunsBeforeTheVideo) {
  auto* offer = windows->OpenWindow<PremiumModelWindow>();
  bool stepDone = false;
  // The waiter is kept in the offer while its coroutine runs, and stepDone lives until the end of
  // the test, so the capture by reference stays valid across the wait.
  offer->_beforeVideoWaiter = [&]() -> engine::Task<void> {
    co_await engine::Seconds(0.5);
    stepDone = true;
  };
  offer->WatchVideo();
  // Three frames are enough for a ready video to start in the other tests, so no video here means
  // the step is holding it back. The 0.6 s below outlasts the step's 0.5 s.
  frames().RunFrames(3);
  EXPECT_FALSE(ads->IsRewarded);
  Pass(0.6);
  EXPECT_TRUE(stepDone);
  EXPECT_TRUE(ads->IsRewarded);
}

}  // namespace
