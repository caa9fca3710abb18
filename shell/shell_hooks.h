#pragma once
// What the application shell asks of the platform services: the exit
// question, moving the app to the background, the status bar, the banner,
// the analytics screen tracker and the popup sound. Every member has a
// plain desktop default; the hooks live in the current App's world, so a
// fresh App starts with the defaults. Platform code fills them at start-up
// (platform::InstallShellHooks, called by the app's composition root).
//
// A member left empty acts as its default. Main thread only.

#include <functional>

#include "core/core_hooks.h"
#include "platform/shell_platform.h"

namespace shell {

using platform::ScreenId;
using platform::StatusBarStyle;

struct ShellHooks : core::WorldHooks<ShellHooks> {
  // Shows the exit question; the callback gets true to stay, false to leave.
  // Default: logs that there is no native dialog and never answers.
  std::function<void(std::function<void(bool)>)> showCloseGPApp;
  // Moves the app to the background without quitting. Default: logs that
  // there is no window to move.
  std::function<void()> minimize;
  // Applies a status-bar style (None, or the current style, changes
  // nothing; with isChangeState the style is kept). Default: keeps the style
  // in the App, with nothing to draw.
  std::function<void(StatusBarStyle, bool)> barStyle;
  std::function<StatusBarStyle()> currentBarStyle;
  // Shows (true) or hides the banner. Default: nothing, there is no banner.
  std::function<void(bool)> setBannerActive;
  // Makes a screen the current one for analytics. Default: nothing.
  std::function<void(ScreenId)> setActiveScreen;
  // Reports the current scene's screen again. Default: nothing.
  std::function<void()> updateActiveScene;
  // Plays the popup sound. Default: nothing.
  std::function<void()> playPopup;

  // The desktop defaults.
  ShellHooks();

  // Every member with its name, in declaration order.
  template <class V>
  void Members(V&& v) {
    v("showCloseGPApp", showCloseGPApp);
    v("minimize", minimize);
    v("barStyle", barStyle);
    v("currentBarStyle", currentBarStyle);
    v("setBannerActive", setBannerActive);
    v("setActiveScreen", setActiveScreen);
    v("updateActiveScene", updateActiveScene);
    v("playPopup", playPopup);
  }

  // ---- the calls ----
  static void ShowCloseGPApp(std::function<void(bool)> callback);
  static void Minimize();
  static void BarStyle(StatusBarStyle style, bool isChangeState);
  static StatusBarStyle CurrentStyle();
  static void SetBannerActive(bool show);
  static void SetActiveScreen(ScreenId screen);
  static void OnUpdateActiveScene();
  static void PlayPopup();
};

}  // namespace shell
