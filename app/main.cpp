// zelvo: the game.

#include "app/composition.h"
#include "app/script_player.h"
#include "engine/app.h"
#include "engine/log.h"

int main(int argc, char** argv) {
  int exitCode = 0;
  auto options = engine::ParseCommandLine(argc, argv, exitCode);
  if (!options) return exitCode;
  engine::Log::SetVerbose(options->verbose);

  engine::App app(*options, app::ScriptPlayer::ClockFor(*options));
  app::ScriptPlayer script(app);  // --script: read now, played instead of Run
  if (!script.Loaded()) return 2;
  app::Game game(app);  // destroyed before the app
  if (!game.Started()) return 1;
  const int code = script.Active() ? script.Run(game) : app.Run();
  if (!options->screenshot.empty() && !game.WriteScreenshot(options->screenshot)) return code ? code : 1;
  return code;
}
