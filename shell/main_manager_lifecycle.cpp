// The app controller's lifecycle: pause and resume (a new session after
// more than 10 s away, a soft restart to the menu after the library
// time-out), and the low-memory clean-up.

#include <exception>
#include <string>

#include "colouring/game_manager.h"
#include "core/app_data.h"
#include "core/ddebug.h"
#include "core/device_tools.h"
#include "core/system_extends.h"
#include "core/textures_pools_controller.h"
#include "engine/render/camera.h"
#include "engine/scene_manager.h"
#include "engine/scheduler.h"
#include "engine/time.h"
#include "engine/ui/canvas.h"
#include "menu/page_tab_toggle.h"
#include "platform/action_sheet_wrapper.h"
#include "platform/dialog_tool_wrapper.h"
#include "platform/nuvelo_ab_test.h"
#include "platform/wrapper_plugins.h"
#include "shell/alert_toast.h"
#include "shell/base_window.h"
#include "shell/localization_manager.h"
#include "shell/main_manager.h"
#include "shell/scene_tools.h"
#include "shell/shell_hooks.h"
#include "shell/windows_manager.h"
#include "works/cloud_manager.h"

namespace shell {

using core::AppData;
using core::DDebug;

// Turns pause and resume signals into stored play time, a new session or a full return to the
// menu, depending on how long the app was away. Going away stamps a start time, and the resume
// subtracts it. A long absence runs the soft restart, which covers the screen, saves the picture,
// unloads the scene and loads the menu. While it runs m_showingSplash is set, and the routines
// that open a picture or return to the menu read that flag before they load a scene. The
// low-memory clean-up stands apart and is limited by its own time stamp.
void MainManager::OnApplicationPause(bool paused) { StartTask(OnPauseChanged(paused)); }

engine::Task<void> MainManager::OnPauseChanged(bool paused) {
  core::DeviceTools::AppInBackground = paused;
  if (paused) {
    m_hidetime = core::DateTime::Now();
    // The away time is measured on the monotonic clock: a change of the
    // wall clock while away neither restarts the app nor hides a long absence.
    m_hideRealtime = engine::Time::realtimeSinceStartupAsDouble();
    platform::ActionSheetWrapper::ForceClose();
    m_prevSession = AppData::AllSessionsId();
    StorePlayTime();
  } else {
    // A negative stamp means no pause has been recorded yet, so the absence counts as 0 s and no
    // new session begins.
    const double away = m_hideRealtime < 0 ? 0 : engine::Time::realtimeSinceStartupAsDouble() - m_hideRealtime;
    // The restart limit is tested first and excludes the session branch. The comparisons are
    // strict: with a session limit of 10 s, exactly 10 s away changes nothing, while 11 s starts a
    // session if the restart limit is longer.
    if (away > platform::NuveloAbTest::GetDelaySeconds()) {
      StartTask(ShowSplashForSeconds(3));
    } else if (away > kNewSessionSeconds) {
      AppData::AllSessionsId(AppData::AllSessionsId() + 1);
      // The refreshes below run only after this update has ended. If the controller goes
      // meanwhile, neither OnNewSession nor OnAppPaused is raised.
      auto versions = ShellHooks::UpdateVersions();
      co_await versions;
      if (Gone()) co_return;
      LocalizationManager::SharedInstance()->UpdateFromServerByLocal();
      ShellHooks::RefreshContent();
      TryToShowCrossPromo(false);
      core::SystemExtends::SafeInvoke(OnNewSession);
    }
  }
  core::SystemExtends::SafeInvoke(OnAppPaused, paused);
}

void MainManager::OnApplicationQuit() {
  StorePlayTime();
  if (auto* game = colouring::GameManager::Instance()) game->StartTask(game->SaveWork(true, false));
}

// ---- soft restart ----

engine::Task<void> MainManager::ShowSplashForSeconds(float /*seconds*/) {
  // m_IsInited is set near the end of StartUp, so a restart cannot overlap the start-up, which
  // uses the same m_splash and loads the menu itself.
  if (!m_IsInited) co_return;
  if (m_showingSplash) {
    DDebug::LogWarning("MainManager: a soft restart is running; another one is refused");
    co_return;
  }
  m_showingSplash = true;
  // Assumes failure until the steps have run through, so both catch blocks can leave it alone. The
  // early returns inside the steps happen only when Gone() is true, which ends this routine below
  // as well.
  bool failed = true;
  try {
    auto steps = SoftRestartSteps();
    co_await steps;
    failed = false;
  } catch (const std::exception& e) {
    DDebug::LogError(std::string("MainManager: the soft restart failed: ") + e.what());
  } catch (...) {
    DDebug::LogError("MainManager: the soft restart failed");
  }
  // Cleared on every way out, so pictures open again after a failure.
  m_showingSplash = false;
  // Normally the menu load's callback has destroyed the splash and the handle yields null; this
  // covers a restart that threw before that.
  if (auto* splash = m_splash.get()) engine::Destroy(splash);
  m_splash = {};
  if (Gone()) co_return;
  // A restart that failed after the unload still ends on the menu.
  if (failed && !SceneTools::IsActiveScene() && !SceneTools::SceneNowLoading)
    SceneTools::LoadScene(BuildScene::Menu, true, true);
  if (auto* ads = AdsProvider()) ads->ShowBanner(true);
  TryToShowCrossPromo(true);
}

engine::Task<void> MainManager::SoftRestartSteps() {
  platform::ActionSheetWrapper::ForceClose();
  platform::DialogToolWrapper::CloseAlert();
  platform::WrapperPlugins::CloseDialogs();
  menu::PageTabToggle::ResetPositions();
  TilvaneAlert::HideAlertFast();

  auto* windows = windowsManager.get();
  engine::Handle<engine::GameObject> splash;
  // Without a splash template the restart goes on uncovered, and the empty handle makes the later
  // destroy a no-op.
  if (auto* made = MakeSplash()) {
    splash = engine::Ref(made);
    made->transform()->SetPosition({0, 0, 0});
    if (auto* canvas = made->GetComponent<engine::ui::Canvas>(); canvas && windows)
      canvas->SetWorldCamera(windows->Camera());
  }
  if (auto* ads = AdsProvider()) ads->HideBanner(true);
  if (windows && windows->Camera()) windows->Camera()->SetEnabled(true);

  if (auto* game = colouring::GameManager::Instance()) {
    // The manager may be destroyed during the three frames, so it is reached through the handle
    // afterwards. The save is awaited before the scene is unloaded below.
    auto keep = engine::Ref(game);
    game->StopPaintAnimation(false, true);
    co_await engine::Frames(3);
    if (Gone()) co_return;
    if (auto* alive = keep.get()) {
      auto save = alive->SaveWork(true, false);
      co_await save;
      if (Gone()) co_return;
    }
  }

  auto unload = SceneTools::UnloadActive();
  co_await unload;
  if (Gone()) co_return;

  // Fetched again because the waits above may have outlived the earlier pointer.
  windows = windowsManager.get();
  for (const auto type : {BaseWindow::WindowType::LoadingProgress, BaseWindow::WindowType::PremiumModel}) {
    if (!windows) break;
    if (auto* window = windows->GetOpenedWindow(type)) windows->CloseWindow(window, false);
  }

  // The menu load is held back while an ad video is on; a missing ads provider counts as no video.
  auto videoEnded = [this] {
    auto* ads = AdsProvider();
    return Gone() || !ads || !ads->IsVideo();
  };
  co_await engine::Until(videoEnded);
  if (Gone()) co_return;

  SceneTools::LoadScene(BuildScene::Menu, true, true, [splash] {
    if (auto* object = splash.get()) engine::Destroy(object);
  });
  auto loaded = [this] { return Gone() || !SceneTools::SceneNowLoading; };
  co_await engine::Until(loaded);
  if (Gone()) co_return;

  windows = windowsManager.get();
  // The camera was forced on for the splash; from here it stays on only if a window is open.
  if (windows && windows->Camera()) windows->Camera()->SetEnabled(windows->IsHasOpened());
  auto closed = [this] {
    auto* w = windowsManager.get();
    return Gone() || !w || !w->IsHasOpened();
  };
  co_await engine::Until(closed);
  if (Gone()) co_return;

  StartTask(works::CloudManager::UpdateCloud(true, false));
}

// ---- low memory ----

engine::Task<void> MainManager::OnLowMemory() {
  const double now = engine::Time::realtimeSinceStartupAsDouble();
  if (now <= m_nextLowMemoryProceed) co_return;
  // Moved forward before the unload is awaited, so a second warning during the clean-up is
  // dropped. The pools are cleared first, so textures they let go of can count as unused in the
  // unload.
  m_nextLowMemoryProceed = now + DELTA_LOW_MEMORY_PROCEED;
  core::TexturesPoolsController::ClearAllPools(true);
  auto unload = engine::SceneManager::Get().UnloadUnusedAssets();
  co_await unload;
  if (Gone()) co_return;
  core::SystemExtends::SafeInvoke(OnLowMemoryFired);
}

}  // namespace shell
