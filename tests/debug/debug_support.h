#pragma once
// The debug tools' tests: a fresh App on a fake clock with the game's
// configuration of a development (or release) build, and a scene's
// debug controller.

#include <gtest/gtest.h>

#include <memory>

#include "core/game_config.h"
#include "debug/debug_controller.h"
#include "engine/object.h"
#include "tests/engine/ui/ui_support.h"

namespace debug_test {

class DebugTest : public ui_test::UITest {
 protected:
  void SetUp() override {
    UITest::SetUp();
    UseConfig(false);
  }
  // The configuration of a release or a development build.
  void UseConfig(bool release) {
    m_config = core::DefaultGameConfig(release);
    m_config.Init();
  }
  debug::DebugController* MakeController() {
    auto object = engine::GameObject::Create("DebugController");
    m_objects.push_back(object);
    return object->AddComponent<debug::DebugController>();
  }
  std::shared_ptr<engine::GameObject> Keep(std::shared_ptr<engine::GameObject> object) {
    m_objects.push_back(object);
    return object;
  }
  void TearDown() override {
    m_objects.clear();
    UITest::TearDown();
  }

  core::GameConfig m_config;
  std::vector<std::shared_ptr<engine::GameObject>> m_objects;
};

}  // namespace debug_test
