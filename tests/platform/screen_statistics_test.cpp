// Screen statistics: which screen the SDK hears of, and only on a change.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colouring/game_manager.h"
#include "engine/scene_manager.h"
#include "platform/event_manager.h"
#include "tests/platform/platform_support.h"

namespace {

using Screens = platform::EventManager::ScreenStatistics;
using Strings = std::vector<std::string>;

// A colouring-scene controller whose picture was, or was not, complete on entry.
class LoadedGame : public colouring::GameManager {
 public:
  explicit LoadedGame(bool completed) { m_isLoadedCompleted = completed; }
};

class ScreenStatisticsTest : public platform_test::PlatformTest {
 protected:
  void SetUp() override {
    platform_test::PlatformTest::SetUp();
    auto& scenes = engine::SceneManager::Get();
    for (const char* name : {"Initializing", "Menu", "Tutorial", "Empty"}) scenes.RegisterScene(name, [] {});
    // The builder runs at load time and reads the field then, so Load has to set it before
    // LoadScene. Without a value the scene stays without a controller, which is a case of its own
    // below.
    scenes.RegisterScene("Game", [this] {
      if (m_gameOnEntry) engine::GameObject::Create("Game")->AddComponent<LoadedGame>(*m_gameOnEntry);
    });
  }
  void Load(const char* scene, std::optional<bool> completedOnEntry = std::nullopt) {
    m_gameOnEntry = completedOnEntry;
    ASSERT_TRUE(engine::SceneManager::Get().LoadScene(scene));
  }
  // Reads what the host recorded since its last ClearCalls, oldest first, so a test that wants one
  // step's reports clears before that step.
  Strings Reported() const {
    Strings out;
    for (const auto& call : host->CallsTo(platform::maker::kWrapper, platform::maker::method::kSetActiveScreen))
      out.push_back(std::get<std::string>(call.args.at(0)));
    return out;
  }

  std::optional<bool> m_gameOnEntry;
};

TEST_F(ScreenStatisticsTest, MenuPagesAndTabsNameTheScreen) {
  Load("Menu");
  struct Case {
    // The library tab matters on page 0 and the works tab on page 2, where both values above 0
    // tried here mean in progress: {2, 0, 7} gives the same name as {2, 0, 1}.
    int page, library, works;
    const char* screen;  // null: nothing reported
  };
  const std::vector<Case> cases = {
      {0, 0, 0, "library_new"}, {0, 1, 0, "library_popular"}, {0, 2, 0, "library_bonus"}, {0, 3, 0, nullptr},
      {1, 0, 0, "daily"},       {2, 0, 0, "my_puzzles"},      {2, 0, 1, "my_puzzles_in_progress"},
      {2, 0, 7, "my_puzzles_in_progress"}, {3, 0, 0, "news"}, {4, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.page) + "/" + std::to_string(c.library) + "/" + std::to_string(c.works));
    Screens::SetActiveLibraryPage(c.library);
    Screens::SetActiveWorksPage(c.works);
    Screens::SetActivePage(c.page);
    // Only a change is reported, so the current screen must first differ from the page's own.
    // Without this step SetActivePage could have named the screen already, and the update below
    // would report nothing.
    Screens::SetActiveScreen(platform::ScreenId::about);  // a window shown meanwhile
    host->ClearCalls();
    Screens::OnUpdateActiveScene();  // the last window closed
    EXPECT_EQ(Reported(), c.screen ? Strings{c.screen} : Strings{});
  }
}

// Page 1 gives daily on the first call; the second call and the scene update arrive at daily again
// and stay silent, as does the repeated game_win. Nothing is cleared after Load, so the list of
// two also shows that loading the menu reported nothing.
TEST_F(ScreenStatisticsTest, OnlyAChangeReachesTheSdk) {
  Load("Menu");
  Screens::SetActivePage(1);
  Screens::SetActivePage(1);
  Screens::OnUpdateActiveScene();
  Screens::SetActiveScreen(platform::ScreenId::game_win);
  Screens::SetActiveScreen(platform::ScreenId::game_win);
  EXPECT_EQ(Reported(), (Strings{"daily", "game_win"}));
  EXPECT_EQ(Screens::Current(), platform::ScreenId::game_win);
}

TEST_F(ScreenStatisticsTest, ScenesNameTheScreenAndACompletedPictureReportsNothingAfterTheLastWindow) {
  struct Case {
    const char* scene;
    std::optional<bool> completedOnEntry;
    Strings reported;
  };
  const std::vector<Case> cases = {
      {"Tutorial", std::nullopt, {"tutorial"}},
      {"Game", false, {"game"}},
      {"Game", true, {}},
      {"Game", std::nullopt, {}},  // no controller yet
      {"Empty", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + (c.completedOnEntry ? (*c.completedOnEntry ? " completed" : " open") : ""));
    Load(c.scene, c.completedOnEntry);
    // Moves off the scene's own screen, so that an empty list below means the scene has no name to
    // give and not that the name was unchanged.
    Screens::SetActiveScreen(platform::ScreenId::game_win);
    host->ClearCalls();
    Screens::OnUpdateActiveScene();
    EXPECT_EQ(Reported(), c.reported);
  }
}

}  // namespace
