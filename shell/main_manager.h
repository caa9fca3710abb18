#pragma once
// The app controller: one component on the root object of the first scene,
// alive for the whole run. Others find it through MainManager::Instance(),
// follow the app's life through its events instead of the engine's calls,
// and reach the saved-works index and the ads facade through it.

#include <memory>

#include "engine/event.h"
#include "engine/object.h"
#include "platform/ads_provider.h"

namespace works {
class SavedWorksList;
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
};

}  // namespace shell
