#pragma once
// What the application shell asks of the platform services that come
// later: the banner and the analytics screen tracker. (The exit question,
// moving to the background, the status bar and the sounds are called on
// their platform classes directly.) Every member has a plain desktop
// default; the hooks live in the current App's world, so a fresh App starts
// with the defaults. The app's composition root fills them at start-up.
//
// A member left empty acts as its default. Main thread only.

#include <functional>

#include "core/core_hooks.h"
#include "engine/task.h"
#include "platform/shell_platform.h"

namespace shell {

using platform::ScreenId;

struct ShellHooks : core::WorldHooks<ShellHooks> {
  // Shows (true) or hides the banner. Default: nothing, there is no banner.
  std::function<void(bool)> setBannerActive;
  // Makes a screen the current one for analytics. Default: nothing.
  std::function<void(ScreenId)> setActiveScreen;
  // Reports the current scene's screen again. Default: nothing.
  std::function<void()> updateActiveScene;
  // The content at start-up: starts loading the local catalogue, versions
  // and news. Default: nothing.
  std::function<void()> initContent;
  // The local content is loaded. Default: true.
  std::function<bool()> contentInited;
  // Refreshes the content versions from the server. Default: done at once.
  std::function<engine::Task<void>()> updateVersions;
  // Refreshes the catalogue and the news from the server, not awaited.
  // Default: nothing.
  std::function<void()> refreshContent;

  // The desktop defaults.
  ShellHooks();

  // Every member with its name, in declaration order.
  template <class V>
  void Members(V&& v) {
    v("setBannerActive", setBannerActive);
    v("setActiveScreen", setActiveScreen);
    v("updateActiveScene", updateActiveScene);
    v("initContent", initContent);
    v("contentInited", contentInited);
    v("updateVersions", updateVersions);
    v("refreshContent", refreshContent);
  }

  // ---- the calls ----
  static void SetBannerActive(bool show);
  static void SetActiveScreen(ScreenId screen);
  static void OnUpdateActiveScene();
  static void InitContent();
  static bool ContentInited();
  static engine::Task<void> UpdateVersions();
  static void RefreshContent();
};

}  // namespace shell
