#include "platform/shell_hooks.h"

#include <charconv>

#include "core/ddebug.h"
#include "native/host.h"
#include "engine/slots.h"
#include "shell/hooks.h"

namespace platform {
namespace {

// The device side moves the app to the background (the window is minimised).
void MinimizeWindow() { native::GetHost()->CallActivity("moveTaskToBack", true); }

}  // namespace

std::string_view StatusBarStyleName(StatusBarStyle style) {
  switch (style) {
    case StatusBarStyle::None: return "None";
    case StatusBarStyle::Dark: return "Dark";
    case StatusBarStyle::Light: return "Light";
    case StatusBarStyle::Off: return "Off";
  }
  return "None";
}

std::optional<bool> CloseAppAnswer(const std::string& nativeAnswer) {
  int value = 0;
  const char* begin = nativeAnswer.data();
  const char* end = begin + nativeAnswer.size();
  auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end || nativeAnswer.empty()) {
    core::DDebug::LogError("Dialog answer is not a number: " + nativeAnswer);
    return std::nullopt;
  }
  return value == 0;
}

void InstallShellHooks(shell::ShellHooks& hooks) { hooks.minimize = MinimizeWindow; }

namespace testing {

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

}  // namespace testing
}  // namespace platform
