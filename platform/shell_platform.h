#pragma once
// The status-bar styles and analytics screens the application shell names.

#include <cstdint>
#include <string_view>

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

}  // namespace platform
