#include "shell/shell_hooks.h"

#include <string>
#include <utility>

#include "core/ddebug.h"
#include "core/world_value.h"

namespace shell {
namespace {

// The desktop's status bar: a style kept for the run, drawn nowhere.
core::WorldValue<struct DesktopBarStyleTag, StatusBarStyle> g_desktopBarStyle{StatusBarStyle::None};

}  // namespace

ShellHooks::ShellHooks()
    : showCloseGPApp([](std::function<void(bool)>) { core::DDebug::LogWarning("ShowCloseGPApp: no native dialog"); }),
      minimize([] { core::DDebug::LogWarning("Minimize: no window to move to the background"); }),
      barStyle([](StatusBarStyle style, bool isChangeState) {
        if (style == StatusBarStyle::None || style == g_desktopBarStyle) return;
        core::DDebug::Log("Change status bar " + std::string(platform::StatusBarStyleName(style)));
        if (isChangeState) g_desktopBarStyle = style;
      }),
      currentBarStyle([] { return static_cast<StatusBarStyle>(g_desktopBarStyle); }),
      setBannerActive([](bool) {}),
      setActiveScreen([](ScreenId) {}),
      updateActiveScene([] {}),
      playPopup([] {}) {}

void ShellHooks::ShowCloseGPApp(std::function<void(bool)> callback) {
  core::CallHook(&ShellHooks::showCloseGPApp, std::move(callback));
}
void ShellHooks::Minimize() { core::CallHook(&ShellHooks::minimize); }
void ShellHooks::BarStyle(StatusBarStyle style, bool isChangeState) {
  core::CallHook(&ShellHooks::barStyle, style, isChangeState);
}
StatusBarStyle ShellHooks::CurrentStyle() { return core::CallHook(&ShellHooks::currentBarStyle); }
void ShellHooks::SetBannerActive(bool show) { core::CallHook(&ShellHooks::setBannerActive, show); }
void ShellHooks::SetActiveScreen(ScreenId screen) { core::CallHook(&ShellHooks::setActiveScreen, screen); }
void ShellHooks::OnUpdateActiveScene() { core::CallHook(&ShellHooks::updateActiveScene); }
void ShellHooks::PlayPopup() { core::CallHook(&ShellHooks::playPopup); }

}  // namespace shell
