#pragma once
// The display and the window the app is shown in, for code that must not
// reach SDL itself: the display density, minimising the window, and modal
// message boxes.

#include <optional>
#include <string>
#include <vector>

namespace engine {

// Dots per inch of the window's display (the first display without a
// window) over the 160 dpi baseline; 1 when it cannot be read.
float DisplayDensity();

// Minimises the current Graphics' window. False when there is none.
bool MinimiseWindow();

// Shows a modal message box over the window (when there is one) with the
// buttons left to right; Return picks the first, Escape the last. The index
// of the button pressed, or nothing when no box could be shown or it was
// closed without a button (logged).
std::optional<int> ShowMessageBox(const std::string& title, const std::string& message,
                                  const std::vector<std::string>& buttons);

}  // namespace engine
