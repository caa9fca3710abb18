// zelvo's real start-up, headless on a fake clock over a fresh data folder:
// the app controller's creation sets up what the other pieces read, and its
// start-up routine brings the services up in order, behind the splash
// canvas, to a revealed menu.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/composition.h"
#include "app/templates/app_templates.h"
#include "catalogue/data_manager.h"
#include "core/app_data.h"
#include "core/app_paths_config.h"
#include "core/core_hooks.h"
#include "core/ddebug.h"
#include "core/game_config.h"
#include "core/screen_tools.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/scene_manager.h"
#include "engine/time.h"
#include "platform/ads_provider.h"
#include "platform/gdpr_manager.h"
#include "shell/localization_manager.h"
#include "shell/main_manager.h"
#include "shell/scene_tools.h"
#include "shell/shell_hooks.h"
#include "tests/support/app_fixture.h"
#include "works/saved_works_list.h"

namespace {

using shell::MainManager;
using shell::SceneTools;

class StartUp : public zelvo_test::AppTest {
 protected:
  StartUp() : AppTest("zelvo-startup", true) {}
  void ConfigureOptions(engine::AppOptions& options) override { options.assetsDir = ZELVO_SOURCE_DIR "/assets"; }
  void TearDown() override {
    game_.reset();
    AppTest::TearDown();
  }

  bool StartGame() {
    game_.emplace(app());
    return game_->Started();
  }
  // Runs frames, each after the real work settled, until the start-up ends.
  bool RunToMenu(std::int64_t maxFrames = 60 * 30) {
    return zelvo_test::RunFramesSettled(
        frames(), app(), [] { return MainManager::Instance() && MainManager::Instance()->IsInited(); }, maxFrames);
  }
  void Restart() {
    game_.reset();
    StopApp();
    StartApp();
  }

  std::optional<app::Game> game_;  // goes before the App
};

// What the start-up has reached, by the first fake moment each milestone held.
struct Milestones {
  std::vector<std::string> order;
  std::map<std::string, double> at;
  void Note(const std::string& name, bool reached) {
    if (!reached || at.count(name)) return;
    order.push_back(name);
    at[name] = engine::Time::realtimeSinceStartupAsDouble();
  }
};

TEST_F(StartUp, ServicesComeUpInOrderBehindTheSplashAndTheMenuIsRevealed) {
  ASSERT_TRUE(StartGame());
  Milestones seen;
  bool splashWasUp = false;
  bool coveredWhenSplashWent = false;
  bool menuLoadedUnderSplash = false;
  const auto sample = [&] {
    auto* main = MainManager::Instance();
    if (!main) return;
    auto* data = catalogue::DataManager::Instance();
    auto* ads = main->AdsProvider();
    const bool splash = engine::GameObject::Find(app::kSplashCanvasTemplate) != nullptr;
    const bool menu = app().Scenes().GetActiveScene().name == "Menu";
    seen.Note("saved works", main->SavedWorksList() && main->SavedWorksList()->Saves);
    seen.Note("content", data && data->Inited());
    seen.Note("texts", shell::LocalizationManager::Instance()->Initialized());
    seen.Note("support desk", engine::GameObject::Find("NuveloZendesk") != nullptr);
    seen.Note("splash", splash);
    seen.Note("consent", platform::GdprManager::Accepted);
    seen.Note("ads", ads && ads->Module());
    if (menu && !seen.at.count("menu")) menuLoadedUnderSplash = splash;
    seen.Note("menu", menu);
    if (splash) splashWasUp = true;
    if (splashWasUp && !splash && !seen.at.count("splash gone")) coveredWhenSplashWent = SceneTools::IsWhiteShowing();
    seen.Note("splash gone", splashWasUp && !splash);
    seen.Note("revealed", seen.at.count("splash gone") && !SceneTools::IsWhiteShowing());
    seen.Note("inited", main->IsInited());
  };
  for (int i = 0; i < 60 * 30 && !seen.at.count("inited"); ++i) {
    ASSERT_TRUE(zelvo_test::SettleRealWork(frames(), app()));
    frames().RunFrames(1);
    sample();
  }
  const std::vector<std::string> expected{"saved works", "content", "texts", "support desk", "splash", "consent",
                                          "ads",         "menu",    "splash gone", "revealed", "inited"};
  // Steps that end within one frame share it: compare their moments.
  for (std::size_t i = 1; i < expected.size(); ++i) {
    ASSERT_TRUE(seen.at.count(expected[i])) << expected[i] << " never came";
    EXPECT_LE(seen.at[expected[i - 1]], seen.at[expected[i]]) << expected[i - 1] << " before " << expected[i];
  }
  EXPECT_TRUE(menuLoadedUnderSplash) << "the menu activates under the splash canvas";
  EXPECT_TRUE(coveredWhenSplashWent) << "the white overlay covers the splash's removal";
  // The first run keeps the splash a second after the ads module started;
  // the reveal waits 0.3 s after the cover.
  EXPECT_GE(seen.at["menu"] - seen.at["ads"], 1.0 - 1e-6);
  EXPECT_GE(seen.at["revealed"] - seen.at["splash gone"], 0.3 - 1e-6);
  EXPECT_EQ(SceneTools::ActiveScene, shell::BuildScene::Menu);
  EXPECT_TRUE(SceneTools::EventSystemActive()) << "the revealed menu takes input";
}

TEST_F(StartUp, TheControllerSetsUpWhatTheOtherPiecesRead) {
  ASSERT_TRUE(StartGame());
  engine::LogCapture log;
  ASSERT_TRUE(RunToMenu());
  auto* main = MainManager::Instance();

  const auto* config = core::GameConfig::Instance();
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(core::AppData::SessionId(), 1);
  EXPECT_EQ(core::AppData::AllSessionsId(), 1);
  EXPECT_TRUE(core::AppData::FirstLaunch2_3());
  EXPECT_GT(core::ScreenTools::ScreenDencity, 0.0f);
  EXPECT_EQ(engine::Time::targetFrameRate(), 60) << "the frame-rate governor runs";
  EXPECT_TRUE(core::CallHook(&core::CoreHooks::appControllerExists));
  EXPECT_TRUE(std::filesystem::is_directory(core::AppPathsConfig::SavesPath()));
  EXPECT_EQ(std::filesystem::path(core::AppPathsConfig::SavesPath()).parent_path().parent_path(), dataDir());
  ASSERT_NE(main->SavedWorksList(), nullptr);
  EXPECT_EQ(works::SavedWorksList::Instance(), main->SavedWorksList()) << "the controller's index is the one";
  EXPECT_NE(main->SavedWorksList()->Saves, nullptr) << "read at start-up";
  // The debug log switch: the controller's log lines reach the log exactly
  // when the configuration's switch is on.
  EXPECT_EQ(log.Contains(engine::LogType::Log, "MainManager init END"), config->SimpleDebug);
  EXPECT_EQ(log.Count(engine::LogType::Exception), 0u);

  // The first banner comes five seconds after the start-up, and the
  // first-use tracker has reported the library.
  ASSERT_NE(main->AdsProvider(), nullptr);
  EXPECT_TRUE(core::AppData::FirstLibraryShown());
  ASSERT_TRUE(zelvo_test::RunFramesSettled(
      frames(), app(), [&] { return !main->AdsProvider()->IsBannerHidden(); }, 60 * 6));

  // Quitting during a later start-up ends it without touching what has gone.
  Restart();
  ASSERT_TRUE(StartGame());
  ASSERT_TRUE(frames().RunUntil([] { return MainManager::Instance() != nullptr; }, 600));
  frames().RunFrames(5);
  engine::Destroy(MainManager::Instance()->gameObject());
  frames().RunFrames(120);
  EXPECT_EQ(MainManager::Instance(), nullptr);
}

TEST_F(StartUp, FoldersReadBeforeTheAppAreSetUpOnceItExists) {
  StopApp();
  EXPECT_EQ(core::AppPathsConfig::SavesPath(), "");
  StartApp();
  ASSERT_TRUE(StartGame());
  ASSERT_TRUE(RunToMenu());
  EXPECT_EQ(core::AppPathsConfig::SavesPath(), (dataDir() / "Saves").string() + "/");
  EXPECT_TRUE(std::filesystem::is_directory(core::AppPathsConfig::SavesPath()));
}

TEST_F(StartUp, EachRunCountsItsSession) {
  ASSERT_TRUE(StartGame());
  ASSERT_TRUE(RunToMenu());
  Restart();
  ASSERT_TRUE(StartGame());
  ASSERT_TRUE(RunToMenu());
  EXPECT_EQ(core::AppData::SessionId(), 2);
  EXPECT_EQ(core::AppData::AllSessionsId(), 2);
}

TEST_F(StartUp, AStepThatThrowsIsLoggedAndTheMenuStillComes) {
  ASSERT_TRUE(StartGame());
  // The content step fails before anything waits on it.
  shell::ShellHooks::Get().initContent = [] { throw std::runtime_error("no content today"); };
  engine::LogCapture log;
  ASSERT_TRUE(RunToMenu()) << "the start-up does not stop on the splash";
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "no content today"));
  EXPECT_EQ(SceneTools::ActiveScene, shell::BuildScene::Menu);
  EXPECT_EQ(engine::GameObject::Find(app::kSplashCanvasTemplate), nullptr);
  EXPECT_FALSE(SceneTools::IsWhiteShowing());
  EXPECT_TRUE(SceneTools::EventSystemActive());
}

TEST_F(StartUp, PlayTimeIsKeptAcrossRunsForTheFirstWeekMilestone) {
  ASSERT_TRUE(StartGame());
  ASSERT_TRUE(RunToMenu());
  for (int i = 0; i < 40; ++i) frames().Advance(1.0);
  const float played = MainManager::Instance()->SecondsInGame();
  EXPECT_GE(played, 40.0f);
  Restart();  // quitting stores the counter

  ASSERT_TRUE(StartGame());
  ASSERT_TRUE(frames().RunUntil([] { return MainManager::Instance() != nullptr; }, 600));
  EXPECT_GE(MainManager::Instance()->SecondsInGame(), static_cast<float>(static_cast<int>(played)))
      << "the second run goes on from the first run's play time";
  EXPECT_FALSE(core::AppData::WeekSecondsTracked());
  Restart();

  // Earlier runs played all but a few seconds of the threshold.
  core::AppData::SecondsInGame(static_cast<int>(MainManager::kWeekSecondsThreshold) - 3);
  ASSERT_TRUE(StartGame());
  ASSERT_TRUE(frames().RunUntil([] { return MainManager::Instance() != nullptr; }, 600));
  for (int i = 0; i < 5; ++i) frames().Advance(1.0);
  EXPECT_TRUE(core::AppData::WeekSecondsTracked());
}

TEST_F(StartUp, TheCloudQuestionIsAskedOnceAndItsAnswerKept) {
  core::AppData::GooglePlayAlertAtStart(true);
  core::AppData::GooglePlayGamesAvailable(true);
  ASSERT_TRUE(StartGame());
  engine::LogCapture log;
  ASSERT_TRUE(RunToMenu());
  // Headless, the device's dialog answers its last button: not now.
  EXPECT_TRUE(log.Contains(engine::LogType::Log, "DialogPlugin: no scripted answer"));
  EXPECT_FALSE(core::AppData::GooglePlayAlertAtStart());
  EXPECT_FALSE(core::AppData::GooglePlayGamesAvailable());

  Restart();
  engine::LogCapture again;
  ASSERT_TRUE(StartGame());
  ASSERT_TRUE(RunToMenu());
  EXPECT_FALSE(again.Contains(engine::LogType::Log, "DialogPlugin: no scripted answer")) << "asked once";
}

}  // namespace
