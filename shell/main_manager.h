#pragma once
// The app controller: one component on the root object of the first scene,
// alive for the whole run. Others find it through MainManager::Instance(),
// follow the app's life through its events instead of the engine's calls,
// and reach the saved-works index and the ads facade through it.

#include <functional>
#include <memory>
#include <string>

#include "engine/event.h"
#include "engine/object.h"
#include "engine/task.h"
#include "platform/ads_provider.h"

namespace works {
class SavedWorksList;
class WorkData;
}

namespace shell {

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
  // An opening attempt runs.
  bool IsLoadingLevel() const { return m_loadingLevel; }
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
  // The per-frame loop.
  void Update() override;
  void OnDestroy() override;

 private:
  static engine::Handle<MainManager>& InstanceSlot();

  std::shared_ptr<works::SavedWorksList> m_savedWorksList;
  bool m_IsInited = false;
  bool m_showingSplash = false;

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
  bool m_loadingLevel = false;
  bool m_loadingMenu = false;
};

}  // namespace shell
