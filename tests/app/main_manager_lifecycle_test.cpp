// zelvo's lifecycle after its real start-up, headless on a fake clock: a
// short absence, a new session after more than 10 s away, the soft restart
// to the menu after the library time-out, and the low-memory clean-up.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/composition.h"
#include "app/templates/app_templates.h"
#include "core/app_data.h"
#include "core/core_hooks.h"
#include "core/date_time.h"
#include "core/device_tools.h"
#include "core/textures_pools_controller.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/scene_manager.h"
#include "engine/templates.h"
#include "engine/time.h"
#include "engine/ui/rect_transform.h"
#include "menu/page_tab_toggle.h"
#include "native/class_names.h"
#include "native/desktop_host.h"
#include "shell/base_window.h"
#include "shell/main_manager.h"
#include "shell/scene_tools.h"
#include "shell/shell_hooks.h"
#include "shell/windows_manager.h"
#include "tests/support/app_fixture.h"

namespace {

using shell::MainManager;
using shell::SceneTools;

// The desktop's device side with the maker's library time-out set.
class TimeoutHost : public native::DesktopHost {
 public:
  // The time-out is in seconds, and 0 switches it off.
  TimeoutHost(native::DesktopOptions options, std::int32_t timeout)
      : DesktopHost(std::move(options)), m_timeout(timeout) {}

 protected:
  // Matches on the member name alone. The time-out is answered here and does not reach the desktop
  // host, while a cross promotion is counted and then handled as usual, like the remaining calls.
  native::Value Invoke(const native::Call& call, std::optional<native::ValueType> result) override {
    if (call.member == "NvGetLibraryTimeout") return native::Value(m_timeout);
    if (call.member == "ShowCrossPromo") ++crossPromotions;
    return DesktopHost::Invoke(call, result);
  }

 public:
  // Counts from the moment the host is installed, so it includes the offer made by the start-up.
  // Tests set it to zero before counting their own.
  int crossPromotions = 0;

 private:
  std::int32_t m_timeout;
};

// A loading window whose closing fails.
class BrokenLoadingWindow : public shell::BaseWindow {
 public:
  // The test builds both the template's key and the root object's name from this.
  static constexpr const char* ClassName = "BrokenLoadingWindow";
  WindowType Type() const override { return WindowType::LoadingProgress; }
  platform::ScreenId GetScreen() const override { return platform::ScreenId::none; }
  // The exception leaves through whatever code is closing the window, and its text is what the
  // test later looks for in the log.
  void BeforeClosed() override { throw std::runtime_error("the window would not close"); }
};

// Boots the game against a TimeoutHost and records the controller's pause, resume and session
// events in one list, so a test can compare their order as a whole.
class Lifecycle : public zelvo_test::AppTest {
 protected:
  Lifecycle() : AppTest("zelvo-lifecycle", true) {}
  void ConfigureOptions(engine::AppOptions& options) override { options.assetsDir = ZELVO_SOURCE_DIR "/assets"; }
  void TearDown() override {
    game_.reset();
    AppTest::TearDown();
  }

  // Starts zelvo (the maker's library time-out in seconds, 0: off) and runs
  // its start-up to the revealed menu.
  MainManager* Boot(std::int32_t libraryTimeout = 0) {
    game_.emplace(app());
    if (!game_->Started()) return nullptr;
    host = std::make_shared<TimeoutHost>(native::DesktopOptions::For(app()), libraryTimeout);
    // Installed after the game has started but before the frames below, so the start-up routine
    // runs against this host and its cross promotion is counted.
    native::InstallHost(host);
    const bool inited = Settled([] { return MainManager::Instance() && MainManager::Instance()->IsInited(); }, 60 * 30);
    auto* main = MainManager::Instance();
    if (!inited || !main) return nullptr;
    // The listeners are added once the start-up has ended, so the list begins empty for the test.
    // They capture the fixture, which outlives the controller because TearDown drops the game
    // first.
    main->OnAppPaused.Add([this](bool paused) { seen.push_back(paused ? "paused" : "resumed"); });
    main->OnNewSession.Add([this] { seen.push_back("new session"); });
    return main;
  }
  // Returns whether the condition came true within the frame limit, 1200 frames by default.
  bool Settled(const std::function<bool()>& done, std::int64_t maxFrames = 60 * 20) {
    return zelvo_test::RunFramesSettled(frames(), app(), done, maxFrames);
  }
  // Away for `seconds` of fake time, in one long frame.
  void Away(double seconds) {
    app().SetPaused(true);
    frames().Advance(seconds);
    // No frame runs after the resume, so callers can look at the state exactly as the resume
    // leaves it.
    app().SetPaused(false);
  }

  std::vector<std::string> seen;
  std::shared_ptr<TimeoutHost> host;
  std::optional<app::Game> game_;  // goes before the App
};

TEST_F(Lifecycle, AShortAbsenceOnlyPausesAndResumes) {
  MainManager* main = Boot();
  ASSERT_NE(main, nullptr);
  const int sessions = core::AppData::AllSessionsId();
  app().SetPaused(true);
  // The background mark changes inside SetPaused itself, with no frame in between.
  EXPECT_TRUE(core::DeviceTools::AppInBackground);
  // Exactly ten seconds is still a short absence; the next test's 11 seconds is not.
  frames().Advance(10.0);
  app().SetPaused(false);
  EXPECT_FALSE(core::DeviceTools::AppInBackground);
  frames().RunFrames(2);
  EXPECT_EQ(seen, (std::vector<std::string>{"paused", "resumed"}));
  EXPECT_EQ(core::AppData::AllSessionsId(), sessions);
  EXPECT_FALSE(main->IsShowingSplash());
}

TEST_F(Lifecycle, MoreThanTenSecondsAwayStartsANewSessionAfterTheVersions) {
  MainManager* main = Boot();
  ASSERT_NE(main, nullptr);
  const int sessions = core::AppData::AllSessionsId();
  // The versions refresh ends three frames after it starts.
  shell::ShellHooks::Get().updateVersions = [this]() -> engine::Task<void> {
    seen.push_back("versions asked");
    // After this wait the coroutine reads its captures through the lambda object again, so the
    // hook has to stay in place until it ends.
    co_await engine::Frames(3);
    seen.push_back("versions refreshed");
  };
  int refreshed = 0;
  shell::ShellHooks::Get().refreshContent = [&] { ++refreshed; };
  Away(11.0);
  // The resume is announced some frames later here, since it waits for the refresh, so the test
  // waits for all five entries.
  ASSERT_TRUE(Settled([&] { return seen.size() >= 5; }, 60));
  EXPECT_EQ(seen, (std::vector<std::string>{"paused", "versions asked", "versions refreshed", "new session",
                                            "resumed"}));
  EXPECT_EQ(core::AppData::AllSessionsId(), sessions + 1);
  EXPECT_EQ(refreshed, 1);
  EXPECT_TRUE(SceneTools::IsButtonNewImagesShow);
  EXPECT_FALSE(main->IsShowingSplash());
}

TEST_F(Lifecycle, TheAwayTimeIgnoresTheWallClock) {
  // With a 60 second time-out set, a day's absence would cross both the session limit and the
  // restart limit, so a wall clock reading would show up either way.
  MainManager* main = Boot(60);
  ASSERT_NE(main, nullptr);
  const int sessions = core::AppData::AllSessionsId();
  app().SetPaused(true);
  // The wall clock jumps a day ahead while the app is away for two seconds.
  const std::int64_t jump = core::DateTime::UtcNow().ticks + std::int64_t{864000000000};
  // The value was worked out before the hook is replaced: 864,000,000,000 ticks at 10,000,000 a
  // second are 86,400 seconds, one day.
  core::CoreHooks::Get().utcNowTicks = [jump] { return jump; };
  frames().Advance(2.0);
  app().SetPaused(false);
  frames().RunFrames(3);
  EXPECT_EQ(seen, (std::vector<std::string>{"paused", "resumed"}));
  EXPECT_EQ(core::AppData::AllSessionsId(), sessions);
  EXPECT_FALSE(main->IsShowingSplash());
}

TEST_F(Lifecycle, ALongAbsenceRestartsSoftlyToTheMenuOnce) {
  MainManager* main = Boot(60);
  ASSERT_NE(main, nullptr);
  const int sessions = core::AppData::AllSessionsId();
  auto* ads = main->AdsProvider();
  ASSERT_NE(ads, nullptr);
  // The banner has to be visible first; otherwise finding it hidden after the absence would prove
  // nothing about the restart.
  ASSERT_TRUE(Settled([&] { return !ads->IsBannerHidden(); }, 60 * 6)) << "the first banner";

  int menuLoads = 0;
  auto loads = SceneTools::SceneLoaded().Subscribe([&](shell::BuildScene scene) {
    if (scene == shell::BuildScene::Menu) ++menuLoads;
  });
  engine::LogCapture log;
  // Values other than the defaults, so that the reset below can be seen.
  menu::PageTabToggle::lastPage = 2;
  menu::PageTabToggle::lastContainerName = std::string("NewGrid");
  Away(61.0);
  EXPECT_TRUE(main->IsShowingSplash()) << "the restart runs when the resume is announced";
  EXPECT_EQ(menu::PageTabToggle::lastPage, 0) << "the menu's remembered page is forgotten";
  EXPECT_EQ(menu::PageTabToggle::lastContainerName.Ref(), "");
  // 61 seconds is also past the ten second limit, yet no new session is announced: the restart
  // takes the place of that path.
  EXPECT_EQ(seen, (std::vector<std::string>{"paused", "resumed"}));
  EXPECT_NE(engine::GameObject::Find(app::kSplashCanvasTemplate), nullptr);
  EXPECT_TRUE(ads->IsBannerHidden());

  // A second long absence while the first restart runs is refused.
  Away(61.0);
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "another one is refused"));

  ASSERT_TRUE(Settled([&] { return !main->IsShowingSplash(); }));
  EXPECT_EQ(menuLoads, 1);
  EXPECT_EQ(SceneTools::ActiveScene, shell::BuildScene::Menu);
  // The restart passes through the empty scene on its way back to the menu.
  EXPECT_EQ(SceneTools::PreviousActiveScene, shell::BuildScene::Empty);
  EXPECT_EQ(engine::GameObject::Find(app::kSplashCanvasTemplate), nullptr);
  EXPECT_FALSE(ads->IsBannerHidden()) << "the banner is back";
  EXPECT_EQ(core::AppData::AllSessionsId(), sessions) << "no new session on this path";
  // The white cover outlasts the splash mark, so input is checked after the cover has gone too.
  ASSERT_TRUE(Settled([] { return !SceneTools::IsWhiteShowing(); }, 60));
  EXPECT_TRUE(SceneTools::EventSystemActive());
}

TEST_F(Lifecycle, ASoftRestartThatFailsStillClearsTheSplashMark) {
  MainManager* main = Boot(60);
  ASSERT_NE(main, nullptr);
  engine::Templates::Register(std::string("Windows/") + BrokenLoadingWindow::ClassName, [] {
    auto root = engine::ui::CreateUIObject(BrokenLoadingWindow::ClassName);
    root->AddComponent<BrokenLoadingWindow>();
    return root;
  });
  engine::LogCapture log;
  // A loading window opens while the restart has the scene unloaded (as it
  // releases the unused assets).
  bool opened = false;
  auto opening = app().Scenes().OnUnloadUnusedAssets().Subscribe([&] {
    // The flag stops a second window once one has opened, while an attempt that gave null is
    // repeated at the next unload.
    if (!opened) opened = shell::WindowsManager::Instance()->OpenWindow<BrokenLoadingWindow>() != nullptr;
  });
  Away(61.0);
  ASSERT_TRUE(Settled([&] { return !main->IsShowingSplash(); }));
  ASSERT_TRUE(opened);
  opening.Reset();
  // Shows that the close really failed during the restart and that the exception was caught and
  // logged.
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "the window would not close"));
  EXPECT_EQ(engine::GameObject::Find(app::kSplashCanvasTemplate), nullptr) << "no splash is left on screen";
  ASSERT_TRUE(Settled([] { return SceneTools::ActiveScene == shell::BuildScene::Menu && !SceneTools::SceneNowLoading; }))
      << "the menu comes back";

  // The next long absence restarts again.
  Away(61.0);
  // A restart mark left over from the failure would have this absence refused, as in the test
  // above.
  EXPECT_TRUE(main->IsShowingSplash());
  ASSERT_TRUE(Settled([&] { return !main->IsShowingSplash(); }));
  EXPECT_EQ(SceneTools::ActiveScene, shell::BuildScene::Menu);
}

TEST_F(Lifecycle, LowMemoryFreesThePoolsAtMostEveryFiveSeconds) {
  MainManager* main = Boot();
  ASSERT_NE(main, nullptr);
  int fired = 0;
  main->OnLowMemoryFired.Add([&] { ++fired; });
  // Takes a texture and gives it straight back, so the pool holds a free one while the test keeps
  // a handle to ask whether it is alive.
  const auto lend = [] {
    auto texture = core::TexturesPoolsController::GetTexture2D(8, 8, engine::TextureFormat::RGBA32);
    core::TexturesPoolsController::ReleaseTexture(texture);
    return texture;
  };
  // Borrowed before the first lend, because a request of the same size and format afterwards could
  // be given the texture just released.
  auto kept = core::TexturesPoolsController::GetTexture2D(8, 8, engine::TextureFormat::RGBA32);
  auto freeOne = lend();
  engine::Application::State()->NotifyLowMemory();
  frames().RunFrames(2);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(engine::Alive(freeOne)) << "a free texture is destroyed";
  EXPECT_TRUE(engine::Alive(kept)) << "a lent one stays";

  auto second = lend();
  frames().Advance(2.0);
  engine::Application::State()->NotifyLowMemory();
  frames().RunFrames(2);
  EXPECT_EQ(fired, 1) << "two seconds later: ignored";
  EXPECT_TRUE(engine::Alive(second));

  // About six seconds have passed since the first clean-up but only four since the ignored signal,
  // so the five seconds count from the last clean-up that ran.
  frames().Advance(4.0);
  engine::Application::State()->NotifyLowMemory();
  frames().RunFrames(2);
  EXPECT_EQ(fired, 2);
  EXPECT_FALSE(engine::Alive(second));
}

TEST_F(Lifecycle, TheCrossPromotionShowsOnlyOnTheIdleMenu) {
  MainManager* main = Boot();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(host->crossPromotions, 1) << "once at the end of the start-up";
  const struct {
    const char* what;
    bool loading;
    shell::BuildScene scene;
    bool ignoreSession;
    int shows;
  } cases[] = {
      {"on the menu", false, shell::BuildScene::Menu, true, 1},
      {"while a picture loads", true, shell::BuildScene::Menu, true, 0},
      {"in the colouring scene", false, shell::BuildScene::Game, true, 0},
      {"the same session, not ignored", false, shell::BuildScene::Menu, false, 1},
  };
  for (const auto& c : cases) {
    host->crossPromotions = 0;
    main->SetLoadingLevel(c.loading);
    // Sets the scene value without loading anything, so each row tests just the decision in
    // TryToShowCrossPromo.
    SceneTools::ActiveScene = c.scene;
    main->TryToShowCrossPromo(c.ignoreSession);
    EXPECT_EQ(host->crossPromotions, c.shows) << c.what;
  }
  // After a pause in this session, a new session's offer needs a new count.
  main->SetLoadingLevel(false);
  // These are the values of the last row, which did show an offer, so the pause that follows is
  // what makes the difference.
  SceneTools::ActiveScene = shell::BuildScene::Menu;
  app().SetPaused(true);
  app().SetPaused(false);
  host->crossPromotions = 0;
  main->TryToShowCrossPromo(false);
  EXPECT_EQ(host->crossPromotions, 0);
}

}  // namespace
