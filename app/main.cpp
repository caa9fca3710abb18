// zelvo: the game.

#include <memory>

#include "engine/app.h"
#include "engine/window.h"

int main(int argc, char** argv) {
  int exitCode = 0;
  auto options = engine::ParseCommandLine(argc, argv, exitCode);
  if (!options) return exitCode;

  engine::App app(*options);
  std::unique_ptr<engine::Window> window;  // destroyed before the app
  if (!options->headless) {
    window = engine::Window::Open(app);
    if (!window) return 1;
  }
  return app.Run();
}
