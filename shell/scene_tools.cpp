/*
 * Runs scene changes and keeps the app-wide state about them. A load sequence counts itself in,
 * locks UI input and leaves the work to LoadSteps, while the engine's scene-loaded event updates
 * the current and previous scene and raises SceneLoaded. Input comes back when the last running
 * sequence ends with the component still alive. Init has to run first: it registers the instance
 * that the static methods reach and subscribes to the engine's loads. Without an instance the
 * overlay calls do nothing.
 */
#include "shell/scene_tools.h"

#include <exception>
#include <string>
#include <utility>

#include "colouring/game_manager.h"
#include "core/ddebug.h"
#include "core/system_extends.h"
#include "core/textures_pools_controller.h"
#include "core/ui_widgets/widgets.h"
#include "engine/input/input.h"
#include "engine/scheduler.h"
#include "engine/slots.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "menu/models_scroll.h"
#include "platform/status_bar_wrapper.h"
#include "shell/shell_hooks.h"
#include "shell/main_manager.h"
#include "shell/windows_manager.h"

namespace shell {

using core::DDebug;
using engine::ui::EventSystem;

engine::Handle<SceneTools>& SceneTools::InstanceSlot() { return core::WorldInstance<SceneTools>(); }

SceneTools* SceneTools::Instance() { return InstanceSlot().get(); }

// The event is kept in the engine's world and not in the component, so subscribing needs no
// SceneTools instance.
engine::Event<BuildScene>& SceneTools::SceneLoaded() {
  struct Slot {
    engine::Event<BuildScene> event;
  };
  return engine::World().Get<Slot>().event;
}

SceneTools::~SceneTools() {
  // Compared first, so that destroying an older instance cannot clear a slot that a newer one has
  // taken.
  if (InstanceSlot() == this) InstanceSlot().reset();
}

void SceneTools::Init() {
  if (m_inited) return;
  m_inited = true;
  InstanceSlot() = engine::Ref(this);
  engine::DontDestroyOnLoad(gameObject());
  auto& scenes = engine::SceneManager::Get();
  if (auto index = SceneFromIndex(scenes.GetActiveScene().buildIndex)) ActiveScene = *index;
  m_listeners += scenes.OnSceneLoaded().Subscribe([this](const std::string&) { OnEngineSceneLoaded(); });
  if (auto* main = MainManager::Instance())
    m_listeners += main->OnNewSession.Subscribe([] { IsButtonNewImagesShow = true; });
}

void SceneTools::OnDestroy() {
  m_listeners.Clear();
  if (InstanceSlot() == this) InstanceSlot().reset();
}

// Polling each frame replaces a destroyed event system and gives the new one the current lock
// state, even if nobody calls the input methods.
void SceneTools::Update() { CurrentEventSystem(); }

void SceneTools::OnEngineSceneLoaded() {
  const int index = engine::SceneManager::Get().GetActiveScene().buildIndex;
  auto loaded = SceneFromIndex(index);
  if (!loaded) {
    // Scenes registered after the build list are the developer test scenes.
    if (index >= kBuildSceneCount) DDebug::Log("SceneTools: loaded a test scene, index " + std::to_string(index));
    else DDebug::LogError("SceneTools: loaded a scene outside the build list, index " + std::to_string(index));
    // For an unknown index both scene fields keep their values and SceneLoaded is not raised.
    return;
  }
  // The old value must be saved before it is overwritten: going from Menu to Game leaves previous
  // = Menu and active = Game, which also sets IsButtonNewImagesShow.
  PreviousActiveScene = ActiveScene;
  ActiveScene = *loaded;
  if (PreviousActiveScene == BuildScene::Menu) IsButtonNewImagesShow = true;

  switch (ActiveScene) {
    case BuildScene::Menu:
      engine::Input::SetMultiTouchEnabled(false);
      break;
    case BuildScene::Game:
    case BuildScene::Tutorial:
      if (auto* windows = WindowsManager::Instance()) windows->BarStyle = platform::StatusBarStyle::Dark;
      platform::StatusBarWrapper::BarStyle(platform::StatusBarStyle::Dark, true);
      engine::Input::SetMultiTouchEnabled(true);
      break;
    default:
      break;
  }
  core::SystemExtends::SafeInvoke(SceneLoaded(), ActiveScene);
}

// ---- event system ----

EventSystem* SceneTools::CurrentEventSystem() {
  if (!engine::Alive(m_eventSystem)) {
    m_eventSystem = engine::Ref(EventSystem::current());
    // An event system first seen in the middle of a load starts disabled; otherwise the arriving
    // scene would accept input too early.
    if (auto* es = m_eventSystem.get()) es->SetEnabled(!SceneNowLoading);
  }
  return m_eventSystem.get();
}

bool SceneTools::EventSystemActive() {
  EventSystem* es = Instance() ? Instance()->CurrentEventSystem() : EventSystem::current();
  return es && es->enabled();
}

void SceneTools::SetEventSystem(bool enabled) {
  // With no instance the engine's current event system is used directly, so input can be switched
  // without the component.
  EventSystem* es = Instance() ? Instance()->CurrentEventSystem() : EventSystem::current();
  if (es) es->SetEnabled(enabled);
}

void SceneTools::EnableEventSystem() {
  // The scene under the overlay is not ready for input until its load ends.
  if (SceneNowLoading) return;
  SetEventSystem(true);
}

void SceneTools::DisableEventSystem() { SetEventSystem(false); }

void SceneTools::ResetCanvasPriority() {
  auto* tools = Instance();
  if (!tools) return;
  if (!engine::Alive(tools->m_canvas)) tools->m_canvas = engine::Ref(tools->GetComponent<engine::ui::Canvas>());
  if (auto* canvas = tools->m_canvas.get()) canvas->SetRenderMode(engine::ui::RenderMode::ScreenSpaceOverlay);
}

// ---- overlay ----

bool SceneTools::IsWhiteShowing() {
  auto* tools = Instance();
  auto* image = tools ? tools->loadImage.get() : nullptr;
  // An overlay hidden without its animation keeps its colour but is down.
  return image && image->gameObject()->activeSelf() && image->color().a > 0;
}

void SceneTools::SetOverlayAlpha(float alpha) {
  if (auto* image = loadImage.get()) image->SetColor(engine::Color{1, 1, 1, alpha});
}

engine::Task<void> SceneTools::WhiteShow(bool withAnimation) {
  auto self = engine::Ref(Instance());
  if (!engine::Alive(self) || !engine::Alive(self->loadImage)) co_return;
  self->loadImage->gameObject()->SetActive(true);
  if (withAnimation) {
    // The step holds a handle and not a raw pointer, because the component may be destroyed while
    // the fade runs.
    auto step = [self](float p) {
      if (engine::Alive(self)) self->SetOverlayAlpha(p);
    };
    auto fade = core::SceneObjectTools::CycleAsync(kFadeTime, step);
    co_await fade;
  }
  // Fixes the end state: full opacity when there is no animation, and after a fade whatever the
  // last step delivered.
  if (engine::Alive(self)) self->SetOverlayAlpha(1);
}

engine::Task<void> SceneTools::WhiteHide(bool withAnimation) {
  auto self = engine::Ref(Instance());
  if (!engine::Alive(self) || !engine::Alive(self->loadImage)) co_return;
  if (withAnimation) {
    auto step = [self](float p) {
      if (engine::Alive(self)) self->SetOverlayAlpha(1 - p);
    };
    auto fade = core::SceneObjectTools::CycleAsync(kFadeTime, step);
    co_await fade;
  }
  if (engine::Alive(self) && engine::Alive(self->loadImage)) self->loadImage->gameObject()->SetActive(false);
}

// ---- loading ----

void SceneTools::LoadSceneNative(BuildScene scene) { engine::SceneManager::Get().LoadScene(static_cast<int>(scene)); }

engine::AsyncOperation SceneTools::LoadSceneNativeAsync(BuildScene scene) {
  return engine::SceneManager::Get().LoadSceneAsync(static_cast<int>(scene));
}

void SceneTools::LoadScene(BuildScene scene, bool async, bool animating, std::function<void()> action) {
  // This path skips the input lock, the load counter and the overlay, and `animating` has no
  // effect.
  if (!async) {
    LoadSceneNative(scene);
    return;
  }
  engine::Forget(LoadSceneSequence(scene, animating, std::move(action)));
}

engine::Task<void> SceneTools::LoadSceneSequence(BuildScene scene, bool animating, std::function<void()> action) {
  // Counted before the first wait, so overlapping sequences see each other. A starts (1), B starts
  // (2), A ends (1) and leaves input locked, B ends (0) and unlocks it.
  s_loadsRunning = s_loadsRunning + 1;
  SceneNowLoading = true;
  DisableEventSystem();
  // Stays true when LoadSteps throws, so a failed load still goes on to the unlock below. A false
  // result from LoadSteps is what skips it.
  bool finished = true;
  try {
    auto steps = LoadSteps(scene, animating, std::move(action));
    const bool done = co_await steps;
    finished = done;
  } catch (const std::exception& e) {
    // A failed load must not leave the app locked for the rest of the run.
    DDebug::LogError("SceneTools.LoadScene " + std::string(SceneName(scene)) + " failed: " + e.what());
  } catch (...) {
    DDebug::LogError("SceneTools.LoadScene " + std::string(SceneName(scene)) + " failed");
  }
  s_loadsRunning = s_loadsRunning - 1;
  if (!finished) co_return;  // the scene tools are gone (the app quits)
  if (s_loadsRunning > 0) co_return;  // another load still runs under the overlay
  // The flag must drop first, since EnableEventSystem returns early while it is set.
  SceneNowLoading = false;
  EnableEventSystem();
}

engine::Task<bool> SceneTools::LoadSteps(BuildScene scene, bool animating, std::function<void()> action) {
  auto tools = engine::Ref(Instance());
  // The short path has no overlay, clears no pools, waits for no controller and does not run the
  // action.
  if (!animating) {
    auto load = LoadSceneNativeAsync(scene);
    co_await load;
    co_return true;
  }

  auto load = LoadSceneNativeAsync(scene);
  // Activation is held back so that loading can proceed while the old scene stays in place until
  // the overlay covers it.
  load.SetAllowSceneActivation(false);
  // Game runs the fade even if the overlay is already up; other scenes skip it in that case.
  if (!IsWhiteShowing() || scene == BuildScene::Game) {
    auto show = WhiteShow(true);
    co_await show;
  }

  co_await engine::Frames(2);
  // Cleared behind the overlay and before activation, so nothing the new scene puts into the pools
  // is lost.
  core::TexturesPoolsController::ClearAllPools(false);
  co_await engine::Frames(2);

  load.SetAllowSceneActivation(true);
  co_await load;
  co_await engine::NextFrame();

  if (action) {
    // An exception from the action ends here, so the waits and the overlay's fade-out below still
    // happen.
    try {
      action();
    } catch (const std::exception& e) {
      DDebug::LogError(e);
    } catch (...) {
      DDebug::LogError("Unknown exception");
    }
  }

  if (scene == BuildScene::Game) {
    auto ready = [tools] {
      // Destroyed tools also end the wait; otherwise it would go on polling for a game that may
      // not initialise any more.
      if (!engine::Alive(tools)) return true;
      auto* game = colouring::GameManager::Instance();
      return game && game->IsInited();
    };
    co_await engine::Until(ready);
  } else if (scene == BuildScene::Menu) {
    auto grids = menu::ModelsScroll::WaitAllInit();
    co_await grids;
  }

  co_await engine::NextFrame();
  if (!engine::Alive(tools)) co_return false;

  auto* game = colouring::GameManager::Instance();
  if (game && game->IsLoadedCompleted()) {
    // The colouring scene's completion path lifts the overlay.
  } else if (IsWhiteShowing()) {
    auto hide = WhiteHide(true);
    co_await hide;
  }
  co_return true;
}

engine::Task<void> SceneTools::UnloadActive() {
  // Moving to the empty scene first takes the old scene's objects away, so their assets count as
  // unused when the release below runs.
  auto load = LoadSceneSequence(BuildScene::Empty, false, nullptr);
  co_await load;
  co_await engine::Frames(2);
  auto unload = engine::SceneManager::Get().UnloadUnusedAssets();
  co_await unload;
  co_await engine::Frames(2);
}

}  // namespace shell
