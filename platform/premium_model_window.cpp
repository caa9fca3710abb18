/*
 * Carries a press of the watch button through to a paid reward. WatchVideo picks how long to wait,
 * WaitReward or ShowVideoNow runs the start hook and asks for the video, and the answer arrives in
 * the virtual OnWatch, where each window type settles what it is worth. Rewards travel through
 * callback slots: the triple offer pays into the hint offer, which pays its own caller. The waits
 * are coroutines that look at the button after each one-second pause, so clearing its waiting
 * state also stops them.
 */
#include "platform/premium_model_window.h"

#include <utility>

#include "catalogue/internet_connection.h"
#include "core/app_data.h"
#include "core/date_time.h"
#include "core/ddebug.h"
#include "core/device_tools.h"
#include "core/game_config.h"
#include "core/system_extends.h"
#include "engine/scheduler.h"
#include "platform/ads_provider.h"
#include "platform/collect_bonus_windows.h"
#include "platform/dialog_tool_wrapper.h"
#include "shell/windows_manager.h"

namespace platform {

using core::DDebug;
using core::SystemExtends;

namespace {

AdsProvider* Ads() {
  auto* controller = shell::MainManager::Instance();
  return controller ? controller->AdsProvider() : nullptr;
}

bool Online() { return catalogue::InternetConnection::IsAvailable(); }

bool RewardedReady(const std::string& placement) {
  auto* ads = Ads();
  return ads && ads->IsRewardedReady(placement);
}

void ShowNotLoaded() {
  DialogToolWrapper::ShowCustomDialog(shell::LocalizeKeys::ads_video_not_loaded, shell::LocalizeKeys::ok);
}

constexpr bool IsMobilePlatform() { return core::DeviceTools::IsAndroid || core::DeviceTools::IsIos; }

}  // namespace

// ---- the watch flow ----

void PremiumModelWindow::Init() {
  shell::BaseWindow::Init();
  SetButtonWaiting(false);
}

void PremiumModelWindow::SetButtonWaiting(bool waiting) {
  if (auto* button = m_buttonWithWaiting.get()) button->SetWaitingState(waiting);
}

bool PremiumModelWindow::ButtonWaiting() const {
  auto* button = m_buttonWithWaiting.get();
  return button && button->IsAnimating();
}

void PremiumModelWindow::StartHook() {
  auto hook = std::exchange(m_onStartWatchVideo, nullptr);
  SystemExtends::SafeInvoke(hook);
}

void PremiumModelWindow::WatchVideo() {
  m_onWatched = false;
  if (!Online()) {
    ShowNotLoaded();
    SetButtonWaiting(false);
    return;
  }
  // Outside Android and iOS, WaitReward(1) pauses once; if no video is ready by then, NoVideo
  // reports success while online.
  if (!IsMobilePlatform()) {
    StartTask(WaitReward(kEditorWaitSeconds));
    return;
  }
  if (!RewardedReady(rewarded_placement)) {
    if (auto* ads = Ads()) ads->CacheRewarded();
    StartTask(WaitReward(kMobileWaitSeconds));
  } else if (_beforeVideoWaiter) {
    // A ready video needs no waiting, but only WaitReward awaits _beforeVideoWaiter, so the flow
    // goes through it with zero seconds.
    StartTask(WaitReward(0));
  } else {
    StartTask(ShowVideoNow());
  }
}

engine::Task<void> PremiumModelWindow::ShowVideoNow() {
  StartHook();
  co_await engine::Frames(2);
  if (auto* ads = Ads()) RequestVideo(*ads);
}

void PremiumModelWindow::RequestVideo(AdsProvider& ads) {
  // The handle is resolved when the answer comes, so a window that has gone by then is skipped.
  ads.ShowRewardedVideo(rewarded_placement, [self = engine::Ref(this)](bool done) {
    if (auto* window = self.get()) window->OnWatch(done);
  });
}

// A window opened over this one ends the wait and clears the spinner. With no button set,
// ButtonWaiting is false and a wait ends after its first pause.
bool PremiumModelWindow::StillWaiting() {
  auto* windows = shell::WindowsManager::Instance();
  if (ButtonWaiting() && windows && windows->IsLastWindow(this)) return true;
  if (ButtonWaiting()) SetButtonWaiting(false);
  return false;
}

void PremiumModelWindow::NoVideo() {
  if (Online()) {
    OnWatch(true);
    return;
  }
  ShowNotLoaded();
  SetButtonWaiting(false);
}

// secondsToWait is one budget for both loops: of 7 seconds, a video that is ready after 3 leaves 4
// for its answer.
engine::Task<void> PremiumModelWindow::WaitReward(int secondsToWait) {
  SetButtonWaiting(true);
  while (secondsToWait > 0 && !RewardedReady(rewarded_placement)) {
    --secondsToWait;
    co_await engine::Seconds(1.0);
    // Leaving here reports no result, so the result callback stays in its slot for the next watch
    // request.
    if (!StillWaiting()) co_return;
  }
  if (!RewardedReady(rewarded_placement)) {
    NoVideo();
    co_return;
  }

  StartHook();
  co_await engine::Frames(2);
  if (_beforeVideoWaiter) {
    auto before = _beforeVideoWaiter();
    co_await before;
  }
  auto* ads = Ads();
  if (!ads) co_return;
  RequestVideo(*ads);

  // A video that runs answers through OnWatch when it closes.
  if (m_onWatched) co_return;
  while (!ads->IsRewarded && secondsToWait > 0) {
    --secondsToWait;
    co_await engine::Seconds(1.0);
    if (!StillWaiting()) co_return;
    // Looked up again after the pause rather than kept, since the controller may have gone in the
    // meantime.
    ads = Ads();
    if (!ads) co_return;
  }
  // OnWatch may have run during the pauses; testing m_onWatched keeps NoVideo from reporting a
  // second result.
  if (!m_onWatched && !ads->IsRewarded) NoVideo();
}

void PremiumModelWindow::OnWatch(bool done) {
  if (IsDestroyed()) return;
  m_onWatched = true;
  auto callback = std::exchange(m_onWatchedVideo, nullptr);
  SystemExtends::SafeInvoke(callback, done);
  if (!done) {
    DDebug::Log("closed video");
    SetButtonWaiting(false);
  }
}

// ---- the hint offer ----

int PremiumModelWindowBonus::TodayStamp() {
  const core::DateTime today = core::DateTime::Now();
  // 7 March 2024 gives 20240307, so stamps are equal only for the same day.
  return today.Year() * 10000 + today.Month() * 100 + today.Day();
}

void PremiumModelWindowBonus::Init(shell::BonusTypes bonusType, std::function<void(bool, int)> onWatchedVideo,
                                   int bonusCount) {
  if (IsDestroyed()) return;
  m_bonusType = bonusType;
  m_onWatchedVideoForBonus = std::move(onWatchedVideo);
  m_bonusCount = bonusCount;
}

// The collect button, the back key, the collect window and the triple offer can all end here; the
// first takes the callback and later ones find the slot empty.
void PremiumModelWindowBonus::Pay(bool granted, int count) {
  auto callback = std::exchange(m_onWatchedVideoForBonus, nullptr);
  SystemExtends::SafeInvoke(callback, granted, count);
}

void PremiumModelWindowBonus::UICollect() {
  Pay(true, 1);
  Close();
}

void PremiumModelWindowBonus::OnWatch(bool done) {
  m_onWatched = true;
  if (!done) {
    SetButtonWaiting(false);
    return;
  }
  const int today = TodayStamp();
  const int last = core::AppData::BoostDay();
  const core::GameConfig* config = core::GameConfig::Instance();
  const bool always = config && config->TestX3Boosts;
  DDebug::LogFormat("TripleTest today={0} not equal last={1} is {2} (always enable={3})", today, last, today != last,
                    always);

  auto* windows = shell::WindowsManager::Instance();
  auto self = engine::Ref(this);
  // The triple offer inherits this method with a count of 3, so testing for 1 keeps it from
  // opening another triple offer.
  if (m_isEnableTriple && (today != last || always) && m_bonusCount == 1) {
    const bool ready = RewardedReady(rewarded_placement);
    const bool online = Online();
    DDebug::LogFormat("TripleTest isRewardedReady={0} internet={1}", ready, online);
    if (ready && online && m_isEnableTriple && windows) {
      if (auto* triple = windows->OpenWindow<PremiumModelWindowBonusX3>()) {
        triple->Init(m_bonusType,
                     [self](bool granted, int count) {
                       auto* window = self.get();
                       if (!window) return;
                       // Only a count of 3 uses up the day: declining pays 1 and leaves BoostDay
                       // alone, so the offer can return the same day.
                       if (count == 3) core::AppData::BoostDay(TodayStamp());
                       window->Pay(granted, count);
                       window->Close();
                     },
                     3);
        Close();
        return;
      }
    }
  }
  auto* collect = windows ? windows->OpenWindow<CollectBonusWindows>() : nullptr;
  if (!collect) {
    // No collect window to show: pay at once, so the reward is never lost.
    Pay(true, m_bonusCount);
    Close();
    return;
  }
  collect->Init(
      [self](int count) {
        auto* window = self.get();
        if (!window) return;
        window->Pay(true, count);
        window->Close();
      },
      m_bonusCount);
}

// ---- the triple offer ----

void PremiumModelWindowBonusX3::Init() {
  PremiumModelWindowBonus::Init();
  m_isVideoStarted = false;
  m_onStartWatchVideo = [self = engine::Ref(this)] {
    if (auto* window = self.get()) window->m_isVideoStarted = true;
  };
  m_pause.Reset();
  if (auto* controller = shell::MainManager::Instance())
    m_pause = controller->OnAppPaused.Subscribe([this](bool paused) { OnAppPaused(paused); });
}

void PremiumModelWindowBonusX3::OnAppPaused(bool paused) {
  if (!paused) return;
  // Going to the background counts as declining, except while the button waits or a video is under
  // way, since a full-screen ad can itself pause the app.
  if (!m_isVideoStarted && !ButtonWaiting() && gameObject()->activeSelf()) UICollect();
}

void PremiumModelWindowBonusX3::OnWatch(bool done) {
  m_isVideoStarted = false;
  PremiumModelWindowBonus::OnWatch(done);
}

// The pause handler holds a bare this, so its subscription must end before the window is gone.
void PremiumModelWindowBonusX3::OnDestroy() {
  m_pause.Reset();
  m_onStartWatchVideo = nullptr;
}

}  // namespace platform
