#pragma once
// The composition root: the one place that creates the game's managers and
// fills every hook (core::CoreHooks, shell::ShellHooks,
// catalogue::CatalogueHooks) with the implementation there is today; where
// the subsystem behind a hook is not built yet, its desktop default stays.
//
// A run starts with a Game on the App (main does this, and so does the
// headless boot test): the configuration, the hooks, the localisation's
// source, the window and graphics, the screen metrics, the templates and
// scenes, and the launch screen, which opens "Initializing". That scene's
// builder hands its app controller to ComposeController, which puts the
// data manager (with its content server client), the cloud backup and the
// analytics on it; the controller's own creation and start-up routine
// (shell/main_manager_startup.cpp) then bring up the settings, the
// frame-rate governor, the consent, the ads, the reminders and the menu.

#include <filesystem>
#include <memory>

namespace engine {
class App;
class GameObject;
class Graphics;
class Window;
}  // namespace engine

namespace shell {
class MainManager;
}

namespace app {

class Game {
 public:
  // The whole start-up, before the first frame. A windowed run opens its
  // window here (--tablet / --phone pick its size).
  explicit Game(engine::App& app);
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // False when the data or assets folder is missing or the window could
  // not be opened (logged, one line); the run should end with an error.
  bool Started() const { return m_started; }
  // Writes the last frame drawn: JPEG for .jpg / .jpeg, PNG otherwise.
  bool WriteScreenshot(const std::filesystem::path& file) const;

 private:
  std::unique_ptr<engine::Window> m_window;      // outlives the graphics
  std::unique_ptr<engine::Graphics> m_graphics;  // goes before the window
  bool m_started = false;
};

// The app controller of "Initializing" was made on `controller`'s object,
// with its scene references set; it has not woken yet.
void ComposeController(shell::MainManager& controller);

}  // namespace app
