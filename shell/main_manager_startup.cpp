// The app controller's start-up routine: each step waits for the one
// before; the splash canvas covers the "Menu" load, which is held until the
// services are up, and the menu is revealed behind the white overlay.

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "colouring/game_manager.h"
#include "core/app_data.h"
#include "core/ddebug.h"
#include "core/device_tools.h"
#include "core/fps_manager.h"
#include "core/game_config.h"
#include "core/screen_tools.h"
#include "engine/application.h"
#include "engine/render/camera.h"
#include "engine/scheduler.h"
#include "engine/templates.h"
#include "engine/time.h"
#include "engine/ui/canvas.h"
#include "menu/models_scroll.h"
#include "platform/dialog_tool_wrapper.h"
#include "platform/event_manager.h"
#include "platform/gdpr_manager.h"
#include "platform/local_notification_wrapper.h"
#include "platform/nuvelo_ab_test.h"
#include "platform/nuvelo_zendesk.h"
#include "platform/screenshot_saver.h"
#include "platform/status_bar_wrapper.h"
#include "shell/localization_manager.h"
#include "shell/main_manager.h"
#include "shell/scene_tools.h"
#include "shell/shell_hooks.h"
#include "shell/windows_manager.h"
#include "works/cloud_manager.h"
#include "works/saved_works_list.h"

namespace shell {

using core::AppData;
using core::DDebug;

namespace {

// Brings the app from launch to a usable menu by running a fixed list of steps, one after another,
// through RunStep, which logs a failure and lets the next step run. The menu scene begins loading
// early but is kept from activating until consent, ads and reminders have been dealt with. The
// splash covers that time, the white overlay then replaces it, and the last step lifts the
// overlay. Once m_IsInited is set, soft restarts are allowed; the banner delay and the first-use
// events run on in tasks of their own.
constexpr float kAbTestsSeconds = 3.0f;
constexpr double kFirstRunSplashSeconds = 1.0;
constexpr double kSplashSeconds = 0.5;
constexpr float kRevealDelay = 0.3f;
constexpr float kBannerDelay = 5.0f;
constexpr float kRestoreFrameRateDelay = 1.0f;
constexpr int kHighFrameRateSeconds = 5;

// A free function that touches no controller state, so its delay needs no check that the
// controller is alive.
engine::Task<void> RestoreFrameRate() {
  co_await engine::Seconds(kRestoreFrameRateDelay);
  core::FpsManager::SetHigh(kHighFrameRateSeconds);
}

// A missing windows manager counts as nothing open, so the waits built on this do not hang on it.
bool NoWindowOpen() {
  auto* windows = WindowsManager::Instance();
  return !windows || !windows->IsHasOpened();
}

}  // namespace

// The result says only whether the controller still exists. A step that threw still gives true,
// and the caller goes on to the next one.
engine::Task<bool> MainManager::RunStep(const char* name, engine::Task<void> step) {
  try {
    co_await step;
  } catch (const std::exception& e) {
    DDebug::LogError(std::string("MainManager start-up: ") + name + " failed: " + e.what());
  } catch (...) {
    DDebug::LogError(std::string("MainManager start-up: ") + name + " failed");
  }
  co_return !Gone();
}

// Shared by the start-up and the soft restart. An empty template name quietly gives null, a failed
// instantiation is logged; callers must cope with null. The handle kept in m_splash lets both
// routines destroy the splash later.
engine::GameObject* MainManager::MakeSplash() {
  if (m_splashPrefab.empty()) return nullptr;
  auto splash = engine::Instantiate(m_splashPrefab);
  if (!splash) {
    DDebug::LogError("MainManager: no splash template " + m_splashPrefab);
    return nullptr;
  }
  // Without this the splash would go away with the scene it is meant to cover.
  engine::DontDestroyOnLoad(splash.get());
  m_splash = engine::Ref(splash.get());
  return splash.get();
}

// ---- the steps ----

namespace {

// The shared pointer parameter keeps the list alive until Init has ended; a null list counts as
// done.
engine::Task<void> InitSavedWorks(std::shared_ptr<works::SavedWorksList> index) {
  if (!index) co_return;
  auto init = index->Init();
  co_await init;
}

}  // namespace

engine::Task<void> MainManager::StartServices() {
  ShellHooks::InitContent();
  auto contentReady = [this] { return Gone() || ShellHooks::ContentInited(); };
  co_await engine::Until(contentReady);
  if (Gone()) co_return;

  auto localization = LocalizationManager::SharedInstance();
  localization->Init();
  auto textsReady = [localization] { return localization->Initialized(); };
  co_await engine::Until(textsReady);
  if (Gone()) co_return;

  NV::NuveloModule::NuveloZendesk::Init();
}

engine::Task<void> MainManager::ShowSplashAndLoadMenu() {
  if (auto* windows = windowsManager.get()) windows->Init();
  core::ScreenTools::Init();
  MakeSplash();
  // The first load bypasses the scene tools' sequence: no input lock, no
  // pool clearing.
  m_menuLoad = SceneTools::LoadSceneNativeAsync(BuildScene::Menu);
  // Loading goes on in the background, but the scene is not switched until ActivateMenu allows it.
  m_menuLoad->SetAllowSceneActivation(false);
  // Started here and awaited at the end of the step, so it runs alongside the wait for consent.
  auto screenshots = platform::ScreenshotSaver::Init();

  if (auto* gdpr = platform::GdprManager::Instance()) {
    gdpr->Initialize();
    // There is no time limit: the start-up stays here until consent is given or the controller
    // goes. The ads step comes later, so with a consent manager present ads are normally set up
    // after the answer.
    auto accepted = [this] { return Gone() || platform::GdprManager::Accepted; };
    co_await engine::Until(accepted);
  } else {
    DDebug::LogError("MainManager: no consent manager; start-up goes on without it");
  }
  if (Gone()) co_return;

  StartTask(SceneTools::WhiteHide(true));
  co_await screenshots;
}

engine::Task<void> MainManager::StartAdsAndAbTests() {
  m_startTime = core::DateTime::Now();
  m_startRealtime = engine::Time::realtimeSinceStartupAsDouble();
  // Measured on the monotonic clock: a start at 12.0 s gives up waiting once the clock passes 15.0
  // s. The start-up then goes on without the A/B tests.
  const double deadline = m_startRealtime + kAbTestsSeconds;
  InitNuveAds();
  auto abTests = std::make_shared<engine::Task<void>>(platform::NuveloAbTest::Init(kAbTestsSeconds));
  auto settled = [this, deadline, abTests] {
    return Gone() || engine::Time::realtimeSinceStartupAsDouble() > deadline || abTests->IsCompleted();
  };
  co_await engine::Until(settled);
  if (Gone()) co_return;
  // After a time-out the task is not awaited, as that would bring back the wait the deadline has
  // just ended.
  if (abTests->IsCompleted()) {
    // Collects a failure of the A/B set-up into this step's log line.
    co_await *abTests;
  }
}

engine::Task<void> MainManager::StartReminders() {
  auto* reminders = platform::LocalNotificationWrapper::Instance();
  if (!reminders) {
    DDebug::LogError("MainManager: no reminder scheduler");
    co_return;
  }
  reminders->Init();
}

engine::Task<void> MainManager::ActivateMenu() {
  if (!m_menuLoad || !m_menuLoad->valid()) {
    // The splash step failed before the load began.
    m_menuLoad = SceneTools::LoadSceneNativeAsync(BuildScene::Menu);
  }
  // A copy, so the wait below does not read the controller's member.
  const engine::AsyncOperation load = *m_menuLoad;
  // Activation is still held back, so the wait does not insist on isDone: a progress of 0.85 keeps
  // waiting, 0.9 passes.
  auto nearlyLoaded = [load] { return load.isDone() || load.progress() > 0.89f; };
  co_await engine::Until(nearlyLoaded);

  const double minimum = AppData::SessionId() == 1 ? kFirstRunSplashSeconds : kSplashSeconds;
  // The minimum counts from the start of the ads step, not from here. In session 1, with 0.4 s
  // gone, 0.6 s remain; in a later session, with 0.7 s gone, the value is -0.2 and there is no
  // wait.
  const double remaining = minimum - (engine::Time::realtimeSinceStartupAsDouble() - m_startRealtime);
  if (remaining > 0) co_await engine::Seconds(static_cast<float>(remaining));
  if (Gone()) co_return;

  m_menuLoad->SetAllowSceneActivation(true);
  co_await load;
  co_await engine::NextFrame();
  if (Gone()) co_return;

  // Waiting for the grids here keeps the cover up until they are set up.
  auto grids = menu::ModelsScroll::WaitAllInit();
  co_await grids;
}

// Must end before StartUp destroys the splash, or the menu would show uncovered in between.
engine::Task<void> MainManager::CoverSplash() {
  auto show = SceneTools::WhiteShow(true);
  co_await show;
}

engine::Task<void> MainManager::AskCloudAndUpdate() {
  bool loginAtStart = AppData::GooglePlayGamesAvailable();
  if (AppData::GooglePlayAlertAtStart()) {
    // Cleared before the dialog is shown, so the question is not repeated at the next start even
    // if it went unanswered.
    AppData::GooglePlayAlertAtStart(false);
    // Shared with the dialog's callback, which may run after this routine has ended. The optional
    // tells no answer yet from a "no": a "no" has a value, and that value is false.
    auto answer = std::make_shared<std::optional<bool>>();
    platform::DialogToolWrapper::ShowGooglePlayAlert([answer](bool yes) { *answer = yes; });
    auto answered = [this, answer] { return Gone() || answer->has_value(); };
    co_await engine::Until(answered);
    if (Gone()) co_return;
    AppData::GooglePlayGamesAvailable(**answer);
    loginAtStart = **answer;
  }
  // Not awaited, so a slow cloud does not delay the reveal of the menu.
  StartTask(works::CloudManager::UpdateCloud(true, loginAtStart));
}

engine::Task<void> MainManager::RevealMenu() {
  co_await engine::Seconds(kRevealDelay);
  if (Gone()) co_return;
  auto hide = SceneTools::WhiteHide(true);
  co_await hide;
}

// ---- the routine ----

engine::Task<void> MainManager::StartUp() {
  struct Step {
    const char* name;
    engine::Task<void> (MainManager::*run)();
  };
  // Each step runs on its own: one that throws is logged and the next one
  // starts, so the routine always reaches a usable menu.
  const Step before[] = {
      {"content and texts", &MainManager::StartServices},
      {"splash and menu load", &MainManager::ShowSplashAndLoadMenu},
      {"ads and A/B tests", &MainManager::StartAdsAndAbTests},
      {"reminders", &MainManager::StartReminders},
      {"menu activation", &MainManager::ActivateMenu},
      {"covering the splash", &MainManager::CoverSplash},
  };
  // Kept apart from the first list because the splash is destroyed between the two, when the white
  // overlay is already up.
  const Step after[] = {
      {"cloud", &MainManager::AskCloudAndUpdate},
      {"reveal", &MainManager::RevealMenu},
  };

  auto savedWorks = InitSavedWorks(m_savedWorksList);
  auto first = RunStep("saved works", std::move(savedWorks));
  // False here means that the controller has gone; failed saved works do not stop the start-up.
  if (!(co_await first)) co_return;
  for (const Step& step : before) {
    // The task is created only when its turn comes, so no step begins before the one ahead of it
    // has ended.
    auto task = (this->*step.run)();
    auto run = RunStep(step.name, std::move(task));
    const bool alive = co_await run;
    if (!alive) co_return;
  }
  if (auto* splash = m_splash.get()) engine::Destroy(splash);
  m_splash = {};
  for (const Step& step : after) {
    auto task = (this->*step.run)();
    auto run = RunStep(step.name, std::move(task));
    const bool alive = co_await run;
    if (!alive) co_return;
  }
  // Whatever failed on the way, the menu is left in view.
  if (SceneTools::IsWhiteShowing()) {
    auto hide = SceneTools::WhiteHide(false);
    co_await hide;
  }

  StartTask(ShowBannerAfterDelay());
  platform::StatusBarWrapper::BarStyle(platform::StatusBarStyle::Dark, true);
  SceneTools::ResetCanvasPriority();

  TryToShowCrossPromo(true);
  // Until this is set ShowSplashForSeconds returns at once, so a long absence during the start-up
  // causes no restart.
  m_IsInited = true;
  StartTask(SubscribeToFirstActions());
  DDebug::Log("MainManager init END");
}

// ---- services that run on from the start-up ----

void MainManager::InitNuveAds() {
  // Errors are caught here rather than in RunStep, because one that left this method would also
  // skip the A/B tests that follow it.
  try {
    auto* ads = AdsProvider();
    if (!ads) {
      DDebug::LogError("MainManager: no ads facade");
      return;
    }
    const auto* config = core::GameConfig::Instance();
    // A module preset in m_adsModule wins over the choice made from the configuration and the
    // platform.
    const auto kind = m_adsModule.value_or(platform::ChooseAdsModule(
        config && config->DisableAds, engine::Application::isEditor(), core::DeviceTools::IsIos,
        core::DeviceTools::IsAndroid));
    platform::InitNuveAds(*ads, kind);
    // The frame rate drops while an interstitial is on; the listener below brings it back one
    // second after it closes.
    m_subscriptions += ads->InterstitialWillShow.Subscribe([] { core::FpsManager::SetLow(); });
    m_subscriptions += ads->InterstitialClosed.Subscribe([this] { StartTask(RestoreFrameRate()); });
  } catch (const std::exception& e) {
    DDebug::LogError(e);
  }
}

engine::Task<void> MainManager::ShowBannerAfterDelay() {
  co_await engine::Seconds(kBannerDelay);
  if (Gone()) co_return;
  auto closed = [this] { return Gone() || NoWindowOpen(); };
  co_await engine::Until(closed);
  if (Gone()) co_return;
  // Asked only after both waits, because the banner may have been hidden in the meantime.
  if (auto* ads = AdsProvider(); ads && !ads->IsBannerHidden()) ads->ShowBanner(true);
}

engine::Task<void> MainManager::SubscribeToFirstActions() {
  if (!AppData::FirstLaunch2_3()) co_return;
  if (!AppData::FirstLibraryShown()) {
    auto closed = [this] { return Gone() || NoWindowOpen(); };
    co_await engine::Until(closed);
    if (Gone()) co_return;
    // Sent once the menu is free of windows; the stored flag keeps later starts from sending it
    // again.
    platform::EventManager::SendEvent(platform::EventToken::first_library_displayed);
    AppData::FirstLibraryShown(true);
  }
  if (!AppData::FirstActionMade()) {
    // Stays subscribed and tests its conditions at each interaction. A tap before the picture is
    // initialised or recorded as opened is ignored; the first one that passes sends the event and
    // sets FirstActionMade, which blocks the rest.
    m_subscriptions += OnInteraction.Subscribe([] {
      auto* game = colouring::GameManager::Instance();
      if (!game || !game->IsInited()) return;
      if (!AppData::FirstLibraryShown() || !AppData::FirstPictureOpened() || AppData::FirstActionMade()) return;
      platform::EventManager::SendEvent(platform::EventToken::first_gamescreen_action);
      AppData::FirstActionMade(true);
    });
  }
}

}  // namespace shell
