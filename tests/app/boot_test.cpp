// zelvo's own start, headless on a fake clock over a scratch data folder: the
// first scene comes up with every manager made and every hook filled.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/catalogue_localization.h"
#include "app/composition.h"
#include "app/templates/app_templates.h"
#include "catalogue/data_manager.h"
#include "catalogue/catalogue_hooks.h"
#include "catalogue/server_connector.h"
#include "core/app_data.h"
#include "core/crash_reporter.h"
#include "core/game_config.h"
#include "core/core_hooks.h"
#include "core/screen_tools.h"
#include "core/textures_pools_controller.h"
#include "engine/object.h"
#include "engine/scene_manager.h"
#include "engine/slots.h"
#include "engine/time.h"
#include "platform/audio_manager.h"
#include "platform/crash_reporter.h"
#include "platform/wrapper_plugins.h"
#include "shell/shell_hooks.h"
#include "shell/localization_manager.h"
#include "shell/main_manager.h"
#include "shell/scene_tools.h"
#include "shell/windows_manager.h"
#include "tests/support/app_fixture.h"
#include "works/saved_works_list.h"

namespace {

class Boot : public zelvo_test::AppTest {
 protected:
  Boot() : AppTest("zelvo-boot", true) {}

  // Starts the game as main does and runs until the app controller of
  // "Initializing" exists.
  shell::MainManager* BootToFirstScene() {
    game_.emplace(app());
    if (!game_->Started()) return nullptr;
    frames().RunUntil([] { return shell::MainManager::Instance() != nullptr; }, 600);
    return shell::MainManager::Instance();
  }
  // On to the start-up's services of the first scene (the window manager
  // and the screen metrics come with the splash).
  shell::MainManager* BootToServices() {
    if (!BootToFirstScene()) return nullptr;
    zelvo_test::RunFramesSettled(frames(), app(), [] { return shell::WindowsManager::Instance() != nullptr; }, 600);
    return shell::MainManager::Instance();
  }

  // The names of the hooks that are empty.
  template <class Hooks>
  static std::vector<std::string> EmptyHooks(Hooks& hooks) {
    std::vector<std::string> empty;
    hooks.Members([&](const char* name, const auto& hook) {
      if (!hook) empty.emplace_back(name);
    });
    return empty;
  }

  std::optional<app::Game> game_;  // goes before the App
  void TearDown() override {
    game_.reset();
    AppTest::TearDown();
  }
};

TEST_F(Boot, FirstSceneHasEveryManagerAndEveryHookIsSet) {
  shell::MainManager* controller = BootToServices();
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(app().Scenes().GetActiveScene().name, "Initializing");

  // The managers.
  EXPECT_NE(core::GameConfig::Instance(), nullptr);
  EXPECT_NE(shell::SceneTools::Instance(), nullptr);
  EXPECT_NE(shell::WindowsManager::Instance(), nullptr);
  EXPECT_NE(controller->AdsProvider(), nullptr);
  catalogue::DataManager* data = catalogue::DataManager::Instance();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->gameObject(), controller->gameObject()) << "on the controller's object, kept across loads";
  EXPECT_NE(dynamic_cast<catalogue::ServerConnector*>(data->Server().get()), nullptr);
  EXPECT_NE(shell::LocalizationManager::Instance(), nullptr);
  // The platform objects that take the device side's answers, kept across loads.
  EXPECT_NE(engine::GameObject::Find("WrapperPlugins"), nullptr);
  EXPECT_NE(platform::WrapperPlugins::Instance(), nullptr);
  EXPECT_NE(platform::AudioManager::instance(), nullptr);
  const auto* source = engine::World().Find<app::CatalogueLocalization>();
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(source->Available()) << "the localisation reaches the data manager";

  // The start-up steps.
  EXPECT_EQ(core::AppData::SessionId(), 1);
  EXPECT_GT(core::ScreenTools::ScreenDencity, 0.0f);
  EXPECT_EQ(engine::Time::targetFrameRate(), 60) << "the frame-rate governor runs";

  // Every hook is set.
  EXPECT_EQ(EmptyHooks(core::CoreHooks::Get()), std::vector<std::string>{});
  EXPECT_EQ(EmptyHooks(shell::ShellHooks::Get()), std::vector<std::string>{});
  EXPECT_EQ(EmptyHooks(catalogue::CatalogueHooks::Get()), std::vector<std::string>{});
}

TEST_F(Boot, HooksReachTheRealImplementations) {
  shell::MainManager* controller = BootToFirstScene();
  ASSERT_NE(controller, nullptr);
  using core::CallHook;
  using core::CoreHooks;

  // The player's locale is the localisation's.
  shell::LocalizationManager::Instance()->DebugInit("ru-RU");
  EXPECT_EQ(CallHook(&CoreHooks::currentLocale), "ru-RU");

  // Moving to the background is the platform's (the desktop default only logs).
  engine::LogCapture log;
  platform::WrapperPlugins::Minimize();
  EXPECT_FALSE(log.Contains(engine::LogType::Warning, "Minimize"));

  // A recorded exception reaches the device side's crash log.
  core::CrashReporter::RecordException("caught at boot");
  EXPECT_EQ(platform::CrashReporter::GetLastCrashReport(), "caught at boot");

  // Idle for two minutes, the governor on the controller's frame event drops the rate.
  while (engine::Time::realtimeSinceStartupAsDouble() < 121) frames().Advance(1.0);
  EXPECT_EQ(engine::Time::targetFrameRate(), 15);

  // Waits on busy files give up once the app controller is gone; the
  // localisation falls back on its local files once the data manager is.
  const auto* source = engine::World().Find<app::CatalogueLocalization>();
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(CallHook(&CoreHooks::appControllerExists));
  EXPECT_TRUE(source->Available());
  engine::Destroy(controller->gameObject());
  frames().RunFrames(1);
  EXPECT_FALSE(CallHook(&CoreHooks::appControllerExists));
  EXPECT_FALSE(source->Available());
}

TEST_F(Boot, TheCatalogueAsksTheSavedWorksIndex) {
  ASSERT_NE(BootToFirstScene(), nullptr);
  using catalogue::CatalogueHooks;
  using core::CallHook;
  // Before an index is read every picture counts as saved: nothing is deleted unseen.
  EXPECT_TRUE(CallHook(&CatalogueHooks::IsHaveSaves, std::string("a")));

  // The controller's own index, read by its start-up.
  auto index = shell::MainManager::Instance()->SavedWorksList();
  ASSERT_NE(index, nullptr);
  ASSERT_TRUE(zelvo_test::RunFramesSettled(frames(), app(), [&] { return index->Saves != nullptr; }, 600));
  for (const char* key : {"a", "b"}) {
    auto work = works::WorkData::CreateNew(key, false, "", nullptr, nullptr);
    work->AddStep(0, {0, 0, 0});
    auto save = index->Save(work, true, false);
    ASSERT_TRUE(frames().WaitFor([&] { return save.IsCompleted(); }));
  }
  EXPECT_TRUE(CallHook(&CatalogueHooks::IsHaveSaves, std::string("a")));
  EXPECT_FALSE(CallHook(&CatalogueHooks::IsHaveSaves, std::string("c")));
  CallHook(&CatalogueHooks::DeleteSaves, std::string("a"));
  EXPECT_FALSE(CallHook(&CatalogueHooks::IsHaveSaves, std::string("a")));
  EXPECT_TRUE(CallHook(&CatalogueHooks::IsHaveSaves, std::string("b")));
  CallHook(&CatalogueHooks::DeleteAllSaves);
  EXPECT_FALSE(CallHook(&CatalogueHooks::IsHaveSaves, std::string("b")));
}

TEST_F(Boot, TheLaunchScreenGivesWayToTheSplashCanvas) {
  ASSERT_NE(BootToFirstScene(), nullptr);
  EXPECT_TRUE(shell::SceneTools::IsWhiteShowing());
  EXPECT_TRUE(frames().RunUntil([] { return engine::GameObject::Find("SplashScreen") == nullptr; }, 600));
  // The start-up lifts the overlay off its splash canvas, which stays while
  // the menu loads under it.
  ASSERT_TRUE(zelvo_test::RunFramesSettled(frames(), app(), [] { return !shell::SceneTools::IsWhiteShowing(); }, 600));
  EXPECT_NE(engine::GameObject::Find(app::kSplashCanvasTemplate), nullptr);
}

TEST_F(Boot, TheNextRunStartsFromNothing) {
  ASSERT_NE(BootToFirstScene(), nullptr);
  shell::LocalizationManager::Instance()->DebugInit("ru-RU");
  shell::SceneTools::IsButtonNewImagesShow = true;
  core::TexturesPoolsController::GetTexture2D(4, 4, engine::TextureFormat::RGBA32);
  game_.reset();
  StopApp();

  StartApp();
  EXPECT_EQ(shell::MainManager::Instance(), nullptr);
  EXPECT_EQ(shell::SceneTools::Instance(), nullptr);
  EXPECT_EQ(shell::WindowsManager::Instance(), nullptr);
  EXPECT_EQ(catalogue::DataManager::Instance(), nullptr);
  EXPECT_EQ(core::GameConfig::Instance(), nullptr);
  EXPECT_FALSE(shell::SceneTools::IsButtonNewImagesShow);
  EXPECT_EQ(core::ScreenTools::ScreenDencity, 0.0f);
  EXPECT_EQ(core::TexturesPoolsController::PoolCount(), 0u);
  EXPECT_EQ(shell::LocalizationManager::Instance()->CurrentLocale(), "en-US");
  EXPECT_EQ(core::CallHook(&core::CoreHooks::currentLocale), "en-US") << "the hooks are the defaults again";
  EXPECT_TRUE(core::CallHook(&core::CoreHooks::appControllerExists));
}

}  // namespace
