// picture-kit: builds picture packages, numbers files and previews from SVG
// drawings, and whole content folders from a manifest.

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "engine/log.h"
#include "tools/picture-kit/kit_commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kit::Usage().c_str(), stdout);
    return 0;
  }
  if (args.empty()) {
    std::fprintf(stderr, "picture-kit: no command given\n\n%s", kit::Usage().c_str());
    return 2;
  }
  // The commands print their own errors; the engine's log would repeat them.
  engine::Log::SetStderr(false);
  const std::string command = args[0];
  args.erase(args.begin());
  int code = 1;
  try {
    code = kit::RunCommand(command, args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "picture-kit %s: %s\n", command.c_str(), e.what());
  }
  if (code == 2) std::fprintf(stderr, "\n%s", kit::Usage().c_str());  // a usage error
  return code;
}
