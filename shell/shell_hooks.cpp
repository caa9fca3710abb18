#include "shell/shell_hooks.h"

namespace shell {

ShellHooks::ShellHooks()
    : setBannerActive([](bool) {}),
      setActiveScreen([](ScreenId) {}),
      updateActiveScene([] {}) {}

void ShellHooks::SetBannerActive(bool show) { core::CallHook(&ShellHooks::setBannerActive, show); }
void ShellHooks::SetActiveScreen(ScreenId screen) { core::CallHook(&ShellHooks::setActiveScreen, screen); }
void ShellHooks::OnUpdateActiveScene() { core::CallHook(&ShellHooks::updateActiveScene); }

}  // namespace shell
