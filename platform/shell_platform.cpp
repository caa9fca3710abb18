#include "platform/shell_platform.h"

#include <charconv>

#include "core/ddebug.h"
#include "native/host.h"
#include "engine/slots.h"
#include "shell/shell_hooks.h"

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

}  // namespace platform
