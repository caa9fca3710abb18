#pragma once
// Scene objects: GameObject, Component, Transform, and the handles that
// tell whether an object still lives.
//
// Objects and components are owned by std::shared_ptr: a scene owns its root
// objects, an object owns its children and components. Code that keeps a
// reference across frames holds an engine::Handle<T> (weak) and tests it with
// engine::Alive(). Destroy() marks an object destroyed at once (Alive turns
// false) and frees it at the end of the frame.
//
// Lifecycle, as components see it:
//   Awake      once, when the component's object is first active in the hierarchy
//   OnEnable   each time it becomes enabled and active (after Awake)
//   Start      once, before the first Update it takes part in
//   Update / LateUpdate   every frame while enabled and active
//   OnDisable  each time it stops being enabled and active (also before OnDestroy)
//   OnDestroy  once, when destroyed, if Awake ran
// Objects built inside a BuildScope (templates, scene builders) get Awake and
// OnEnable only when the scope closes, so a component's Awake sees the whole
// tree and the fields its builder set.
//
// Everything here is main-thread only, except engine::SendMessage.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "engine/task_scope.h"

namespace engine {

class GameObject;
class Component;
class Transform;
class SceneManager;

namespace detail {
struct ObjectAccess;
bool IsDestroyed(const GameObject* object);
bool IsDestroyed(const Component* component);
void NoteChange();
}  // namespace detail

// A weak reference to a GameObject or a Component (or a subclass).
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}  // NOLINT: empty handle
  Handle(T* object);         // NOLINT: handles are taken from plain pointers
  Handle(const std::shared_ptr<T>& object) : m_ptr(object), m_raw(object.get()) {}  // NOLINT
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Handle(const Handle<U>& other) : m_ptr(other.m_ptr), m_raw(other.m_raw) {}  // NOLINT

  // The object, or null once it is destroyed.
  T* get() const {
    auto p = m_ptr.lock();
    return (p && !detail::IsDestroyed(p.get())) ? p.get() : nullptr;
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  // A strong reference while alive (null once destroyed).
  std::shared_ptr<T> lock() const {
    auto p = m_ptr.lock();
    return (p && !detail::IsDestroyed(p.get())) ? p : nullptr;
  }
  void reset() {
    m_ptr.reset();
    m_raw = nullptr;
  }
  // Identity, whether alive or not.
  bool operator==(const Handle& o) const { return m_raw == o.m_raw; }
  bool operator==(const T* o) const { return m_raw == o; }

 private:
  template <class U>
  friend class Handle;
  std::weak_ptr<T> m_ptr;
  T* m_raw = nullptr;
};

template <class T>
Handle<T> Ref(T* object) {
  return Handle<T>(object);
}
template <class T>
Handle<T> Ref(const std::shared_ptr<T>& object) {
  return Handle<T>(object);
}

// False for an empty handle and for a destroyed object.
template <class T>
bool Alive(const Handle<T>& handle) {
  return handle.get() != nullptr;
}
template <class T>
bool Alive(const std::shared_ptr<T>& object) {
  return object && !detail::IsDestroyed(object.get());
}
template <class T>
bool Alive(const std::weak_ptr<T>& object) {
  return Alive(object.lock());
}

class Component : public std::enable_shared_from_this<Component> {
 public:
  Component();
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject* gameObject() const { return m_gameObject; }
  Transform* transform() const;
  // The object's name.
  const std::string& name() const;

  bool enabled() const { return m_enabled; }
  void SetEnabled(bool enabled);
  // Enabled, and its object active in the hierarchy.
  bool isActiveAndEnabled() const;
  bool IsDestroyed() const { return detail::IsDestroyed(this); }

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T, class... Args>
  T* AddComponent(Args&&... args);

  // Methods that SendMessage may call on this component, by name.
  using MessageHandler = std::function<void(const std::string&)>;
  void RegisterMessage(std::string method, MessageHandler handler);
  template <class C>
  void RegisterMessage(std::string method, void (C::*fn)(const std::string&)) {
    C* self = static_cast<C*>(this);
    RegisterMessage(std::move(method), [self, fn](const std::string& text) { (self->*fn)(text); });
  }
  void UnregisterMessage(std::string_view method);
  bool HasMessage(std::string_view method) const;

  // Runs a coroutine in this component's task scope: it ends when the
  // component is destroyed (right after OnDestroy), so it never runs on in
  // a dead component; one that destroys its own component at once (a scene
  // load, DestroyImmediate) ends at its next wait. A task handed to a
  // destroyed component is dropped.
  template <class T>
  void StartTask(Task<T> task) {
    if (m_gone) return;
    m_tasks.Start(std::move(task));
  }
  // Tasks of this component that have not ended.
  std::size_t RunningTasks() const { return m_tasks.Running(); }

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The frame loop stops calling Update and LateUpdate on a component whose
  // class leaves them as they are here (most components never use them);
  // an override is called every frame. (So an override must not call these
  // base versions.)
  virtual void Update() { m_noUpdate = true; }
  virtual void LateUpdate() { m_noLateUpdate = true; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnApplicationQuit() {}

 private:
  friend class GameObject;
  friend class Transform;
  friend class SceneManager;
  friend struct detail::ObjectAccess;

  GameObject* m_gameObject = nullptr;
  bool m_enabled = true;
  bool m_awoken = false;      // Awake ran
  bool m_onEnabled = false;   // OnEnable ran without a matching OnDisable
  bool m_started = false;     // Start ran
  bool m_destroyed = false;   // Destroy was called
  bool m_gone = false;        // OnDestroy ran (or was skipped); detached from its object
  bool m_deferred = false;    // built inside an open BuildScope
  bool m_receivesUpdates = true;
  bool m_noUpdate = false;      // Update is the empty one above
  bool m_noLateUpdate = false;  // LateUpdate is the empty one above
  SceneManager* m_registry = nullptr;  // the list of enabled components it is in
  std::ptrdiff_t m_slot = -1;
  std::vector<std::pair<std::string, MessageHandler>> m_messages;
  TaskScope m_tasks;
};

class GameObject : public std::enable_shared_from_this<GameObject> {
  struct PrivateTag {};

 public:
  GameObject(PrivateTag, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  // A new active object in the active scene (or under `parent`, at local
  // position zero). Without an App it belongs to no scene.
  static std::shared_ptr<GameObject> Create(std::string name = "GameObject", Transform* parent = nullptr);
  // The same with a transform of the given kind (RectTransform).
  template <class TransformType>
  static std::shared_ptr<GameObject> CreateWith(std::string name = "GameObject", Transform* parent = nullptr);

  // The first active object of that name in the loaded scenes, or null.
  static GameObject* Find(std::string_view name);

  const std::string& name() const { return m_name; }
  void SetName(std::string name) { m_name = std::move(name); }
  bool activeSelf() const { return m_active; }
  bool activeInHierarchy() const;
  void SetActive(bool active);
  int layer() const { return m_layer; }
  void SetLayer(int layer) {
    m_layer = layer;
    detail::NoteChange();
  }
  bool IsDestroyed() const { return detail::IsDestroyed(this); }

  Transform* transform() const { return m_transform; }
  GameObject* parent() const { return m_parent; }
  std::size_t childCount() const { return m_children.size(); }
  GameObject* GetChild(std::size_t index) const {
    return index < m_children.size() ? m_children[index].get() : nullptr;
  }
  const std::vector<std::shared_ptr<GameObject>>& children() const { return m_children; }
  const std::vector<std::shared_ptr<Component>>& components() const { return m_components; }
  std::shared_ptr<GameObject> shared() { return shared_from_this(); }

  template <class T>
  T* GetComponent() const {
    for (const auto& c : m_components)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->m_destroyed) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : m_components)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->m_destroyed) out.push_back(t);
    return out;
  }
  // This object first, then its descendants depth first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (m_destroyed || (!includeInactive && !activeInHierarchy())) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (const auto& child : m_children)
      if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  // This object first, then its ancestors.
  template <class T>
  T* GetComponentInParent(bool includeInactive = false) const {
    for (const GameObject* o = this; o; o = o->m_parent)
      if (includeInactive || o->activeInHierarchy())
        if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
  }

  // Adds a component. A Transform subclass replaces the object's transform.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
    auto component = std::make_shared<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    if constexpr (std::is_base_of_v<Transform, T>)
      ReplaceTransform(std::move(component));
    else
      Attach(std::move(component));
    return raw;
  }

  // Calls the method registered under that name on each of this object's
  // components. Returns whether any component had it.
  bool SendMessage(std::string_view method, const std::string& text);

 private:
  friend class Component;
  friend class Transform;
  friend class SceneManager;
  friend struct detail::ObjectAccess;

  static std::shared_ptr<GameObject> CreateImpl(std::string name, Transform* parent,
                                                std::shared_ptr<Transform> transform);
  void Attach(std::shared_ptr<Component> component);
  void ReplaceTransform(std::shared_ptr<Transform> transform);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (m_destroyed || (!includeInactive && !activeInHierarchy())) return;
    for (const auto& c : m_components)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->m_destroyed) out.push_back(t);
    for (const auto& child : m_children) child->CollectInChildren<T>(out, includeInactive);
  }

  std::string m_name;
  bool m_active = true;
  int m_layer = 0;
  bool m_destroyed = false;  // Destroy was called on it
  bool m_gone = false;       // OnDestroy of its components ran; waiting to be freed
  GameObject* m_parent = nullptr;
  std::vector<std::shared_ptr<GameObject>> m_children;
  std::vector<std::shared_ptr<Component>> m_components;  // [0] is the transform
  Transform* m_transform = nullptr;
  SceneManager* m_manager = nullptr;  // the scenes it lives in; null without an App
  int m_scene = 0;                    // for root objects: the handle of their scene
};

// Position, rotation and scale relative to the parent, and the hierarchy.
// UI transforms (RectTransform) derive from it.
class Transform : public Component {
 public:
  Transform();
  ~Transform() override;

  Transform* parent() const;
  // Moves under `parent` (null: to the scene root), as the last child. With
  // worldPositionStays the world position, rotation and scale are kept.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* root() const;
  std::size_t childCount() const;
  Transform* GetChild(std::size_t index) const;
  // A descendant by name or by a path of names ("a/b/c").
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform* ancestor) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();

  Vector3 localPosition() const { return m_localPosition; }
  void SetLocalPosition(Vector3 p);
  Quaternion localRotation() const { return m_localRotation; }
  void SetLocalRotation(Quaternion r);
  Vector3 localScale() const { return m_localScale; }
  void SetLocalScale(Vector3 s);
  Vector3 localEulerAngles() const { return m_localRotation.eulerAngles(); }
  void SetLocalEulerAngles(Vector3 degrees) { SetLocalRotation(Quaternion::Euler(degrees)); }

  Vector3 position() const;
  void SetPosition(Vector3 p);
  Quaternion rotation() const;
  void SetRotation(Quaternion r);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }
  // World scale, ignoring the skew that rotated parents with uneven scales give.
  Vector3 lossyScale() const;

  Matrix4x4 localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const;
  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
  Vector3 InverseTransformDirection(Vector3 world) const { return Quaternion::Inverse(rotation()) * world; }
  void Translate(Vector3 delta) { SetLocalPosition(m_localPosition + delta); }

  // Changes whenever the world placement may have changed: this transform's
  // or any ancestor's position, rotation or scale was set to a new value, or
  // it or an ancestor moved to another parent. Versions are drawn from one
  // increasing counter, so a version above a LatestVersion() read earlier
  // means a change since that read.
  std::uint64_t Version() const { return m_version; }
  // The same for this transform's own local placement and parent only.
  std::uint64_t LocalVersion() const { return m_localVersion; }
  // The highest version handed out so far.
  static std::uint64_t LatestVersion();

 protected:
  // Hooks for derived transforms.
  virtual void OnTransformChanged() {}          // local position, rotation or scale set
  virtual void OnTransformParentChanged() {}    // moved to another parent
  virtual void OnTransformChildrenChanged() {}  // a child was added, removed or reordered
  // Copies the local placement of the transform this one replaces.
  virtual void CopyFrom(const Transform& other);

 private:
  friend class GameObject;
  friend struct detail::ObjectAccess;

  // A new version for this transform's placement, handed down to its subtree.
  void Touch();
  void StampTree(std::uint64_t version);

  Vector3 m_localPosition;
  Quaternion m_localRotation;
  Vector3 m_localScale = Vector3::one();
  std::uint64_t m_localVersion;
  std::uint64_t m_version;
};

namespace detail {
// Counts the changes of what a frame may show, process-wide: every transform
// change, object and component changes (active, layer, enabled, added,
// destroyed, order), and whatever else calls NoteChange() (meshes,
// materials, textures, cameras, the user interface). A frame whose count did
// not move may show the previous image again.
std::uint64_t ChangeCount();
void NoteChange();
}  // namespace detail

template <class TransformType>
std::shared_ptr<GameObject> GameObject::CreateWith(std::string name, Transform* parent) {
  static_assert(std::is_base_of_v<Transform, TransformType>);
  return CreateImpl(std::move(name), parent, std::make_shared<TransformType>());
}

template <class T>
T* Component::GetComponent() const {
  return m_gameObject ? m_gameObject->GetComponent<T>() : nullptr;
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return m_gameObject ? m_gameObject->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
  return m_gameObject ? m_gameObject->GetComponentInParent<T>(includeInactive) : nullptr;
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  return m_gameObject ? m_gameObject->GetComponentsInChildren<T>(includeInactive) : std::vector<T*>{};
}
template <class T, class... Args>
T* Component::AddComponent(Args&&... args) {
  return m_gameObject ? m_gameObject->AddComponent<T>(std::forward<Args>(args)...) : nullptr;
}

template <class T>
Handle<T>::Handle(T* object) : m_raw(object) {
  if (!object) return;
  if constexpr (std::is_base_of_v<GameObject, T>) {
    m_ptr = std::static_pointer_cast<T>(static_cast<GameObject*>(object)->weak_from_this().lock());
  } else {
    static_assert(std::is_base_of_v<Component, T>, "handles refer to objects and components");
    auto owner = static_cast<Component*>(object)->weak_from_this().lock();
    if (owner) m_ptr = std::shared_ptr<T>(owner, object);
  }
}

namespace detail {

// The object model's internals, shared with the scene manager.
struct ObjectAccess {
  static bool NoUpdate(const Component* c) { return c->m_noUpdate; }
  static bool NoLateUpdate(const Component* c) { return c->m_noLateUpdate; }
  static bool Destroyed(const GameObject* o);
  static bool Destroyed(const Component* c);
  static void MarkDestroyed(GameObject* o);
  static void MarkDestroyed(Component* c);
  static void Refresh(Component* c);
  static void RefreshTree(GameObject* object);
  static void SetManager(GameObject* object, SceneManager* manager);
  static void DestroyNow(GameObject* object);
  static void DestroyNow(Component* c);
  static std::shared_ptr<GameObject> Detach(GameObject* object);
  static void Unlink(GameObject* object);
  static void Pause(Component* c, bool paused);
  static void Focus(Component* c, bool focused);
  static void Quit(Component* c);
  static bool Started(const Component* c) { return c->m_started; }
  static void Start(Component* c);
  static void Update(Component* c);
  static void LateUpdate(Component* c);
  static std::ptrdiff_t& Slot(Component* c);
  static SceneManager*& Registry(Component* c);
  static SceneManager* Manager(const GameObject* o);
  static int& SceneHandle(GameObject* o);
  static void ClearDeferred(Component* c);
  static bool Gone(const GameObject* o);
  static bool Gone(const Component* c);
  static void SendTo(GameObject* object, std::string_view method, const std::string& text, bool& found);
  template <class F>
  static void Call(Component* c, const char* what, F&& f);
};

}  // namespace detail

// Destroys at the end of the frame (children and components with it). Alive()
// is false from this call on. Destroying a transform is refused.
void Destroy(GameObject* object);
void Destroy(Component* component);
template <class T>
void Destroy(const std::shared_ptr<T>& object) {
  Destroy(object.get());
}
template <class T>
void Destroy(const Handle<T>& object) {
  Destroy(object.get());
}
// Runs OnDisable and OnDestroy now and detaches the object; its memory is
// still freed at the end of the frame, so a caller inside it stays safe.
void DestroyImmediate(GameObject* object);
void DestroyImmediate(Component* component);

// Keeps the object's root across scene loads.
void DontDestroyOnLoad(GameObject* object);

// Calls `method` (registered with Component::RegisterMessage) on the first
// active object named `objectName`. From another thread the call is queued
// to the main thread. Unknown objects and methods are logged as warnings.
void SendMessage(const std::string& objectName, const std::string& method, const std::string& text);

// Every component of type T in the loaded scenes (only active and enabled
// ones unless includeInactive), scene by scene, depth first.
std::vector<GameObject*> AllRootObjects();
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  std::vector<T*> out;
  static_assert(std::is_base_of_v<Component, T>);
  for (GameObject* root : AllRootObjects())
    for (T* t : root->GetComponentsInChildren<T>(includeInactive))
      if (includeInactive || static_cast<Component*>(t)->enabled()) out.push_back(t);
  return out;
}
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  auto all = FindObjectsOfType<T>(includeInactive);
  return all.empty() ? nullptr : all.front();
}

// While one is open (on the main thread), new components wait for Awake and
// OnEnable until the outermost scope closes.
class BuildScope {
 public:
  BuildScope();
  ~BuildScope();
  BuildScope(const BuildScope&) = delete;
  BuildScope& operator=(const BuildScope&) = delete;
};

}  // namespace engine
