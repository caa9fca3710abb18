/*
 * Stands between the game and one bound ads module: requests go down through Guarded, which turns
 * a missing module or an exception into a fallback value, and module events come back through
 * handlers that update the flags before or while passing them on. Each interstitial and rewarded
 * request leaves its callback in a slot until a close, a failure or a time limit settles it.
 * Counters let delayed tasks recognise that a newer ad has replaced theirs. SetInstantiate must
 * run before InitModule and before the requests.
 */
#include "platform/ads_provider.h"

#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "catalogue/internet_connection.h"
#include "core/crash_reporter.h"
#include "core/ddebug.h"
#include "core/system_extends.h"
#include "engine/scheduler.h"
#include "shell/main_manager.h"

namespace platform {

using core::DDebug;
using core::SystemExtends;

namespace {

void Record(const char* what, const std::string& why) {
  const std::string message = std::string("AdsProvider.") + what + " failed: " + why;
  DDebug::LogError(message);
  core::CrashReporter::RecordException(message);
}

// Takes the callback out of its slot and answers it, so it runs once.
void Answer(IAdsProvider::ResultCallback& slot, bool result) {
  auto callback = std::exchange(slot, nullptr);
  SystemExtends::SafeInvoke(callback, result);
}

}  // namespace

// Runs the call on the bound module and returns its result. With no module, or when the call
// throws, the problem is recorded and the fallback returned, so module exceptions do not reach the
// game. R is deduced from the fallback, which therefore needs the exact type, such as 0.0f for a
// float.
template <class R, class F>
R AdsProvider::Guarded(const char* what, R fallback, F&& call) {
  IAdsProvider* module = Module();
  if (!module) {
    Record(what, "no ads module is bound");
    return fallback;
  }
  try {
    return call(*module);
  } catch (const std::exception& e) {
    Record(what, e.what());
  } catch (...) {
    Record(what, "unknown exception");
  }
  return fallback;
}

// Returns true only if the call ran to its end, which lets ShowRewardedVideo tell a failed start
// from a successful one.
template <class F>
bool AdsProvider::GuardedVoid(const char* what, F&& call) {
  return Guarded(what, false, [&](IAdsProvider& module) {
    call(module);
    return true;
  });
}

// A module that is not an engine component has no handle to consult, so its plain pointer is
// returned. For a component the handle decides: once it yields null, callers see no module instead
// of using a dead pointer.
IAdsProvider* AdsProvider::Module() const {
  if (m_moduleComponent == nullptr) return m_module;
  return m_moduleComponent.get() ? m_module : nullptr;
}

void AdsProvider::SetInstantiate(IAdsProvider* mod) {
  m_module = mod;
  m_moduleComponent = engine::Ref(dynamic_cast<engine::Component*>(mod));
  // Dropping the old subscriptions first keeps a second bind from delivering events twice or from
  // the previous module.
  m_moduleEvents.Clear();
  if (!mod) {
    DDebug::LogError("AdsProvider.SetInstantiate: no module");
    return;
  }
  m_moduleEvents += mod->BannerClick.Subscribe(RaiseWith(BannerClick));
  m_moduleEvents += mod->InterstitialShow.Subscribe([this] { OnInterstitialShowModuleHandler(); });
  m_moduleEvents += mod->InterstitialHide.Subscribe([this](const std::string& v) { OnInterstitialHideModuleHandler(v); });
  m_moduleEvents += mod->InterstitialClick.Subscribe(RaiseWith(InterstitialClick));
  m_moduleEvents += mod->InterstitialClosed.Subscribe([this] { OnInterstitialClosedModuleHandler(); });
  m_moduleEvents += mod->RewardedShow.Subscribe([this](const std::string& n) { OnRewardedShownModuleHandler(n); });
  m_moduleEvents += mod->RewardedComplete.Subscribe([this](const std::string& n) { OnRewardedCompletedModuleHandler(n); });
  m_moduleEvents += mod->RewardedClose.Subscribe([this] { OnRewardedCloseModuleHandler(); });
  // The pause subscription needs a MainManager at the moment of binding; without one, returning to
  // the app does not bring the banner back.
  if (auto* controller = shell::MainManager::Instance())
    m_pause = controller->OnAppPaused.Subscribe([this](bool paused) { OnAppPaused(paused); });
}

void AdsProvider::OnDestroy() {
  m_moduleEvents.Clear();
  m_pause.Reset();
}

// Not guarded, unlike the other requests: exceptions go to the caller, and InitNuveAds logs them.
// If the module's start throws, no rewarded video is cached.
void AdsProvider::InitModule() {
  IAdsProvider* module = Module();
  if (!module) throw std::logic_error("AdsProvider.InitModule: no ads module is bound");
  module->InitModule();
  module->CacheRewarded();
}

void AdsProvider::SetAdsEnable(bool enable) {
  GuardedVoid("SetAdsEnable", [&](IAdsProvider& m) { m.SetAdsEnable(enable); });
}

// ---- banner ----

void AdsProvider::ShowBanner(const std::string& placement) {
  GuardedVoid("ShowBanner", [&](IAdsProvider& m) { m.ShowBanner(placement); });
}

void AdsProvider::HideBanner() {
  GuardedVoid("HideBanner", [](IAdsProvider& m) { m.HideBanner(); });
}

// Only saveState changes the remembered wish. A string literal would select this overload, since
// pointer to bool is a built-in conversion, so placements must be passed as std::string.
void AdsProvider::ShowBanner(bool saveState) {
  ShowBanner(std::string());
  if (saveState) m_bannerHidden = false;
}

// With saveState false the banner is hidden only for now: the next return to the app shows it
// again.
void AdsProvider::HideBanner(bool saveState) {
  HideBanner();
  if (saveState) m_bannerHidden = true;
}

void AdsProvider::UpdateBannerPosition() {
  GuardedVoid("UpdateBannerPosition", [](IAdsProvider& m) { m.UpdateBannerPosition(); });
}

float AdsProvider::BannerHeight() {
  return Guarded("BannerHeightNative", 0.0f, [](IAdsProvider& m) { return m.BannerHeight(); });
}

void AdsProvider::OnAppPaused(bool paused) {
  if (paused || m_bannerHidden) return;
  StartTask(ResumeBanner());
}

engine::Task<void> AdsProvider::ResumeBanner() {
  co_await engine::SecondsRealtime(kBannerResumeSeconds);
  // Checked again because the banner may have been hidden for good during the wait. Passing false
  // leaves the remembered wish alone.
  if (!m_bannerHidden) ShowBanner(false);
}

// ---- interstitial ----

bool AdsProvider::IsInterstitialReady() {
  return Guarded("IsInterstitialReady", false, [](IAdsProvider& m) { return m.IsInterstitialReady(); });
}

// Has three outcomes. A missing module or an exception answers the callback with false and returns
// false; a refusal returns false and drops the callback unanswered; an accepted ad returns true
// and leaves the callback waiting for the close.
bool AdsProvider::ShowInterstitial(const std::string& placement, bool withRD, ResultCallback callback) {
  m_intersitialFinishedCallback = std::move(callback);
  DDebug::LogFormat("ShowInterstitial placement={0} withRateDialog={1}", placement, withRD);
  // Guarded returns false both for a failure and for a refusal. This flag is cleared only after
  // the module has returned, so it separates the two, and it stays true if there is no module.
  bool threw = true;
  const bool accepted = Guarded("ShowInterstitial", false, [&](IAdsProvider& m) {
    const bool shown = m.ShowInterstitial(placement, withRD, nullptr);
    threw = false;
    return shown;
  });
  if (threw) {
    Answer(m_intersitialFinishedCallback, false);
    return false;
  }
  if (!accepted) {
    // Nothing will close: a later ad's close must not answer this caller.
    m_intersitialFinishedCallback = nullptr;
    return false;
  }
  SystemExtends::SafeInvoke(InterstitialWillShow);
  StartTask(RejectionCheck());
  return true;
}

// An accepted request can still show nothing. If neither kind of ad is marked as showing after the
// wait, listeners are told of the rejection; the stored callback is not touched.
engine::Task<void> AdsProvider::RejectionCheck() {
  co_await engine::SecondsRealtime(kRejectionCheckSeconds);
  if (!IsInterstitial && !IsRewarded) SystemExtends::SafeInvoke(InterstitialShowRejected);
}

engine::Task<void> AdsProvider::ShowInterstitialAndWaitEnd(std::string placement, bool withRD,
                                                           ResultCallback callback) {
  auto self = engine::Ref(this);
  if (!ShowInterstitial(placement, withRD, std::move(callback))) co_return;
  // IsInterstitial is set by the module's show event, not by the request, so polling at once could
  // end before the ad appears.
  co_await engine::SecondsRealtime(kFirstLookSeconds);
  // The close limit clears IsInterstitial, so this ends whatever the module does.
  while (Alive(self) && self->IsInterstitial) co_await engine::SecondsRealtime(kPollSeconds);
}

void AdsProvider::OnInterstitialShowModuleHandler() {
  DDebug::Log("AdsProvider.OnInterstitialShowModuleHandler");
  IsInterstitial = true;
  // Each show gets its own number, which its timer keeps to recognise the ad it was started for.
  StartTask(InterstitialCloseLimit(++m_interstitialShown));
  SystemExtends::SafeInvoke(InterstitialShow);
}

void AdsProvider::OnInterstitialHideModuleHandler(const std::string& value) {
  SystemExtends::SafeInvoke(InterstitialHide, value);
}

void AdsProvider::OnInterstitialClosedModuleHandler() {
  DDebug::Log("AdsProvider.OnInterstitialClosedModuleHandler");
  // Cleared before the listeners and the callback run, so they already see the ad as gone.
  IsInterstitial = false;
  SystemExtends::SafeInvoke(InterstitialClosed);
  Answer(m_intersitialFinishedCallback, true);
}

// Treats an ad as closed if its close never comes. The number protects a later ad: if ad 3 has
// closed and ad 4 is showing when the timer of ad 3 ends, 3 differs from 4 and nothing happens.
engine::Task<void> AdsProvider::InterstitialCloseLimit(std::uint64_t shown) {
  co_await engine::SecondsRealtime(kInterstitialCloseLimitSeconds);
  if (!IsInterstitial || shown != m_interstitialShown) co_return;
  DDebug::LogError("AdsProvider: the interstitial sent no close within " +
                   std::to_string(static_cast<int>(kInterstitialCloseLimitSeconds)) + " s; taken as closed");
  OnInterstitialClosedModuleHandler();
}

// ---- rewarded video ----

void AdsProvider::CacheRewarded() {
  GuardedVoid("CacheRewarded", [](IAdsProvider& m) { m.CacheRewarded(); });
}

bool AdsProvider::IsRewardedReady(const std::string& placement) {
  // Being offline is an ordinary no: the module is not asked and no failure is recorded.
  if (!catalogue::InternetConnection::IsAvailable()) return false;
  return Guarded("IsRewardedReady", false, [&](IAdsProvider& m) { return m.IsRewardedReady(placement); });
}

void AdsProvider::ShowRewardedVideo(const std::string& placement, ResultCallback callback) {
  SystemExtends::SafeInvoke(RewardedStarted);
  // A request still waiting for its close is answered as not watched.
  Answer(m_rewardedCompleteCallback, false);
  // The new number makes the timers and delayed answers of earlier requests stale.
  const std::uint64_t request = ++m_rewardedRequest;
  m_rewardedCompleteCallback = std::move(callback);
  // The state is prepared before the module is called, so events raised from inside that call
  // already apply to this request.
  IsRewarded = true;
  IsRewardedFinished = false;
  m_rewardedClosed = false;
  DDebug::Log("ShowRewardedVideo placement=" + placement);
  if (!GuardedVoid("ShowRewardedVideo", [&](IAdsProvider& m) { m.ShowRewardedVideo(placement, nullptr); })) {
    // Nothing is on screen: nothing may stay marked as showing.
    EndRewarded(false);
    return;
  }
  StartTask(RewardedCloseLimit(request));
}

void AdsProvider::OnRewardedShownModuleHandler(const std::string& network) {
  DDebug::Log("AdsProvider.OnRewardedShownModuleHandler");
  IsRewarded = true;
  IsRewardedFinished = false;
  SystemExtends::SafeInvoke(RewardedShow, network);
}

void AdsProvider::OnRewardedCompletedModuleHandler(const std::string& network) {
  DDebug::Log("AdsProvider.OnRewardedCompletedModuleHandler");
  SystemExtends::SafeInvoke(RewardedComplete, network);
  IsRewardedFinished = true;
}

// RewardedClose is raised for each close the module sends, but only the first close of a request
// leads to an answer. The result and the callback are handed to the delayed task by value, so a
// request started during the wait cannot change them.
void AdsProvider::OnRewardedCloseModuleHandler() {
  DDebug::Log("AdsProvider.OnRewardedCloseModuleHandler");
  SystemExtends::SafeInvoke(RewardedClose);
  if (m_rewardedClosed) return;  // this request's close was taken already
  m_rewardedClosed = true;
  // Watched means completed before the close; the slot is emptied now, so a
  // second close or a new request cannot answer it again.
  StartTask(AnswerRewardedAfterClose(m_rewardedRequest, IsRewardedFinished,
                                     std::exchange(m_rewardedCompleteCallback, nullptr)));
}

engine::Task<void> AdsProvider::AnswerRewardedAfterClose(std::uint64_t request, bool finished,
                                                         ResultCallback callback) {
  co_await engine::SecondsRealtime(kRewardedAnswerSeconds);
  // If request 5 starts while the answer to request 4 is waiting, 4 differs from 5 and IsRewarded
  // stays set for the new video. The callback of request 4 still gets its own result.
  if (request == m_rewardedRequest) IsRewarded = false;
  SystemExtends::SafeInvoke(callback, finished);
}

// Ends the current request at once, without the delay of a normal close. Marking it closed first
// means that a late close from the module raises its event but answers nothing.
void AdsProvider::EndRewarded(bool finished) {
  m_rewardedClosed = true;
  IsRewarded = false;
  Answer(m_rewardedCompleteCallback, finished);
}

engine::Task<void> AdsProvider::RewardedCloseLimit(std::uint64_t request) {
  co_await engine::SecondsRealtime(kRewardedCloseLimitSeconds);
  // Does nothing if a newer request has begun or this one was closed in time.
  if (request != m_rewardedRequest || m_rewardedClosed) co_return;
  DDebug::LogError("AdsProvider: the rewarded video sent no close within " +
                   std::to_string(static_cast<int>(kRewardedCloseLimitSeconds)) + " s; taken as closed");
  // A video that completed but never closed still counts as watched.
  EndRewarded(IsRewardedFinished);
}

engine::Task<bool> AdsProvider::ShowRewardAndWaitEnd(std::string placement) {
  auto self = engine::Ref(this);
  // Shared with the callback, which may run after this coroutine has ended and must not write into
  // its frame.
  auto result = std::make_shared<std::optional<bool>>();
  ShowRewardedVideo(placement, [result](bool watched) { *result = watched; });
  co_await engine::SecondsRealtime(kFirstLookSeconds);
  // The component may have been destroyed during the wait, so its members are read only after this
  // test. Without an answer the result is false.
  if (!Alive(self)) co_return result->value_or(false);
  // IsRewarded is set by the request itself, so finding it cleared means the request has already
  // ended, for instance because the module failed to start the video.
  if (!self->IsRewarded) co_return result->value_or(false);
  // The close limit answers the request, so this ends whatever the module does.
  while (Alive(self) && !result->has_value()) co_await engine::SecondsRealtime(kPollSeconds);
  co_return result->value_or(false);
}

void AdsProvider::SetAdsSoundsMuted(bool mute) {
  GuardedVoid("SetAdsSoundsMuted", [&](IAdsProvider& m) { m.SetAdsSoundsMuted(mute); });
}

}  // namespace platform
