#pragma once
// Opens windows by class from their templates, keeps the open ones on a
// stack (the top one alone takes the back key), caches closed ones for
// reuse until the next scene load, applies each window's presentation
// (canvas reference resolution, banner, status-bar style), and turns the
// back key into the closing of the top window or, with none open, an event
// for the scene and the exit question on the menu.
//
// Lives on an object of the first scene with the windows canvas; both it
// and the windows camera survive scene loads.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/event.h"
#include "engine/object.h"
#include "engine/task.h"
#include "platform/shell_platform.h"
#include "shell/base_window.h"

#include "engine/render/camera.h"

namespace engine {
namespace ui {
class Canvas;
class CanvasScaler;
}  // namespace ui
}  // namespace engine

namespace shell {

class WindowsManager : public engine::Component {
 public:
  static constexpr const char* RESOURCE_FOLDER = "Windows/";

  WindowsManager() = default;
  ~WindowsManager() override;

  // Raised when the back key is released while no window is open.
  engine::Event<> OnEscape;
  // Raised with the number of open windows after every open, close and close-all.
  static engine::Event<int>& OnPopupChanged();

  static WindowsManager* Instance();

  // The style restored when the last window closes.
  platform::StatusBarStyle BarStyle = platform::StatusBarStyle::Dark;

  // Set by the template.
  engine::Handle<engine::Transform> m_container;
  engine::Handle<engine::Camera> m_windowsCamera;

  // Once, from the app controller's start-up.
  void Init();

  // Opens a window of class T from the template "Windows/" + T::ClassName
  // + suffix (the postfix, "_x" on an iPhone X, "_tablet" on a tablet, then
  // none). Null (logged) when no template exists.
  template <class T>
  T* OpenWindow(std::string_view postfix = {}) {
    return static_cast<T*>(
        OpenWindowImpl(T::ClassName, postfix, [](BaseWindow* w) { return dynamic_cast<T*>(w) != nullptr; }));
  }
  // With forceDestroy the window's object is destroyed instead of cached.
  void CloseWindow(BaseWindow* window, bool forceDestroy);
  void CloseAll();

  bool IsOpenedWindow(BaseWindow::WindowType type) const;
  // The lowest open window of that kind, or null.
  BaseWindow* GetOpenedWindow(BaseWindow::WindowType type) const;
  // A window is open and the top one's kind is the given window's kind.
  bool IsLastWindow(const BaseWindow* window) const;
  bool IsHasOpened() const;
  engine::Camera* Camera() const { return m_windowsCamera.get(); }

  // Inspection.
  std::vector<BaseWindow*> OpenedWindows() const;
  std::vector<BaseWindow*> ClosedWindows() const;

  // The back-key check, run once per frame from MainManager.OnUpdate.
  void Tick();
  // The exit question (Android only); "yes" sends the app to the background.
  void ShowEscapeWindow();

 protected:
  void OnDestroy() override;

 private:
  static engine::Handle<WindowsManager>& InstanceSlot();
  using IsClass = bool (*)(BaseWindow*);
  BaseWindow* OpenWindowImpl(std::string_view className, std::string_view postfix, IsClass isClass);
  // The prototype of a template: built once under an inactive holder, never awake.
  BaseWindow* Prototype(const std::string& templateName);
  void BeforeWindowActivated(const BaseWindow* window);
  void OnClosedAll();
  void SetCameraAndCanvas(bool enabled);
  void OnSceneLoaded();
  void Prune();
  engine::ui::Canvas* WindowsCanvas();
  engine::ui::CanvasScaler* WindowsScaler();
  static engine::Task<void> EscapeAtEndOfFrame(engine::Handle<WindowsManager> self);
  static engine::Task<void> AnswerExit(bool stay);

  std::vector<engine::Handle<BaseWindow>> m_openedWindows;
  std::vector<engine::Handle<BaseWindow>> m_closedWindows;
  engine::Handle<engine::ui::CanvasScaler> m_canvasScaler;
  engine::Handle<engine::ui::Canvas> m_canvas;
  engine::Handle<engine::GameObject> m_prototypes;
  std::vector<std::pair<std::string, engine::Handle<BaseWindow>>> m_prototypeWindows;
  bool m_inited = false;
  engine::Subscriptions m_listeners;  // the per-frame tick and the scene loads
};

}  // namespace shell
