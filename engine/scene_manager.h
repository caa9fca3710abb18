#pragma once
// Scenes and the objects in them. (Contract used by App; the object model fills it in.)

#include <filesystem>

namespace engine {

class App;

class SceneManager {
 public:
  explicit SceneManager(App& app);
  ~SceneManager();

  // Called by App::Frame in its phases.
  void RunUpdate();       // Awake/OnEnable already ran; Start of new components, then Update
  void RunLateUpdate();
  void FlushDestroyed();  // OnDisable/OnDestroy and release of objects destroyed this frame

  void BroadcastPause(bool paused);
  void BroadcastFocus(bool focused);
  void BroadcastQuit();
  void DestroyAll();
};

}  // namespace engine
