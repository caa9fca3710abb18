// picture-kit: builds picture packages, numbers files and previews from SVG
// drawings, and whole content folders from a manifest.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/log.h"
#include "tools/picture-kit/kit_commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    std::fputs(kit::Usage().c_str(), stdout);
    return args.empty() ? 2 : 0;
  }
  const std::string command = args[0];
  args.erase(args.begin());
  return kit::RunCommand(command, args);
}
