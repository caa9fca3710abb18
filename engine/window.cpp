/*
 * Drives one SDL window from the App's frame hooks. Each Input phase drains SDL's queue, passing
 * every event first to the window's own handling, then to Input, then to subscribers. Quit, focus
 * and low-memory events become calls on the App, and the last pause state is kept so that repeats
 * are dropped. The Render phase paints plain white unless auto-present is off.
 */
#include "engine/window.h"

#include <SDL.h>

#include <string>

#include "engine/application.h"
#include "engine/input/input.h"
#include "engine/log.h"

namespace engine {

std::unique_ptr<Window> Window::Open(App& app, const Options& options) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Log::Error(std::string("zelvo: SDL video could not start (") + SDL_GetError() + "); run with --headless");
    return nullptr;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  // A null driver becomes an empty name, which the check below treats as no display and logs as
  // "none".
  const std::string driverName = driver ? driver : "";
  if (options.requireDisplay && (driverName.empty() || driverName == "offscreen" || driverName == "dummy")) {
    Log::Error("zelvo: no display to open a window on (SDL video driver: " +
               (driverName.empty() ? std::string("none") : driverName) + "); run with --headless");
    // SDL counts subsystem starts, so every failure after a successful start must give its own
    // back; once a Window exists, its destructor does.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  SDL_Window* window =
      SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                       options.height, SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) {
    Log::Error(std::string("Window: cannot open the window: ") + SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  // Without acceleration the software renderer still gives a usable window, but no vsync is
  // requested for it.
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    Log::Error(std::string("Window: no renderer: ") + SDL_GetError());
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  return std::unique_ptr<Window>(new Window(app, window, renderer));
}

Window::Window(App& app, SDL_Window* window, SDL_Renderer* renderer)
    : m_app(app), m_window(window), m_renderer(renderer) {
  // Both hooks capture this, so they must not outlive the window.
  m_inputHook = m_app.AddHook(FramePhase::Input, [this] { PumpEvents(); });
  m_renderHook = m_app.AddHook(FramePhase::Render, [this] {
    if (m_autoPresent) Present();
  });
}

Window::~Window() {
  // Hooks go first so that no frame reaches a dying window; then the renderer, before the window
  // it draws to.
  m_app.RemoveHook(m_inputHook);
  m_app.RemoveHook(m_renderHook);
  if (m_renderer) SDL_DestroyRenderer(m_renderer);
  if (m_window) SDL_DestroyWindow(m_window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

int Window::width() const {
  int w = 0, h = 0;
  // Measured in pixels, not window units: at 2x scaling a 540-wide window gives 1080.
  SDL_GetRendererOutputSize(m_renderer, &w, &h);
  return w;
}

int Window::height() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(m_renderer, &w, &h);
  return h;
}

void Window::PumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    Handle(e);
    Input::HandleSdlEvent(e);
    m_onEvent.Invoke(e);
  }
}

void Window::SetPaused(bool paused) {
  // Minimising can also bring a focus loss; the second pause request stops here.
  if (paused == m_paused) return;
  m_paused = paused;
  m_app.SetPaused(paused);
}

void Window::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      m_app.RequestQuit(0);
      break;
    case SDL_KEYDOWN:
      // Key repeats are skipped, so holding Escape asks to quit once.
      if (m_escapeQuits && e.key.keysym.sym == SDLK_ESCAPE && !e.key.repeat) m_app.RequestQuit(0);
      break;
    case SDL_APP_LOWMEMORY:
      m_app.Application().NotifyLowMemory();
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        // Losing the focus or being minimised pauses the app; it resumes
        // once it is both restored and focused again.
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          m_app.SetFocused(true);
          // Focus gained while still minimised keeps the app paused.
          SetPaused(m_minimised);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          m_app.SetFocused(false);
          SetPaused(true);
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          m_minimised = true;
          SetPaused(true);
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
          // Being shown or maximised without a prior minimise must not resume an app paused by
          // focus loss.
          if (m_minimised) {
            m_minimised = false;
            // A restored window takes the focus; a focus event that never
            // comes must not keep the app paused.
              SetPaused(false);
          }
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

void Window::Present() {
  SDL_SetRenderDrawColor(m_renderer, 255, 255, 255, 255);
  SDL_RenderClear(m_renderer);
  SDL_RenderPresent(m_renderer);
}

}  // namespace engine
