#pragma once
// Scenes and the objects in them: loading by name or build index (at once or
// over frames with held activation), objects kept across loads, the
// scene-loaded notification, and the frame's component passes.
//
// A scene is a builder function registered by name; its build index is the
// order of registration. One scene is active at a time; objects marked with
// DontDestroyOnLoad live in a scene of their own that loads never touch.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/event.h"
#include "engine/scheduler.h"

namespace engine {

class App;
class Component;
class GameObject;
class Transform;
void Destroy(GameObject* object);
void Destroy(Component* component);
namespace detail {
struct ObjectAccess;
}

struct Scene {
  int handle = 0;  // 0: no scene
  std::string name;
  int buildIndex = -1;
  bool IsValid() const { return handle != 0; }
  bool operator==(const Scene& o) const { return handle == o.handle; }
};

// A load or unload in progress. Copies share one state.
class AsyncOperation {
 public:
  AsyncOperation();  // an operation that failed at once: done, progress 0, not valid
  bool valid() const;
  bool isDone() const;
  // 0 to 0.9 while loading; held at 0.9 until activation is allowed; 1 when done.
  float progress() const;
  bool allowSceneActivation() const;
  void SetAllowSceneActivation(bool allow);

  // co_await operation;  goes on (in a later frame's Coroutines phase) once it is done.
  auto operator co_await() const {
    return engine::Until([op = *this] { return op.isDone(); });
  }

  struct State;

 private:
  friend class SceneManager;
  explicit AsyncOperation(std::shared_ptr<State> state) : m_state(std::move(state)) {}
  std::shared_ptr<State> m_state;
};

class SceneManager {
 public:
  explicit SceneManager(App& app);
  ~SceneManager();
  SceneManager(const SceneManager&) = delete;
  SceneManager& operator=(const SceneManager&) = delete;

  // The current App's scenes (App::Current()->Scenes()); Current() is null without an App.
  static SceneManager& Get();
  static SceneManager* Current();

  // Builds the scene's objects; they join the scene being loaded.
  using Builder = std::function<void()>;
  // Returns the build index. Registering a name again replaces its builder.
  int RegisterScene(std::string name, Builder builder);
  int sceneCountInBuildSettings() const;
  // The registered name at that index, or "".
  std::string SceneNameAt(int buildIndex) const;

  // Loads at once: the active scene's objects are destroyed (except those kept
  // with DontDestroyOnLoad), the new scene is built and becomes active, and
  // the scene-loaded event is raised. False (logged) for an unknown scene.
  bool LoadScene(std::string_view name);
  bool LoadScene(int buildIndex);
  // Loads over the next frames; activation waits while allowSceneActivation is false.
  AsyncOperation LoadSceneAsync(std::string_view name);
  AsyncOperation LoadSceneAsync(int buildIndex);

  Scene GetActiveScene() const;
  // The active scene, then the scene of objects kept across loads.
  std::vector<Scene> LoadedScenes() const;
  std::vector<GameObject*> GetRootGameObjects(const Scene& scene) const;
  Scene SceneOf(const GameObject* object) const;

  void DontDestroyOnLoad(GameObject* object);

  // Raised with the scene's name after each load, after its objects woke
  // (and after the info line "Scene loaded: NAME").
  Event<const std::string&>& OnSceneLoaded();

  // Asks asset caches to drop what nothing uses (they subscribe to
  // OnUnloadUnusedAssets). Completes at once.
  AsyncOperation UnloadUnusedAssets();
  Event<>& OnUnloadUnusedAssets();

  // Called by App::Frame in its phases.
  void RunUpdate();       // pending loads, Start of new components, then Update
  void RunLateUpdate();
  void FlushDestroyed();  // OnDisable/OnDestroy and release of objects destroyed this frame

  // Application notifications: the application state, then every enabled
  // component. Pausing also saves the preferences. Repeats of the current
  // state are ignored; quit is sent once.
  void BroadcastPause(bool paused);
  void BroadcastFocus(bool focused);
  void BroadcastQuit();
  // Destroys every object of every scene now and frees them.
  void DestroyAll();

  // Components now enabled and active (for tests and diagnostics).
  std::size_t EnabledComponentCount() const;

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;
  friend struct detail::ObjectAccess;
  friend void Destroy(GameObject* object);
  friend void Destroy(Component* component);

  struct Impl;

  // Used by the object model.
  void Register(Component* component);
  void Unregister(Component* component);
  void QueueDestroy(GameObject* object);
  void QueueDestroy(Component* component);
  void Bury(std::shared_ptr<GameObject> object);
  void Bury(std::shared_ptr<Component> component);
  void AddRoot(std::shared_ptr<GameObject> object, int scene);
  std::shared_ptr<GameObject> RemoveRoot(GameObject* object);
  int ActiveSceneHandle() const;
  int RootIndex(const GameObject* object) const;
  void MoveRoot(GameObject* object, int index);

  void Activate(const std::shared_ptr<AsyncOperation::State>& op);
  bool LoadNow(int buildIndex);
  void TickLoads();
  void Compact();

  App& m_app;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace engine
