// The hint's flight: which unfilled piece it picks (the selected colour's
// smallest piece on screen, else its smallest), the colour it falls back
// to, the locked input during the flight, and a picture with nothing left.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "colouring/asset_image.h"
#include "colouring/game_manager.h"
#include "colouring/layer_image_item.h"
#include "colouring/layer_symbol_item.h"
#include "colouring/zoom_camera.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/ui/event_system.h"
#include "shell/scene_tools.h"
#include "tests/colouring/colouring_support.h"
#include "tests/colouring/game_scene_support.h"
#include "tests/platform/platform_support.h"

namespace {

using colouring::GameManager;
using colouring::LayerImageItem;
using colouring::LayerSymbolItem;

// Red: a large, a middle and a small piece; green: two pieces.
constexpr const char* kSizes = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
<rect x="2" y="2" width="40" height="40" fill="#e53935"/>
<rect x="50" y="2" width="20" height="20" fill="#e53935"/>
<rect x="80" y="2" width="8" height="8" fill="#e53935"/>
<rect x="2" y="60" width="30" height="30" fill="#43a047"/>
<rect x="50" y="60" width="30" height="30" fill="#43a047"/>
</svg>)";

// Opens a picture of five squares in two colours and moves its pieces about to steer the choice of
// the hint.
class HintZoomTest : public colouring_test::GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    // Created ahead of the scene tools, so that it exists when their Init runs.
    Keep(engine::GameObject::Create("EventSystem"))->AddComponent<engine::ui::EventSystem>();
    // The scene tools hold the event system the flight locks.
    Keep(engine::GameObject::Create("SceneTools"))->AddComponent<shell::SceneTools>()->Init();
    game = Open(colouring_test::WorkOf(colouring_test::SvgPackage(kSizes)));
    ASSERT_NE(game, nullptr);
    for (const auto& symbol : game->Picture()->GetSymbols()) symbols.push_back(symbol.get());
    // The counts are asserted before any indexing. Sorted by size, red[0] is the square of side
    // 40, red[1] of side 20 and red[2] of side 8.
    ASSERT_EQ(symbols.size(), 2u);
    red = Sized(symbols[0]);
    ASSERT_EQ(red.size(), 3u);
    // The cases below expect red pieces as targets, which holds while red is the selected colour.
    ASSERT_EQ(game->CurrentSelectedSymbol(), symbols[0]);
  }

  // The colour's pieces, largest first.
  static std::vector<LayerImageItem*> Sized(const LayerSymbolItem* symbol) {
    std::vector<LayerImageItem*> pieces;
    for (const auto& piece : symbol->GetItems()) pieces.push_back(piece.get());
    // Largest first, so the last element is the colour's smallest piece.
    std::sort(pieces.begin(), pieces.end(),
              [](auto* a, auto* b) { return a->SizeMagnitude() > b->SizeMagnitude(); });
    return pieces;
  }
  // The world corners of the screen through the game camera.
  engine::Vector3 BottomLeft() const { return game->ZoomCameraPtr()->CameraPtr()->ScreenToWorldPoint({0, 0, 0}); }
  // Opposite corner to BottomLeft. Both are asked of the camera on each call, so they stay right
  // after it moves or zooms.
  engine::Vector3 TopRight() const {
    return game->ZoomCameraPtr()->CameraPtr()->ScreenToWorldPoint(
        {float(engine::Screen::width()), float(engine::Screen::height()), 0});
  }
  enum Place { On, Off, OnLeftEdge, OnTopEdge };
  // Moves a piece's origin and keeps its z. Off lies 5 units beyond the right edge at mid height.
  // On an edge, the origin sits exactly on the border, so part of the square is still visible.
  void Put(LayerImageItem* piece, Place place) {
    const engine::Vector3 bl = BottomLeft(), tr = TopRight();
    const float midX = (bl.x + tr.x) / 2, midY = (bl.y + tr.y) / 2, z = piece->transform()->position().z;
    engine::Vector3 at{midX, midY, z};
    if (place == Off) at = {tr.x + 5, midY, z};
    if (place == OnLeftEdge) at = {bl.x, midY, z};
    if (place == OnTopEdge) at = {midX, tr.y, z};
    piece->transform()->SetPosition(at);
  }
  void FillAll(const LayerSymbolItem* symbol) {
    // Goes through TryClick, the same call the other tests use to fill a single piece, so the
    // game's own counts and selection follow.
    for (const auto& piece : symbol->GetItems()) game->TryClick(piece.get(), true, false, false, false);
  }

  GameManager* game = nullptr;
  std::vector<LayerSymbolItem*> symbols;
  std::vector<LayerImageItem*> red;  // large, middle, small
};

// The expected index shows both rules: with the smallest off screen the middle one wins (1), with
// none on screen the choice returns to the smallest (2). A piece centred on an edge counts as off
// screen.
TEST_F(HintZoomTest, PicksTheSmallestUnfilledPieceOnScreenElseTheSmallest) {
  struct Case {
    const char* name;
    Place large, middle, small;
    int expected;  // index into red
  };
  const Case cases[] = {
      {"all on screen", On, On, On, 2},
      {"the smallest off screen", On, On, Off, 1},
      {"none on screen", Off, Off, Off, 2},
      {"only the largest on screen", On, Off, Off, 0},
      {"the smallest on the left edge", On, On, OnLeftEdge, 1},
      {"the smallest on the top edge", On, On, OnTopEdge, 1},
  };
  for (const Case& c : cases) {
    // All three pieces are placed anew in each case, so no position carries over from the case
    // before.
    Put(red[0], c.large);
    Put(red[1], c.middle);
    Put(red[2], c.small);
    EXPECT_EQ(game->HintTarget(), red[std::size_t(c.expected)]) << c.name;
  }
}

TEST_F(HintZoomTest, FilledPiecesAreNoCandidates) {
  for (LayerImageItem* piece : red) Put(piece, On);
  // With all three on screen the smallest would be chosen; once it is filled, the next larger one
  // takes its place.
  game->TryClick(red[2], true, false, false, false);
  EXPECT_EQ(game->HintTarget(), red[1]);
}

TEST_F(HintZoomTest, AFinishedColourGivesWayToTheFirstUnfinishedOne) {
  FillAll(symbols[0]);
  // Selects the finished colour again, in case filling it moved the selection, so that the target
  // has to come from another colour.
  game->OnSelectedSymbol(symbols[0]);
  const std::vector<LayerImageItem*> green = Sized(symbols[1]);
  Put(green[0], On);
  Put(green[1], Off);
  // Equal sizes: the one on screen.
  EXPECT_EQ(game->HintTarget(), green[0]);

  auto hint = game->DoHintBonus();
  // No frame has run since the hint began, so the selection and its highlight must change before
  // the flight first waits.
  EXPECT_EQ(game->CurrentSelectedSymbol(), symbols[1]);
  EXPECT_TRUE(symbols[1]->CurrentHighlighted());
  ASSERT_TRUE(frames().RunUntil([&] { return hint.IsCompleted(); }, 600));
}

// The large and middle pieces are on screen, so the flight goes to the middle one and not to the
// smaller piece outside.
TEST_F(HintZoomTest, TheFlightLocksInputUntilTheCameraHasArrived) {
  Put(red[0], On);
  Put(red[1], On);
  Put(red[2], Off);
  ASSERT_TRUE(shell::SceneTools::EventSystemActive());
  auto hint = game->DoHintBonus();
  EXPECT_FALSE(hint.IsCompleted());
  // Input is locked as soon as the call returns, with no frame in between, so no tap can slip in
  // before the flight.
  EXPECT_FALSE(shell::SceneTools::EventSystemActive());
  ASSERT_TRUE(frames().RunUntil([&] { return hint.IsCompleted(); }, 600));
  EXPECT_TRUE(shell::SceneTools::EventSystemActive());
  EXPECT_EQ(game->CurrentSelectedSymbol(), symbols[0]) << "the selection stays";
  for (LayerImageItem* piece : red) EXPECT_FALSE(piece->IsComplete) << "a hint fills nothing";
}

TEST_F(HintZoomTest, AFlightCutShortByTheSceneGoingUnlocksInput) {
  // Started as a task of the game object, so destroying that object cuts the flight short. The
  // unlocking then cannot depend on the flight reaching its end.
  game->StartTask(game->DoHintBonus());
  ASSERT_FALSE(shell::SceneTools::EventSystemActive());
  engine::Destroy(game->gameObject());
  frames().RunFrames(2);
  EXPECT_TRUE(shell::SceneTools::EventSystemActive());
}

TEST_F(HintZoomTest, WithEveryPieceFilledAHintDoesNothing) {
  FillAll(symbols[0]);
  FillAll(symbols[1]);
  EXPECT_EQ(game->HintTarget(), nullptr);
  // Remembered before the call, to show that a hint without a target leaves the selection alone.
  LayerSymbolItem* selected = game->CurrentSelectedSymbol();
  auto hint = game->DoHintBonus();
  // Complete on return without any frame, so there was no flight and input was never left locked.
  EXPECT_TRUE(hint.IsCompleted());
  EXPECT_TRUE(shell::SceneTools::EventSystemActive());
  EXPECT_EQ(game->CurrentSelectedSymbol(), selected);
}

}  // namespace
