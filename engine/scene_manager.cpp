/*
 * Owns the root objects of the active and the kept scene, lists the enabled components, and runs
 * loads, destruction and frame callbacks over them. Queued objects stay owned by pending lists
 * until FlushDestroyed tears them down; buried ones stay in dead lists until it releases them.
 * Callbacks may enable or disable components while a pass walks the list by index, so removal
 * leaves a null slot and Compact closes the gaps once no pass runs. Asynchronous loads wait in a
 * queue that RunUpdate advances, and end in the same LoadNow as direct loads.
 */
#include "engine/scene_manager.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <stdexcept>

#include "engine/app.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/player_prefs.h"

namespace engine {

using detail::ObjectAccess;

namespace {

// Fixed handle of the kept scene. Active scenes count up from 2, and 0 stays free to mean "no
// scene".
constexpr int kKeptSceneHandle = 1;
constexpr int kLoadSteps = 3;  // frames of loading before a load can activate
constexpr float kHeldProgress = 0.9f;

// Runs f and logs whatever it throws, so one failing builder or listener does not stop the steps
// that follow the call.
template <class F>
void Guarded(const std::string& what, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Log::Exception(what + ": " + e.what());
  } catch (...) {
    Log::Exception(what + ": unknown exception");
  }
}

}  // namespace

// Shared by the caller's AsyncOperation copies and the load queue, so progress written by
// TickLoads shows up in each copy. The defaults describe a load that is queued and has not
// advanced yet.
struct AsyncOperation::State {
  bool valid = true;
  bool done = false;
  bool allow = true;
  int steps = 0;
  float progress = 0;
  int buildIndex = -1;
};

// Marked done although nothing was loaded: co_await waits for isDone(), so a caller awaiting a
// failed request goes on instead of waiting forever.
AsyncOperation::AsyncOperation() : m_state(std::make_shared<State>()) {
  m_state->valid = false;
  m_state->done = true;
}
bool AsyncOperation::valid() const { return m_state->valid; }
bool AsyncOperation::isDone() const { return m_state->done; }
float AsyncOperation::progress() const { return m_state->progress; }
bool AsyncOperation::allowSceneActivation() const { return m_state->allow; }
void AsyncOperation::SetAllowSceneActivation(bool allow) { m_state->allow = allow; }

struct SceneRecord {
  int handle = 0;
  std::string name;
  int buildIndex = -1;
  // Owning references; children are reached through their root.
  std::vector<std::shared_ptr<GameObject>> roots;
};

struct SceneManager::Impl {
  // The position in this list is the build index. Entries are replaced in place or appended, never
  // removed, so an index stays valid.
  std::vector<std::pair<std::string, Builder>> builders;
  SceneRecord active;
  SceneRecord kept;
  int nextHandle = kKeptSceneHandle + 1;

  // Components enabled and active, in the order they were enabled. Slots of
  // disabled ones are null until the list is compacted outside the passes.
  std::vector<Component*> enabled;
  bool holes = false;
  bool unstarted = false;  // a component joined since the last Start pass
  // A depth, not a flag, because passes can nest: an Update that calls BroadcastQuit starts a
  // second walk inside the first, and the list must not be compacted until both end.
  int iterating = 0;

  std::vector<std::shared_ptr<GameObject>> pendingObjects;
  std::vector<std::shared_ptr<Component>> pendingComponents;
  // Holds the last references to torn-down objects, so their memory outlives the call that buried
  // them.
  std::vector<std::shared_ptr<GameObject>> deadObjects;
  std::vector<std::shared_ptr<Component>> deadComponents;

  std::deque<std::shared_ptr<AsyncOperation::State>> loads;
  Event<const std::string&> sceneLoaded;
  Event<> unloadUnusedAssets;
  bool quitSent = false;

  // An unknown handle falls back to the active scene, so AddRoot always has a record to put the
  // object in.
  SceneRecord* RecordOf(int handle) {
    if (handle == kept.handle) return &kept;
    return &active;
  }
  // Here an unknown handle gives null. A Scene value saved before a load keeps its old handle,
  // which matches neither record afterwards.
  const SceneRecord* RecordOf(int handle) const {
    if (handle == kept.handle) return &kept;
    if (handle == active.handle) return &active;
    return nullptr;
  }
};

SceneManager::SceneManager(App& app) : m_app(app), m_impl(std::make_unique<Impl>()) {
  m_impl->kept.handle = kKeptSceneHandle;
  m_impl->kept.name = "DontDestroyOnLoad";
  // The first active scene gets handle 2, has no name and keeps build index -1, since no builder
  // made it.
  m_impl->active.handle = m_impl->nextHandle++;
}

SceneManager::~SceneManager() {
  // Runs while m_impl is still intact, because the teardown calls back into this manager.
  DestroyAll();
  for (Component* c : m_impl->enabled)
    if (c) {
      // Components that outlive the manager are detached, so they keep no pointer to it.
      ObjectAccess::Slot(c) = -1;
      ObjectAccess::Registry(c) = nullptr;
    }
}

SceneManager* SceneManager::Current() {
  App* app = App::Current();
  return app ? &app->Scenes() : nullptr;
}

SceneManager& SceneManager::Get() {
  App* app = App::Current();
  if (!app) throw std::logic_error("SceneManager::Get: no App is running");
  return app->Scenes();
}

// ---- registry of enabled components ----

void SceneManager::Register(Component* c) {
  if (ObjectAccess::Registry(c) == this) return;
  // The component remembers its own index, which lets Unregister find it without a search.
  // Enabling it again appends it at the end, so the list keeps the order of enabling.
  ObjectAccess::Slot(c) = static_cast<std::ptrdiff_t>(m_impl->enabled.size());
  ObjectAccess::Registry(c) = this;
  m_impl->enabled.push_back(c);
  if (!ObjectAccess::Started(c)) m_impl->unstarted = true;
}

void SceneManager::Unregister(Component* c) {
  if (ObjectAccess::Registry(c) != this) return;
  const std::ptrdiff_t slot = ObjectAccess::Slot(c);
  // The slot is cleared rather than erased: erasing would shift later components under a running
  // pass and make it skip one.
  if (slot >= 0 && static_cast<std::size_t>(slot) < m_impl->enabled.size() && m_impl->enabled[slot] == c)
    m_impl->enabled[slot] = nullptr;
  ObjectAccess::Slot(c) = -1;
  ObjectAccess::Registry(c) = nullptr;
  m_impl->holes = true;
}

void SceneManager::Compact() {
  // While a pass runs, holes stays set and a later call does the work.
  if (m_impl->iterating > 0 || !m_impl->holes) return;
  auto& list = m_impl->enabled;
  std::size_t out = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list[i]) continue;
    // Keeps the order. With [A, null, B], B moves from slot 2 to slot 1 and the list shrinks to
    // two. out never passes i, so no unread entry is overwritten.
    list[out] = list[i];
    ObjectAccess::Slot(list[out]) = static_cast<std::ptrdiff_t>(out);
    ++out;
  }
  list.resize(out);
  m_impl->holes = false;
}

std::size_t SceneManager::EnabledComponentCount() const {
  return static_cast<std::size_t>(
      std::count_if(m_impl->enabled.begin(), m_impl->enabled.end(), [](Component* c) { return c != nullptr; }));
}

// ---- roots and destruction ----

void SceneManager::AddRoot(std::shared_ptr<GameObject> object, int scene) {
  SceneRecord* record = m_impl->RecordOf(scene);
  // Stores the handle of the record really used, which differs from the argument when RecordOf
  // fell back to the active scene.
  ObjectAccess::SceneHandle(object.get()) = record->handle;
  record->roots.push_back(std::move(object));
}

// Hands the owning reference to the caller, so taking a root off the list does not free it. Null
// when the object is in neither root list.
std::shared_ptr<GameObject> SceneManager::RemoveRoot(GameObject* object) {
  for (SceneRecord* record : {&m_impl->active, &m_impl->kept}) {
    auto& roots = record->roots;
    auto it = std::find_if(roots.begin(), roots.end(), [object](const auto& p) { return p.get() == object; });
    if (it != roots.end()) {
      std::shared_ptr<GameObject> keep = std::move(*it);
      roots.erase(it);
      return keep;
    }
  }
  return nullptr;
}

int SceneManager::ActiveSceneHandle() const { return m_impl->active.handle; }

int SceneManager::RootIndex(const GameObject* object) const {
  for (const SceneRecord* record : {&m_impl->active, &m_impl->kept}) {
    const auto& roots = record->roots;
    for (std::size_t i = 0; i < roots.size(); ++i)
      if (roots[i].get() == object) return static_cast<int>(i);
  }
  // An object that is not a root also gives 0, so the result alone does not tell it from a first
  // root.
  return 0;
}

void SceneManager::MoveRoot(GameObject* object, int index) {
  for (SceneRecord* record : {&m_impl->active, &m_impl->kept}) {
    auto& roots = record->roots;
    auto it = std::find_if(roots.begin(), roots.end(), [object](const auto& p) { return p.get() == object; });
    if (it == roots.end()) continue;
    std::shared_ptr<GameObject> keep = std::move(*it);
    roots.erase(it);
    // Clamped after the erase, so index means the final position. Moving A to 5 in [A, B, C]
    // leaves [B, C], clamps 5 to 2 and gives [B, C, A].
    const auto at = static_cast<std::ptrdiff_t>(std::clamp(index, 0, static_cast<int>(roots.size())));
    roots.insert(roots.begin() + at, std::move(keep));
    return;
  }
}

void SceneManager::QueueDestroy(GameObject* object) {
  // The pending list takes a reference, which keeps the object alive until the flush even if its
  // other owners let go.
  m_impl->pendingObjects.push_back(object->shared());
  // Alive() turns false at once; OnDisable/OnDestroy run in FlushDestroyed.
  ObjectAccess::MarkDestroyed(object);
}

void SceneManager::QueueDestroy(Component* component) {
  m_impl->pendingComponents.push_back(component->shared_from_this());
  ObjectAccess::MarkDestroyed(component);
}

void SceneManager::Bury(std::shared_ptr<GameObject> object) { m_impl->deadObjects.push_back(std::move(object)); }
void SceneManager::Bury(std::shared_ptr<Component> component) {
  m_impl->deadComponents.push_back(std::move(component));
}

// Works in two stages: first the teardown of queued items, then the release of what was buried.
// The round limits stop callbacks that keep destroying new objects from looping forever; whatever
// is left stays queued for the next flush.
void SceneManager::FlushDestroyed() {
  // OnDestroy may destroy more; those go in the same flush.
  for (int round = 0; round < 64; ++round) {
    if (m_impl->pendingObjects.empty() && m_impl->pendingComponents.empty()) break;
    // The lists are moved out before the walk, because callbacks may push to the members. The
    // clear() calls give the moved-from vectors a known empty state.
    auto objects = std::move(m_impl->pendingObjects);
    auto components = std::move(m_impl->pendingComponents);
    m_impl->pendingObjects.clear();
    m_impl->pendingComponents.clear();
    for (const auto& c : components) ObjectAccess::DestroyNow(c.get());
    for (const auto& o : objects) ObjectAccess::DestroyNow(o.get());
  }
  for (int round = 0; round < 64 && !(m_impl->deadObjects.empty() && m_impl->deadComponents.empty()); ++round) {
    auto dead = std::move(m_impl->deadObjects);
    auto deadComponents = std::move(m_impl->deadComponents);
    m_impl->deadObjects.clear();
    m_impl->deadComponents.clear();
    // The whole batch is unlinked before the first reference in it is dropped.
    for (const auto& o : dead) ObjectAccess::Unlink(o.get());
    dead.clear();
    deadComponents.clear();
  }
  Compact();
}

void SceneManager::DestroyAll() {
  // Drops waiting loads first, so none can activate after the teardown.
  m_impl->loads.clear();
  for (int round = 0; round < 16; ++round) {
    // A copy, since destroying a root may change the scene lists. Further rounds pick up objects
    // created by OnDestroy.
    auto roots = m_impl->active.roots;
    roots.insert(roots.end(), m_impl->kept.roots.begin(), m_impl->kept.roots.end());
    if (roots.empty() && m_impl->pendingObjects.empty() && m_impl->pendingComponents.empty()) break;
    for (const auto& r : roots) ObjectAccess::DestroyNow(r.get());
    FlushDestroyed();
  }
  FlushDestroyed();
}

// ---- scenes ----

int SceneManager::RegisterScene(std::string name, Builder builder) {
  auto& list = m_impl->builders;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].first == name) {
      // The scene keeps its build index; only the builder changes.
      list[i].second = std::move(builder);
      return static_cast<int>(i);
    }
  list.emplace_back(std::move(name), std::move(builder));
  return static_cast<int>(list.size() - 1);
}

int SceneManager::sceneCountInBuildSettings() const { return static_cast<int>(m_impl->builders.size()); }

std::string SceneManager::SceneNameAt(int buildIndex) const {
  if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) return {};
  return m_impl->builders[static_cast<std::size_t>(buildIndex)].first;
}

namespace {
int IndexOf(const std::vector<std::pair<std::string, SceneManager::Builder>>& list, std::string_view name) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].first == name) return static_cast<int>(i);
  return -1;
}
}  // namespace

bool SceneManager::LoadScene(std::string_view name) {
  const int index = IndexOf(m_impl->builders, name);
  if (index < 0) {
    Log::Error("LoadScene: no scene named \"" + std::string(name) + "\"");
    return false;
  }
  return LoadNow(index);
}

bool SceneManager::LoadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) {
    Log::Error("LoadScene: no scene with build index " + std::to_string(buildIndex));
    return false;
  }
  return LoadNow(buildIndex);
}

bool SceneManager::LoadNow(int buildIndex) {
  const auto& [name, builder] = m_impl->builders[static_cast<std::size_t>(buildIndex)];
  // Name and builder are copied because the builder may itself call RegisterScene, which can
  // replace the running function or reallocate the list.
  const std::string sceneName = name;
  const Builder build = builder;

  // The old scene's objects get OnDisable/OnDestroy now; their memory goes at
  // the end of the frame, so a caller inside one of them stays safe.
  // OnDestroy may create objects; they go with the old scene too.
  for (int round = 0; round < 64 && !m_impl->active.roots.empty(); ++round) {
    auto roots = m_impl->active.roots;
    for (const auto& r : roots) ObjectAccess::DestroyNow(r.get());
  }
  // Roots still listed move to the dead list, so replacing the record on the next line does not
  // free them here.
  for (auto& r : m_impl->active.roots) Bury(std::move(r));
  // The new record is in place before the builder runs, so roots added under the active handle
  // land in the new scene.
  m_impl->active = SceneRecord{m_impl->nextHandle++, sceneName, buildIndex, {}};

  {
    BuildScope scope;
    // A scene registered with an empty function simply starts empty. If the builder throws, the
    // error is logged, what it had built stays, and the load still counts as done.
    if (build) Guarded("LoadScene " + sceneName, build);
  }
  Log::Info("Scene loaded: " + sceneName);
  Guarded("sceneLoaded " + sceneName, [&] { m_impl->sceneLoaded.Invoke(sceneName); });
  return true;
}

AsyncOperation SceneManager::LoadSceneAsync(std::string_view name) {
  const int index = IndexOf(m_impl->builders, name);
  if (index < 0) {
    Log::Error("LoadSceneAsync: no scene named \"" + std::string(name) + "\"");
    return AsyncOperation();
  }
  return LoadSceneAsync(index);
}

AsyncOperation SceneManager::LoadSceneAsync(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) {
    Log::Error("LoadSceneAsync: no scene with build index " + std::to_string(buildIndex));
    return AsyncOperation();
  }
  auto state = std::make_shared<AsyncOperation::State>();
  state->buildIndex = buildIndex;
  m_impl->loads.push_back(state);
  return AsyncOperation(state);
}

void SceneManager::TickLoads() {
  // Loads run one after another, each over a few frames.
  if (m_impl->loads.empty()) return;
  // A copy of the pointer, because Activate pops the queue's own reference and then still writes
  // to the state.
  std::shared_ptr<AsyncOperation::State> op = m_impl->loads.front();
  if (op->steps < kLoadSteps) {
    ++op->steps;
    // Progress goes 0.3, 0.6, 0.9. The last step assigns the constant directly, so callers
    // comparing with 0.9f see no rounding error.
    op->progress = op->steps == kLoadSteps ? kHeldProgress : kHeldProgress * op->steps / kLoadSteps;
  }
  // With activation allowed, the third tick also activates. A held load stays at the front, and
  // loads queued behind it wait too.
  if (op->steps == kLoadSteps && op->allow) Activate(op);
}

void SceneManager::Activate(const std::shared_ptr<AsyncOperation::State>& op) {
  m_impl->loads.pop_front();
  LoadNow(op->buildIndex);
  // Set after LoadNow, so scene-loaded listeners still see the operation as not done.
  op->progress = 1.0f;
  op->done = true;
}

Scene SceneManager::GetActiveScene() const {
  const auto& a = m_impl->active;
  return Scene{a.handle, a.name, a.buildIndex};
}

std::vector<Scene> SceneManager::LoadedScenes() const {
  const auto& k = m_impl->kept;
  std::vector<Scene> out{GetActiveScene()};
  // The kept scene is listed only while it has roots.
  if (!k.roots.empty()) out.push_back(Scene{k.handle, k.name, k.buildIndex});
  return out;
}

std::vector<GameObject*> SceneManager::GetRootGameObjects(const Scene& scene) const {
  std::vector<GameObject*> out;
  if (const SceneRecord* record = m_impl->RecordOf(scene.handle))
    for (const auto& r : record->roots)
      if (!r->IsDestroyed()) out.push_back(r.get());
  return out;
}

Scene SceneManager::SceneOf(const GameObject* object) const {
  if (!object || ObjectAccess::Manager(object) != this) return {};
  while (object->parent()) object = object->parent();
  // The handle is read from the topmost parent, since AddRoot records it on roots.
  const SceneRecord* record = m_impl->RecordOf(ObjectAccess::SceneHandle(const_cast<GameObject*>(object)));
  if (!record) return {};
  return Scene{record->handle, record->name, record->buildIndex};
}

void SceneManager::DontDestroyOnLoad(GameObject* object) {
  if (!object || ObjectAccess::Manager(object) != this || object->IsDestroyed()) return;
  while (object->parent()) object = object->parent();
  // Returning early keeps the place of an already kept root; adding it again would move it to the
  // end.
  if (ObjectAccess::SceneHandle(object) == kKeptSceneHandle) return;
  std::shared_ptr<GameObject> keep = RemoveRoot(object);
  if (keep) AddRoot(std::move(keep), kKeptSceneHandle);
}

Event<const std::string&>& SceneManager::OnSceneLoaded() { return m_impl->sceneLoaded; }

AsyncOperation SceneManager::UnloadUnusedAssets() {
  Guarded("UnloadUnusedAssets", [&] { m_impl->unloadUnusedAssets.Invoke(); });
  auto state = std::make_shared<AsyncOperation::State>();
  // Finished before it is returned: the listeners have already run, and the state never enters the
  // load queue.
  state->done = true;
  state->progress = 1.0f;
  return AsyncOperation(state);
}

Event<>& SceneManager::OnUnloadUnusedAssets() { return m_impl->unloadUnusedAssets; }

// ---- frame passes ----

void SceneManager::RunUpdate() {
  // Comes before the list size is taken, so components of a scene activated now get Start and
  // Update in this same frame.
  TickLoads();
  auto& list = m_impl->enabled;
  ++m_impl->iterating;
  // Components enabled during these passes join in the next frame.
  const std::size_t n = list.size();
  // Every component that joined is started here (or is destroyed), so the
  // pass is only needed after one joins; one joining during it sets the flag
  // again.
  if (m_impl->unstarted) {
    m_impl->unstarted = false;
    for (std::size_t i = 0; i < n; ++i) {
      // Read by index each time, because a callback that enables a component may reallocate the
      // list.
      Component* c = list[i];
      if (c && !ObjectAccess::Started(c) && !c->IsDestroyed()) ObjectAccess::Start(c);
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    // Update runs after the whole Start pass, so one component's Update can rely on the Start of
    // the others in this pass. The slot is read again because a Start may have disabled or
    // destroyed its component.
    if (c && !ObjectAccess::NoUpdate(c) && ObjectAccess::Started(c) && !c->IsDestroyed()) ObjectAccess::Update(c);
  }
  // Must drop before Compact, which does nothing while the count is above zero.
  --m_impl->iterating;
  Compact();
}

void SceneManager::RunLateUpdate() {
  auto& list = m_impl->enabled;
  ++m_impl->iterating;
  const std::size_t n = list.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    // A component enabled during Update that has not had its Start yet is skipped here and waits
    // for the next frame.
    if (c && !ObjectAccess::NoLateUpdate(c) && ObjectAccess::Started(c) && !c->IsDestroyed())
      ObjectAccess::LateUpdate(c);
  }
  --m_impl->iterating;
  Compact();
}

// Does not check Started, so pause, focus and quit also reach components still waiting for their
// Start.
template <class F>
static void ForEachEnabled(std::vector<Component*>& list, int& iterating, F&& f) {
  ++iterating;
  const std::size_t n = list.size();
  for (std::size_t i = 0; i < n; ++i)
    if (Component* c = list[i]; c && !c->IsDestroyed()) f(c);
  --iterating;
}

void SceneManager::BroadcastPause(bool paused) {
  ApplicationState& state = m_app.Application();
  if (state.isPaused() == paused) return;
  Guarded("OnPauseChanged", [&] { state.NotifyPause(paused); });
  ForEachEnabled(m_impl->enabled, m_impl->iterating, [paused](Component* c) { ObjectAccess::Pause(c, paused); });
  Compact();
  // Saved last, so preferences written by the pause handlers are included.
  if (paused) m_app.Prefs().Save();
}

void SceneManager::BroadcastFocus(bool focused) {
  ApplicationState& state = m_app.Application();
  if (state.isFocused() == focused) return;
  Guarded("OnFocusChanged", [&] { state.NotifyFocus(focused); });
  ForEachEnabled(m_impl->enabled, m_impl->iterating, [focused](Component* c) { ObjectAccess::Focus(c, focused); });
  Compact();
}

void SceneManager::BroadcastQuit() {
  if (m_impl->quitSent) return;
  // Set before the handlers run, so one that asks to quit again returns at once instead of
  // recursing.
  m_impl->quitSent = true;
  Guarded("OnQuitting", [&] { m_app.Application().NotifyQuit(); });
  ForEachEnabled(m_impl->enabled, m_impl->iterating, [](Component* c) { ObjectAccess::Quit(c); });
  Compact();
}

}  // namespace engine
