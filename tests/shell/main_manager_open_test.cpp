// The app controller's way into the colouring scene and back, over a
// content host on 127.0.0.1: a picture in memory, one downloaded behind the
// loading window (its progress, a failure and the retry), a closed loading
// window, the reopening of the previous picture, and the menu return with
// its interstitial.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/data_manager.h"
#include "catalogue/image_info.h"
#include "catalogue/server_connector.h"
#include "colouring/asset_image.h"
#include "core/app_data.h"
#include "engine/package/asset_package.h"
#include "loading_support.h"
#include "platform/ads_provider.h"
#include "shell/picture_hooks.h"
#include "tests/catalogue/pictures_support.h"
#include "tests/platform/ads_test_support.h"
#include "tests/support/test_http_server.h"
#include "works/work_data.h"

namespace shell_test {
namespace {

using shell::BuildScene;
using shell::MainManager;
using shell::SceneTools;
using testsupport::Mode;

// The ads module answers no interstitial, so each wait ends at once; every
// request is noted with what the host had been asked for the package then.
struct OpeningAds : ads_test::ScriptedModule {
  std::function<void(const std::string&)> onInterstitial;
  bool ShowInterstitial(const std::string& placement, bool withRD, ResultCallback callback) override {
    // The hook runs before the base class answers, so it sees the app as it was at the moment of
    // the request.
    if (onInterstitial) onInterstitial(placement);
    return ScriptedModule::ShowInterstitial(placement, withRD, std::move(callback));
  }
};

// A snapshot taken when an interstitial is requested. It lets a test check the order of things
// afterwards: which scene was active, whether the download had begun and how white the screen was.
struct Interstitial {
  std::string placement;
  BuildScene scene;
  int packageRequests;
  float white;  // the overlay's alpha then
};

class MainManagerOpenTest : public ShellSceneTest {
 protected:
  void SetUp() override {
    ShellSceneTest::SetUp();
    RegisterLoadingTemplate();
    m_config.IsOnlyMainHost = true;
    // The connector is pointed at the local server, whose port is known only at run time. The
    // setting is static and outlives the test, so TearDown puts another address back.
    catalogue::ServerConnector::SetMainHost(host_.BaseUrl());
    core::AppData::Init();
    engine::AssetPackage::SetBinder(&colouring::AssetImage::Bind);
    // Connectivity is answered here, so that the tests don't depend on the network of the machine
    // they run on.
    shell::PictureHooks::Get().internetAvailable = [] { return true; };
    StartApp();

    auto data = engine::GameObject::Create("DataManager");
    // This object and the ads object below have to survive the scene changes that every test
    // makes.
    engine::DontDestroyOnLoad(data.get());
    data->AddComponent<catalogue::DataManager>()->SetServer(std::make_shared<catalogue::ServerConnector>());
    auto ads = engine::GameObject::Create("AdsProvider");
    engine::DontDestroyOnLoad(ads.get());
    auto* facade = ads->AddComponent<platform::AdsProvider>();
    module_.acceptInterstitial = false;
    module_.onInterstitial = [this](const std::string& placement) {
      // The count is for the key "pic" alone, so packageRequests says something only in tests that
      // open that picture.
      interstitials_.push_back({placement, SceneTools::ActiveScene, host_.Count("db/a/pic"), OverlayAlpha()});
    };
    facade->SetInstantiate(&module_);
    main()->m_module = engine::Ref(facade);
    m_listeners += SceneTools::SceneLoaded().Subscribe([this](BuildScene s) { loads_.push_back(s); });

    m_app->Scenes().LoadScene("Menu");
    m_frames->RunFrames(2);
    // The load of the starting menu is dropped from the record; each test sees only the loads it
    // causes itself.
    loads_.clear();
  }
  void TearDown() override {
    // The listeners capture the fixture and, in some tests, local variables, so they are removed
    // before anything else is taken down.
    m_listeners.Clear();
    catalogue::ServerConnector::SetMainHost("http://127.0.0.1:8080/");
    ShellSceneTest::TearDown();
  }

  static MainManager* main() { return MainManager::Instance(); }
  void Serve(const std::string& key) {
    // A picture is two files under the same key: its package under db/a/ and its numbers under
    // db/n/. The tests stall, fail and count the package only.
    host_.SetFile("db/a/" + key, catalogue_test::Text(catalogue_test::Files().package));
    host_.SetFile("db/n/" + key, catalogue_test::Text(catalogue_test::Files().numbers));
  }
  static works::WorkDataPtr NewWork(const std::string& key) {
    return works::WorkData::CreateNew(key, false, "", nullptr,
                                      catalogue::ImageInfo::CreateNew(catalogue_test::Record(key, 100)));
  }
  // Frames of the driver's length, each after the real work (pool, web
  // worker) settled or a short real wait, until `done`.
  bool Drive(const std::function<bool()>& done, int maxFrames = 1200) {
    // The condition is checked before each frame, so nothing runs once it holds. Waiting for the
    // real work first keeps the simulated frames from racing ahead of the download, and the 0.05
    // limit keeps a stalled download from blocking the loop. If the frames run out, the condition
    // gets one last check.
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      m_frames->WaitFor([&] { return zelvo_test::RealWorkEnded(*m_app) || done(); }, 0.05);
      m_frames->RunFrames(1);
    }
    return done();
  }
  engine::Task<bool> Open(const works::WorkDataPtr& work) {
    // Each callback notes its name in calls_, so a test can compare the whole sequence. "library"
    // is the origin that GameManager::OpenedFrom reports later.
    return main()->LoadLevel(
        work, [this] { calls_.push_back("wait"); }, [this] { calls_.push_back("stopWait"); }, "library",
        [this] { calls_.push_back("before"); });
  }
  static bool Finished(const engine::Task<bool>& task) { return task.IsCompleted(); }
  // A finished attempt's result, once every scene load has ended.
  bool Result(engine::Task<bool>& task) {
    // Both conditions are needed, because an attempt can complete while the scene load still waits
    // for its controller. If the wait runs out, the result is false and the unfinished task is not
    // read.
    EXPECT_TRUE(Drive([&] { return task.IsCompleted() && !SceneTools::SceneNowLoading; }));
    return task.IsCompleted() && task.Result();
  }
  LoadingProgressWindow* LoadingWindow() {
    // Null while no such window is open. The cast relies on windows of this type being
    // LoadingProgressWindow.
    return static_cast<LoadingProgressWindow*>(
        windows()->GetOpenedWindow(shell::BaseWindow::WindowType::LoadingProgress));
  }
  // Null as well when no colouring scene is there, so a comparison fails instead of crashing.
  static works::WorkDataPtr OpenedWork() {
    auto* game = colouring::GameManager::Instance();
    return game ? game->CurrentWorkData() : nullptr;
  }
  // Opens a work whose download stalls, and runs until the download is under way.
  engine::Task<bool> OpenStalled(const works::WorkDataPtr& work, LoadingProgressWindow*& window) {
    host_.SetMode("db/a/" + work->ImageID, Mode::Stall);
    // The host stops after ten bytes: the download has begun but cannot end by itself, which
    // leaves the test free to close the window in the middle.
    host_.StallAfter(10);
    auto open = Open(work);
    // Taken without running a frame: the window is already open when LoadLevel first returns to
    // its caller.
    window = LoadingWindow();
    EXPECT_NE(window, nullptr);
    EXPECT_TRUE(Drive([&] { return host_.Count("db/a/" + work->ImageID) > 0 && work->IsLoadingAsset(); }));
    return open;
  }
  // Loads the work's package ahead, as an earlier open would have.
  void Preload(const works::WorkDataPtr& work) {
    auto load = work->TryLoadTask();
    // An ASSERT in a helper leaves only the helper, not the test that called it.
    ASSERT_TRUE(Drive([&] { return load.IsCompleted(); }));
    ASSERT_NE(work->AssetImagePrefab(), nullptr);
  }

  testsupport::TestHttpServer host_;
  OpeningAds module_;
  std::vector<Interstitial> interstitials_;
  std::vector<BuildScene> loads_;
  std::vector<std::string> calls_;
  engine::Subscriptions m_listeners;
};

TEST_F(MainManagerOpenTest, APictureInMemoryOpensBehindAnImmediateWhiteScreen) {
  Serve("pic");
  auto work = NewWork("pic");
  Preload(work);
  int popups = 0;
  m_listeners += shell::WindowsManager::OnPopupChanged().Subscribe([&](int) { ++popups; });

  auto open = Open(work);
  // Both hold before any frame has run. The flag and the input lock are set within the call
  // itself, which is what stops a quick second tap.
  EXPECT_TRUE(main()->IsLoadingLevel());
  EXPECT_FALSE(SceneTools::EventSystemActive());

  // A second tap while the picture opens does nothing.
  auto second = Open(NewWork("other"));
  ASSERT_TRUE(second.IsCompleted());
  EXPECT_FALSE(second.Result());

  ASSERT_TRUE(Result(open));
  EXPECT_EQ(ActiveSceneName(), "Game");
  EXPECT_EQ(OpenedWork(), work);
  EXPECT_EQ(colouring::GameManager::OpenedFrom(), "library");
  EXPECT_EQ(popups, 0) << "no loading window";
  // With the package in memory there is nothing to wait for, so the cell gets neither "wait" nor
  // "stopWait".
  EXPECT_EQ(calls_, (std::vector<std::string>{"before"}));
  ASSERT_EQ(interstitials_.size(), 1u);
  EXPECT_EQ(interstitials_[0].placement, "gameScreen_opened");
  // On this path the interstitial is asked for while the menu is still the active scene; a picture
  // that must be downloaded unloads the menu first.
  EXPECT_EQ(interstitials_[0].scene, BuildScene::Menu);
  EXPECT_FLOAT_EQ(interstitials_[0].white, 1.0f) << "white at once, without a fade";
  EXPECT_FALSE(main()->IsLoadingLevel());
  EXPECT_TRUE(SceneTools::EventSystemActive());
  EXPECT_FALSE(OverlayActive());
}

// Makes the colouring scene's controller only when the test says so.
class LateGameMaker : public engine::Component {
 public:
  void Make() { engine::GameObject::Create("GameManager")->AddComponent<TestGameManager>(); }
};

TEST_F(MainManagerOpenTest, ThePictureIsHandedOverWhenItsControllerComesAndInputWaitsForIt) {
  // Replaces the "Game" scene with one that has no controller, so that the load stays open until
  // the test calls Make.
  m_app->Scenes().RegisterScene("Game", [] { engine::GameObject::Create("Maker")->AddComponent<LateGameMaker>(); });
  Serve("pic");
  auto work = NewWork("pic");
  Preload(work);
  auto open = Open(work);
  // Waits for the task alone. Result would also wait for the scene load to end, which cannot
  // happen before Make is called.
  ASSERT_TRUE(Drive([&] { return open.IsCompleted(); }));
  EXPECT_TRUE(open.Result());
  EXPECT_EQ(ActiveSceneName(), "Game");
  EXPECT_TRUE(SceneTools::SceneNowLoading);
  EXPECT_FALSE(SceneTools::EventSystemActive()) << "the attempt's end leaves the lock to the running load";
  // The screen stays white as well, so the half-ready scene is not seen.
  EXPECT_FLOAT_EQ(OverlayAlpha(), 1.0f);

  auto* maker = engine::FindObjectOfType<LateGameMaker>();
  ASSERT_NE(maker, nullptr);
  // The controller's arrival is what ends the load: it is given the waiting work, and input comes
  // back.
  maker->Make();
  ASSERT_TRUE(Drive([] { return !SceneTools::SceneNowLoading; }));
  EXPECT_EQ(OpenedWork(), work);
  EXPECT_TRUE(SceneTools::EventSystemActive());
}

TEST_F(MainManagerOpenTest, ADownloadedPictureShowsTheLoadingWindowAndItsProgress) {
  Serve("pic");
  const std::size_t size = catalogue_test::Files().package.size();
  host_.SetMode("db/a/pic", Mode::Stall);
  // Half of the package is sent and then the host holds still, which gives the progress bar a
  // known upper limit.
  host_.StallAfter(size / 2);
  auto work = NewWork("pic");
  BuildScene sceneAtOpen = BuildScene::Empty;
  bool markDownAtOpen = false;
  m_listeners += shell::WindowsManager::OnPopupChanged().Subscribe([&](int count) {
    // The event also comes when the last window closes; only an opening is of interest here.
    if (count == 0) return;
    sceneAtOpen = SceneTools::ActiveScene;
    markDownAtOpen = !calls_.empty() && calls_.back() == "stopWait";
  });

  auto open = Open(work);
  auto* window = LoadingWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(sceneAtOpen, BuildScene::Menu) << "the window opens over the menu";
  EXPECT_TRUE(markDownAtOpen) << "the cell's mark goes as the window opens";
  // "stopWait" comes as soon as the window is open, since the window now shows the waiting in
  // place of the cell.
  EXPECT_EQ(calls_, (std::vector<std::string>{"wait", "before", "stopWait"}));
  float closedAt = -1;
  // The fill is noted inside the close callback, because the window must not be read once it is
  // gone.
  m_listeners += window->OnCloseCallback.Subscribe([&](shell::BaseWindow*) { closedAt = window->Fill(); });

  // The menu goes first; the interstitial comes before the download starts.
  ASSERT_TRUE(Drive([&] { return window->Fill() > 0.2f; }));
  EXPECT_FALSE(Finished(open));
  ASSERT_EQ(interstitials_.size(), 1u);
  EXPECT_EQ(interstitials_[0].placement, "gameScreen_opened");
  EXPECT_EQ(interstitials_[0].scene, BuildScene::Empty);
  // No request for the package had reached the host yet, which proves that the interstitial came
  // before the download.
  EXPECT_EQ(interstitials_[0].packageRequests, 0);
  // Only half of the bytes were sent, so the bar may not pass 0.5; the small margin is for float
  // rounding.
  EXPECT_LE(window->Fill(), 0.5f + 1e-3f);
  EXPECT_TRUE(SceneTools::EventSystemActive()) << "the window takes taps";

  host_.Release();
  ASSERT_TRUE(Result(open));
  EXPECT_EQ(ActiveSceneName(), "Game");
  EXPECT_EQ(OpenedWork(), work);
  EXPECT_FLOAT_EQ(closedAt, 1.0f) << "the bar is full before the window goes";
  EXPECT_EQ(LoadingWindow(), nullptr);
  // The menu is unloaded through the Empty scene before the picture's scene is loaded.
  EXPECT_EQ(loads_, (std::vector<BuildScene>{BuildScene::Empty, BuildScene::Game}));
  EXPECT_EQ(calls_.size(), 3u) << "no second stopWait";
}

TEST_F(MainManagerOpenTest, AFailedDownloadWaitsForTheRetryAndThenOpens) {
  Serve("pic");
  host_.SetMode("db/a/pic", Mode::Fail500);
  auto work = NewWork("pic");
  auto open = Open(work);
  auto* window = LoadingWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(Drive([&] { return window->retryObject->activeSelf(); }));
  EXPECT_EQ(window->retryText->key, shell::LocalizeKeys::tech_difficulties);
  // Many frames without a tap: the attempt neither gives up nor ends by itself.
  m_frames->RunFrames(120);
  EXPECT_FALSE(Finished(open)) << "the attempt waits while the window stays";
  // The count so far is kept instead of a fixed number, so the check below holds however many
  // requests the failure took.
  const int failed = host_.Count("db/a/pic");

  host_.SetMode("db/a/pic", Mode::Normal);
  window->m_retryButton->onClick.Invoke();
  EXPECT_TRUE(window->loadingObject->activeSelf());
  // The retry goes on within the same attempt: the task from the first Open is the one that ends
  // with true.
  ASSERT_TRUE(Result(open));
  EXPECT_GT(host_.Count("db/a/pic"), failed);
  EXPECT_EQ(ActiveSceneName(), "Game");
  EXPECT_EQ(OpenedWork(), work);
}

TEST_F(MainManagerOpenTest, ClosingTheLoadingWindowCancelsAndLoadsTheMenuAgain) {
  Serve("pic");
  auto work = NewWork("pic");
  LoadingProgressWindow* window = nullptr;
  auto open = OpenStalled(work, window);
  ASSERT_NE(window, nullptr);

  window->m_backButton->onClick.Invoke();
  EXPECT_FALSE(Result(open));
  EXPECT_EQ(ActiveSceneName(), "Menu");
  // The menu had already been unloaded for the download, so cancelling has to load it anew and not
  // merely close the window.
  EXPECT_EQ(loads_.back(), BuildScene::Menu);
  // The work may still be winding up its download when the attempt ends. Once that is over no
  // package is left on it.
  ASSERT_TRUE(Drive([&] { return !work->IsLoadingAsset(); }));
  EXPECT_EQ(work->AssetImagePrefab(), nullptr);
  EXPECT_FALSE(main()->IsLoadingLevel());
  EXPECT_TRUE(SceneTools::EventSystemActive());
}

TEST_F(MainManagerOpenTest, AnAttemptThatEndsEarlyTakesDownTheCellsWaitingMark) {
  Serve("pic");
  auto work = NewWork("pic");
  main()->SetShowingSplash(true);  // a soft restart runs
  auto open = Open(work);
  EXPECT_FALSE(Result(open));
  // Even an attempt that ends before any window opens has to call "stopWait", or the cell would
  // show its waiting mark for good.
  EXPECT_EQ(calls_, (std::vector<std::string>{"wait", "before", "stopWait"}));
  EXPECT_FALSE(main()->IsLoadingLevel());
  EXPECT_TRUE(SceneTools::EventSystemActive());
  EXPECT_EQ(ActiveSceneName(), "Menu") << "nothing was unloaded";

  // No work at all: logged, nothing opens, the flag is free again.
  main()->SetShowingSplash(false);
  // The callbacks are null too, so this path must not call them unchecked.
  auto none = main()->LoadLevel(nullptr, nullptr, nullptr, "", nullptr);
  EXPECT_FALSE(Result(none));
  EXPECT_FALSE(main()->IsLoadingLevel());
}

TEST_F(MainManagerOpenTest, ClosingTheWindowOverAPictureReopensThatPicture) {
  Serve("first");
  Serve("pic");
  auto first = NewWork("first");
  Preload(first);
  auto opened = Open(first);
  // The first picture has to be fully open, because it is the one the cancelled attempt falls back
  // to.
  ASSERT_TRUE(Result(opened));
  std::vector<works::WorkDataPtr> shownOver;
  // Stands in for what is shown over the previous picture during its reload. Both parameters are
  // taken by value, so they live in the coroutine's frame and reloadEnded stays valid across the
  // wait.
  main()->showPreviousWork = [&](works::WorkDataPtr work, std::function<bool()> reloadEnded) -> engine::Task<void> {
    shownOver.push_back(work);
    co_await engine::Until(reloadEnded);
  };

  auto next = NewWork("pic");
  LoadingProgressWindow* window = nullptr;
  auto open = OpenStalled(next, window);
  ASSERT_NE(window, nullptr);
  window->Close();

  // True although the new picture was cancelled: the result tells that some picture opened, not
  // that the requested one did.
  EXPECT_TRUE(Result(open)) << "the previous picture opened again";
  EXPECT_EQ(ActiveSceneName(), "Game");
  EXPECT_EQ(OpenedWork(), first);
  EXPECT_EQ(shownOver, (std::vector<works::WorkDataPtr>{first}));
  EXPECT_FALSE(main()->IsLoadingLevel());
}

TEST_F(MainManagerOpenTest, TheMenuReturnUnloadsAndShowsItsInterstitialOnlyWithAPlacement) {
  struct Case {
    const char* placement;
    std::vector<BuildScene> loads;
    std::size_t interstitials;
  };
  // With a placement the way back goes through the Empty scene, two loads with one interstitial.
  // Without one the menu is loaded directly and no ad is requested.
  const Case cases[] = {
      {"gameScreen_Back_tapped", {BuildScene::Empty, BuildScene::Menu}, 1},
      {"", {BuildScene::Menu}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.placement);
    m_app->Scenes().LoadScene("Game");
    m_frames->RunFrames(2);
    // Loading the picture's scene was only preparation, so its records are dropped before the
    // return starts.
    loads_.clear();
    interstitials_.clear();
    main()->LoadMenu(c.placement);
    ASSERT_TRUE(Drive([] { return !main()->IsLoadingMenu(); }));
    EXPECT_EQ(ActiveSceneName(), "Menu");
    EXPECT_EQ(loads_, c.loads);
    ASSERT_EQ(interstitials_.size(), c.interstitials);
    if (c.interstitials) {
      EXPECT_EQ(interstitials_[0].placement, c.placement);
    }
    EXPECT_FALSE(OverlayActive());
  }
}

TEST_F(MainManagerOpenTest, ASecondBackTapDoesNotStartASecondMenuLoad) {
  m_app->Scenes().LoadScene("Game");
  m_frames->RunFrames(2);
  loads_.clear();
  main()->LoadMenu("gameScreen_Back_tapped");
  m_frames->RunFrames(3);  // still fading to white
  main()->LoadMenu("gameScreen_Back_tapped");
  ASSERT_TRUE(Drive([] { return !main()->IsLoadingMenu(); }));
  // Time for a second return to show itself, in case the tap had been queued instead of ignored.
  m_frames->RunFrames(60);
  EXPECT_EQ(loads_, (std::vector<BuildScene>{BuildScene::Empty, BuildScene::Menu}));
  EXPECT_EQ(interstitials_.size(), 1u);

  // Once it has ended, the next return runs.
  main()->LoadMenu("");
  ASSERT_TRUE(Drive([] { return !main()->IsLoadingMenu(); }));
  EXPECT_EQ(loads_.back(), BuildScene::Menu);
  // Two loads from the first return and one from this direct one.
  EXPECT_EQ(loads_.size(), 3u);
}

TEST_F(MainManagerOpenTest, TheMenuReturnLeavesTheMenuToARunningSoftRestart) {
  m_app->Scenes().LoadScene("Game");
  m_frames->RunFrames(2);
  loads_.clear();
  main()->SetShowingSplash(true);
  main()->LoadMenu("");
  // The return still ends properly and clears its flag, but it loads nothing, since the soft
  // restart is the one to bring up the menu.
  ASSERT_TRUE(Drive([] { return !main()->IsLoadingMenu(); }));
  EXPECT_TRUE(loads_.empty());
  main()->SetShowingSplash(false);
}

}  // namespace
}  // namespace shell_test
