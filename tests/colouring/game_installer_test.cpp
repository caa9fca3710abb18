// The "Game" scene's installer: three frames after the scene starts it
// places the controller template of the device's screen class.

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "colouring/game_installer.h"
#include "core/device_tools.h"
#include "engine/object.h"
#include "engine/templates.h"
#include "tests/support/app_fixture.h"

namespace {

// Runs the installer against the static device settings, which outlive a single app and are
// therefore put back after each test.
class GameInstallerTest : public zelvo_test::AppTest {
 protected:
  GameInstallerTest() : zelvo_test::AppTest("zelvo-installer", true) {}
  void TearDown() override {
    // The chosen device and the stored diagonal are static, so values left here would decide the
    // screen class in later tests.
    core::DeviceTools::SetDesktopDevice(std::nullopt);
    core::DeviceTools::m_diagonale = std::numeric_limits<float>::lowest();
    AppTest::TearDown();
  }
  void Install() {
    m_installer = engine::GameObject::Create("GameInstaller");
    auto* installer = m_installer->AddComponent<colouring::GameInstaller>();
    // These names are the keys under which the test registers its two templates.
    installer->m_gameManager = "PhoneController";
    installer->m_gameManagerIpad = "TabletController";
  }
  std::shared_ptr<engine::GameObject> m_installer;
};

TEST_F(GameInstallerTest, PlacesTheScreenClassControllerThreeFramesAfterTheStart) {
  const struct {
    core::DesktopDevice device;
    const char* placed;
    const char* absent;
  } cases[] = {
      {core::DeviceTools::Phone(), "PhoneController", "TabletController"},
      {core::DeviceTools::Tablet(), "TabletController", "PhoneController"},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh app, so a controller placed by the previous case cannot be found in
    // this one.
    StopApp();
    StartApp();
    core::DeviceTools::SetDesktopDevice(c.device);
    // Both templates are registered in each case, so the absent one is missing by choice and not
    // for want of a template.
    for (const char* name : {"PhoneController", "TabletController"})
      engine::Templates::Register(name, [name] { return engine::GameObject::Create(name); });
    Install();
    // Three frames pass with nothing placed, and the controller appears during the fourth.
    frames().RunFrames(3);
    EXPECT_EQ(engine::GameObject::Find(c.placed), nullptr) << c.placed << ": not before the third frame";
    frames().RunFrames(1);
    EXPECT_NE(engine::GameObject::Find(c.placed), nullptr) << c.placed;
    EXPECT_EQ(engine::GameObject::Find(c.absent), nullptr) << c.absent;
    // Released before the next pass stops the app that the object belongs to.
    m_installer.reset();
  }
}

}  // namespace
