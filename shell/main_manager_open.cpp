// The app controller's way into and out of the colouring scene: opening a
// work (its package in memory, or downloaded behind the loading window),
// the fallbacks when that fails, and the return to the menu.

#include <exception>
#include <stdexcept>
#include <utility>

#include "colouring/game_manager.h"
#include "core/ddebug.h"
#include "core/system_extends.h"
#include "engine/scheduler.h"
#include "shell/alert_toast.h"
#include "shell/loading_window.h"
#include "shell/main_manager.h"
#include "shell/scene_tools.h"
#include "shell/windows_manager.h"
#include "works/work_data.h"

namespace shell {

using core::DDebug;
using core::SystemExtends;
using works::WorkDataPtr;

namespace {

// Moves the player between the menu and a picture, keeping one scene change of each kind running
// at a time through m_loadingLevel and m_loadingMenu. LoadLevel makes an attempt through
// LoadGameInner, which gets the package via TryToLoadAsset and then starts the scene load;
// HandOver gives the work to the new scene's manager. If the attempt fails after the old scene was
// unloaded, LoadLevel reopens the previous picture or falls back to the menu. The controller can
// be destroyed during a wait, so the opening routines check a handle to it before they use its
// members.
constexpr const char* kOpenedPlacement = "gameScreen_opened";
// An attempt holds its flag this long after the scene load was started.
constexpr double kAfterLoadGameSeconds = 1.5;

WorkDataPtr OpenWork() {
  auto* game = colouring::GameManager::Instance();
  return game ? game->CurrentWorkData() : nullptr;
}

// The image prefab alone decides whether a package counts as loaded; the choice of path and the
// end of the download wait both rest on this test.
bool PackageLoaded(const works::WorkData& work) { return work.AssetImagePrefab() != nullptr; }

}  // namespace

engine::Task<bool> MainManager::LoadLevel(WorkDataPtr work, std::function<void()> wait,
                                          std::function<void()> stopWait, std::string openedFrom,
                                          std::function<void()> onBeforeLoadLevel) {
  if (m_loadingLevel) co_return false;
  // Taken before the attempt, because the attempt may unload the scene whose manager knows the
  // work.
  const WorkDataPtr prevWork = OpenWork();
  const bool ok = co_await LoadGameInner(std::move(work), std::move(wait), std::move(stopWait),
                                         std::move(openedFrom), std::move(onBeforeLoadLevel), false);
  if (ok) co_return true;
  // Nothing was unloaded: the player stays where they were.
  if (SceneTools::IsActiveScene()) co_return false;
  if (SceneTools::PreviousActiveScene == BuildScene::Game && prevWork && Instance() == this) {
    // A true result here means that the previous picture is open again, not that the requested one
    // was.
    const bool reopened = co_await ReopenPrevious(prevWork);
    co_return reopened;
  }
  SceneTools::LoadScene(BuildScene::Menu, true, true);
  co_return false;
}

engine::Task<bool> MainManager::ReopenPrevious(WorkDataPtr prevWork) {
  auto self = engine::Ref(this);
  // Not awaited yet: it completes only 1.5 s after the scene load was started, while the previous
  // work can be shown as soon as the colouring scene is active. It has no waiting mark and no
  // opening source.
  auto reload = LoadGameInner(prevWork, nullptr, nullptr, "", nullptr, true);
  // The order matters: Result() is read only once the task has completed without a fault.
  const auto failed = [&reload] { return reload.IsCompleted() && (reload.IsFaulted() || !reload.Result()); };
  const auto settled = [&] {
    return !engine::Alive(self) || SceneTools::ActiveScene == BuildScene::Game || failed();
  };
  co_await engine::Until(settled);
  co_await engine::NextFrame();
  if (!engine::Alive(self) || failed()) {
    SceneTools::LoadScene(BuildScene::Menu, true, true);
    co_return false;
  }
  // A completed picture gets its completion window from the colouring scene.
  if (!prevWork->Completed && showPreviousWork) {
    // Holds a reference to the local task, which stays valid because the routine it is passed to
    // is awaited here before this one ends.
    const auto reloadEnded = [&reload] { return reload.IsCompleted(); };
    auto shown = showPreviousWork(prevWork, reloadEnded);
    co_await shown;
  }
  const bool result = co_await reload;
  co_return result;
}

engine::Task<bool> MainManager::LoadGameInner(WorkDataPtr work, std::function<void()> wait,
                                              std::function<void()> stopWait, std::string openedFrom,
                                              std::function<void()> onBeforeLoadLevel, bool noAds) {
  m_loadingLevel = true;
  auto self = engine::Ref(this);
  bool result = false;
  // The caller's waiting mark, once shown, is taken down exactly once:
  // before the loading window opens, or when the attempt ends before that.
  bool waiting = false;
  // Called from TryToLoadAsset and again at the end of the attempt. If the mark was shown, the
  // first call flips waiting to false and runs stopWait, and the second finds false and does
  // nothing. If it was never shown, stopWait is never run.
  const std::function<void()> stopWaiting = [&waiting, stopWait] {
    if (std::exchange(waiting, false)) SystemExtends::SafeInvoke(stopWait);
  };
  try {
    SceneTools::DisableEventSystem();
    // A null work is thrown into the catch below, so input and the loading flag are still released
    // and the result is false.
    if (!work) throw std::invalid_argument("no work to open");
    if ((work->IsLoadingAsset() || !PackageLoaded(*work)) && wait) {
      waiting = true;
      SystemExtends::SafeInvoke(wait);
    }
    SystemExtends::SafeInvoke(onBeforeLoadLevel);
    if (!m_showingSplash) {
      const bool ok = co_await TryToLoadAsset(work, stopWaiting, noAds);
      // Tested again because the download path of TryToLoadAsset can return true although the
      // controller has gone or a soft restart has begun.
      if (ok && engine::Alive(self) && !m_showingSplash && PackageLoaded(*work)) {
        LoadGame(work, std::move(openedFrom));
        co_await engine::Seconds(kAfterLoadGameSeconds);
        // True means the scene load was started, not that the picture is ready.
        result = true;
      }
    }
  } catch (const std::exception& e) {
    DDebug::LogError(std::string("MainManager.LoadGameInner error ") + e.what());
    result = false;
  }
  stopWaiting();
  // A scene load that still runs under the white overlay unlocks input at its own end.
  if (!SceneTools::SceneNowLoading) SceneTools::EnableEventSystem();
  if (engine::Alive(self)) m_loadingLevel = false;
  co_return result;
}

engine::Task<void> MainManager::ShowInterstitial(const char* placement) {
  auto* ads = AdsProvider();
  // With no ads provider the caller simply goes on.
  if (!ads) co_return;
  auto shown = ads->ShowInterstitialAndWaitEnd(placement, false, nullptr);
  co_await shown;
}

// Needs a non-null work. A loaded package goes behind the white overlay; otherwise the loading
// window opens, the old scene is unloaded and the package is fetched. False means no scene load
// may follow.
engine::Task<bool> MainManager::TryToLoadAsset(WorkDataPtr work, std::function<void()> stopWait, bool noAds) {
  auto self = engine::Ref(this);
  if (PackageLoaded(*work)) {
    auto white = SceneTools::WhiteShow(false);
    co_await white;
    if (!engine::Alive(self)) co_return false;
    auto ads = ShowInterstitial(kOpenedPlacement);
    co_await ads;
    co_return engine::Alive(self) && !m_showingSplash;
  }

  // The loading window must take the player's taps.
  SceneTools::EnableEventSystem();
  SystemExtends::SafeInvoke(stopWait);
  auto* manager = windowsManager.get() ? windowsManager.get() : WindowsManager::Instance();
  auto* window = manager ? manager->OpenWindow<LoadingProgressWindow>() : nullptr;
  if (!window) {
    DDebug::LogError("MainManager.TryToLoadAsset: the loading window cannot be opened");
    co_return false;
  }
  window->Init(work);
  // The player can close the window during the download, so later reads go through a handle.
  const auto windowHandle = engine::Ref(window);
  bool endWaiting = false;
  // Declared after endWaiting, which the close listener writes by reference, so it is destroyed
  // first when this routine ends.
  engine::Subscriptions listeners;
  // Closing before the package is there cancels the download; closing after it keeps the package.
  // In both cases endWaiting makes the attempt return false.
  listeners += window->OnCloseCallback.Subscribe([&endWaiting, work](BaseWindow*) {
    if (!PackageLoaded(*work)) work->CancelLoadingAsset();
    endWaiting = true;
  });
  listeners += window->OnRetryLoading.Subscribe([work] {
    if (!work->IsLoadingAsset()) work->TryLoad();
  });
  const auto stop = [&] { return !engine::Alive(self) || endWaiting || m_showingSplash; };

  // The menu or the previous picture goes before the download.
  if (SceneTools::IsActiveScene()) {
    // From here on a failure leaves no active scene, which is what sends LoadLevel to its
    // fallbacks.
    auto unload = SceneTools::UnloadActive();
    co_await unload;
  }
  if (stop()) co_return false;
  if (!noAds) {
    auto ads = ShowInterstitial(kOpenedPlacement);
    co_await ads;
    if (stop()) co_return false;
    auto hide = SceneTools::WhiteHide(true);
    co_await hide;
    if (stop()) co_return false;
  }

  work->TryLoad();
  // The bar is seen to fill before the scene changes.
  const auto arrived = [&] {
    if (!engine::Alive(self) || endWaiting) return true;
    const auto* shown = windowHandle.get();
    return PackageLoaded(*work) && !(shown && shown->IsLoading());
  };
  co_await engine::Until(arrived);
  if (!PackageLoaded(*work)) co_return false;
  co_return !endWaiting;
}

void MainManager::LoadGame(WorkDataPtr work, std::string openedFrom) {
  DDebug::Log("Before load game scene");
  TilvaneAlert::HideAlertFast();
  SceneTools::LoadScene(BuildScene::Game, true, true,
                        [self = engine::Ref(this), work = std::move(work), openedFrom = std::move(openedFrom)] {
                          if (auto* controller = self.get()) controller->StartTask(controller->HandOver(work, openedFrom));
                        });
}

engine::Task<void> MainManager::HandOver(WorkDataPtr work, std::string openedFrom) {
  const auto present = [] { return colouring::GameManager::Instance() != nullptr; };
  // The new scene's manager may not exist yet when the callback runs. The loading window is closed
  // only after Init has given it the work.
  co_await engine::Until(present);
  colouring::GameManager::Instance()->Init(std::move(work), std::move(openedFrom));
  auto* manager = windowsManager.get() ? windowsManager.get() : WindowsManager::Instance();
  if (auto* loading = manager ? manager->GetOpenedWindow(BaseWindow::WindowType::LoadingProgress) : nullptr)
    loading->Close();
}

void MainManager::LoadMenu(std::string interstitialPlacement) {
  // A second back tap while the first one's return runs changes nothing.
  if (m_loadingMenu) {
    DDebug::Log("MainManager.LoadMenu: the menu is loading already");
    return;
  }
  // Set before the task is started, so a second call is refused from this point on.
  m_loadingMenu = true;
  StartTask(LoadMenuInner(std::move(interstitialPlacement)));
}

engine::Task<void> MainManager::LoadMenuInner(std::string interstitialPlacement) {
  try {
    auto white = SceneTools::WhiteShow(true);
    co_await white;
    // With a placement the scene is unloaded before the ad is shown; with an empty one the ad is
    // skipped and the menu sequence starts directly. The string lives in this routine's frame, so
    // the pointer passed on stays valid while the ad is awaited.
    if (!interstitialPlacement.empty()) {
      auto unload = SceneTools::UnloadActive();
      co_await unload;
      auto ads = ShowInterstitial(interstitialPlacement.c_str());
      co_await ads;
      co_await engine::NextFrame();
    }
    // The soft restart loads the menu itself.
    if (!m_showingSplash) {
      auto load = SceneTools::LoadSceneSequence(BuildScene::Menu, true, nullptr);
      co_await load;
    }
  } catch (const std::exception& e) {
    DDebug::LogError(std::string("MainManager.LoadMenu error ") + e.what());
  }
  // Also reached after a caught error, so the next back tap is accepted.
  m_loadingMenu = false;
}

}  // namespace shell
