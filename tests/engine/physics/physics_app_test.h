#pragma once
// A fresh App per test on a fake clock, over a data folder of its own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/app.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/testing/frame_driver.h"
#include "tests/support/app_fixture.h"

namespace input_physics_test {

using TempDir = zelvo_test::TempDir;

class AppTest : public zelvo_test::AppTest {
 protected:
  AppTest() : zelvo_test::AppTest("zelvo-input-physics") {}
};

}  // namespace input_physics_test
