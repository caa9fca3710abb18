// GameManager: the game screen's share control.

#include "colouring/game_manager.h"
#include "colouring/game_over_window.h"
#include "platform/ads_provider.h"
#include "shell/main_manager.h"
#include "shell/scene_tools.h"
#include "shell/windows_manager.h"
#include "works/cloud_manager.h"

namespace colouring {

// Shows the completion window for sharing a picture under the white overlay. The interstitial
// comes first; then the window is opened and the work saved, and the overlay goes only when the
// window is initialised.
engine::Task<void> GameManager::UIShare() {
  if (m_isOpenShare) co_return;
  // Set before the first await, so a second call during the overlay or the ad returns at once.
  m_isOpenShare = true;
  auto self = engine::Ref(this);
  // Cleared on every way out, also when the scene goes meanwhile.
  struct Clear {
    // A handle and not a raw pointer, because the coroutine may end after the manager has been
    // destroyed.
    engine::Handle<GameManager> game;
    ~Clear() {
      if (auto* g = game.get()) g->m_isOpenShare = false;
    }
  } clear{self};

  auto white = shell::SceneTools::WhiteShow(false);
  co_await white;
  co_await engine::NextFrame();
  if (!engine::Alive(self)) co_return;
  shell::MainManager* main = shell::MainManager::Instance();
  if (platform::AdsProvider* ads = main ? main->AdsProvider() : nullptr) {
    auto interstitial = ads->ShowInterstitialAndWaitEnd("winScreen_opened", false, nullptr);
    co_await interstitial;
    if (!engine::Alive(self)) co_return;
  }
  shell::WindowsManager* windows = shell::WindowsManager::Instance();
  GameOverWindow* window = windows ? windows->OpenWindow<GameOverWindow>() : nullptr;
  if (!window) {
    core::DDebug::LogError("GameManager: the completion window cannot be opened");
    auto hide = shell::SceneTools::WhiteHide(false);
    co_await hide;
    co_return;
  }
  m_gameOverWindow = engine::Ref(window);
  engine::Handle<GameOverWindow> windowHandle = engine::Ref(window);
  works::WorkDataPtr work = m_workData;
  auto init = window->CustomInit(work, false, false, true);

  auto saving = WaitSaving();
  co_await saving;
  if (engine::Alive(self)) {
    auto save = SaveWork(true, false);
    co_await save;
  }
  // Outside the check for the manager on purpose of order: `work` is a local copy, so a work
  // already begun is still sent to the cloud when the scene has gone.
  if (work && work->IsBegined()) engine::Forget(works::CloudManager::UpdateWork(work));
  if (engine::Alive(self) && engine::Alive(windowHandle)) {
    windowHandle->PrepareMainPreview(false);
    co_await init;
    co_await engine::NextFrame();
    auto hide = shell::SceneTools::WhiteHide(false);
    co_await hide;
  }
}

}  // namespace colouring
