// zelvo: the game.

#include "app/composition.h"
#include "engine/app.h"
#include "engine/log.h"

int main(int argc, char** argv) {
  int exitCode = 0;
  auto options = engine::ParseCommandLine(argc, argv, exitCode);
  if (!options) return exitCode;
  engine::Log::SetVerbose(options->verbose);

  engine::App app(*options);
  app::Game game(app);  // destroyed before the app
  if (!game.Started()) return 1;
  const int code = app.Run();
  if (!options->screenshot.empty() && !game.WriteScreenshot(options->screenshot)) return code ? code : 1;
  return code;
}
