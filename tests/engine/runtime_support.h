#pragma once
// Shared by the runtime tests: App options over a data folder of the test
// process's own, so no test touches the user's folders.

#include <filesystem>

#include "engine/app.h"
#include "tests/support/app_fixture.h"

namespace runtime_test {

inline const std::filesystem::path& ScratchDir() {
  static const zelvo_test::TempDir dir("zelvo-runtime");
  return dir.path();
}

inline engine::AppOptions TestOptions(bool headless = true) {
  engine::AppOptions o;
  o.headless = headless;
  o.dataDir = ScratchDir() / "data";
  o.assetsDir = ScratchDir() / "assets";
  return o;
}

}  // namespace runtime_test
