#pragma once
// The single way the app changes scenes: loads with the UI input locked,
// behind a white overlay that fades in and out over 0.25 s, with the texture
// pools cleared between the scenes; the overlay lifts once the new scene's
// controller reports that it is ready. Lives on an object of the
// "Initializing" scene that survives every load.

#include <functional>

#include "core/world_value.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/scene_manager.h"
#include "engine/task.h"
#include "shell/build_scene.h"

namespace engine::ui {
class Canvas;
class EventSystem;
class Image;
}  // namespace engine::ui

namespace shell {

class SceneTools : public engine::Component {
 public:
  static constexpr float kFadeTime = 0.25f;

  SceneTools() = default;
  ~SceneTools() override;

  // The white overlay: a full-screen image (set by the template).
  engine::Handle<engine::ui::Image> loadImage;

  // ---- static state, the current App's ----
  static SceneTools* Instance();
  // Raised after each scene load, after the fields below were updated.
  static engine::Event<BuildScene>& SceneLoaded();
  static inline core::WorldValue<struct ActiveSceneTag, BuildScene> ActiveScene{BuildScene::Initializing};
  static inline core::WorldValue<struct PreviousActiveSceneTag, BuildScene> PreviousActiveScene{
      BuildScene::Initializing};
  static inline core::WorldValue<struct SceneNowLoadingTag, bool> SceneNowLoading{false};
  // Set on each load whose previous scene was "Menu" and on each new session.
  static inline core::WorldValue<struct IsButtonNewImagesShowTag, bool> IsButtonNewImagesShow{false};

  static bool IsActiveScene() { return ActiveScene != BuildScene::Empty; }
  // The overlay is up: its object is active and its alpha above 0.
  static bool IsWhiteShowing();
  // The current event system is enabled (false when there is none).
  static bool EventSystemActive();

  // Set up once, by the app controller at its creation.
  void Init();

  // With async: the load sequence (runs on); without: the engine loads the
  // scene at once and the action is not run.
  static void LoadScene(BuildScene scene, bool async, bool animating, std::function<void()> action = nullptr);
  // The load sequence itself, for callers that await it.
  static engine::Task<void> LoadSceneSequence(BuildScene scene, bool animating, std::function<void()> action);
  // Replaces the active scene with "Empty" and releases memory.
  static engine::Task<void> UnloadActive();
  static void LoadSceneNative(BuildScene scene);
  static engine::AsyncOperation LoadSceneNativeAsync(BuildScene scene);

  static engine::Task<void> WhiteShow(bool withAnimation);
  static engine::Task<void> WhiteHide(bool withAnimation);

  // UI input on or off; nothing when there is no event system. Does not
  // nest: the last caller wins, except that input stays locked while a load
  // sequence runs (its end unlocks it).
  static void EnableEventSystem();
  static void DisableEventSystem();

  // The component's own canvas renders as a screen overlay.
  static void ResetCanvasPriority();

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  static engine::Handle<SceneTools>& InstanceSlot();
  // Load sequences running at once; input unlocks when the last one ends.
  static inline core::WorldValue<struct LoadsRunningTag, int> s_loadsRunning{0};
  static void SetEventSystem(bool enabled);
  static engine::Task<bool> LoadSteps(BuildScene scene, bool animating, std::function<void()> action);
  // The cached current event system (taken from the engine when missing,
  // and then enabled exactly when no load runs).
  engine::ui::EventSystem* CurrentEventSystem();
  void OnEngineSceneLoaded();
  void SetOverlayAlpha(float alpha);

  engine::Handle<engine::ui::EventSystem> m_eventSystem;
  engine::Handle<engine::ui::Canvas> m_canvas;
  bool m_inited = false;
  engine::Subscriptions m_listeners;  // the scene loads and the app controller's new sessions
};

}  // namespace shell
