#pragma once
// StatusBarWrapper: the device's status bar, shown at most once per run and
// drawn light or dark through the main activity. A style is compared with
// the style on screen, so a style applied without keeping it can be undone
// by the kept one. Main thread only.

#include "platform/shell_platform.h"

namespace platform {

class StatusBarWrapper {
 public:
  using Style = StatusBarStyle;

  // None changes nothing. With isChangeState the style is kept as
  // CurrentStyle. Light and Dark make the bar visible and are drawn unless
  // that style is on screen already; Off draws nothing (a shown bar is never
  // hidden again).
  static void BarStyle(Style style, bool isChangeState);
  // The kept style; None at first.
  static Style CurrentStyle();
  // The style drawn on the bar; None while nothing was drawn.
  static Style StyleOnScreen();
  // True makes the bar visible, once per run, unless the configuration
  // forces it hidden; false does nothing.
  static void BarActive(bool active);
};

}  // namespace platform
