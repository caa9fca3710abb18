// The game screen's share control: the completion window in share mode,
// opened once however often the control is pressed, over a saved work.

#include <gtest/gtest.h>

#include "colouring/game_manager.h"
#include "colouring/game_over_window.h"
#include "shell/scene_tools.h"
#include "tests/colouring/completion_support.h"

namespace {

using colouring::GameManager;

class GameScreenShareTest : public colouring_test::CompletionTest {};

TEST_F(GameScreenShareTest, OpensTheCompletionWindowInShareModeOnceAndSavesTheWork) {
  auto work = Work(9, 3);
  GameManager* game = Open(work);
  ASSERT_NE(game, nullptr);
  TapNext(game);
  TapNext(game);
  const int saves = m_saves;
  game->StartTask(game->UIShare());
  game->StartTask(game->UIShare());  // ignored while the first runs
  ASSERT_TRUE(RunUntilWindowInited());
  EXPECT_EQ(windows->OpenedWindows().size(), 1u);
  EXPECT_EQ(Window()->m_workData, work);
  EXPECT_FALSE(Window()->m_isEndGame) << "closing goes back to the picture";
  ASSERT_TRUE(RunSettled([&] { return m_saves > saves; }));

  // Once it has ended, the control opens the window again.
  ASSERT_TRUE(RunSettled([&] { return !shell::SceneTools::IsWhiteShowing(); }));
  Window()->Close();
  ASSERT_TRUE(RunSettled([&] { return !windows->IsHasOpened(); }));
  game->StartTask(game->UIShare());
  EXPECT_TRUE(RunUntilWindowInited());
}

}  // namespace
