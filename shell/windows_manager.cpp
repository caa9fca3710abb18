/*
 * Keeps open windows in a list with the top one last, and closed ones in a second list, inactive,
 * for reuse. Opening picks a template, fits the shared canvas to it, then wakes a cached window or
 * builds a new one. Closing takes the window off the open list first, then gives canvas, banner
 * and status bar to the window left on top, or back to the app when none is. Init has to run
 * before the back key and scene loads are noticed, since it subscribes to both.
 */
#include "shell/windows_manager.h"

#include <algorithm>
#include <exception>

#include "core/ddebug.h"
#include "core/device_tools.h"
#include "core/system_extends.h"
#include "core/world_value.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/scene_manager.h"
#include "engine/scheduler.h"
#include "engine/slots.h"
#include "engine/templates.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "platform/audio_manager.h"
#include "platform/dialog_tool_wrapper.h"
#include "platform/status_bar_wrapper.h"
#include "platform/wrapper_plugins.h"
#include "shell/shell_hooks.h"
#include "shell/main_manager.h"
#include "shell/scene_tools.h"

namespace shell {

using core::DDebug;
using core::SystemExtends;

engine::Handle<WindowsManager>& WindowsManager::InstanceSlot() { return core::WorldInstance<WindowsManager>(); }

WindowsManager* WindowsManager::Instance() { return InstanceSlot().get(); }

engine::Event<int>& WindowsManager::OnPopupChanged() {
  struct Slot {
    engine::Event<int> event;
  };
  return engine::World().Get<Slot>().event;
}

WindowsManager::~WindowsManager() {
  // Cleared only while the slot still points here, so a manager that has since taken the slot
  // keeps it. OnDestroy makes the same test.
  if (InstanceSlot() == this) InstanceSlot().reset();
}

void WindowsManager::Init() {
  // A second run would subscribe twice, and one back key press would then be handled twice.
  if (m_inited) return;
  m_inited = true;
  engine::DontDestroyOnLoad(gameObject());
  if (auto* camera = m_windowsCamera.get()) engine::DontDestroyOnLoad(camera->gameObject());
  InstanceSlot() = engine::Ref(this);
  BarStyle = platform::StatusBarStyle::Dark;
  // MainManager must exist by now: without it Tick is not subscribed, and because of the guard
  // above a later Init does not try again.
  if (auto* main = MainManager::Instance()) m_listeners += main->OnUpdate.Subscribe([this] { Tick(); });
  m_listeners += engine::SceneManager::Get().OnSceneLoaded().Subscribe([this](const std::string&) { OnSceneLoaded(); });
}

void WindowsManager::OnDestroy() {
  m_listeners.Clear();
  if (InstanceSlot() == this) InstanceSlot().reset();
}

// ---- lookups ----

void WindowsManager::Prune() {
  // Windows can be destroyed without passing through CloseWindow. Both lists are swept before they
  // are used for opening or closing, because the cache search in OpenWindowImpl calls through its
  // handles without testing them.
  auto dead = [](const engine::Handle<BaseWindow>& w) { return !engine::Alive(w); };
  std::erase_if(m_openedWindows, dead);
  std::erase_if(m_closedWindows, dead);
}

std::vector<BaseWindow*> WindowsManager::OpenedWindows() const {
  // The copy keeps the opening order, so its last entry is the top window. Callers can loop over
  // it while CloseWindow changes the real list.
  std::vector<BaseWindow*> out;
  for (const auto& w : m_openedWindows)
    if (auto* p = w.get()) out.push_back(p);
  return out;
}

std::vector<BaseWindow*> WindowsManager::ClosedWindows() const {
  std::vector<BaseWindow*> out;
  for (const auto& w : m_closedWindows)
    if (auto* p = w.get()) out.push_back(p);
  return out;
}

bool WindowsManager::IsOpenedWindow(BaseWindow::WindowType type) const { return GetOpenedWindow(type) != nullptr; }

BaseWindow* WindowsManager::GetOpenedWindow(BaseWindow::WindowType type) const {
  for (BaseWindow* w : OpenedWindows())
    if (w->Type() == type) return w;
  return nullptr;
}

bool WindowsManager::IsLastWindow(const BaseWindow* window) const {
  auto open = OpenedWindows();
  // Compares types, not objects: another window of the same type as the top one also gives true.
  return !open.empty() && window && open.back()->Type() == window->Type();
}

bool WindowsManager::IsHasOpened() const { return !OpenedWindows().empty(); }

engine::ui::Canvas* WindowsManager::WindowsCanvas() {
  if (!engine::Alive(m_canvas)) m_canvas = engine::Ref(GetComponent<engine::ui::Canvas>());
  return m_canvas.get();
}

engine::ui::CanvasScaler* WindowsManager::WindowsScaler() {
  if (!engine::Alive(m_canvasScaler)) m_canvasScaler = engine::Ref(GetComponent<engine::ui::CanvasScaler>());
  return m_canvasScaler.get();
}

// ---- presentation ----

void WindowsManager::BeforeWindowActivated(const BaseWindow* window) {
  if (auto* scaler = WindowsScaler()) {
    const auto [w, h] = window->CanvasResolution();
    scaler->referenceResolution = {static_cast<float>(w), static_cast<float>(h)};
    scaler->Handle();
  }
  ShellHooks::SetBannerActive(window->IsShowBanner());
  platform::StatusBarWrapper::BarStyle(window->BarStyle(), true);
}

void WindowsManager::OnClosedAll() {
  ShellHooks::SetBannerActive(true);
  // With no window left, the style is the manager's own BarStyle, which Init sets to Dark, instead
  // of a window's.
  platform::StatusBarWrapper::BarStyle(BarStyle, true);
  ShellHooks::OnUpdateActiveScene();
}

void WindowsManager::SetCameraAndCanvas(bool enabled) {
  if (auto* camera = m_windowsCamera.get()) camera->SetEnabled(enabled);
  if (auto* canvas = WindowsCanvas()) canvas->SetEnabled(enabled);
}

// ---- opening ----

BaseWindow* WindowsManager::Prototype(const std::string& templateName) {
  // A prototype is an instance that stays asleep, kept so that OpenWindowImpl can ask a template
  // for its type, class and canvas resolution before it wakes a real window. It is built once for
  // each template name and built again if it has died.
  if (!engine::Alive(m_prototypes)) {
    auto holder = engine::GameObject::Create("WindowTemplates", transform());
    holder->SetActive(false);  // what is built under it never wakes
    m_prototypes = engine::Ref(holder);
  }
  for (const auto& [name, window] : m_prototypeWindows)
    if (name == templateName && engine::Alive(window)) return window.get();
  auto object = engine::Instantiate(templateName, m_prototypes->transform());
  if (!object) return nullptr;
  auto* window = object->GetComponent<BaseWindow>();
  if (!window) {
    DDebug::LogError("WindowsManager: template " + templateName + " has no window on its root");
    return nullptr;
  }
  m_prototypeWindows.emplace_back(templateName, engine::Ref(window));
  return window;
}

BaseWindow* WindowsManager::OpenWindowImpl(std::string_view className, std::string_view postfix, IsClass isClass) {
  platform::AudioManager::PlayPopup();
  Prune();

  // Candidates go from most to least specific and the first existing template wins; suffixes are
  // not combined. On a tablet that is not an iPhone X, "SettingsWindow" without a postfix tries
  // "SettingsWindow_tablet" and then the plain name, each behind RESOURCE_FOLDER.
  std::vector<std::string> suffixes;
  if (!postfix.empty()) suffixes.emplace_back(postfix);
  if (core::DeviceTools::IsIphoneX()) suffixes.emplace_back("_x");
  if (core::DeviceTools::IsTablet()) suffixes.emplace_back("_tablet");
  suffixes.emplace_back();

  std::string templateName;
  for (const auto& suffix : suffixes) {
    std::string name = std::string(RESOURCE_FOLDER) + std::string(className) + suffix;
    if (engine::Templates::Has(name)) {
      templateName = std::move(name);
      break;
    }
  }
  BaseWindow* prototype = templateName.empty() ? nullptr : Prototype(templateName);
  // The class is checked before the canvas or the lists are touched, so a failed open leaves the
  // current windows as they were.
  if (!prototype || !isClass(prototype)) {
    DDebug::LogError("WindowsManager.OpenWindow: no window template for " + std::string(className));
    return nullptr;
  }

  // The prototype speaks for a window that is not chosen yet, so the canvas already has the right
  // resolution when that window wakes.
  BeforeWindowActivated(prototype);

  BaseWindow* window = nullptr;
  const auto type = prototype->Type();
  auto cached = std::find_if(m_closedWindows.begin(), m_closedWindows.end(),
                             [type](const engine::Handle<BaseWindow>& w) { return w->Type() == type; });
  // Classes can share a type, as SettingsWindow and SettingsWindowForPad do, so a type match alone
  // is not enough. Only the first cached window of the type is considered; if its class does not
  // fit, it stays cached and a new one is built.
  if (cached != m_closedWindows.end() && isClass(cached->get())) {
    window = cached->get();
    m_closedWindows.erase(cached);
  } else {
    auto* parent = m_container.get() ? m_container.get() : transform();
    auto object = engine::Instantiate(templateName, parent);
    window = object ? object->GetComponent<BaseWindow>() : nullptr;
    if (!window) {
      DDebug::LogError("WindowsManager.OpenWindow: could not build " + templateName);
      return nullptr;
    }
  }

  // Activation comes before Init, so Init works on an awake window, also when it is reused from
  // the cache.
  window->gameObject()->SetActive(true);
  // The new window is not in the list yet, so back() is still the previous top. It is hidden or
  // kept visible as the new window asks.
  if (!m_openedWindows.empty())
    if (auto* top = m_openedWindows.back().get()) top->gameObject()->SetActive(!window->IsHidePrevious());
  window->Init();
  // Added after Init, so a lookup made inside Init does not find this window among the open ones.
  m_openedWindows.push_back(engine::Ref(window));
  SystemExtends::SafeInvoke(OnPopupChanged(), static_cast<int>(m_openedWindows.size()));
  SetCameraAndCanvas(true);
  return window;
}

// ---- closing ----

void WindowsManager::CloseWindow(BaseWindow* window, bool forceDestroy) {
  if (!window) {
    DDebug::Log("WindowsManager.CloseWindow window is null");
    return;
  }
  Prune();
  auto it = std::find(m_openedWindows.begin(), m_openedWindows.end(), engine::Handle<BaseWindow>(window));
  if (it == m_openedWindows.end()) {
    // Not open (closed already, or never opened): its close callbacks and the
    // all-closed steps ran when it closed, so only a forced destroy is left.
    DDebug::Log("WindowsManager.CloseWindow window is not open");
    if (forceDestroy) {
      std::erase(m_closedWindows, engine::Handle<BaseWindow>(window));
      engine::Destroy(window->gameObject());
    }
    return;
  }
  // Removed before BeforeClosed runs, so if that call closes the same window again, the nested
  // call finds it not open and the close steps do not run twice.
  m_openedWindows.erase(it);
  BaseWindow* newTop = m_openedWindows.empty() ? nullptr : m_openedWindows.back().get();

  window->BeforeClosed();
  // Done while the closing window is still active. When a window below the top is closed, newTop
  // is the unchanged top and its settings are simply applied again.
  if (newTop) BeforeWindowActivated(newTop);
  // Looked up after BeforeClosed, so the window enters the cache no more than once.
  const bool cached = std::find(m_closedWindows.begin(), m_closedWindows.end(), engine::Handle<BaseWindow>(window)) !=
                      m_closedWindows.end();
  if (!cached && !forceDestroy) {
    DDebug::Log("WindowsManager.CloseWindow add to close list");
    m_closedWindows.push_back(engine::Ref(window));
  }
  window->gameObject()->SetActive(false);
  // The list is read afresh because BeforeClosed may have opened a window. If it did so when none
  // was left, newTop is null, neither branch runs and the canvas stays enabled for the new window.
  if (m_openedWindows.empty()) {
    OnClosedAll();
    SetCameraAndCanvas(false);
  } else if (newTop) {
    newTop->SetLastActive();
  }
  // Destroyed only once the steps that still use the window are done.
  if (forceDestroy) engine::Destroy(window->gameObject());
  SystemExtends::SafeInvoke(OnPopupChanged(), static_cast<int>(m_openedWindows.size()));
}

void WindowsManager::CloseAll() {
  Prune();
  if (!m_openedWindows.empty()) {
    auto open = OpenedWindows();
    // Goes from the top down over a copy, since CloseWindow erases from the real list. Each window
    // below becomes the top for a moment and has its canvas and bar settings applied.
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
      try {
        if (engine::Alive(engine::Ref(*it))) CloseWindow(*it, false);
      } catch (...) {
        // one failed close does not stop the others
      }
    }
  }
  // These steps run even when nothing was open, and again after the last CloseWindow has done
  // them. With two windows open, listeners of OnPopupChanged get 1, 0 and 0.
  SetCameraAndCanvas(false);
  OnClosedAll();
  SystemExtends::SafeInvoke(OnPopupChanged(), static_cast<int>(m_openedWindows.size()));
}

void WindowsManager::OnSceneLoaded() {
  if (!engine::Alive(engine::Ref(this))) return;
  Prune();
  auto open = OpenedWindows();
  // Closing comes before the cache is emptied: windows not kept between scenes pass through the
  // cache and are destroyed with it just below. Windows that ask to be saved stay open.
  for (auto it = open.rbegin(); it != open.rend(); ++it)
    if (engine::Alive(engine::Ref(*it)) && !(*it)->IsSaveBetweenScenes()) CloseWindow(*it, false);
  for (BaseWindow* w : ClosedWindows()) engine::Destroy(w->gameObject());
  m_closedWindows.clear();
}

// ---- back key ----

void WindowsManager::Tick() {
  if (!engine::Input::GetKeyUp(engine::KeyCode::Escape) || !SceneTools::EventSystemActive()) return;
  if (IsHasOpened()) {
    // The press goes to the windows alone: OnEscape and the exit question are reached only when
    // none is open.
    StartTask(EscapeAtEndOfFrame(engine::Ref(this)));
    return;
  }
  SystemExtends::SafeInvoke(OnEscape);
  // The scene is read after the OnEscape handlers have run, so a change they make to it counts
  // here.
  if (SceneTools::ActiveScene == BuildScene::Menu) ShowEscapeWindow();
}

engine::Task<void> WindowsManager::EscapeAtEndOfFrame(engine::Handle<WindowsManager> self) {
  co_await engine::EndOfFrame();
  if (!engine::Alive(self)) co_return;
  // The top window is picked after the wait, not at the key press, so windows opened or closed
  // during the rest of the frame are taken into account. If none is left, the press is dropped.
  auto open = self->OpenedWindows();
  if (!open.empty()) open.back()->OnEscapeClicked();
}

void WindowsManager::ShowEscapeWindow() {
  if (!core::DeviceTools::IsAndroid) return;
  // The answer is true for "no" (stay) and false for "yes" (leave).
  platform::DialogToolWrapper::ShowCloseGPApp([](bool stay) { engine::Forget(AnswerExit(stay)); });
}

engine::Task<void> WindowsManager::AnswerExit(bool stay) {
  // Lets the dialog's callback return first, so the app is minimised from a later frame and not
  // from inside it.
  co_await engine::NextFrame();
  if (!stay) platform::WrapperPlugins::Minimize();
}

}  // namespace shell
