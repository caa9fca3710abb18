// The colouring scene's controller: opening a work (history replay, first
// colour, start events), taps and fills, the autosave cadence with its
// preview and reminder screenshot, saves that overlap fills, the back entry
// and the paint replay.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/data_manager.h"
#include "catalogue/image_info.h"
#include "colouring/asset_image.h"
#include "colouring/game_manager.h"
#include "colouring/layer_image_item.h"
#include "colouring/layer_symbol_item.h"
#include "colouring/picture_photographer.h"
#include "colouring/replay_cam.h"
#include "colouring/zoom_camera.h"
#include "core/app_data.h"
#include "engine/input/input_injector.h"
#include "engine/package/asset_package.h"
#include "engine/render/camera.h"
#include "engine/render/texture.h"
#include "engine/time.h"
#include "engine/ui/rect_transform.h"
#include "platform/event_manager.h"
#include "platform/gdpr_manager.h"
#include "platform/screenshot_saver.h"
#include "tests/platform/platform_support.h"
#include "tests/support/picture_test_support.h"
#include "works/saved_works_list.h"
#include "works/work_data.h"

namespace {

using colouring::GameManager;
using colouring::LayerImageItem;
using colouring::LayerSymbolItem;
using works::WorkData;
using works::WorkDataPtr;

// A picture of `pieces` equal squares in a grid, piece i of colour i % colours.
std::shared_ptr<engine::AssetPackage> GridPackage(int pieces, int colours) {
  static const char* fills[] = {"#e53935", "#43a047", "#1e88e5", "#fdd835", "#8e24aa", "#fb8c00"};
  const int side = 1;
  int columns = 1;
  while (columns * columns < pieces) ++columns;
  std::ostringstream svg;
  svg << R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">)";
  const double cell = 100.0 / columns;
  for (int i = 0; i < pieces; ++i) {
    const double x = (i % columns) * cell, y = (i / columns) * cell;
    svg << "<rect x=\"" << x + 1 << "\" y=\"" << y + 1 << "\" width=\"" << cell * side - 2 << "\" height=\""
        << cell * side - 2 << "\" fill=\"" << fills[i % colours] << "\"/>";
  }
  svg << "</svg>";
  const kit::BuiltPicture picture = package_test::BuildSvg(svg.str(), "grid");
  const auto bytes = engine::package::WritePackage(picture.package);
  return engine::AssetPackage::LoadFromMemory(bytes, "grid");
}

class GameManagerTest : public platform_test::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    engine::AssetPackage::SetBinder(&colouring::AssetImage::Bind);
    platform::GdprManager::Accepted = true;
    m_hub = engine::GameObject::Create("EventManager");
    m_hub->AddComponent<platform::EventManager>();
    m_data = engine::GameObject::Create("DataManager");
    m_data->AddComponent<catalogue::DataManager>();
    auto screenshots = platform::ScreenshotSaver::Init();
    ASSERT_TRUE(frames().WaitFor([&] { return screenshots.IsCompleted(); }));
    m_index = std::make_shared<works::SavedWorksList>();
    auto init = m_index->Init();
    ASSERT_TRUE(frames().WaitFor([&] { return init.IsCompleted(); }));
    m_saved = m_index->OnWorkUpdated.Subscribe([this](const WorkDataPtr&) { ++m_saves; });
  }
  void TearDown() override {
    m_saved.Reset();
    m_scene.clear();
    m_hub.reset();
    m_data.reset();
    frames().RunFrames(1);
    m_index.reset();
    PlatformTest::TearDown();
  }

  // A work of a grid picture with the given history (piece keys in order).
  WorkDataPtr Work(int pieces, int colours, const std::vector<int>& history = {}, bool completed = false) {
    auto info = catalogue::ImageInfo::CreateNew("grid", 1, false, 0);
    auto work = WorkData::CreateNew("grid", completed, "", nullptr, info);
    for (int key : history) work->History->Add(key, {0, 0, 0});
    EXPECT_TRUE(work->SetAssetPackage(GridPackage(pieces, colours), nullptr));
    return work;
  }

  // The scene's cameras and anchors and the controller, opening `work`.
  GameManager* Open(const WorkDataPtr& work, const std::string& from = "library") {
    auto cameraObject = Keep(engine::GameObject::Create("GameCamera"));
    cameraObject->transform()->SetPosition({0, 0, -10});
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    camera->SetOrthographicSize(12);
    auto* zoom = cameraObject->AddComponent<colouring::ZoomCamera>();
    auto photoObject = Keep(engine::GameObject::Create("PhotoCamera"));
    m_photoCamera = photoObject->AddComponent<engine::Camera>();
    m_photoCamera->SetEnabled(false);
    auto* photographer = photoObject->AddComponent<colouring::PicturePhotographer>();
    photographer->m_photoCamera = engine::Ref(m_photoCamera);
    photographer->m_mainCamera = engine::Ref(camera);
    auto replayObject = Keep(engine::GameObject::Create("ReplayCamera"));
    replayObject->AddComponent<engine::Camera>();
    auto* replay = replayObject->AddComponent<colouring::ReplayCam>();
    auto global = Keep(engine::GameObject::CreateWith<engine::ui::RectTransform>("GlobalCenter"));
    auto center = engine::GameObject::CreateWith<engine::ui::RectTransform>("Center", global->transform());

    auto controller = Keep(engine::GameObject::Create("GameManager"));
    auto* game = controller->AddComponent<GameManager>();
    game->m_zoomCamera = engine::Ref(zoom);
    game->m_picturePhotographer = engine::Ref(photographer);
    game->m_replayCamera = engine::Ref(replay);
    game->m_globalCenter = engine::Ref(static_cast<engine::ui::RectTransform*>(global->transform()));
    game->m_center = engine::Ref(static_cast<engine::ui::RectTransform*>(center->transform()));
    game->Init(work, from);
    EXPECT_TRUE(frames().RunUntil([game] { return game->IsInited(); }, 300));
    return game;
  }

  std::shared_ptr<engine::GameObject> Keep(std::shared_ptr<engine::GameObject> object) {
    m_scene.push_back(object);
    return object;
  }
  static std::vector<LayerImageItem*> Pieces(GameManager* game) {
    std::vector<LayerImageItem*> out;
    for (const auto& piece : game->Picture()->GetImages()) out.push_back(piece.get());
    return out;
  }
  static std::vector<int> HistoryKeys(const WorkData& work) {
    std::vector<int> keys;
    for (const auto& [key, position] : *work.History) keys.push_back(key);
    return keys;
  }
  // Fills the first unfilled piece of the selected colour as a tap does.
  static LayerImageItem* TapNext(GameManager* game) {
    for (LayerImageItem* piece : Pieces(game)) {
      if (!piece->IsComplete && piece->SymbolItem() == game->CurrentSelectedSymbol()) {
        game->TryClick(piece, false, false, false, false);
        return piece;
      }
    }
    return nullptr;
  }
  // Runs frames until every save has ended and its files were written.
  bool SavesSettle(GameManager* game) {
    return zelvo_test::RunFramesSettled(frames(), app(), [game] { return !game->Saving(); }, 600) &&
           zelvo_test::SettleRealWork(frames(), app());
  }
  // The analytics parameters of the last event of that id ("" when none).
  std::string LastEvent(const std::string& id) const {
    std::string json;
    for (const auto& [name, args] : Sent())
      if (name == id) json = args;
    return json;
  }
  static bool HasReminderScreenshot() {
    for (const auto& [id, png] : platform::ScreenshotSaver::Screenshots())
      if (id == "grid") return true;
    return false;
  }

  std::shared_ptr<engine::GameObject> m_hub;
  std::shared_ptr<engine::GameObject> m_data;
  std::shared_ptr<works::SavedWorksList> m_index;
  engine::Subscription m_saved;
  int m_saves = 0;
  std::vector<std::shared_ptr<engine::GameObject>> m_scene;
  engine::Camera* m_photoCamera = nullptr;
};

TEST_F(GameManagerTest, ANewWorkOpensWithItsFirstColourAndTheOpenedEvent) {
  auto work = Work(25, 3);
  GameManager* game = Open(work, "daily");

  EXPECT_FALSE(game->IsLoadedCompleted());
  EXPECT_EQ(work->AssetImageInstance(), game->Picture());
  EXPECT_EQ(work->TotalCount(), 25);
  ASSERT_NE(game->CurrentSelectedSymbol(), nullptr);
  EXPECT_EQ(game->CurrentSelectedSymbol(), game->Picture()->GetSymbols().front().get());
  EXPECT_EQ(GameManager::OpenedFrom(), "daily");
  const std::string opened = LastEvent("picture_opened");
  EXPECT_NE(opened.find(R"("picture_id":"grid")"), std::string::npos) << opened;
  EXPECT_NE(opened.find(R"("status":"new")"), std::string::npos) << opened;
  EXPECT_NE(opened.find(R"("source":"daily")"), std::string::npos) << opened;
  EXPECT_NE(opened.find(R"("pieces":"25")"), std::string::npos) << opened;
  EXPECT_EQ(m_saves, 0) << "opening writes nothing";
}

TEST_F(GameManagerTest, AnEmptySourceKeepsThePreviousOneAndTheFirstIsLibrary) {
  EXPECT_EQ(GameManager::OpenedFrom(), "library");
  GameManager::OpenedFrom() = "news";
  Open(Work(4, 2), "");
  EXPECT_EQ(GameManager::OpenedFrom(), "news");
}

// The history's valid keys are filled in its order, the others dropped
// before anything is saved; completion is judged on what is left.
TEST_F(GameManagerTest, HistoryReplayFillsValidKeysAndDropsTheRest) {
  // 3 + 2 invalid keys on a 5-piece picture: counted as long as the picture
  // it would leave the player on the white overlay of a complete picture.
  auto work = Work(5, 2, {3, -1, 0, 5000, 4});
  GameManager* game = Open(work);

  EXPECT_EQ(HistoryKeys(*work), (std::vector<int>{3, 0, 4}));
  EXPECT_FALSE(game->IsLoadedCompleted()) << "two pieces are still to fill";
  EXPECT_FALSE(work->Completed);
  const auto pieces = Pieces(game);
  EXPECT_TRUE(pieces[3]->IsComplete && pieces[0]->IsComplete && pieces[4]->IsComplete);
  EXPECT_FALSE(pieces[1]->IsComplete || pieces[2]->IsComplete);
  EXPECT_EQ(game->Picture()->ItemsColoredCount(), 3);
  EXPECT_NE(LastEvent("picture_opened").find(R"("status":"continued")"), std::string::npos);
  // Colour 0 (pieces 0, 2, 4) has one piece left: it is still the first unfinished one.
  EXPECT_EQ(game->CurrentSelectedSymbol(), pieces[2]->SymbolItem());
}

TEST_F(GameManagerTest, AFullHistoryCompletesOnEntryWithoutTheOpenedEvent) {
  int completions = 0;
  auto sub = GameManager::OnColoringComplete().Subscribe([&](const WorkDataPtr&) { ++completions; });
  auto work = Work(4, 2, {0, 1, 2, 3});
  GameManager* game = Open(work);
  frames().RunFrames(3);
  EXPECT_TRUE(game->IsLoadedCompleted());
  EXPECT_TRUE(work->Completed);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(LastEvent("picture_opened"), "");
}

// A completed work whose history lost entries is repaired and then takes the
// complete-on-entry path: its final save runs.
TEST_F(GameManagerTest, ARepairedShortHistoryOfACompletedWorkTakesTheCompletePath) {
  auto work = Work(4, 2, {2, 0}, /*completed=*/true);
  GameManager* game = Open(work);
  EXPECT_TRUE(game->IsLoadedCompleted());
  EXPECT_EQ(HistoryKeys(*work), (std::vector<int>{2, 0, 1, 3}));
  for (LayerImageItem* piece : Pieces(game)) EXPECT_TRUE(piece->IsComplete);
  ASSERT_TRUE(SavesSettle(game));
  frames().RunFrames(2);
  ASSERT_TRUE(SavesSettle(game));
  EXPECT_EQ(m_saves, 1) << "the completed picture's final save";
}

TEST_F(GameManagerTest, SelectingTheNextNumberAfterAFinishedColourCountsASequence) {
  auto work = Work(6, 3);
  GameManager* game = Open(work);
  const auto& symbols = game->Picture()->GetSymbols();
  LayerSymbolItem* first = symbols[0].get();
  LayerSymbolItem* second = symbols[1].get();
  LayerSymbolItem* third = symbols[2].get();
  ASSERT_EQ(game->CurrentSelectedSymbol(), first);
  TapNext(game);
  TapNext(game);
  EXPECT_TRUE(first->IsComplete);
  EXPECT_EQ(game->CurrentSelectedSymbol(), first) << "finishing a colour selects no other";
  game->OnSelectedSymbol(third);  // a skip: no sequence
  EXPECT_EQ(work->MaxSymbolCount, 0);
  game->OnSelectedSymbol(first);
  game->OnSelectedSymbol(second);
  EXPECT_EQ(work->MaxSymbolCount, 1);
}

TEST_F(GameManagerTest, ATapFillsTheUnfilledPieceOfTheSelectedColourUnderThePointer) {
  auto work = Work(4, 2);
  GameManager* game = Open(work);
  frames().RunFrames(2);
  const auto pieces = Pieces(game);
  engine::Camera* camera = game->ZoomCameraPtr()->CameraPtr();
  auto tapOn = [&](LayerImageItem* piece) {
    const engine::Vector3 at = camera->WorldToScreenPoint(piece->transform()->position());
    engine::testing::InputInjector::MouseMove({at.x, at.y});
    frames().RunFrames(1);
    game->CheckClickItem();
  };
  // Piece 1 is of the other colour: nothing happens.
  tapOn(pieces[1]);
  EXPECT_FALSE(pieces[1]->IsComplete);
  tapOn(pieces[0]);
  EXPECT_TRUE(pieces[0]->IsComplete);
  EXPECT_EQ(HistoryKeys(*work), (std::vector<int>{0}));
  tapOn(pieces[0]);
  EXPECT_EQ(game->Picture()->ItemsColoredCount(), 1) << "a filled piece is not counted again";
}

// The debug cheat on a half-coloured picture: every remaining piece once,
// each colour's count up to its pieces, and the picture completes.
TEST_F(GameManagerTest, TheCheatFillsTheRestOfThePictureOnceAndCompletesIt) {
  auto work = Work(6, 2);
  GameManager* game = Open(work);
  int completed = 0;
  auto s = GameManager::OnColoringComplete().Subscribe([&](const WorkDataPtr&) { ++completed; });
  TapNext(game);
  TapNext(game);
  ASSERT_EQ(game->Picture()->ItemsColoredCount(), 2);
  // Without the cheat on (a release build) nothing happens.
  config.CheatColoring = false;
  game->CheatClicked();
  EXPECT_EQ(game->Picture()->ItemsColoredCount(), 2);
  config.CheatColoring = true;
  game->CheatClicked();
  for (LayerImageItem* piece : Pieces(game)) EXPECT_TRUE(piece->IsComplete);
  EXPECT_EQ(game->Picture()->ItemsColoredCount(), 6);
  for (const auto& symbol : game->Picture()->GetSymbols()) {
    EXPECT_EQ(symbol->ItemsColored(), symbol->ItemsAllCount());
    EXPECT_TRUE(symbol->IsComplete);
  }
  std::vector<int> keys = HistoryKeys(*work);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<int>{0, 1, 2, 3, 4, 5})) << "each piece's step once";
  EXPECT_TRUE(work->Completed);
  EXPECT_TRUE(frames().RunUntil([&] { return completed == 1; }, 10));
}

// The first fill saves with a preview, the next nine do not, the eleventh does.
TEST_F(GameManagerTest, AutosaveAfterTheFirstFillAndEveryTenthWithPreviewAndReminder) {
  auto work = Work(64, 1);
  GameManager* game = Open(work);
  TapNext(game);
  ASSERT_TRUE(SavesSettle(game));
  EXPECT_EQ(m_saves, 1);
  EXPECT_TRUE(m_index->IsHaveSaves("grid", true));
  for (int i = 0; i < 9; ++i) TapNext(game);
  ASSERT_TRUE(SavesSettle(game));
  EXPECT_EQ(m_saves, 1);
  TapNext(game);
  ASSERT_TRUE(SavesSettle(game));
  EXPECT_EQ(m_saves, 2);
  EXPECT_FALSE(HasReminderScreenshot()) << "the reminder screenshot waits for the sixth preview";
  for (int save = 3; save <= 6; ++save) {
    for (int i = 0; i < 10; ++i) TapNext(game);
    ASSERT_TRUE(SavesSettle(game));
    EXPECT_EQ(m_saves, save);
  }
  frames().RunFrames(3);
  ASSERT_TRUE(SavesSettle(game));
  EXPECT_TRUE(HasReminderScreenshot()) << "the sixth forced preview save refreshes the reminder";
}

// A fill made while a save runs is written by the next save; a save asked
// for during another runs after it.
TEST_F(GameManagerTest, AFillDuringASaveIsNeverLost) {
  auto work = Work(16, 1);
  GameManager* game = Open(work);
  TapNext(game);  // the first fill starts a save with a preview
  ASSERT_TRUE(game->Saving());
  TapNext(game);  // while it runs
  EXPECT_TRUE(game->IsChangedWork());
  auto back = game->SaveWork(false, false);
  ASSERT_TRUE(SavesSettle(game));
  ASSERT_TRUE(frames().RunUntil([&] { return back.IsCompleted(); }, 100));
  ASSERT_TRUE(SavesSettle(game));
  EXPECT_EQ(m_saves, 2) << "the second save ran after the first";
  EXPECT_FALSE(game->IsChangedWork());

  // The record as written holds both fills.
  auto stored = m_index->Load(work->ProgressPath);
  ASSERT_TRUE(frames().WaitFor([&] { return stored.IsCompleted(); }));
  WorkDataPtr record = std::move(stored).Result();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->ProgressCount(), 2);
}

TEST_F(GameManagerTest, BackToMenuSavesOnceAndOnlyWhatChanged) {
  auto work = Work(16, 1);
  GameManager* game = Open(work);
  TapNext(game);
  ASSERT_TRUE(SavesSettle(game));
  ASSERT_EQ(m_saves, 1);
  // No change since that save: back writes nothing.
  game->UIBackToMenu();
  game->UIBackToMenu();
  ASSERT_TRUE(SavesSettle(game));
  EXPECT_EQ(m_saves, 1);
}

TEST_F(GameManagerTest, BackToMenuWritesAChangedWork) {
  auto work = Work(16, 1);
  GameManager* game = Open(work);
  TapNext(game);
  ASSERT_TRUE(SavesSettle(game));
  TapNext(game);
  game->UIBackToMenu();
  game->UIBackToMenu();
  ASSERT_TRUE(SavesSettle(game));
  EXPECT_EQ(m_saves, 2) << "pressed twice: one save";
}

// The replay refills the pieces in the player's order, about 0.2 s apart for
// a short history, and a stop fills the rest at once.
TEST_F(GameManagerTest, PaintReplayRefillsInThePlayersOrderOverItsDuration) {
  const std::vector<int> order{7, 2, 9, 0, 5, 1, 8, 3, 6, 4};
  auto work = Work(10, 2, order);
  GameManager* game = Open(work);
  const auto pieces = Pieces(game);
  std::vector<int> seen;
  auto replay = game->ShowPaintAnimation(5.0f);
  EXPECT_TRUE(game->IsPaintingAnimationCoroutine());
  const float start = engine::Time::time();
  float lastFill = start;
  ASSERT_TRUE(frames().RunUntil(
      [&] {
        for (int key : order)
          if (pieces[static_cast<std::size_t>(key)]->IsHidden() &&
              std::find(seen.begin(), seen.end(), key) == seen.end()) {
            seen.push_back(key);
            lastFill = engine::Time::time();
          }
        return replay.IsCompleted();
      },
      600));
  EXPECT_EQ(seen, order);
  EXPECT_NEAR(lastFill - start, 2.0f, 0.2f);
  EXPECT_FALSE(game->IsPaintingAnimationCoroutine());
}

TEST_F(GameManagerTest, StoppingTheReplayFillsTheRestAtOnce) {
  std::vector<int> order(100);
  for (int i = 0; i < 100; ++i) order[static_cast<std::size_t>(i)] = 99 - i;
  auto work = Work(100, 3, order);
  GameManager* game = Open(work);
  auto replay = game->ShowPaintAnimation(5.0f);
  frames().RunFrames(60);  // 1 s of 5
  EXPECT_FALSE(replay.IsCompleted());
  game->StopPaintAnimation(false);
  frames().RunFrames(4);
  EXPECT_TRUE(replay.IsCompleted());
  for (LayerImageItem* piece : Pieces(game)) EXPECT_TRUE(piece->IsHidden());
}

TEST_F(GameManagerTest, AReplayOfAnEmptyHistoryGreysAndEndsAtOnce) {
  GameManager* game = Open(Work(4, 2));
  auto replay = game->ShowPaintAnimation(5.0f);
  EXPECT_TRUE(replay.IsCompleted());
  EXPECT_FALSE(game->IsPaintingAnimationCoroutine());
}

// A replay drawn into the photo camera's texture goes on after a preview
// photo: the photo camera gets its target back.
TEST_F(GameManagerTest, APhotoDuringAReplayLeavesTheReplayTargetInPlace) {
  GameManager* game = Open(Work(9, 3, {0, 1, 2}));
  auto replayTarget = engine::RenderTexture::Create(64, 64);
  m_photoCamera->SetTargetTexture(replayTarget);
  auto photo = game->GetScreenshotFromCurrentWork();
  ASSERT_TRUE(frames().RunUntil([&] { return photo.IsCompleted(); }, 10));
  core::TexturePtr texture = std::move(photo).Result();
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->width(), colouring::PicturePhotographer::PHOTO_SIZE);
  core::TexturesPoolsController::ReleaseTexture(texture);
  EXPECT_EQ(m_photoCamera->targetTexture(), replayTarget);
}

}  // namespace
