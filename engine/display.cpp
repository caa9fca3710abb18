/*
 * Wraps the SDL calls for display density, minimising and message boxes, using the current
 * Graphics' window. Without a window, density falls back to display 0, minimising reports false
 * and a message box is shown with no parent.
 */
#include "engine/display.h"

#include <SDL.h>

#include <algorithm>

#include "engine/log.h"
#include "engine/render/graphics.h"

namespace engine {

namespace {

constexpr float kBaselineDpi = 160.0f;

SDL_Window* CurrentWindow() {
  Graphics* graphics = Graphics::Current();
  return graphics ? graphics->window() : nullptr;
}

}  // namespace

float DisplayDensity() {
  int display = 0;
  // SDL returns a negative index on failure, which becomes display 0.
  if (SDL_Window* window = CurrentWindow()) display = std::max(0, SDL_GetWindowDisplayIndex(window));
  float ddpi = 0, hdpi = 0, vdpi = 0;
  // Written as a negation so that NaN is rejected along with zero and negative values.
  if (SDL_GetDisplayDPI(display, &ddpi, &hdpi, &vdpi) != 0 || !(ddpi > 0)) return 1.0f;
  // For example, 320 dpi gives 2.
  return ddpi / kBaselineDpi;
}

bool MinimiseWindow() {
  SDL_Window* window = CurrentWindow();
  if (!window) return false;
  SDL_MinimizeWindow(window);
  return true;
}

std::optional<int> ShowMessageBox(const std::string& title, const std::string& message,
                                  const std::vector<std::string>& buttons) {
  if (buttons.empty()) {
    Log::Error("ShowMessageBox: a message box needs a button");
    return std::nullopt;
  }
  std::vector<SDL_MessageBoxButtonData> data(buttons.size());
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    // The id is the button's index, so the pressed id can be returned as it is.
    data[i].buttonid = static_cast<int>(i);
    data[i].text = buttons[i].c_str();
    data[i].flags = 0;
  }
  // The flags are or-ed in because a single button is both first and last and must answer both
  // keys.
  data.front().flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
  data.back().flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  box.window = CurrentWindow();
  box.title = title.c_str();
  box.message = message.c_str();
  box.numbuttons = static_cast<int>(data.size());
  box.buttons = data.data();
  int pressed = -1;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) {
    Log::Error(std::string("ShowMessageBox: cannot show \"") + title + "\": " + SDL_GetError());
    return std::nullopt;
  }
  if (pressed < 0 || pressed >= box.numbuttons) {
    Log::Info("ShowMessageBox: \"" + title + "\" closed without a button");
    return std::nullopt;
  }
  return pressed;
}

}  // namespace engine
