#pragma once
// Shared by the runtime tests: App options over a data folder of the test
// process's own, so no test touches the user's folders.

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/app.h"

namespace runtime_test {

inline const std::filesystem::path& ScratchDir() {
  struct Dir {
    Dir() {
      std::string pattern = (std::filesystem::temp_directory_path() / "zelvo-runtime-XXXXXX").string();
      if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
      path = pattern;
    }
    ~Dir() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
  };
  static const Dir dir;
  return dir.path;
}

inline engine::AppOptions TestOptions(bool headless = true) {
  engine::AppOptions o;
  o.headless = headless;
  o.dataDir = ScratchDir() / "data";
  o.assetsDir = ScratchDir() / "assets";
  return o;
}

}  // namespace runtime_test
