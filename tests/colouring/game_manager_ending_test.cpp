// The colouring scene's ending: the last fill marks the work complete and
// saves it; the picture is centred while the panels slide away, the
// congratulation shows, the filling replays and confetti flies in the
// picture's colours; then the completion window opens with its
// interstitial. A picture complete on entry goes straight to the window.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "colouring/asset_image.h"
#include "colouring/game_manager.h"
#include "colouring/game_over_window.h"
#include "colouring/layer_image_item.h"
#include "colouring/layer_symbol_item.h"
#include "engine/render/particles.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "tests/colouring/completion_support.h"

namespace {

using colouring::GameManager;
using colouring::GameOverWindow;
using colouring::LayerImageItem;
using works::WorkDataPtr;

// Adds filling by taps and colour lookup to the completion fixture.
class EndingTest : public colouring_test::CompletionTest {
 protected:
  // Fills every piece, colour by colour, as taps do.
  void FillAll(GameManager* game) {
    // Each pass either fills a piece or, when TapNext finds nothing to tap, moves the selection to
    // the first unfinished colour. The bound of 100 turns a picture that never fills into a test
    // failure instead of an endless loop.
    for (int guard = 0; guard < 100; ++guard) {
      if (game->Picture()->ItemsColoredCount() == game->Picture()->ItemsAllCount()) return;
      if (!TapNext(game)) game->SelectFirstUncompleteSymbol();
    }
    ADD_FAILURE() << "the picture did not fill";
  }
  std::vector<engine::Color> PictureColours(GameManager* game) {
    std::vector<engine::Color> colours;
    for (const auto& symbol : game->Picture()->GetSymbols()) colours.push_back(symbol->Color);
    return colours;
  }
};

// Compares red, green and blue within 0.0001, because colours pass through float conversions on
// their way. Alpha is ignored.
bool Contains(const std::vector<engine::Color>& colours, const engine::Color& c) {
  return std::any_of(colours.begin(), colours.end(), [&](const engine::Color& x) {
    return std::abs(x.r - c.r) < 1e-4f && std::abs(x.g - c.g) < 1e-4f && std::abs(x.b - c.b) < 1e-4f;
  });
}

// Follows one run from the last tap to the interstitial; the order of the waits matters, since
// each block checks a state that the next stage changes.
TEST_F(EndingTest, TheLastFillPlaysTheWholeEndingBeforeTheWindowAndItsInterstitial) {
  int completions = 0;
  // The subscription is held in a local for the whole test, because the count is checked again at
  // the very end.
  auto sub = GameManager::OnColoringComplete().Subscribe([&](const WorkDataPtr&) { ++completions; });
  auto work = Work(4, 2);
  GameManager* game = Open(work);
  engine::ui::RectTransform* top = game->m_topUI.get();
  auto* bottom = static_cast<engine::ui::RectTransform*>(game->m_bottomUI->transform());
  // Read before filling, since the ending moves the panel and the later check compares x with this
  // value.
  const engine::Vector2 topStart = top->anchoredPosition();

  FillAll(game);
  // Checked with no frame in between, so the flag has to be set within the last tap itself. The
  // event count is read one frame later.
  EXPECT_TRUE(work->Completed) << "marked complete before the fill returns";
  frames().RunFrames(1);
  EXPECT_EQ(completions, 1);

  // The replay runs once the work is saved and the panels are away.
  ASSERT_TRUE(RunSettled([game] { return game->IsPaintingAnimationCoroutine(); }));
  EXPECT_FALSE(game->isZoomEnabled) << "no pan or zoom during the ending";
  EXPECT_TRUE(m_index->IsCompleted("grid")) << "the completed work is saved before the ending plays ";
  // The panel's height of 180 plus 500 gives 680, with x unchanged. The bottom panel goes down by
  // the content height, its own height and 200 more: -1920 - 460 - 200 = -2580.
  EXPECT_EQ(top->anchoredPosition(), (engine::Vector2{topStart.x, 180 + 500}));
  EXPECT_FLOAT_EQ(bottom->anchoredPosition().y, -1920 - 460 - 200);
  // A panel still under its layout group could be put back in place by it, so it must be out of
  // the layout while it is away.
  EXPECT_TRUE(game->m_bottomUI->ignoreLayout());
  EXPECT_TRUE(game->m_congratzText->gameObject()->activeSelf());
  EXPECT_TRUE(game->m_gameOverCanvas->activeSelf());
  EXPECT_EQ(Window(), nullptr) << "the window waits for the ending";

  ASSERT_TRUE(frames().RunUntil([game] { return game->confetti->isPlaying(); }, 600));
  // The picture has two colours, which is below the limit of eight, so the gradient holds one key
  // for each.
  const auto& keys = game->confetti->main.startColor.gradient.colorKeys();
  ASSERT_EQ(keys.size(), 2u);
  for (const auto& key : keys) EXPECT_TRUE(Contains(PictureColours(game), key.color));
  // Confetti is flying by now and the interstitial must still not have been asked for; it follows
  // the window.
  EXPECT_EQ(Calls("ShowInterstitial(winScreen_opened)"), 0);

  ASSERT_TRUE(RunUntilWindowInited());
  GameOverWindow* window = Window();
  EXPECT_TRUE(window->m_isEndGame);
  EXPECT_TRUE(window->IsAnimatedEnd());
  EXPECT_EQ(window->m_workData, work);
  EXPECT_FALSE(game->m_gameOverCanvas->activeSelf());
  EXPECT_TRUE(game->m_congratzText->gameObject()->activeSelf()) << "the congratulation stays";
  // The request may come some frames after the window is initialised, hence the wait.
  ASSERT_TRUE(frames().RunUntil([&] { return Calls("ShowInterstitial(winScreen_opened)") == 1; }, 100));
  EXPECT_TRUE(game->isZoomEnabled);
  // Still one: opening the window does not announce the completion again.
  EXPECT_EQ(completions, 1);
}

TEST_F(EndingTest, TheCentringBringsThePictureAndThePhotoCameraOntoTheGlobalCentre) {
  // This replaces the hook set in SetUp, so the ending parts have to be added here too. Moving the
  // centre up by 3 places the picture away from the global centre.
  beforeInit = [this](GameManager& game) {
    AddEndingParts(game);
    game.m_center->transform()->SetLocalPosition({0, 3, 0});
  };
  GameManager* game = Open(Work(4, 2));
  const engine::Vector3 global = game->m_globalCenter->position();
  // The picture's own centre is subtracted so that its middle, and not its origin, ends on the
  // global centre.
  const engine::Vector2 target = engine::Vector2{global.x, global.y} - game->Picture()->Center();
  const engine::Vector3 placed = game->Picture()->transform()->position();
  // A picture that already stood at the target would pass the checks below without moving, so a
  // distance above 1 is required first.
  ASSERT_GT((engine::Vector2{placed.x, placed.y} - target).magnitude(), 1.0f) << "placed off the global centre";

  auto centring = game->CentrateImage();
  ASSERT_TRUE(frames().RunUntil([&] { return centring.IsCompleted(); }, 200));
  const engine::Vector3 at = game->Picture()->transform()->position();
  EXPECT_LE((engine::Vector2{at.x, at.y} - target).magnitude(), 0.01f);
  // The camera is compared with the global centre itself, without the picture's offset.
  const engine::Vector3 photo = m_photoCamera->transform()->position();
  EXPECT_LE((engine::Vector2{photo.x, photo.y} - engine::Vector2{global.x, global.y}).magnitude(), 0.01f);
}

TEST_F(EndingTest, StoppingTheReplaySuppressesTheConfettiButNotTheWindow) {
  GameManager* game = Open(Work(9, 3));
  FillAll(game);
  // The replay has to be running before it can be stopped, and it starts after the save and the
  // slide.
  ASSERT_TRUE(RunSettled([game] { return game->IsPaintingAnimationCoroutine(); }));
  game->StopPaintAnimation(true);
  EXPECT_FALSE(game->m_stopPaintAnimationButton->gameObject()->activeSelf());
  ASSERT_TRUE(RunUntilWindowInited());
  EXPECT_FALSE(game->confetti->isPlaying());
  EXPECT_EQ(game->confetti->particleCount(), 0);
  // Stopping midway must not leave pieces in the emptied state of the replay.
  for (LayerImageItem* piece : Pieces(game)) EXPECT_TRUE(piece->IsComplete);
}

// Twelve colours are cut to eight, three are all kept, and an empty list gives an empty result.
TEST_F(EndingTest, TheConfettiTakesAtMostEightOfThePicturesColours) {
  struct Case {
    int colours;
    std::size_t thrown;
  };
  for (const Case& c : {Case{12, 8}, Case{3, 3}, Case{0, 0}}) {
    std::vector<engine::Color> colours;
    // Red is i / 16, exact in a float and different for each i, so the set of red values further
    // down counts distinct colours.
    for (int i = 0; i < c.colours; ++i) colours.push_back({float(i) / 16.0f, 0.5f, 1.0f - float(i) / 16.0f, 1});
    const auto thrown = GameManager::ConfettiColours(colours);
    ASSERT_EQ(thrown.size(), c.thrown) << c.colours << " colours";
    std::set<float> distinct;
    for (const auto& colour : thrown) {
      EXPECT_TRUE(Contains(colours, colour));
      distinct.insert(colour.r);
    }
    EXPECT_EQ(distinct.size(), c.thrown) << "each colour once";
  }
}

TEST_F(EndingTest, APictureCompleteOnEntryOpensTheWindowWithoutTheEnding) {
  int completions = 0;
  auto sub = GameManager::OnColoringComplete().Subscribe([&](const WorkDataPtr&) { ++completions; });
  // All four pieces are listed as filled and the work is already marked complete, so nothing is
  // left to tap.
  auto work = Work(4, 2, {0, 1, 2, 3}, /*completed=*/true);
  GameManager* game = Open(work);
  ASSERT_TRUE(RunUntilWindowInited());
  GameOverWindow* window = Window();
  EXPECT_TRUE(window->m_isEndGame);
  EXPECT_FALSE(window->IsAnimatedEnd());
  EXPECT_TRUE(window->m_top->gameObject()->activeSelf()) << "shown at once, without the slide-in";
  EXPECT_TRUE(window->m_bottom->gameObject()->activeSelf());
  // The count is read as soon as the window is initialised, without a further wait, unlike in the
  // played ending.
  EXPECT_EQ(Calls("ShowInterstitial(winScreen_opened)"), 1) << "the interstitial comes before the window";
  EXPECT_EQ(completions, 0);
  EXPECT_FALSE(game->m_congratzText->gameObject()->activeSelf());
  EXPECT_FALSE(game->m_gameOverCanvas->activeSelf());
  EXPECT_FALSE(game->confetti->isPlaying());
}

// Any other window stands in for the one already open.
class OtherWindow : public shell::BaseWindow {
 public:
  static constexpr const char* ClassName = "OtherWindow";
  // A type other than GameOver, so Window() does not look this one up.
  WindowType Type() const override { return WindowType::AboutWindow; }
  platform::ScreenId GetScreen() const override { return platform::ScreenId::none; }
};

TEST_F(EndingTest, AnOpenWindowHoldsTheCompletionWindowBackUntilItCloses) {
  const std::string other = std::string(shell::WindowsManager::RESOURCE_FOLDER) + OtherWindow::ClassName;
  engine::Templates::Register(other, [] {
    auto root = engine::ui::CreateUIObject(OtherWindow::ClassName);
    root->AddComponent<OtherWindow>();
    return root;
  });
  // Opened before the game, so it is already in the way when the completed picture wants its
  // window.
  OtherWindow* first = windows->OpenWindow<OtherWindow>();
  ASSERT_NE(first, nullptr);

  GameManager* game = Open(Work(4, 2, {0, 1, 2, 3}, /*completed=*/true));
  // Sixty frames of 0.1 s give the game 6 s in which it could wrongly open the window.
  for (int i = 0; i < 60; ++i) frames().Advance(0.1);
  EXPECT_EQ(game->GameOverWindowPtr(), nullptr) << "waits while a window is open";
  windows->CloseWindow(first, true);
  EXPECT_TRUE(RunUntilWindowInited());
  engine::Templates::Unregister(other);
}

}  // namespace
