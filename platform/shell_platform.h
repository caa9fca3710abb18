#pragma once
// The status-bar styles and analytics screens the application shell names.

#include <cstdint>
#include <string_view>

namespace platform {

// Status-bar style, one byte.
enum class StatusBarStyle : std::uint8_t { None = 0, Dark = 1, Light = 2, Off = 3 };
std::string_view StatusBarStyleName(StatusBarStyle style);

// Analytics screen ids that the windows report.
enum class ScreenId : int {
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
