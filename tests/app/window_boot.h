#pragma once
// zelvo's own start up to its window manager, for tests of the windows
// built from the app's templates.

#include <optional>

#include "app/composition.h"
#include "app/templates/app_templates.h"
#include "engine/app.h"
#include "engine/object.h"
#include "engine/testing/frame_driver.h"
#include "engine/ui/image.h"
#include "shell/localization_manager.h"
#include "shell/scene_tools.h"
#include "shell/windows_manager.h"

namespace zelvo_test {

// Starts the game on the App and runs until the window manager exists. As
// nothing lifts the launch screen and the white cover here, they are put
// away so the windows show; the texts are loaded. Null when the game could
// not start.
inline shell::WindowsManager* BootToWindows(engine::App& app, engine::testing::FrameDriver& frames,
                                            std::optional<app::Game>& game) {
  game.emplace(app);
  if (!game->Started()) return nullptr;
  frames.RunUntil([] { return shell::WindowsManager::Instance() != nullptr; }, 600);
  if (auto* splash = engine::GameObject::Find(app::kSplashScreenTemplate)) splash->SetActive(false);
  if (auto* tools = shell::SceneTools::Instance())
    if (auto* cover = tools->loadImage.get()) cover->gameObject()->SetActive(false);
  auto localization = shell::LocalizationManager::SharedInstance();
  localization->Init();
  frames.WaitFor([&] { return localization->Initialized(); }, 10);
  return shell::WindowsManager::Instance();
}

}  // namespace zelvo_test
