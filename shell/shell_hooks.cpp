/*
 * Each static call passes CallHook a pointer to the member rather than the function it holds, so
 * the function is looked up at the time of the call and filling a hook later still takes effect.
 */
#include "shell/shell_hooks.h"

namespace shell {

// The defaults let callers run unchanged: code that polls contentInited sees true at once, and
// updateVersions is a coroutine without a wait, so its task can still be awaited.
ShellHooks::ShellHooks()
    : setBannerActive([](bool) {}),
      setActiveScreen([](ScreenId) {}),
      updateActiveScene([] {}),
      initContent([] {}),
      contentInited([] { return true; }),
      updateVersions([]() -> engine::Task<void> { co_return; }),
      refreshContent([] {}) {}

void ShellHooks::SetBannerActive(bool show) { core::CallHook(&ShellHooks::setBannerActive, show); }
void ShellHooks::SetActiveScreen(ScreenId screen) { core::CallHook(&ShellHooks::setActiveScreen, screen); }
void ShellHooks::OnUpdateActiveScene() { core::CallHook(&ShellHooks::updateActiveScene); }
void ShellHooks::InitContent() { core::CallHook(&ShellHooks::initContent); }
bool ShellHooks::ContentInited() { return core::CallHook(&ShellHooks::contentInited); }
engine::Task<void> ShellHooks::UpdateVersions() { return core::CallHook(&ShellHooks::updateVersions); }
void ShellHooks::RefreshContent() { core::CallHook(&ShellHooks::refreshContent); }

}  // namespace shell
