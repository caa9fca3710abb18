#include "platform/testing/fake_shell_platform.h"

#include "engine/slots.h"
#include "shell/shell_hooks.h"

namespace platform::testing {

FakeShellPlatform::FakeShellPlatform() : m_world(&engine::World()) {
  shell::ShellHooks& hooks = shell::ShellHooks::Get();
  hooks.showCloseGPApp = [this](std::function<void(bool)> callback) {
    ++exitQuestions;
    m_pending = std::move(callback);
  };
  hooks.minimize = [this] { ++minimizes; };
  hooks.barStyle = [this](StatusBarStyle style, bool isChangeState) {
    if (style == StatusBarStyle::None || style == current) return;
    appliedStyles.push_back(style);
    if (isChangeState) current = style;
  };
  hooks.currentBarStyle = [this] { return current; };
  hooks.setBannerActive = [this](bool show) { banner.push_back(show); };
  hooks.setActiveScreen = [this](ScreenId screen) { screens.push_back(screen); };
  hooks.updateActiveScene = [this] { ++sceneScreenUpdates; };
  hooks.playPopup = [this] { ++popups; };
}

FakeShellPlatform::~FakeShellPlatform() {
  // Back to the defaults while the App it filled is still the current one;
  // an App that has gone took its hooks with it.
  if (&engine::World() == m_world) shell::ShellHooks::Get() = shell::ShellHooks{};
}

bool FakeShellPlatform::AnswerExit(const std::string& nativeAnswer) {
  if (!m_pending) return false;
  auto callback = m_pending;  // stays set, as the native wrapper keeps it
  if (auto answer = CloseAppAnswer(nativeAnswer)) callback(*answer);
  return true;
}

}  // namespace platform::testing
