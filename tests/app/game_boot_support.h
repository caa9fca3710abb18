#pragma once
// zelvo's start in a test, as main runs it: up to the first scene, with the
// launch screen and the white cover put away when windows are to be seen,
// and screenshots into the folder that an environment variable names.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/composition.h"
#include "app/templates/app_templates.h"
#include "engine/object.h"
#include "shell/localization_manager.h"
#include "shell/main_manager.h"
#include "shell/scene_tools.h"
#include "shell/windows_manager.h"
#include "tests/support/app_fixture.h"

namespace app_test {

class GameBoot : public zelvo_test::AppTest {
 protected:
  // `shotsVariable`: the environment variable that names the screenshots' folder.
  GameBoot(const std::string& prefix, const char* shotsVariable) : AppTest(prefix, true), m_shots(shotsVariable) {}

  // Starts the game and runs until the app controller exists.
  shell::MainManager* Boot() {
    game_.emplace(app());
    if (!game_->Started()) return nullptr;
    frames().RunUntil([] { return shell::MainManager::Instance() != nullptr; }, 600);
    return shell::MainManager::Instance();
  }
  // Starts the game up to its revealed menu. Nothing lifts the launch
  // screen and the white cover here: they are put away so the windows show,
  // and the local texts are read.
  shell::MainManager* BootForWindows() {
    game_.emplace(app());
    if (!game_->Started()) return nullptr;
    // The controller's start-up runs to the revealed menu, so the windows
    // opened after it stay open (a scene load closes them).
    zelvo_test::RunFramesSettled(
        frames(), app(), [] { return shell::MainManager::Instance() && shell::MainManager::Instance()->IsInited(); },
        60 * 30);
    if (auto* splash = engine::GameObject::Find(app::kSplashScreenTemplate)) splash->SetActive(false);
    if (auto* tools = shell::SceneTools::Instance())
      if (auto* cover = tools->loadImage.get()) cover->gameObject()->SetActive(false);
    auto localization = shell::LocalizationManager::SharedInstance();
    localization->Init();
    frames().WaitFor([&] { return localization->Initialized(); }, 10);
    return shell::MainManager::Instance();
  }
  // Writes the screen as `name` when the variable names a folder.
  void Shot(const char* name) {
    const char* dir = std::getenv(m_shots);
    if (!dir) return;
    frames().RunFrames(1);
    EXPECT_TRUE(game_->WriteScreenshot(std::filesystem::path(dir) / name));
  }
  void TearDown() override {
    game_.reset();
    AppTest::TearDown();
  }

  std::optional<app::Game> game_;  // goes before the App

 private:
  const char* m_shots;
};

}  // namespace app_test
