#pragma once
// The desktop window: an SDL window with a renderer, its event pump, and the
// mapping of window events to the App (close and Escape quit; focus and
// minimise become focus and pause notifications).
//
// Open() hooks the pump into the frame's Input phase and a clear-and-present
// into its Render phase; the hooks go when the window is destroyed, which
// must happen before the App is destroyed.

#include <memory>
#include <string>

#include "engine/app.h"
#include "engine/event.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace engine {

class Window {
 public:
  struct Options {
    std::string title = "Zelvo";
    int width = 540;
    int height = 960;
    // Refuse SDL's offscreen and dummy video drivers: a window nobody can
    // see is no window (the game asks for this; tests open dummy windows).
    bool requireDisplay = false;
  };

  // Null (logged, one line) when the window cannot be opened.
  static std::unique_ptr<Window> Open(App& app, const Options& options);
  static std::unique_ptr<Window> Open(App& app) { return Open(app, Options{}); }
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* sdlWindow() const { return m_window; }
  SDL_Renderer* renderer() const { return m_renderer; }
  // Size of the drawable area in pixels.
  int width() const;
  int height() const;

  // Polls every pending event (the Input hook calls it).
  void PumpEvents();
  // Every event, after the window handled it (input reads these).
  Event<const SDL_Event&>& OnEvent() { return m_onEvent; }

  // Escape quits the app (until the game takes the back key).
  void SetEscapeQuits(bool quits) { m_escapeQuits = quits; }
  // The Render hook clears and presents unless a renderer took that over.
  void SetAutoPresent(bool present) { m_autoPresent = present; }

 private:
  Window(App& app, SDL_Window* window, SDL_Renderer* renderer);
  void Handle(const SDL_Event& e);
  // Pauses or resumes the app once per change.
  void SetPaused(bool paused);
  void Present();

  App& m_app;
  SDL_Window* m_window = nullptr;
  SDL_Renderer* m_renderer = nullptr;
  App::HookId m_inputHook = 0;
  App::HookId m_renderHook = 0;
  bool m_escapeQuits = true;
  bool m_autoPresent = true;
  bool m_minimised = false;
  bool m_paused = false;
  Event<const SDL_Event&> m_onEvent;
};

}  // namespace engine
