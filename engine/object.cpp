/*
 * Runs the life of a tree of objects, their components and transforms. A change sets fields first;
 * Refresh or RefreshTree then compares them with the calls already made and makes the Awake,
 * OnEnable or OnDisable calls that are due. Destroy hands its target to the scene manager's queue,
 * or without a manager goes straight to DestroyNow, which makes the last calls and cuts the links.
 * Callbacks may change the tree, so loops around them walk copies and states are tested again
 * afterwards. Transforms store local values only; world values are worked out by climbing the
 * parents on each read.
 */
#include "engine/object.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <typeinfo>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/scene_manager.h"
#include "engine/scheduler.h"

namespace engine {

namespace {

// Open BuildScopes and the components waiting for them (main thread only).
int g_buildDepth = 0;
std::vector<std::weak_ptr<Component>>& DeferredComponents() {
  static std::vector<std::weak_ptr<Component>> list;
  return list;
}

SceneManager* CurrentScenes() {
  App* app = App::Current();
  return app ? &app->Scenes() : nullptr;
}

void CollectTree(GameObject* object, std::vector<std::shared_ptr<GameObject>>& out) {
  out.push_back(object->shared());
  for (const auto& child : object->children()) CollectTree(child.get(), out);
}

}  // namespace

namespace detail {

// m_destroyed marks something condemned, m_gone something whose OnDestroy stage has been reached.
// These read the own flag only; IsDestroyed below also looks at the ancestors.
bool ObjectAccess::Destroyed(const GameObject* o) { return o->m_destroyed; }
bool ObjectAccess::Destroyed(const Component* c) { return c->m_destroyed; }

// An exception from a callback ends in a log line naming the callback and the object, so one
// failing component does not stop the loop that calls the others.
template <class F>
void ObjectAccess::Call(Component* c, const char* what, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Log::Exception(std::string(what) + " of " + c->name() + ": " + e.what());
  } catch (...) {
    Log::Exception(std::string(what) + " of " + c->name() + ": unknown exception");
  }
}

// Brings Awake/OnEnable/OnDisable in line with the component's state.
void ObjectAccess::Refresh(Component* c) {
  // A gone component gets no more calls; a deferred one waits for ~BuildScope, which clears the
  // flag before it refreshes.
  if (c->m_gone || c->m_deferred) return;
  GameObject* go = c->m_gameObject;
  if (!go) return;
  const bool destroyed = IsDestroyed(c);
  // m_enabled is not tested: a disabled component on an active object still gets Awake, and only
  // OnEnable waits. m_awoken is set before the call so that a Refresh from inside Awake, say
  // through SetEnabled, cannot start it again.
  if (!c->m_awoken && !destroyed && go->activeInHierarchy()) {
    c->m_awoken = true;
    Call(c, "Awake", [c] { c->Awake(); });
    if (c->m_gone || !c->m_gameObject) return;
  }
  // Worked out after Awake, which may have disabled or destroyed the component or its object.
  const bool should = c->m_awoken && c->m_enabled && !IsDestroyed(c) && go->activeInHierarchy();
  if (should && !c->m_onEnabled) {
    c->m_onEnabled = true;
    if (c->m_receivesUpdates && go->m_manager) go->m_manager->Register(c);
    Call(c, "OnEnable", [c] { c->OnEnable(); });
  } else if (!should && c->m_onEnabled) {
    c->m_onEnabled = false;
    if (c->m_registry) c->m_registry->Unregister(c);
    Call(c, "OnDisable", [c] { c->OnDisable(); });
  }
}

// Refreshes every component of the tree, parents first.
void ObjectAccess::RefreshTree(GameObject* object) {
  // Callbacks may drop the last other owner of the object or change its components, so the walk
  // holds the object and uses a copy of the list; a component that has left by its turn is
  // skipped.
  auto keep = object->shared();
  auto components = object->m_components;
  for (const auto& c : components)
    if (c->m_gameObject == object) Refresh(c.get());
  // Copied only now, so children made by the components' callbacks are included; those moved
  // elsewhere since are skipped.
  auto children = object->m_children;
  for (const auto& child : children)
    if (child->m_parent == object) RefreshTree(child.get());
}

void ObjectAccess::SetManager(GameObject* object, SceneManager* manager) {
  if (object->m_manager == manager) return;
  for (const auto& c : object->m_components) {
    // Leaves the old registry first; only components that are enabled and take updates join the
    // new one. With a null manager they end up in none.
    if (c->m_registry && c->m_registry != manager) c->m_registry->Unregister(c.get());
    if (c->m_onEnabled && c->m_receivesUpdates && manager) manager->Register(c.get());
  }
  object->m_manager = manager;
  for (const auto& child : object->m_children) SetManager(child.get(), manager);
}

// OnDisable then OnDestroy for the whole tree, then detaches it. The memory
// goes to the scene manager's graveyard (freed at the end of the frame).
void ObjectAccess::DestroyNow(GameObject* object) {
  detail::NoteChange();
  if (object->m_gone) return;
  std::vector<std::shared_ptr<GameObject>> tree;
  CollectTree(object, tree);
  // The whole tree is marked before the first callback, so each callback sees all of it as
  // destroyed, and a Refresh it causes cannot wake or enable anything in it.
  for (const auto& o : tree) o->m_destroyed = true;
  // The OnDisable calls of the whole tree come before its first OnDestroy. Component lists are
  // copied because a callback may change them.
  for (const auto& o : tree) {
    auto components = o->m_components;
    for (const auto& c : components)
      if (c->m_onEnabled) {
        c->m_onEnabled = false;
        if (c->m_registry) c->m_registry->Unregister(c.get());
        Call(c.get(), "OnDisable", [&c] { c->OnDisable(); });
      }
  }
  for (const auto& o : tree) {
    // From here Attach stores components without waking them, SetActive refreshes nothing and
    // CreateImpl refuses the object as a parent.
    o->m_gone = true;
    auto components = o->m_components;
    for (const auto& c : components) {
      if (c->m_gone) continue;
      c->m_gone = true;
      c->m_destroyed = true;
      // OnDestroy is the counterpart of Awake and is left out when that never ran. Tasks are
      // cleared after it, so those it added go too.
      if (c->m_awoken) Call(c.get(), "OnDestroy", [&c] { c->OnDestroy(); });
      c->m_tasks.Clear();
      if (c->m_registry) c->m_registry->Unregister(c.get());
    }
  }
  Detach(object);
  SceneManager* manager = object->m_manager;
  // Without a manager there is no graveyard, so the links are cut at once and the memory goes with
  // the last shared pointer.
  if (manager) {
    for (auto& o : tree) manager->Bury(std::move(o));
  } else {
    for (auto& o : tree) Unlink(o.get());
  }
}

void ObjectAccess::DestroyNow(Component* c) {
  detail::NoteChange();
  if (c->m_gone) return;
  GameObject* go = c->m_gameObject;
  // Marked first, so OnDisable already sees the component as destroyed and cannot enable it again.
  c->m_destroyed = true;
  if (c->m_onEnabled) {
    c->m_onEnabled = false;
    if (c->m_registry) c->m_registry->Unregister(c);
    Call(c, "OnDisable", [c] { c->OnDisable(); });
  }
  // OnDisable may have called DestroyImmediate on the same component; that inner call then did all
  // the rest.
  if (c->m_gone) return;
  c->m_gone = true;
  if (c->m_awoken) Call(c, "OnDestroy", [c] { c->OnDestroy(); });
  c->m_tasks.Clear();
  if (c->m_registry) c->m_registry->Unregister(c);
  if (!go) return;
  auto it = std::find_if(go->m_components.begin(), go->m_components.end(),
                         [c](const auto& p) { return p.get() == c; });
  if (it == go->m_components.end()) return;
  // The list may hold the last owning pointer, so one is kept across the erase; m_gameObject is
  // still written through it.
  std::shared_ptr<Component> keep = *it;
  go->m_components.erase(it);
  keep->m_gameObject = nullptr;
  if (go->m_manager) go->m_manager->Bury(std::move(keep));
}

// Removes the object from its parent's children or from its scene's roots.
// Returns the owning pointer.
std::shared_ptr<GameObject> ObjectAccess::Detach(GameObject* object) {
  // Taken before the removal, since the list may be the object's only owner. A caller without an
  // owning pointer of its own must keep the result.
  std::shared_ptr<GameObject> keep = object->shared();
  if (GameObject* parent = object->m_parent) {
    auto& siblings = parent->m_children;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [object](const auto& p) { return p.get() == object; }),
                   siblings.end());
    object->m_parent = nullptr;
    if (parent->m_transform) parent->m_transform->OnTransformChildrenChanged();
  } else if (object->m_manager) {
    object->m_manager->RemoveRoot(object);
  }
  return keep;
}

// Breaks the links of a dead object so that a pointer kept elsewhere never
// reaches freed memory through it.
void ObjectAccess::Unlink(GameObject* object) {
  object->m_parent = nullptr;
  object->m_children.clear();
  object->m_manager = nullptr;
  for (const auto& c : object->m_components) {
    if (c->m_registry) c->m_registry->Unregister(c.get());
  }
}

void ObjectAccess::Pause(Component* c, bool paused) {
  Call(c, "OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
}
void ObjectAccess::Focus(Component* c, bool focused) {
  Call(c, "OnApplicationFocus", [c, focused] { c->OnApplicationFocus(focused); });
}
void ObjectAccess::Quit(Component* c) {
  Call(c, "OnApplicationQuit", [c] { c->OnApplicationQuit(); });
}
void ObjectAccess::Start(Component* c) {
  c->m_started = true;
  Call(c, "Start", [c] { c->Start(); });
}
void ObjectAccess::Update(Component* c) {
  Call(c, "Update", [c] { c->Update(); });
}
void ObjectAccess::LateUpdate(Component* c) {
  Call(c, "LateUpdate", [c] { c->LateUpdate(); });
}
std::ptrdiff_t& ObjectAccess::Slot(Component* c) { return c->m_slot; }
SceneManager*& ObjectAccess::Registry(Component* c) { return c->m_registry; }
SceneManager* ObjectAccess::Manager(const GameObject* o) { return o->m_manager; }
int& ObjectAccess::SceneHandle(GameObject* o) { return o->m_scene; }
void ObjectAccess::ClearDeferred(Component* c) { c->m_deferred = false; }
bool ObjectAccess::Gone(const GameObject* o) { return o->m_gone; }
bool ObjectAccess::Gone(const Component* c) { return c->m_gone; }

void ObjectAccess::SendTo(GameObject* object, std::string_view method, const std::string& text, bool& found) {
  // Handlers are copied with a handle to their component before any runs, because a handler may
  // register others or destroy components, its own included. A target that is no longer there at
  // its turn is skipped.
  std::vector<std::pair<Handle<Component>, Component::MessageHandler>> targets;
  for (const auto& c : object->m_components) {
    if (c->m_destroyed) continue;
    for (const auto& [name, handler] : c->m_messages)
      if (name == method) targets.emplace_back(Handle<Component>(c), handler);
  }
  found = !targets.empty();
  for (auto& [target, handler] : targets) {
    Component* c = target.get();
    if (!c) continue;
    Call(c, "message handler", [&handler, &text] { handler(text); });
  }
}

void ObjectAccess::MarkDestroyed(GameObject* o) { o->m_destroyed = true; }
void ObjectAccess::MarkDestroyed(Component* c) { c->m_destroyed = true; }

// One marked ancestor is enough, so marking the top of a tree condemns everything below without
// touching it.
bool IsDestroyed(const GameObject* object) {
  for (const GameObject* o = object; o; o = o->parent())
    if (ObjectAccess::Destroyed(o)) return true;
  return false;
}

bool IsDestroyed(const Component* component) {
  return ObjectAccess::Destroyed(component) || !component->gameObject() ||
         IsDestroyed(component->gameObject());
}

}  // namespace detail

using detail::ObjectAccess;

// ---- Component ----

Component::Component() = default;

Component::~Component() {
  if (m_registry) m_registry->Unregister(this);
}

Transform* Component::transform() const { return m_gameObject ? m_gameObject->transform() : nullptr; }

const std::string& Component::name() const {
  static const std::string none;
  return m_gameObject ? m_gameObject->name() : none;
}

void Component::SetEnabled(bool enabled) {
  detail::NoteChange();
  if (m_enabled == enabled) return;
  m_enabled = enabled;
  ObjectAccess::Refresh(this);
}

bool Component::isActiveAndEnabled() const {
  return m_enabled && m_gameObject && m_gameObject->activeInHierarchy() && !IsDestroyed();
}

void Component::RegisterMessage(std::string method, MessageHandler handler) {
  // One handler per name: registering a name again replaces the handler in place.
  for (auto& [name, h] : m_messages)
    if (name == method) {
      h = std::move(handler);
      return;
    }
  m_messages.emplace_back(std::move(method), std::move(handler));
}

void Component::UnregisterMessage(std::string_view method) {
  std::erase_if(m_messages, [method](const auto& m) { return m.first == method; });
}

bool Component::HasMessage(std::string_view method) const {
  return std::any_of(m_messages.begin(), m_messages.end(), [method](const auto& m) { return m.first == method; });
}

// ---- GameObject ----

GameObject::GameObject(PrivateTag, std::string name) : m_name(std::move(name)) {}

GameObject::~GameObject() {
  // Components freed without a destroy step (an object dropped outside any
  // scene) still lose their tasks while they are whole.
  for (const auto& c : m_components) c->m_tasks.ClearNow();
  // A component can outlive the object through another shared pointer, so its back pointer is
  // cleared; transform() and name() then return null and an empty string.
  for (const auto& c : m_components) {
    if (c->m_registry) c->m_registry->Unregister(c.get());
    c->m_gameObject = nullptr;
  }
  for (const auto& child : m_children)
    if (child->m_parent == this) child->m_parent = nullptr;
}

std::shared_ptr<GameObject> GameObject::Create(std::string name, Transform* parent) {
  return CreateImpl(std::move(name), parent, std::make_shared<Transform>());
}

std::shared_ptr<GameObject> GameObject::CreateImpl(std::string name, Transform* parent,
                                                   std::shared_ptr<Transform> transform) {
  detail::NoteChange();
  auto object = std::make_shared<GameObject>(PrivateTag{}, std::move(name));
  transform->m_gameObject = object.get();
  // The transform does not register for updates and counts as awoken, so Refresh does not call
  // Awake on it.
  transform->m_receivesUpdates = false;
  transform->m_awoken = true;
  object->m_transform = transform.get();
  // The transform goes in first; ReplaceTransform relies on finding it at the front.
  object->m_components.push_back(std::move(transform));
  // A gone parent is treated like none: the object becomes a root of the active scene. With no App
  // either, the returned pointer is its only owner.
  if (parent && parent->gameObject() && !parent->gameObject()->m_gone) {
    GameObject* p = parent->gameObject();
    object->m_manager = p->m_manager;
    object->m_parent = p;
    p->m_children.push_back(object);
    parent->OnTransformChildrenChanged();
  } else if (SceneManager* scenes = CurrentScenes()) {
    object->m_manager = scenes;
    scenes->AddRoot(object, scenes->ActiveSceneHandle());
  }
  return object;
}

GameObject* GameObject::Find(std::string_view name) {
  for (GameObject* root : AllRootObjects()) {
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
      GameObject* o = stack.back();
      stack.pop_back();
      // Skips the whole subtree, as its children are not pushed: an object under an inactive
      // parent is not found.
      if (!o->m_active || o->IsDestroyed()) continue;
      if (o->m_name == name) return o;
      // Pushed in reverse so that the first child is popped first: for children A, B, C the search
      // takes A, then all below A, then B.
      for (auto it = o->m_children.rbegin(); it != o->m_children.rend(); ++it) stack.push_back(it->get());
    }
  }
  return nullptr;
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->m_parent)
    if (!o->m_active) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  detail::NoteChange();
  if (m_active == active) return;
  m_active = active;
  if (m_gone) return;
  ObjectAccess::RefreshTree(this);
}

void GameObject::Attach(std::shared_ptr<Component> component) {
  detail::NoteChange();
  Component* c = component.get();
  c->m_gameObject = this;
  m_components.push_back(std::move(component));
  if (m_gone) return;
  // While a scope is open Awake is put off, so it runs when the tree is built up, not halfway.
  if (g_buildDepth > 0) {
    c->m_deferred = true;
    DeferredComponents().push_back(c->weak_from_this());
    return;
  }
  ObjectAccess::Refresh(c);
}

void GameObject::ReplaceTransform(std::shared_ptr<Transform> transform) {
  detail::NoteChange();
  std::shared_ptr<Component> old = m_components.front();
  Transform* previous = m_transform;
  // The Touch inside CopyFrom runs before m_gameObject is set here, so it cannot reach this
  // object's children; the second Touch below does.
  transform->CopyFrom(*previous);
  transform->m_gameObject = this;
  transform->m_receivesUpdates = false;
  transform->m_awoken = true;
  m_transform = transform.get();
  transform->Touch();  // a new transform object in the chain of the subtree
  m_components.front() = std::move(transform);
  previous->m_gameObject = nullptr;
  previous->m_gone = true;
  previous->m_destroyed = true;
  if (m_manager) m_manager->Bury(std::move(old));
}

bool GameObject::SendMessage(std::string_view method, const std::string& text) {
  bool found = false;
  ObjectAccess::SendTo(this, method, text, found);
  return found;
}

// ---- Transform ----

namespace {

std::atomic<std::uint64_t> g_changes{0};
std::atomic<std::uint64_t> g_transformVersion{0};

// fetch_add returns the value before the addition, so the first version is 1, and no two calls get
// the same.
std::uint64_t NextTransformVersion() { return g_transformVersion.fetch_add(1, std::memory_order_relaxed) + 1; }

}  // namespace

std::uint64_t detail::ChangeCount() { return g_changes.load(std::memory_order_relaxed); }
void detail::NoteChange() { g_changes.fetch_add(1, std::memory_order_relaxed); }

Transform::Transform() : m_localVersion(NextTransformVersion()), m_version(m_localVersion) {}

std::uint64_t Transform::LatestVersion() { return g_transformVersion.load(std::memory_order_relaxed); }

// m_localVersion changes on this transform alone, m_version on the whole subtree, whose world
// values depend on it. If the last version was 41, this transform and its descendants get
// m_version 42, while the descendants keep their m_localVersion.
void Transform::Touch() {
  detail::NoteChange();
  m_localVersion = NextTransformVersion();
  StampTree(m_localVersion);
}

void Transform::StampTree(std::uint64_t version) {
  m_version = version;
  if (GameObject* go = gameObject())
    for (const auto& child : go->m_children)
      if (child->m_transform) child->m_transform->StampTree(version);
}
Transform::~Transform() = default;

void Transform::CopyFrom(const Transform& other) {
  m_localPosition = other.m_localPosition;
  m_localRotation = other.m_localRotation;
  m_localScale = other.m_localScale;
  Touch();
}

Transform* Transform::parent() const {
  GameObject* go = gameObject();
  return go && go->m_parent ? go->m_parent->m_transform : nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  GameObject* self = gameObject();
  if (!self || self->m_gone) return;
  GameObject* target = parent ? parent->gameObject() : nullptr;
  if (parent && (!target || target->m_gone)) {
    Log::Error("SetParent: the new parent of " + self->name() + " is destroyed");
    return;
  }
  if (target == self->m_parent) return;
  // Climbs from the new parent; meeting self would close a loop, and walks up the parents would
  // then not end.
  for (GameObject* o = target; o; o = o->m_parent)
    if (o == self) {
      Log::Error("SetParent: " + self->name() + " cannot become a child of itself or of its descendant");
      return;
    }

  // Read before Detach, since they are computed through the old parent.
  const Vector3 worldPosition = position();
  const Quaternion worldRotation = rotation();
  const Vector3 worldScale = lossyScale();
  SceneManager* oldManager = self->m_manager;
  // Remembered so that an object moved to the root stays in its scene; 0 stands for none, and then
  // the active scene is used.
  const int scene = oldManager ? oldManager->SceneOf(self).handle : 0;

  std::shared_ptr<GameObject> keep = ObjectAccess::Detach(self);
  if (target) {
    ObjectAccess::SetManager(self, target->m_manager);
    self->m_parent = target;
    target->m_children.push_back(keep);
  } else {
    SceneManager* manager = oldManager ? oldManager : CurrentScenes();
    ObjectAccess::SetManager(self, manager);
    if (manager) manager->AddRoot(keep, scene ? scene : manager->ActiveSceneHandle());
  }

  if (worldPositionStays) {
    Transform* p = this->parent();
    if (p) {
      const Vector3 ps = p->lossyScale();
      auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
      m_localPosition = p->InverseTransformPoint(worldPosition);
      m_localRotation = (Quaternion::Inverse(p->rotation()) * worldRotation).normalized();
      // A world scale of 2 under a parent scale of 4 gives 0.5; a parent scale of 0 gives 0, as no
      // factor could restore it.
      m_localScale = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
    } else {
      m_localPosition = worldPosition;
      m_localRotation = worldRotation;
      m_localScale = worldScale;
    }
    OnTransformChanged();
  }
  // Needed even when the world pose is kept, because the chain of parents is new for the whole
  // subtree.
  Touch();
  OnTransformParentChanged();
  if (target) target->m_transform->OnTransformChildrenChanged();
  // Last, with links and values in place: the new parent may be active where the old one was not,
  // so Awake, OnEnable or OnDisable can be due.
  ObjectAccess::RefreshTree(self);
}

Transform* Transform::root() const {
  GameObject* go = gameObject();
  if (!go) return nullptr;
  while (go->m_parent) go = go->m_parent;
  return go->m_transform;
}

std::size_t Transform::childCount() const { return gameObject() ? gameObject()->childCount() : 0; }

Transform* Transform::GetChild(std::size_t index) const {
  GameObject* child = gameObject() ? gameObject()->GetChild(index) : nullptr;
  return child ? child->transform() : nullptr;
}

// Inactive children are found too, unlike in GameObject::Find. Only the first child with a
// matching name is followed, with no second try if the rest of the path fails below it.
Transform* Transform::Find(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (name.empty()) continue;
    const Transform* next = nullptr;
    for (const auto& child : at->gameObject()->children())
      if (child->name() == name) {
        next = child->transform();
        break;
      }
    if (!next) return nullptr;
    at = next;
  }
  // No step was taken when the path held no name, as with an empty path or just slashes.
  return at == this ? nullptr : const_cast<Transform*>(at);
}

bool Transform::IsChildOf(const Transform* ancestor) const {
  if (!ancestor) return false;
  for (const Transform* t = this; t; t = t->parent())
    if (t == ancestor) return true;
  return false;
}

int Transform::GetSiblingIndex() const {
  GameObject* go = gameObject();
  if (!go) return 0;
  if (GameObject* p = go->m_parent) {
    const auto& s = p->m_children;
    for (std::size_t i = 0; i < s.size(); ++i)
      if (s[i].get() == go) return static_cast<int>(i);
    return 0;
  }
  return go->m_manager ? go->m_manager->RootIndex(go) : 0;
}

void Transform::SetSiblingIndex(int index) {
  detail::NoteChange();
  GameObject* go = gameObject();
  if (!go) return;
  if (GameObject* p = go->m_parent) {
    auto& s = p->m_children;
    auto it = std::find_if(s.begin(), s.end(), [go](const auto& c) { return c.get() == go; });
    if (it == s.end()) return;
    std::shared_ptr<GameObject> keep = *it;
    s.erase(it);
    // Clamped after the removal, so the index counts the other siblings: of three, index 9 becomes
    // 2, the end, and -1 becomes 0.
    const auto at = static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(s.size())));
    s.insert(s.begin() + static_cast<std::ptrdiff_t>(at), std::move(keep));
    p->m_transform->OnTransformChildrenChanged();
  } else if (go->m_manager) {
    go->m_manager->MoveRoot(go, index);
  }
}

void Transform::SetAsLastSibling() {
  GameObject* go = gameObject();
  if (!go) return;
  SetSiblingIndex(go->m_parent ? static_cast<int>(go->m_parent->m_children.size())
                               : std::numeric_limits<int>::max());
}

void Transform::SetLocalPosition(Vector3 p) {
  // An equal value spares the subtree new versions, but OnTransformChanged is called all the same;
  // the rotation and scale setters do likewise.
  if (!(p == m_localPosition)) {
    m_localPosition = p;
    Touch();
  }
  OnTransformChanged();
}
void Transform::SetLocalRotation(Quaternion r) {
  if (!(r == m_localRotation)) {
    m_localRotation = r;
    Touch();
  }
  OnTransformChanged();
}
void Transform::SetLocalScale(Vector3 s) {
  if (!(s == m_localScale)) {
    m_localScale = s;
    Touch();
  }
  OnTransformChanged();
}

Vector3 Transform::position() const {
  const Transform* p = parent();
  return p ? p->TransformPoint(m_localPosition) : m_localPosition;
}

void Transform::SetPosition(Vector3 world) {
  const Transform* p = parent();
  SetLocalPosition(p ? p->InverseTransformPoint(world) : world);
}

Quaternion Transform::rotation() const {
  const Transform* p = parent();
  return p ? p->rotation() * m_localRotation : m_localRotation;
}

void Transform::SetRotation(Quaternion world) {
  const Transform* p = parent();
  // Undoes the parent's turn on the left: with the parent at 90 degrees about y, a world turn of
  // 120 about y becomes a local 30.
  SetLocalRotation(p ? (Quaternion::Inverse(p->rotation()) * world).normalized() : world);
}

Vector3 Transform::lossyScale() const {
  const Transform* p = parent();
  return p ? Vector3::Scale(p->lossyScale(), m_localScale) : m_localScale;
}

Matrix4x4 Transform::localToWorldMatrix() const {
  const Matrix4x4 local = Matrix4x4::TRS(m_localPosition, m_localRotation, m_localScale);
  const Transform* p = parent();
  return p ? p->localToWorldMatrix() * local : local;
}

Matrix4x4 Transform::worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

Vector3 Transform::TransformPoint(Vector3 local) const {
  // Scale, turn, shift: with scale 2, 90 degrees about z and position {5, 0, 0}, the point {1, 0,
  // 0} goes to {2, 0, 0}, {0, 2, 0} and {5, 2, 0}.
  const Vector3 inParent = m_localRotation * Vector3::Scale(m_localScale, local) + m_localPosition;
  const Transform* p = parent();
  return p ? p->TransformPoint(inParent) : inParent;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  const Transform* p = parent();
  // The parent is undone first, then shift, turn and scale, the reverse of TransformPoint. An axis
  // scaled by 0 gives 0 instead of an infinity.
  const Vector3 inParent = p ? p->InverseTransformPoint(world) : world;
  const Vector3 v = Quaternion::Inverse(m_localRotation) * (inParent - m_localPosition);
  auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
  return {div(v.x, m_localScale.x), div(v.y, m_localScale.y), div(v.z, m_localScale.z)};
}

// ---- free functions ----

void Destroy(GameObject* object) {
  detail::NoteChange();
  if (!object || object->IsDestroyed() || ObjectAccess::Gone(object)) return;
  if (SceneManager* manager = ObjectAccess::Manager(object)) {
    manager->QueueDestroy(object);
  } else {
    auto keep = object->shared();
    ObjectAccess::DestroyNow(object);
  }
}

void Destroy(Component* component) {
  detail::NoteChange();
  if (!component || ObjectAccess::Gone(component) || ObjectAccess::Destroyed(component)) return;
  // Other code here takes m_transform and its place at the front for granted, so the transform
  // goes only with its object.
  if (dynamic_cast<Transform*>(component)) {
    Log::Error("Destroy: a transform cannot be destroyed; destroy its object instead (" + component->name() + ")");
    return;
  }
  GameObject* go = component->gameObject();
  SceneManager* manager = go ? ObjectAccess::Manager(go) : nullptr;
  if (manager) {
    manager->QueueDestroy(component);
  } else {
    auto keep = component->shared_from_this();
    ObjectAccess::DestroyNow(component);
  }
}

void DestroyImmediate(GameObject* object) {
  // Tests gone, not destroyed, so something already passed to Destroy can still be ended at once;
  // a later DestroyNow on it returns early.
  if (!object || ObjectAccess::Gone(object)) return;
  auto keep = object->shared();
  ObjectAccess::DestroyNow(object);
}

void DestroyImmediate(Component* component) {
  if (!component || ObjectAccess::Gone(component)) return;
  if (dynamic_cast<Transform*>(component)) {
    Log::Error("DestroyImmediate: a transform cannot be destroyed (" + component->name() + ")");
    return;
  }
  auto keep = component->shared_from_this();
  ObjectAccess::DestroyNow(component);
}

void DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  if (SceneManager* manager = ObjectAccess::Manager(object)) manager->DontDestroyOnLoad(object);
}

std::vector<GameObject*> AllRootObjects() {
  std::vector<GameObject*> out;
  SceneManager* scenes = CurrentScenes();
  if (!scenes) return out;
  for (const Scene& scene : scenes->LoadedScenes())
    for (GameObject* root : scenes->GetRootGameObjects(scene)) out.push_back(root);
  return out;
}

void SendMessage(const std::string& objectName, const std::string& method, const std::string& text) {
  if (!IsMainThread()) {
    App* app = App::Current();
    if (!app) {
      Log::Warning("SendMessage " + objectName + "." + method + ": no app to deliver to");
      return;
    }
    // The strings are captured by value because the caller's may be gone when this runs; the
    // posted call then enters this function again.
    app->GetScheduler().Post([objectName, method, text] { SendMessage(objectName, method, text); });
    return;
  }
  GameObject* target = GameObject::Find(objectName);
  if (!target) {
    Log::Warning("SendMessage: no active object named \"" + objectName + "\" for " + method);
    return;
  }
  if (!target->SendMessage(method, text))
    Log::Warning("SendMessage: \"" + objectName + "\" has no method " + method);
}

// ---- BuildScope ----

BuildScope::BuildScope() { ++g_buildDepth; }

BuildScope::~BuildScope() {
  // Only the outermost scope wakes the components.
  if (--g_buildDepth > 0) return;
  // Components woken here may build more inside scopes of their own, which
  // then wake at once when they close; take the list as it stands.
  auto pending = std::move(DeferredComponents());
  DeferredComponents().clear();
  // All flags are cleared before the first wake, so an Awake that activates or enables another
  // waiting component is not blocked by its m_deferred.
  for (const auto& weak : pending)
    if (auto c = weak.lock()) ObjectAccess::ClearDeferred(c.get());
  // Wakes them in the order they were attached. A component already woken by an earlier callback
  // passes through without a second Awake.
  for (const auto& weak : pending)
    if (auto c = weak.lock()) ObjectAccess::Refresh(c.get());
}

}  // namespace engine
