/*
 * Gives popup windows their default life cycle: opening and coming back to the top both end in
 * OnShowed, and closing goes through the manager.
 */
#include "shell/base_window.h"

#include "core/system_extends.h"
#include "platform/status_bar_wrapper.h"
#include "shell/shell_hooks.h"
#include "shell/windows_manager.h"

namespace shell {

using core::SystemExtends;

void BaseWindow::Init() {
  // A style taken over here is stored, so a reused window keeps the one from its first opening.
  if (m_barStyle == platform::StatusBarStyle::None) m_barStyle = platform::StatusBarWrapper::CurrentStyle();
  OnShowed();
}

void BaseWindow::Close() {
  if (auto* manager = WindowsManager::Instance()) manager->CloseWindow(this, false);
}

void BaseWindow::OnEscapeClicked() { Close(); }

void BaseWindow::SetLastActive() {
  gameObject()->SetActive(true);
  OnShowed();
}

void BaseWindow::BeforeClosed() { SystemExtends::SafeInvoke(OnCloseCallback, this); }

void BaseWindow::OnShowed() {
  SystemExtends::SafeInvoke(OnShowedCallback, this);
  const auto screen = GetScreen();
  if (screen != platform::ScreenId::none) ShellHooks::SetActiveScreen(screen);
}

}  // namespace shell
