#include "platform/shell_hooks.h"

#include <charconv>

#include "core/ddebug.h"
#include "engine/display.h"

namespace platform {
namespace {
StatusBarStyle& StoredStyle() {
  static StatusBarStyle style = StatusBarStyle::None;
  return style;
}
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

void ShellHooks::ShowCloseGPApp(std::function<void(bool)> callback) {
  if (showCloseGPApp) {
    showCloseGPApp(std::move(callback));
    return;
  }
  core::DDebug::LogWarning("ShowCloseGPApp: no native dialog");
}

void ShellHooks::Minimize() {
  if (minimize) {
    minimize();
    return;
  }
  engine::MinimiseWindow();
}

void ShellHooks::BarStyle(StatusBarStyle style, bool isChangeState) {
  if (barStyle) {
    barStyle(style, isChangeState);
    return;
  }
  if (style == StatusBarStyle::None || style == StoredStyle()) return;
  core::DDebug::Log("Change status bar " + std::string(StatusBarStyleName(style)));
  if (isChangeState) StoredStyle() = style;
}

StatusBarStyle ShellHooks::CurrentStyle() { return currentBarStyle ? currentBarStyle() : StoredStyle(); }

void ShellHooks::SetBannerActive(bool show) {
  if (setBannerActive) setBannerActive(show);
}

void ShellHooks::SetActiveScreen(ScreenId screen) {
  if (setActiveScreen) setActiveScreen(screen);
}

void ShellHooks::OnUpdateActiveScene() {
  if (updateActiveScene) updateActiveScene();
}

void ShellHooks::PlayPopup() {
  if (playPopup) playPopup();
}

void ShellHooks::Reset() {
  showCloseGPApp = nullptr;
  minimize = nullptr;
  barStyle = nullptr;
  currentBarStyle = nullptr;
  setBannerActive = nullptr;
  setActiveScreen = nullptr;
  updateActiveScene = nullptr;
  playPopup = nullptr;
  StoredStyle() = StatusBarStyle::None;
}

namespace testing {

FakeShellPlatform::FakeShellPlatform() {
  ShellHooks::Reset();
  ShellHooks::showCloseGPApp = [this](std::function<void(bool)> callback) {
    ++exitQuestions;
    m_pending = std::move(callback);
  };
  ShellHooks::minimize = [this] { ++minimizes; };
  ShellHooks::barStyle = [this](StatusBarStyle style, bool isChangeState) {
    if (style == StatusBarStyle::None || style == current) return;
    appliedStyles.push_back(style);
    if (isChangeState) current = style;
  };
  ShellHooks::currentBarStyle = [this] { return current; };
  ShellHooks::setBannerActive = [this](bool show) { banner.push_back(show); };
  ShellHooks::setActiveScreen = [this](ScreenId screen) { screens.push_back(screen); };
  ShellHooks::updateActiveScene = [this] { ++sceneScreenUpdates; };
  ShellHooks::playPopup = [this] { ++popups; };
}

FakeShellPlatform::~FakeShellPlatform() { ShellHooks::Reset(); }

bool FakeShellPlatform::AnswerExit(const std::string& nativeAnswer) {
  if (!m_pending) return false;
  auto callback = m_pending;  // stays set, as the native wrapper keeps it
  if (auto answer = CloseAppAnswer(nativeAnswer)) callback(*answer);
  return true;
}

}  // namespace testing
}  // namespace platform
