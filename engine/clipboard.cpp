/*
 * Keeps the copied text in a buffer belonging to the run and reads it back from there, never from
 * the system clipboard.
 */
#include "engine/clipboard.h"

#include <SDL.h>

#include "engine/log.h"
#include "engine/slots.h"

namespace engine::Clipboard {
namespace {
struct Buffer {
  std::string text;
};
}  // namespace

void SetText(const std::string& text) {
  World().Get<Buffer>().text = text;
  // The buffer is already set, so GetText works without video.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  if (SDL_SetClipboardText(text.c_str()) != 0)
    Log::Warning(std::string("Clipboard: the system clipboard cannot be set: ") + SDL_GetError());
}

std::string GetText() { return World().Get<Buffer>().text; }

}  // namespace engine::Clipboard
