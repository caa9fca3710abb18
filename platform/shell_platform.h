#pragma once
// The platform side of the application shell's hooks (shell/hooks.h): the
// status-bar styles and analytics screens the shell names, the answer of
// the native exit question, and what the platform puts into the hooks.
// Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {
struct ShellHooks;
}

namespace platform {

// Status-bar style, one byte.
enum class StatusBarStyle : std::uint8_t { None = 0, Dark = 1, Light = 2, Off = 3 };
std::string_view StatusBarStyleName(StatusBarStyle style);

// Analytics screen ids: the menu's pages and scenes, and the windows.
enum class ScreenId : int {
  library_new = 0,
  library_popular = 1,
  library_bonus = 2,
  daily = 3,
  my_puzzles = 4,
  my_puzzles_in_progress = 5,
  news = 6,
  tutorial = 7,
  game = 8,
  premium_picture = 9,
  game_win = 10,
  none = 12,
  bonus_image_get = 13,
  bonus_image_already_given = 14,
  loading = 15,
  about = 16,
  more = 20,
};

// The native two-button dialog answers "1" for the first button and "0" for
// the second. The exit question (first button "yes", second "no") reports
// true when the answer is 0, that is "no": stay. Null for a text that is not
// a whole number (no callback runs then).
std::optional<bool> CloseAppAnswer(const std::string& nativeAnswer);

// Fills the shell's hooks with what the platform has on the desktop: moving
// to the background minimises the window of the current Graphics. The
// status bar, banner, analytics and sound keep the shell's defaults until
// their modules exist.
void InstallShellHooks(shell::ShellHooks& hooks);

}  // namespace platform
