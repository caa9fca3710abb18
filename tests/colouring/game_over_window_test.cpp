// The completion window: its title and preview, the slide-in at the end of a
// game, the back and more-pictures exits, and the replay of the filling into
// the window.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "catalogue/image_info.h"
#include "catalogue/images_info.h"
#include "colouring/game_manager.h"
#include "colouring/game_over_window.h"
#include "core/app_paths_config.h"
#include "core/image_map.h"
#include "core/local_data_manager.h"
#include "core/sprite_map.h"
#include "engine/log.h"
#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/raw_image.h"
#include "menu/page_tab_toggle.h"
#include "tests/colouring/completion_support.h"

namespace {

using colouring::GameManager;
using colouring::GameOverWindow;
using works::WorkDataPtr;

// Adds to the completion fixture a count of repeated menu loads and a holder for the window's init
// task. The tests get their window in two ways: Share opens it by hand over a work still being
// filled, while Completed opens a finished work and lets the controller bring the window up.
class GameOverWindowTest : public colouring_test::CompletionTest {
 protected:
  void SetUp() override {
    CompletionTest::SetUp();
    // The count rests on the text of this log line. If its wording changes, the search here must
    // change too, or the counter stays at 0 whatever the window does.
    m_log = engine::Log::OnMessage().Subscribe([this](engine::LogType, const std::string& line, const std::string&) {
      if (line.find("the menu is loading already") != std::string::npos) ++repeatedMenuLoads;
    });
  }
  void TearDown() override {
    // The log callback writes to this fixture and the task belongs to the window's init, so both
    // are dropped before the base class runs its own teardown.
    m_log.Reset();
    m_init.reset();
    CompletionTest::TearDown();
  }

  // The window in the sharing mode over an open, unfinished work.
  GameOverWindow* Share(const WorkDataPtr& work) {
    GameOverWindow* window = windows->OpenWindow<GameOverWindow>();
    EXPECT_NE(window, nullptr);
    if (!window) return nullptr;
    // Kept in a member so that the task lives until TearDown instead of ending with this call.
    m_init.emplace(window->CustomInit(work, false, false, true));
    // Called after the init has started but before any frame runs for it. The slide-in test keeps
    // the same order and passes false.
    window->PrepareMainPreview(true);
    EXPECT_TRUE(RunUntilWindowInited());
    return window;
  }
  // The complete-on-entry path's window over a finished work.
  GameOverWindow* Completed(GameManager*& game, bool daily = false) {
    // Four pieces with the keys 0 to 3 in the history, so each piece is filled and the completed
    // flag agrees with the history.
    auto work = Work(4, 2, {0, 1, 2, 3}, /*completed=*/true);
    // Set before Open, because the controller starts on the work there. The exit tests rely on it
    // to choose the menu page.
    work->ImageInfo->IsDaily = daily;
    game = Open(work);
    // CustomInit is not called here: opening a completed work makes the controller open the
    // window. Window() is asked only once the init has ended.
    EXPECT_TRUE(RunUntilWindowInited());
    return Window();
  }
  bool RunUntilMenu(int limit = 200) {
    return frames().RunUntil([this] { return controller->IsLoadingMenu(); }, limit);
  }

  int repeatedMenuLoads = 0;
  engine::Subscription m_log;
  // Filled by Share alone. After Completed it stays empty, and resetting an empty optional does
  // nothing.
  std::optional<engine::Task<void>> m_init;
};

// Two of the four pieces are filled, so the work is still open and the window must offer to go on
// with it. Closing then has to lead back to the same game.
TEST_F(GameOverWindowTest, TheSharingModeTitlesKeepGoingAndBackReturnsToTheGame) {
  GameManager* game = Open(Work(4, 2, {0, 1}));
  GameOverWindow* window = Share(game->CurrentWorkData());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->_title->text(), "congratz_keep_going");
  EXPECT_FALSE(window->m_isEndGame);
  EXPECT_TRUE(window->m_top->gameObject()->activeSelf()) << "no slide-in";
  EXPECT_TRUE(window->m_tapToReplayButton->activeSelf());

  window->Close();
  // The inited flag drops within Close itself, while the window may stay registered as open for
  // some frames, hence the wait on the next line.
  EXPECT_FALSE(window->WindowInited());
  ASSERT_TRUE(frames().RunUntil([this] { return !windows->IsOpenedWindow(shell::BaseWindow::WindowType::GameOver); }, 100));
  // Close also ends in the ad call named after more-pictures. Waiting for it puts the menu check
  // below after the whole exit path has run.
  ASSERT_TRUE(frames().RunUntil([this] { return Calls("ShowInterstitial(winScreen_morePictures_tapped)") == 1; }, 100));
  // Absence can't be waited for, so 30 steps of 0.1 give a late menu load 3.0 of frame time to
  // show itself.
  for (int i = 0; i < 30; ++i) frames().Advance(0.1);
  EXPECT_FALSE(controller->IsLoadingMenu()) << "back to the game, not the menu";
}

TEST_F(GameOverWindowTest, ACompletedWorkShowsItsStoredTiledPreviewAndACongratulation) {
  GameManager* game = nullptr;
  GameOverWindow* window = Completed(game);
  ASSERT_NE(window, nullptr);
  const std::string title = window->_title->text();
  // The congratulation is not one fixed key, so only its prefix is checked. The sharing title has
  // the same prefix and has to be ruled out by name.
  EXPECT_TRUE(title.starts_with("congratz_") && title != "congratz_keep_going") << title;
  // An inited window may still be loading its preview, so the end of loading is awaited separately
  // before the map is read.
  ASSERT_TRUE(frames().RunUntil([window] { return window->m_previewEndLoading; }, 300));
  auto map = window->ShownMap();
  ASSERT_NE(map, nullptr) << "the final save stored a tiled screenshot";
  EXPECT_TRUE(map->Initialized());
  EXPECT_EQ(map->m_cellSize, core::ImageMap::SIZE);
  // The window has two images for the preview: the tiled map and the plain raw image. Just one of
  // them is active at a time here, and a stored preview uses the map.
  EXPECT_TRUE(window->_rawImageMap->gameObject()->activeSelf());
  EXPECT_FALSE(window->_rawImage->gameObject()->activeSelf());
  EXPECT_FALSE(window->m_loadingAnimation->activeSelf());
}

TEST_F(GameOverWindowTest, AWorkWithoutAStoredPreviewLeavesTheLoadingMarkAndStillOpens) {
  GameManager* game = Open(Work(4, 2));
  GameOverWindow* window = Share(game->CurrentWorkData());
  ASSERT_NE(window, nullptr);
  // The flag says that loading has ended, not that a preview was found. With nothing stored it is
  // true while the map is null and the loading mark stays on.
  EXPECT_TRUE(window->m_previewEndLoading);
  EXPECT_TRUE(window->m_loadingAnimation->activeSelf());
  EXPECT_EQ(window->ShownMap(), nullptr);
}

struct Exit {
  bool daily;
  bool back;  // the back key rather than more-pictures
};
class GameOverExitTest : public GameOverWindowTest, public ::testing::WithParamInterface<Exit> {};

// Each exit is called twice with no frame in between, like a quick double tap. The second call
// must not reach the menu loader, which would log a repeated load.
TEST_P(GameOverExitTest, AtTheEndOfAGameTheExitGoesToTheMenuOnce) {
  const Exit c = GetParam();
  // Page 2 and scroll 0.5 differ from what more-pictures leaves behind (page 0 or 1, scroll 0), so
  // both a reset and a kept value can be told from the start.
  menu::PageTabToggle::lastPage = 2;
  menu::PageTabToggle::lastVerticalNormalizedScroll = 0.5f;
  GameManager* game = nullptr;
  GameOverWindow* window = Completed(game, c.daily);
  ASSERT_NE(window, nullptr);
  if (c.back) {
    window->OnEscapeClicked();
    window->OnEscapeClicked();
  } else {
    window->UIBackToMenu();
    window->UIBackToMenu();
  }
  ASSERT_TRUE(RunUntilMenu());
  // A few more frames let a second request, if there were one, reach the log before the count is
  // read.
  frames().RunFrames(5);
  EXPECT_EQ(repeatedMenuLoads, 0) << "the window asks for the menu once";
  EXPECT_TRUE(menu::PageTabToggle::gameOver) << "a menu left on the player's works opens on the library";
  if (c.back) {
    EXPECT_EQ(menu::PageTabToggle::lastPage, 2) << "back keeps the menu's memory";
  } else {
    // A daily picture leads from page 2 to page 1, another picture from page 2 to page 0. The
    // scroll goes from 0.5 to 0 in both cases.
    EXPECT_EQ(menu::PageTabToggle::lastPage, c.daily ? 1 : 0);
    EXPECT_EQ(menu::PageTabToggle::lastVerticalNormalizedScroll, 0.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Exits, GameOverExitTest,
                         ::testing::Values(Exit{false, false}, Exit{true, false}, Exit{false, true}));

TEST_F(GameOverWindowTest, MorePicturesDuringAReplayStopsTheReplayFirst) {
  GameManager* game = nullptr;
  GameOverWindow* window = Completed(game);
  ASSERT_NE(window, nullptr);
  window->ReplayAnimationClick();
  ASSERT_TRUE(game->IsPaintingAnimationCoroutine());
  window->UIBackToMenu();
  EXPECT_FALSE(controller->IsLoadingMenu()) << "not while the replay runs";
  // The limit is tight on purpose: a whole replay is given 600 in the next test, so reaching the
  // menu within 20 shows that the replay was cut short and not played out.
  ASSERT_TRUE(RunUntilMenu(20));
  EXPECT_FALSE(game->IsPaintingAnimationCoroutine());
  for (auto* piece : Pieces(game)) EXPECT_TRUE(piece->IsComplete) << "the stopped replay filled the rest";
}

TEST_F(GameOverWindowTest, TheReplayPlaysIntoOneReusedTextureAndIsInertWhileItRuns) {
  GameManager* game = nullptr;
  GameOverWindow* window = Completed(game);
  ASSERT_NE(window, nullptr);
  engine::ui::Button* button = window->m_replayAnimationButton.get();

  window->ReplayAnimationClick();
  ASSERT_TRUE(game->IsPaintingAnimationCoroutine());
  // Held for the whole test, to be compared with what the second replay uses.
  const auto texture = game->ReplayTexture();
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->width(), 768);
  EXPECT_EQ(window->_rawImage->texture(), texture);
  EXPECT_TRUE(window->_rawImage->gameObject()->activeSelf());
  EXPECT_FALSE(window->_rawImageMap->gameObject()->activeSelf());
  EXPECT_FALSE(button->interactable());
  // While the replay runs the photo camera draws into the replay's texture. Afterwards it must
  // have no target and be disabled again, as checked below.
  EXPECT_EQ(m_photoCamera->targetTexture(), texture);

  window->ReplayAnimationClick();  // ignored while one runs
  ASSERT_TRUE(frames().RunUntil([game] { return !game->IsPaintingAnimationCoroutine(); }, 600));
  // The window swaps its images and frees the button after the coroutine has ended, so one more
  // frame is run before they are checked.
  frames().RunFrames(1);
  EXPECT_TRUE(button->interactable());
  EXPECT_FALSE(window->_rawImage->gameObject()->activeSelf());
  EXPECT_TRUE(window->_rawImageMap->gameObject()->activeSelf());
  EXPECT_EQ(m_photoCamera->targetTexture(), nullptr);
  EXPECT_FALSE(m_photoCamera->enabled());

  window->ReplayAnimationClick();
  ASSERT_TRUE(game->IsPaintingAnimationCoroutine());
  EXPECT_EQ(game->ReplayTexture(), texture) << "the second replay reuses the texture";
}

// The history is empty, so a click has nothing to play: no coroutine starts, no texture is made
// and the button stays usable.
TEST_F(GameOverWindowTest, AWorkWithNoFillsHasNoReplay) {
  GameManager* game = Open(Work(4, 2));
  GameOverWindow* window = Share(game->CurrentWorkData());
  ASSERT_NE(window, nullptr);
  window->ReplayAnimationClick();
  frames().RunFrames(2);
  EXPECT_FALSE(game->IsPaintingAnimationCoroutine());
  EXPECT_EQ(game->ReplayTexture(), nullptr);
  EXPECT_TRUE(window->m_replayAnimationButton->interactable());
}

TEST_F(GameOverWindowTest, TheSlideInGrowsThePreviewFromTheFullWindowIntoItsFrame) {
  GameManager* game = Open(Work(4, 2));
  GameOverWindow* window = windows->OpenWindow<GameOverWindow>();
  ASSERT_NE(window, nullptr);
  const auto* frame = window->m_imageContainer.get();
  // Read before CustomInit, because the slide moves these anchors. They are the resting values
  // that the frame must come back to at the end.
  const engine::Vector2 min = frame->anchorMin(), max = frame->anchorMax();
  // The init is not awaited here, since the test has to look at the window halfway through the
  // slide. The local task lives until the test ends.
  auto init = window->CustomInit(game->CurrentWorkData(), true, false, false);
  window->PrepareMainPreview(false);
  // Mid-slide: the bottom panel has begun to grow.
  ASSERT_TRUE(RunSettled([&] { return window->m_bottom->sizeDelta().y > 0; }));
  EXPECT_LT(window->m_bottom->sizeDelta().y, 300);
  EXPECT_GT(window->m_bottom->sizeDelta().y, 0);
  EXPECT_FALSE(window->m_top->gameObject()->activeSelf()) << "the top waits for the slide";
  EXPECT_FALSE(window->m_bottomMoreButton->gameObject()->activeSelf());
  EXPECT_TRUE(window->m_transitionBackground->gameObject()->activeSelf());
  EXPECT_LT(frame->anchorMin().x, min.x) << "starts wider than its frame";
  EXPECT_GT(frame->anchorMax().y, max.y);
  ASSERT_TRUE(RunUntilWindowInited());
  EXPECT_EQ(frame->anchorMin(), min);
  EXPECT_EQ(frame->anchorMax(), max);
  // The panel's final size is taken from the sizing rect, so a change of layout needs no new
  // number here.
  EXPECT_EQ(window->m_bottom->sizeDelta(), window->m_bottomMaxSizeController->sizeDelta());
  EXPECT_TRUE(window->m_top->gameObject()->activeSelf());
  EXPECT_FALSE(window->m_transitionBackground->gameObject()->activeSelf());
  EXPECT_TRUE(window->m_replayButton->gameObject()->activeSelf());
}

// The suggestions' blocks follow the candidates: catalogue pictures other
// than the open one, tutorials and completed works.
class SuggestionBlocksTest : public GameOverWindowTest {
 protected:
  // Writes the catalogue file that the suggestions draw on, so call it before the window opens.
  // The save ends over later frames, and its result is read only after it has completed.
  void Catalogue(const std::vector<std::string>& keys) {
    auto list = std::make_shared<catalogue::ImagesInfo::ImageList>();
    for (const auto& key : keys) list->Images.push_back(catalogue::ImageInfo::CreateNew(key, 1, false, 0));
    auto saved = core::LocalDataManager::SaveToLocalFileAsync(core::AppPathsConfig::ImagesFile, list);
    ASSERT_TRUE(frames().WaitFor([&] { return saved.IsCompleted(); }));
    ASSERT_TRUE(saved.Result());
  }
  static bool Shown(const engine::Handle<menu::ModelUI>& cell) { return cell->gameObject()->activeSelf(); }
};

TEST_F(SuggestionBlocksTest, TwoCellsOnAPhoneForEnoughCandidates) {
  // A finished picture in the saved-works index. It is also put in the catalogue below, so that it
  // has to be left out for being completed and not for being unknown.
  auto done = works::WorkData::CreateNew("done", true, "", nullptr, catalogue::ImageInfo::CreateNew("done", 1, false, 0));
  done->History->Add(0, {0, 0, 0});
  auto save = m_index->Save(done, true, true);
  ASSERT_TRUE(frames().WaitFor([&] { return save.IsCompleted(); }));
  // Of the six keys, the tutorial, the open picture "grid" and the completed "done" drop out. That
  // leaves a, b and c: enough for three cells, so the third one is hidden by the phone layout and
  // not by a lack of pictures.
  Catalogue({"tutorial_1", "grid", "done", "a", "b", "c"});
  GameManager* game = Open(Work(4, 2, {0, 1}));
  GameOverWindow* window = Share(game->CurrentWorkData());
  ASSERT_NE(window, nullptr);
  // The suggestions may appear after the window is inited, so their view is awaited on its own.
  ASSERT_TRUE(RunSettled([window] { return window->m_nextView->activeSelf(); }));
  EXPECT_FALSE(window->m_haveNoImagesBlock->activeSelf());
  EXPECT_TRUE(window->m_titleNextPictures->gameObject()->activeSelf());
  EXPECT_TRUE(Shown(window->_modelUI1));
  EXPECT_TRUE(Shown(window->_modelUI2));
  EXPECT_FALSE(Shown(window->_modelUI3)) << "the third cell is the tablet's";
}

}  // namespace
