// The load sequence of the scene tools over frames: input locked from start
// to end, the white fade in and out over 0.25 s, the pools cleared hard
// between the fades, activation held until the fade-in ends, and the lift
// only once the new scene's controller is ready.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/textures_pools_controller.h"
#include "scene_support.h"

namespace shell_test {
namespace {

using shell::BuildScene;
using shell::SceneTools;

struct FrameRecord {
  double time = 0;
  bool loading = false;
  bool inputOn = false;
  float alpha = 0;
  bool overlayActive = false;
  std::string scene;
  std::size_t pools = 0;
};

class SceneLoadingTest : public ShellSceneTest {
 protected:
  void Record() {
    m_app->AddHook(engine::FramePhase::Render, [this] {
      m_log.push_back({Now(), SceneTools::SceneNowLoading, SceneTools::EventSystemActive(), OverlayAlpha(),
                       OverlayActive(), ActiveSceneName(), core::TexturesPoolsController::PoolCount()});
    });
  }
  // Runs until the sequence has ended.
  bool Finish(int maxFrames = 600) {
    return RunUntil([] { return !SceneTools::SceneNowLoading; }, maxFrames);
  }
  // Index of the first frame record that satisfies pred, or -1.
  template <class P>
  int First(P pred) const {
    for (std::size_t i = 0; i < m_log.size(); ++i)
      if (pred(m_log[i])) return static_cast<int>(i);
    return -1;
  }
  void BorrowTexture() {
    auto texture = core::TexturesPoolsController::GetTexture2D(8, 8, engine::TextureFormat::RGBA32);
    ASSERT_TRUE(texture);
    ASSERT_EQ(core::TexturesPoolsController::PoolCount(), 1u);
  }

  std::vector<FrameRecord> m_log;
};

TEST_F(SceneLoadingTest, AnimatedLoadLocksFadesClearsAndLiftsWhenTheSceneIsReady) {
  StartApp();
  Script().menuGridInited = false;
  BorrowTexture();
  Record();
  const double start = Now();

  SceneTools::LoadScene(BuildScene::Menu, true, true);
  // Locked at once, before any frame ran.
  EXPECT_TRUE(SceneTools::SceneNowLoading);
  EXPECT_FALSE(SceneTools::EventSystemActive());

  // The menu's grid is not ready: the overlay stays up and input locked.
  ASSERT_TRUE(RunUntil([this] { return ActiveSceneName() == "Menu"; }));
  m_frames->RunFrames(60);
  EXPECT_TRUE(SceneTools::SceneNowLoading);
  EXPECT_FALSE(SceneTools::EventSystemActive());
  EXPECT_FLOAT_EQ(OverlayAlpha(), 1.0f);

  auto* grid = engine::FindObjectOfType<TestGrid>();
  ASSERT_NE(grid, nullptr);
  grid->SetInited(true);
  const double ready = Now();
  ASSERT_TRUE(Finish());
  EXPECT_TRUE(SceneTools::EventSystemActive());
  EXPECT_FALSE(OverlayActive());

  // Input locked in every frame of the sequence.
  for (const auto& r : m_log)
    if (r.loading) { EXPECT_FALSE(r.inputOn) << "at " << r.time; }

  // Fade-in: from transparent to opaque over 0.25 s.
  const int opaque = First([](const FrameRecord& r) { return r.alpha >= 1.0f; });
  ASSERT_GE(opaque, 0);
  EXPECT_NEAR(m_log[static_cast<std::size_t>(opaque)].time - start, 0.25, 0.02);
  EXPECT_LT(m_log.front().alpha, 0.1f);
  for (int i = 1; i <= opaque; ++i)
    EXPECT_GE(m_log[static_cast<std::size_t>(i)].alpha, m_log[static_cast<std::size_t>(i - 1)].alpha);

  // The pools are cleared hard only once the screen is white, and the scene
  // activates after that.
  const int cleared = First([](const FrameRecord& r) { return r.pools == 0; });
  const int activated = First([](const FrameRecord& r) { return r.scene == "Menu"; });
  ASSERT_GE(cleared, 0);
  ASSERT_GE(activated, 0);
  EXPECT_GT(cleared, opaque);
  EXPECT_GT(activated, cleared);
  EXPECT_FLOAT_EQ(m_log[static_cast<std::size_t>(cleared)].alpha, 1.0f);
  EXPECT_FLOAT_EQ(m_log[static_cast<std::size_t>(activated)].alpha, 1.0f);

  // Fade-out begins only after the grid is ready, takes 0.25 s, and the
  // lock lifts with it.
  const int fading = First([ready](const FrameRecord& r) { return r.time > ready && r.alpha < 1.0f; });
  const int unlocked = First([](const FrameRecord& r) { return r.time > 0 && !r.loading && r.inputOn; });
  ASSERT_GE(fading, 0);
  ASSERT_GE(unlocked, 0);
  for (const auto& r : m_log)
    if (r.time <= ready) { EXPECT_TRUE(r.alpha >= 1.0f || r.time - start < 0.3) << "at " << r.time; }
  EXPECT_NEAR(m_log[static_cast<std::size_t>(unlocked)].time - m_log[static_cast<std::size_t>(fading)].time, 0.25,
              0.05);
  EXPECT_FALSE(m_log[static_cast<std::size_t>(unlocked)].overlayActive);
}

TEST_F(SceneLoadingTest, GameWaitsForTheControllerAndAlwaysFadesInFromTransparent) {
  StartApp();
  Script().gameInited = false;
  // The overlay already shows (the picture-opening path turned it white).
  auto show = SceneTools::WhiteShow(false);
  ASSERT_TRUE(show.IsCompleted());
  ASSERT_FLOAT_EQ(OverlayAlpha(), 1.0f);
  Record();

  SceneTools::LoadScene(BuildScene::Game, true, true);
  ASSERT_TRUE(RunUntil([] { return colouring::GameManager::Instance() != nullptr; }));
  m_frames->RunFrames(120);
  EXPECT_TRUE(SceneTools::SceneNowLoading);
  EXPECT_FALSE(SceneTools::EventSystemActive());
  EXPECT_FLOAT_EQ(OverlayAlpha(), 1.0f);

  static_cast<TestGameManager*>(colouring::GameManager::Instance())->SetInited(true);
  ASSERT_TRUE(Finish());
  EXPECT_TRUE(SceneTools::EventSystemActive());
  EXPECT_FALSE(OverlayActive());
  // The fade-in ran again from transparent.
  ASSERT_FALSE(m_log.empty());
  EXPECT_LT(m_log.front().alpha, 0.1f);
}

TEST_F(SceneLoadingTest, MenuWhileTheOverlayShowsHasNoSecondFadeIn) {
  StartApp();
  auto show = SceneTools::WhiteShow(false);
  Record();
  SceneTools::LoadScene(BuildScene::Menu, true, true);
  ASSERT_TRUE(RunUntil([this] { return ActiveSceneName() == "Menu"; }));
  // White from the first frame to the activation.
  for (const auto& r : m_log) EXPECT_FLOAT_EQ(r.alpha, 1.0f);
  ASSERT_TRUE(Finish());
  EXPECT_FALSE(OverlayActive());
  EXPECT_TRUE(SceneTools::EventSystemActive());
}

TEST_F(SceneLoadingTest, APictureAlreadyCompleteKeepsTheOverlayButUnlocksInput) {
  StartApp();
  Script().gameLoadedCompleted = true;
  SceneTools::LoadScene(BuildScene::Game, true, true);
  ASSERT_TRUE(Finish());
  EXPECT_EQ(ActiveSceneName(), "Game");
  EXPECT_TRUE(SceneTools::EventSystemActive());
  EXPECT_TRUE(OverlayActive());
  EXPECT_FLOAT_EQ(OverlayAlpha(), 1.0f);
  m_frames->RunFrames(30);
  EXPECT_FLOAT_EQ(OverlayAlpha(), 1.0f);
}

TEST_F(SceneLoadingTest, LoadWithoutAnimationNeitherFadesNorClearsThePools) {
  StartApp();
  BorrowTexture();
  Record();
  SceneTools::LoadScene(BuildScene::Tutorial, true, false);
  ASSERT_TRUE(Finish());
  EXPECT_EQ(ActiveSceneName(), "Tutorial");
  EXPECT_EQ(core::TexturesPoolsController::PoolCount(), 1u);
  for (const auto& r : m_log) {
    EXPECT_FLOAT_EQ(r.alpha, 0.0f);
    if (r.loading) { EXPECT_FALSE(r.inputOn); }
  }
}

TEST_F(SceneLoadingTest, UnloadActiveLeavesEmptyAndReleasesAssets) {
  StartApp();
  SceneTools::LoadScene(BuildScene::Menu, true, true);
  ASSERT_TRUE(Finish());
  int releases = 0;
  m_app->Scenes().OnUnloadUnusedAssets().Add([&] { ++releases; });

  auto unload = SceneTools::UnloadActive();
  ASSERT_TRUE(RunUntil([&] { return unload.IsCompleted(); }));
  unload.Result();
  EXPECT_EQ(ActiveSceneName(), "Empty");
  EXPECT_FALSE(SceneTools::IsActiveScene());
  EXPECT_EQ(SceneTools::ActiveScene, BuildScene::Empty);
  EXPECT_EQ(SceneTools::PreviousActiveScene, BuildScene::Menu);
  EXPECT_EQ(releases, 1);
  EXPECT_FALSE(SceneTools::SceneNowLoading);
  EXPECT_TRUE(SceneTools::EventSystemActive());
  EXPECT_FALSE(OverlayActive());
}

TEST_F(SceneLoadingTest, NewImagesFlagIsSetByTheFirstLoadAfterTheMenuAndStays) {
  StartApp();
  struct Step {
    BuildScene scene;
    bool flagAfter;
  };
  const Step steps[] = {
      {BuildScene::Game, false},      // from Initializing
      {BuildScene::Menu, false},      // from Game
      {BuildScene::Tutorial, true},   // from Menu: set
      {BuildScene::Menu, true},       // stays set
      {BuildScene::Empty, true},
  };
  for (const auto& step : steps) {
    SceneTools::LoadScene(step.scene, true, true);
    ASSERT_TRUE(Finish());
    EXPECT_EQ(SceneTools::ActiveScene, step.scene);
    EXPECT_EQ(SceneTools::IsButtonNewImagesShow, step.flagAfter) << shell::SceneName(step.scene);
  }
}

TEST_F(SceneLoadingTest, NewSessionSetsTheNewImagesFlag) {
  StartApp();
  ASSERT_FALSE(SceneTools::IsButtonNewImagesShow);
  shell::MainManager::Instance()->OnNewSession.Invoke();
  EXPECT_TRUE(SceneTools::IsButtonNewImagesShow);
}

TEST_F(SceneLoadingTest, SceneLoadedIsRaisedAfterTheStateAndSetsThePresentation) {
  platform::testing::FakeShellPlatform platform;
  StartApp();
  std::vector<std::pair<BuildScene, BuildScene>> raised;  // (argument, ActiveScene at the time)
  SceneTools::SceneLoaded().Add([&](BuildScene s) { raised.emplace_back(s, SceneTools::ActiveScene); });
  windows()->BarStyle = platform::StatusBarStyle::Light;

  SceneTools::LoadScene(BuildScene::Menu, true, true);
  ASSERT_TRUE(Finish());
  EXPECT_FALSE(engine::Input::multiTouchEnabled());
  EXPECT_EQ(windows()->BarStyle, platform::StatusBarStyle::Light);

  SceneTools::LoadScene(BuildScene::Game, true, true);
  ASSERT_TRUE(Finish());
  EXPECT_TRUE(engine::Input::multiTouchEnabled());
  EXPECT_EQ(windows()->BarStyle, platform::StatusBarStyle::Dark);
  EXPECT_EQ(platform.Current(), platform::StatusBarStyle::Dark);

  ASSERT_EQ(raised.size(), 2u);
  EXPECT_EQ(raised[0], std::make_pair(BuildScene::Menu, BuildScene::Menu));
  EXPECT_EQ(raised[1], std::make_pair(BuildScene::Game, BuildScene::Game));
}

TEST_F(SceneLoadingTest, FailuresInsideTheSequence) {
  // The action's exception is logged and the sequence goes on; any other
  // exception is logged too, and the sequence still unlocks and clears its
  // flag instead of leaving the app locked for the rest of the run.
  StartApp();
  {
    engine::LogCapture log;
    SceneTools::LoadScene(BuildScene::Tutorial, true, true, [] { throw std::runtime_error("action broke"); });
    ASSERT_TRUE(Finish());
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "action broke"));
    EXPECT_EQ(ActiveSceneName(), "Tutorial");
    EXPECT_FALSE(OverlayActive());
  }
  {
    engine::LogCapture log;
    Script().menuGridThrows = true;
    SceneTools::LoadScene(BuildScene::Menu, true, true);
    ASSERT_TRUE(Finish());
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "grid check failed"));
    EXPECT_FALSE(SceneTools::SceneNowLoading);
    EXPECT_TRUE(SceneTools::EventSystemActive());
    Script().menuGridThrows = false;
  }
}

TEST_F(SceneLoadingTest, MenuWaitEndsWhenEveryGridIsReadyOrGoneOrTheControllerIsGone) {
  struct Case {
    const char* name;
    bool destroyGrid;
    bool destroyController;
  };
  for (const Case& c : {Case{"grid destroyed", true, false}, Case{"controller gone", false, true}}) {
    SCOPED_TRACE(c.name);
    TearDown();  // a fresh app per case
    SetUp();
    StartApp();
    Script().menuGridInited = false;
    SceneTools::LoadScene(BuildScene::Menu, true, true);
    ASSERT_TRUE(RunUntil([this] { return ActiveSceneName() == "Menu"; }));
    m_frames->RunFrames(30);
    ASSERT_TRUE(SceneTools::SceneNowLoading);
    EXPECT_TRUE(menu::ModelsScroll::InitialWaitEnded());
    if (c.destroyGrid) engine::Destroy(engine::FindObjectOfType<TestGrid>()->gameObject());
    if (c.destroyController) engine::Destroy(shell::MainManager::Instance()->gameObject());
    EXPECT_TRUE(Finish(60));
    EXPECT_TRUE(SceneTools::EventSystemActive());
  }
}

TEST_F(SceneLoadingTest, ANewSceneEventSystemStartsLockedDuringALoad) {
  StartApp();
  m_app->Scenes().RegisterScene("Tutorial", [] {
    auto es = engine::GameObject::Create("TutorialEventSystem");
    es->AddComponent<engine::ui::EventSystem>();
  });
  // The kept event system goes away, so the tutorial's own one is taken.
  engine::Destroy(engine::FindObjectOfType<engine::ui::EventSystem>());
  m_frames->RunFrames(1);
  SceneTools::LoadScene(BuildScene::Tutorial, true, true);
  ASSERT_TRUE(RunUntil([this] { return ActiveSceneName() == "Tutorial"; }));
  m_frames->RunFrames(1);
  auto* es = engine::FindObjectOfType<engine::ui::EventSystem>(true);
  ASSERT_NE(es, nullptr);
  EXPECT_EQ(es->name(), "TutorialEventSystem");
  ASSERT_TRUE(SceneTools::SceneNowLoading);
  EXPECT_FALSE(es->enabled());
  ASSERT_TRUE(Finish());
  EXPECT_TRUE(es->enabled());
}

TEST_F(SceneLoadingTest, InputStaysLockedWhileAnyLoadRunsUnderTheOverlay) {
  StartApp();
  Script().gameInited = false;
  SceneTools::LoadScene(BuildScene::Game, true, true);
  ASSERT_TRUE(RunUntil([this] { return ActiveSceneName() == "Game"; }));
  // Someone asks for input while the picture under the overlay is not ready.
  SceneTools::EnableEventSystem();
  EXPECT_FALSE(SceneTools::EventSystemActive());

  // A second load that ends first leaves input locked for the one still running.
  SceneTools::LoadScene(BuildScene::Empty, true, false);
  ASSERT_TRUE(RunUntil([this] { return ActiveSceneName() == "Empty"; }));
  m_frames->RunFrames(3);
  EXPECT_TRUE(SceneTools::SceneNowLoading);
  EXPECT_FALSE(SceneTools::EventSystemActive());

  // A picture that gets ready ends both; then input is back.
  Script().gameInited = true;
  SceneTools::LoadScene(BuildScene::Game, true, true);
  ASSERT_TRUE(Finish());
  EXPECT_TRUE(SceneTools::EventSystemActive());
}

TEST_F(SceneLoadingTest, AnOverlayHiddenWithoutItsAnimationIsDownSoTheNextLoadFades) {
  StartApp();
  auto show = SceneTools::WhiteShow(false);
  auto hide = SceneTools::WhiteHide(false);
  ASSERT_TRUE(show.IsCompleted() && hide.IsCompleted());
  EXPECT_FALSE(OverlayActive());
  EXPECT_FALSE(SceneTools::IsWhiteShowing()) << "its colour stays, but it is down";

  // The next load fades in before it clears the pools under the old scene.
  BorrowTexture();
  Record();
  const double start = Now();
  SceneTools::LoadScene(BuildScene::Menu, true, true);
  ASSERT_TRUE(Finish());
  const int cleared = First([](const FrameRecord& r) { return r.pools == 0; });
  ASSERT_GE(cleared, 0);
  EXPECT_FLOAT_EQ(m_log[static_cast<std::size_t>(cleared)].alpha, 1.0f);
  EXPECT_TRUE(m_log[static_cast<std::size_t>(cleared)].overlayActive);
  EXPECT_LT(m_log.front().alpha, 0.1f) << "the fade-in starts from transparent";
  EXPECT_GE(m_log[static_cast<std::size_t>(cleared)].time - start, SceneTools::kFadeTime - 0.02);
}

}  // namespace
}  // namespace shell_test
