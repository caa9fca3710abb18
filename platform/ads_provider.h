#pragma once
// AdsProvider: the app's one way to advertising. A component on its own
// object of "Initializing", alive for the run and reached as
// MainManager::Instance()->AdsProvider(). It binds one ads module
// (SetInstantiate), keeps what the app asks about (an interstitial or a
// rewarded video on screen, a video watched to the end, the app's choice to
// keep the banner hidden), turns the module's notifications into its own
// events, and shields callers from the module: a call that throws is
// recorded with the crash reporter and answered with a safe default.
//
//   co_await ads->ShowInterstitialAndWaitEnd("gameScreen_opened", false, nullptr);
//   const bool watched = co_await ads->ShowRewardAndWaitEnd("hint");
//
// Each result callback is taken out of its slot before it runs, so it runs
// once. A close the module never sends ends the waits after a time limit
// (the video then counts as closed). Every wait is in real time, so game
// time standing still never holds an ad's wait. Main thread only.

#include <cstdint>
#include <string>

#include "engine/event.h"
#include "engine/object.h"
#include "engine/task.h"
#include "platform/i_ads_provider.h"

namespace platform {

class AdsProvider : public engine::Component, public IAdsProvider {
 public:
  // After an accepted interstitial: the check that it came up.
  static constexpr double kRejectionCheckSeconds = 0.5;
  // The waits' first look, and their poll.
  static constexpr double kFirstLookSeconds = 0.6;
  static constexpr double kPollSeconds = 1.0;
  // From a rewarded close to its answer; from resume to the banner.
  static constexpr double kRewardedAnswerSeconds = 1.0;
  static constexpr double kBannerResumeSeconds = 1.0;
  // How long an interstitial or a rewarded video may stay up without its close.
  static constexpr double kInterstitialCloseLimitSeconds = 60.0;
  static constexpr double kRewardedCloseLimitSeconds = 120.0;

  // An interstitial is on screen.
  bool IsInterstitial = false;
  // A rewarded video was asked for and its close is not processed yet.
  bool IsRewarded = false;
  // The current rewarded video was watched to the end.
  bool IsRewardedFinished = false;
  bool IsVideo() const { return IsInterstitial || IsRewarded; }

  // The facade's own events beside the module's nine (RewardedClick is
  // never raised: the module's is not followed).
  engine::Event<> InterstitialWillShow;
  engine::Event<> InterstitialShowRejected;
  engine::Event<> RewardedStarted;

  // Binds the module (a component, or any object that outlives the
  // facade) and follows its events and the app's pause and resume.
  void SetInstantiate(IAdsProvider* mod);
  IAdsProvider* Module() const;

  // The module's InitModule and CacheRewarded, unguarded.
  void InitModule() override;
  void SetAdsEnable(bool enable) override;

  // ---- banner ----
  // The app's choice (HideBanner(true)), not the module's state.
  bool IsBannerHidden() override { return m_bannerHidden; }
  void ShowBanner(const std::string& placement) override;
  void HideBanner() override;
  // With saveState the app's choice is changed too.
  void ShowBanner(bool saveState);
  void HideBanner(bool saveState);
  void UpdateBannerPosition() override;
  // Screen pixels; 0 when the module fails.
  float BannerHeight() override;

  // ---- interstitial ----
  bool IsInterstitialReady() override;
  bool ShowInterstitial(const std::string& placement, bool withRD, ResultCallback callback) override;
  // Shows one and ends once it is closed (or did not come up); never fails.
  engine::Task<void> ShowInterstitialAndWaitEnd(std::string placement, bool withRD, ResultCallback callback);

  // ---- rewarded video ----
  void CacheRewarded() override;
  // False at once when the device is offline.
  bool IsRewardedReady(const std::string& placement) override;
  // The callback gets true 1 s after the close when the video was watched
  // to the end, else false.
  void ShowRewardedVideo(const std::string& placement, ResultCallback callback) override;
  engine::Task<bool> ShowRewardAndWaitEnd(std::string placement);
  void SetAdsSoundsMuted(bool mute) override;

 protected:
  void OnDestroy() override;
  virtual void OnInterstitialHideModuleHandler(const std::string& value);

 private:
  void OnInterstitialShowModuleHandler();
  void OnInterstitialClosedModuleHandler();
  void OnRewardedShownModuleHandler(const std::string& network);
  void OnRewardedCompletedModuleHandler(const std::string& network);
  void OnRewardedCloseModuleHandler();
  void OnAppPaused(bool paused);
  // Ends the current rewarded request at once: nothing stays marked as
  // showing, and its callback (taken out first) gets `finished`.
  void EndRewarded(bool finished);

  engine::Task<void> RejectionCheck();
  engine::Task<void> AnswerRewardedAfterClose(std::uint64_t request, bool finished, ResultCallback callback);
  engine::Task<void> RewardedCloseLimit(std::uint64_t request);
  engine::Task<void> InterstitialCloseLimit(std::uint64_t shown);
  engine::Task<void> ResumeBanner();

  // Runs `call` on the module; a throw (or no module) is recorded and
  // answered with `fallback`.
  template <class R, class F>
  R Guarded(const char* what, R fallback, F&& call);
  template <class F>
  bool GuardedVoid(const char* what, F&& call);

  IAdsProvider* m_module = nullptr;
  engine::Handle<engine::Component> m_moduleComponent;  // set when the module is a component
  ResultCallback m_intersitialFinishedCallback;
  ResultCallback m_rewardedCompleteCallback;
  bool m_bannerHidden = false;
  std::uint64_t m_rewardedRequest = 0;      // advanced by each ShowRewardedVideo
  bool m_rewardedClosed = true;             // the current request's close was taken
  std::uint64_t m_interstitialShown = 0;    // advanced by each show notification
  engine::Subscriptions m_moduleEvents;
  engine::Subscription m_pause;
};

}  // namespace platform
