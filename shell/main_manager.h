#pragma once
// The app controller: one component on the root object of the first scene,
// alive for the whole run. Others find it through MainManager::Instance(),
// follow the app's life through its events instead of the engine's calls,
// and reach the saved-works index and the ads facade through it.

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "core/date_time.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/scene_manager.h"
#include "engine/task.h"
#include "platform/ads_modules.h"
#include "platform/ads_provider.h"

namespace works {
class SavedWorksList;
class WorkData;
}

namespace core {
struct GameConfig;
}

namespace shell {

class SceneTools;
class WindowsManager;

enum class BonusTypes : int { Hint = 0 };

class MainManager : public engine::Component {
 public:
  MainManager() = default;
  ~MainManager() override;

  // Raised on pause (true) and on resume (false); a listener's exception
  // reaches the raiser.
  engine::Event<bool> OnAppPaused;
  // Raised when a resume starts a new session.
  engine::Event<> OnNewSession;
  // Raised once per frame.
  engine::Event<> OnUpdate;
  // Raised once per frame in which the screen has at least one touch.
  engine::Event<> OnInteraction;
  // Raised after the low-memory clean-up.
  engine::Event<> OnLowMemoryFired;
  // (bonus kind, old count, new count); a listener's exception reaches the raiser.
  engine::Event<BonusTypes, int, int> OnBonusChanged;

  // The controller, or null before its creation and once it is destroyed.
  static MainManager* Instance();

  // The saved-works index, owned for the run.
  const std::shared_ptr<works::SavedWorksList>& SavedWorksList() const { return m_savedWorksList; }
  platform::AdsProvider* AdsProvider() const { return m_module.get(); }
  // True once the start-up routine has run to its end; never false again.
  bool IsInited() const { return m_IsInited; }
  // True while the soft restart to the menu runs.
  bool IsShowingSplash() const { return m_showingSplash; }
  // Set by the soft restart while it runs.
  void SetShowingSplash(bool showing) { m_showingSplash = showing; }

  // Scene references, set by the scene's builder.
  engine::Handle<WindowsManager> windowsManager;
  engine::Handle<platform::AdsProvider> m_module;

  // ---- start-up and lifecycle ----
  static constexpr int DELTA_LOW_MEMORY_PROCEED = 5;
  // Away longer than this (seconds) starts a new session.
  static constexpr double kNewSessionSeconds = 10.0;
  // Play time after which the first week counts as played through (seconds).
  static constexpr float kWeekSecondsThreshold = 9768.0f;

  // Scene references, set by the scene's builder before the controller wakes.
  core::GameConfig* m_gameConfig = nullptr;
  engine::Handle<SceneTools> m_sceneTools;
  std::string m_splashPrefab;  // the splash canvas's template
  // The ads module; unset: chosen from the configuration and the platform.
  std::optional<platform::AdsModuleKind> m_adsModule;
  // Set by the app's first scene: the start-up routine starts before the
  // controller's first frame. Off, the controller gives its instance, its
  // events and its creation's set-up only (scenes that stand in for parts
  // of the app).
  bool m_runStartUp = false;

  void ChangeBonus(BonusTypes bonusType, int change);
  void TryToShowCrossPromo(bool ignoreSessionChange);
  // Play time of this run and the runs before (seconds).
  float SecondsInGame() const { return m_secondsInGame; }
  // True while a picture load runs.
  bool IsLoadingLevel() const { return m_loadingLevel; }
  void SetLoadingLevel(bool loading) { m_loadingLevel = loading; }

  // ---- opening a picture and returning to the menu (main_manager_open.cpp) ----

  // Opens a work in the colouring scene; true when a picture ends up
  // opening there. `wait` is called when the package must be loaded first
  // (the caller shows its waiting mark) and `stopWait` when that mark goes:
  // just before the loading window opens, or when the attempt ends before
  // that. `onBeforeLoadLevel` is called once the attempt is under way;
  // `openedFrom` is handed to the colouring scene. False at once while an
  // attempt runs.
  engine::Task<bool> LoadLevel(std::shared_ptr<works::WorkData> work, std::function<void()> wait,
                               std::function<void()> stopWait, std::string openedFrom,
                               std::function<void()> onBeforeLoadLevel);
  // Back to the menu: returns at once and runs on. With a placement the
  // scene is unloaded and an interstitial may show first. A call while a
  // menu return runs is ignored.
  void LoadMenu(std::string interstitialPlacement);
  // A menu return runs.
  bool IsLoadingMenu() const { return m_loadingMenu; }
  // Shows the completion window over a reopened, unfinished previous
  // picture (the mode of sharing an unfinished picture); `reloadEnded`
  // tells when its reopening attempt has ended. Empty: no window.
  std::function<engine::Task<void>(std::shared_ptr<works::WorkData> work, std::function<bool()> reloadEnded)>
      showPreviousWork;

 protected:
  // Creation: the instance is set before anything else.
  void Awake() override;
  // Starts the start-up routine.
  void Start() override;
  // The per-frame loop.
  void Update() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;
  // Quitting stores the play time and starts the save of an open picture.
  void OnApplicationQuit() override;

 private:
  static engine::Handle<MainManager>& InstanceSlot();

  // Start-up (main_manager_startup.cpp).
  engine::Task<void> StartUp();
  // One step of the start-up; false when the controller has gone. A step
  // that throws is logged and the start-up goes on.
  engine::Task<bool> RunStep(const char* name, engine::Task<void> step);
  engine::Task<void> StartServices();
  engine::Task<void> ShowSplashAndLoadMenu();
  engine::Task<void> StartAdsAndAbTests();
  engine::Task<void> StartReminders();
  engine::Task<void> ActivateMenu();
  engine::Task<void> CoverSplash();
  engine::Task<void> AskCloudAndUpdate();
  engine::Task<void> RevealMenu();
  void InitNuveAds();
  engine::Task<void> ShowBannerAfterDelay();
  engine::Task<void> SubscribeToFirstActions();
  // The splash canvas, kept across loads; null without a template.
  engine::GameObject* MakeSplash();
  void TrackPlayTime();
  void StorePlayTime();
  bool Gone() const;

  // Lifecycle (main_manager_lifecycle.cpp).
  engine::Task<void> OnPauseChanged(bool paused);
  engine::Task<void> ShowSplashForSeconds(float seconds);
  engine::Task<void> SoftRestartSteps();
  engine::Task<void> OnLowMemory();

  std::shared_ptr<works::SavedWorksList> m_savedWorksList;
  bool m_IsInited = false;
  bool m_showingSplash = false;

  core::DateTime m_startTime = core::DateTime::Now();
  // The ads module's start on the monotonic clock (real time since start).
  double m_startRealtime = 0;
  double m_nextLowMemoryProceed = -1;
  int m_prevSession = std::numeric_limits<int>::min();
  core::DateTime m_hidetime = core::DateTime::Now();
  // The pause's moment on the monotonic clock (real time since start).
  double m_hideRealtime = -1;
  float m_secondsInGame = 0;
  float m_storedSecondsInGame = 0;
  bool m_loadingLevel = false;
  engine::Handle<engine::GameObject> m_splash;  // the start-up's splash canvas
  std::optional<engine::AsyncOperation> m_menuLoad;
  engine::Subscriptions m_subscriptions;

  // ---- opening a picture and returning to the menu (main_manager_open.cpp) ----
  engine::Task<bool> LoadGameInner(std::shared_ptr<works::WorkData> work, std::function<void()> wait,
                                   std::function<void()> stopWait, std::string openedFrom,
                                   std::function<void()> onBeforeLoadLevel, bool noAds);
  engine::Task<bool> TryToLoadAsset(std::shared_ptr<works::WorkData> work, std::function<void()> stopWait,
                                    bool noAds);
  engine::Task<bool> ReopenPrevious(std::shared_ptr<works::WorkData> prevWork);
  void LoadGame(std::shared_ptr<works::WorkData> work, std::string openedFrom);
  engine::Task<void> HandOver(std::shared_ptr<works::WorkData> work, std::string openedFrom);
  engine::Task<void> LoadMenuInner(std::string interstitialPlacement);
  engine::Task<void> ShowInterstitial(const char* placement);
  bool m_loadingMenu = false;
};

}  // namespace shell
