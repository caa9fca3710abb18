// The cross-promotion badge: where it goes, when it shows over the game
// scene, the touches it is told of, and its tap's reward.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_data.h"
#include "core/device_tools.h"
#include "engine/log.h"
#include "platform/maker_wrapper.h"
#include "platform/nuvelo_badge.h"
#include "shell/build_scene.h"
#include "shell/main_manager.h"
#include "shell/scene_tools.h"
#include "shell/windows_manager.h"
#include "tests/platform/platform_support.h"

namespace {

using NV::NuveloModule::BadgeHooks;
using NV::NuveloModule::NuveloBadge;
namespace maker = platform::maker;

// Follows the badge from the game's events to the calls made on the native wrapper. The fixture
// builds the main manager and the badge, then runs a frame so the badge is listening before any
// scene, window or touch event is raised. Scene loads and window counts decide whether it shows,
// and BadgeCalls turns the recorded calls into short strings to compare in order. A tap comes in
// as a native message and runs through replaceable hooks for the video and the bonus window.
class Badge : public platform_test::PlatformTest {
 protected:
  void SetUp() override {
    platform_test::PlatformTest::SetUp();
    core::AppData::Init();
    m_controllerObject = engine::GameObject::Create("MainManager");
    m_controller = m_controllerObject->AddComponent<shell::MainManager>();
    m_badge = NuveloBadge::Instance();
    frames().RunFrames(1);  // started: follows the scenes, windows and touches
  }
  void TearDown() override {
    // The manager goes before the base teardown, while the app it belongs to is still up.
    m_controllerObject.reset();
    platform_test::PlatformTest::TearDown();
  }
  void LoadScene(shell::BuildScene scene) {
    // The active scene is set before the event is raised, so a listener that reads it sees the
    // scene just loaded.
    shell::SceneTools::ActiveScene = scene;
    shell::SceneTools::SceneLoaded().Invoke(scene);
  }
  // The wrapper's badge calls, as "onGameStart(x,y)", "onGameEnd", ...
  std::vector<std::string> BadgeCalls() const {
    std::vector<std::string> out;
    for (const native::Call& c : host->Calls()) {
      // Calls to other native classes are dropped, but every wrapper call stays in the list, so an
      // unexpected one makes the comparison fail.
      if (c.className != maker::kWrapper) continue;
      if (c.member == maker::method::kOnGameStart)
        out.push_back("onGameStart(" + std::to_string(std::get<std::int32_t>(c.args.at(0))) + "," +
                      std::to_string(std::get<std::int32_t>(c.args.at(1))) + ")");
      else
        out.push_back(c.member);
    }
    return out;
  }

  std::shared_ptr<engine::GameObject> m_controllerObject;
  shell::MainManager* m_controller = nullptr;
  NuveloBadge* m_badge = nullptr;
};

// The figures fit 0.77 of the width and a tenth of the height, or 0.86 of the width on a tablet.
// For 540 × 960 that is 415.8 and 96, giving 415 and 96; for the tablet 1320.96 and 204.8, giving
// 1320 and 204. Rounding to nearest would fail here.
TEST(BadgePlace, ItSitsNearTheTopRightCornerTruncatedTowardZero) {
  const struct {
    int w, h;
    bool tablet;
    NuveloBadge::Position at;
  } cases[] = {
      {1080, 1920, false, {831, 192}},
      {1536, 2048, true, {1320, 204}},
      {540, 960, false, {415, 96}},
      {0, 0, false, {0, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NuveloBadge::BadgePosition(c.w, c.h, c.tablet), c.at) << c.w << "x" << c.h;
}

TEST_F(Badge, ShowsOverTheGameSceneWhileNoWindowIsOpen) {
  // The object's name matters: native messages find the badge by it, as the tap test's Post does.
  ASSERT_EQ(engine::GameObject::Find("NuveloBadge"), m_badge->gameObject());
  EXPECT_EQ(NuveloBadge::Instance(), m_badge) << "one badge";
  const auto at = NuveloBadge::BadgePosition(core::DeviceTools::ScreenWidth(), core::DeviceTools::ScreenHeight(),
                                            core::DeviceTools::IsTablet());
  const std::string start = "onGameStart(" + std::to_string(at.x) + "," + std::to_string(at.y) + ")";

  LoadScene(shell::BuildScene::Menu);
  m_controller->OnInteraction.Invoke();
  shell::WindowsManager::OnPopupChanged().Invoke(0);
  EXPECT_TRUE(BadgeCalls().empty()) << "not in the menu, touches not passed on";

  LoadScene(shell::BuildScene::Game);
  LoadScene(shell::BuildScene::Game);
  m_controller->OnInteraction.Invoke();
  shell::WindowsManager::OnPopupChanged().Invoke(1);
  m_controller->OnInteraction.Invoke();
  shell::WindowsManager::OnPopupChanged().Invoke(2);
  shell::WindowsManager::OnPopupChanged().Invoke(0);
  LoadScene(shell::BuildScene::Menu);
  // The second load of the game scene adds no start, the touch made under a window is not passed
  // on, and going from one window to two adds no second end. Closing the last window starts the
  // badge again, and leaving for the menu ends it.
  EXPECT_EQ(BadgeCalls(), (std::vector<std::string>{start, "onUserInteraction", "onGameEnd", start, "onGameEnd"}));
  EXPECT_FALSE(m_badge->IsShown());
}

TEST_F(Badge, ATapPaysItsRewardAfterAWatchedVideo) {
  struct Played {
    std::vector<std::string> placements;
    std::vector<int> windows;
  } played;
  bool ready = true, watched = true;
  auto& hooks = BadgeHooks::Get();
  hooks.isRewardedReady = [&](const std::string&) { return ready; };
  hooks.showRewardedVideo = [&](const std::string& placement, std::function<void(bool)> done) {
    played.placements.push_back(placement);
    done(watched);
  };
  hooks.openCollectBonus = [&](int count, std::function<void()> closed) {
    played.windows.push_back(count);
    closed();
  };
  const struct {
    const char* json;
    // Only a positive number is taken as the reward. A missing field, text that is not JSON, a
    // string and a negative number all fall back to 1.
    int reward;
  } cases[] = {{"{}", 1}, {R"({"reward":3})", 3}, {"not json", 1}, {R"({"reward":"x"})", 1}, {R"({"reward":-4})", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    played = {};
    // Hints pile up from case to case, so each case compares with the count it started from.
    const int hints = core::AppData::BonusHintCount();
    engine::LogCapture capture;
    host->Post({"NuveloBadge", "NuveBadgeClick", c.json});
    frames().RunFrames(1);
    EXPECT_EQ(played.placements, std::vector<std::string>{"icon"});
    EXPECT_EQ(played.windows, std::vector<int>{c.reward});
    EXPECT_EQ(core::AppData::BonusHintCount(), hints + c.reward) << "paid when the window closes";
  }

  // No video ready: the tap is ignored; a video closed early shows the badge again.
  played = {};
  ready = false;
  m_badge->NuveBadgeClick("{}");
  EXPECT_TRUE(played.placements.empty());
  ready = true;
  watched = false;
  LoadScene(shell::BuildScene::Game);
  // An open window hides the badge first, so being shown at the end can only come from the video
  // that was closed early.
  shell::WindowsManager::OnPopupChanged().Invoke(1);
  host->ClearCalls();
  const int hints = core::AppData::BonusHintCount();
  m_badge->NuveBadgeClick("{}");
  EXPECT_TRUE(played.windows.empty());
  EXPECT_EQ(core::AppData::BonusHintCount(), hints);
  EXPECT_TRUE(m_badge->IsShown());
  ASSERT_EQ(BadgeCalls().size(), 1u);
  // rfind from position 0 tests for a prefix; the coordinates are left out because the placement
  // is checked elsewhere.
  EXPECT_EQ(BadgeCalls()[0].rfind("onGameStart(", 0), 0u);
}

}  // namespace
