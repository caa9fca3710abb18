/*
 * Builds a small playable colouring scene for tests and offers helpers to fill it and look into
 * it. SetUp prepares the services that the controller works with, Work makes a picture with a
 * chosen history, and Open wires cameras, anchors and controller together and runs frames until
 * the work is ready. The scene's objects are owned by the fixture, and the tests get raw pointers
 * that are valid until TearDown. Call Work first and Open with its result; beforeInit, if used,
 * has to be set before Open.
 */
#pragma once
// The colouring scene's controller in a test: a grid picture built from an
// SVG, a work of it with a given history, and the scene's cameras, anchors
// and controller opening that work, over the analytics hub, the data manager,
// the reminder screenshots and the saved-works index.

#include <gtest/gtest.h>

#include <functional>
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
#include "engine/package/asset_package.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"
#include "platform/event_manager.h"
#include "platform/gdpr_manager.h"
#include "platform/screenshot_saver.h"
#include "tests/platform/platform_support.h"
#include "tests/support/picture_test_support.h"
#include "works/saved_works_list.h"
#include "works/work_data.h"

namespace colouring_test {

using colouring::GameManager;
using colouring::LayerImageItem;
using colouring::LayerSymbolItem;
using works::WorkData;
using works::WorkDataPtr;

// A picture of `pieces` equal squares in a grid, piece i of colour i % colours.
inline std::shared_ptr<engine::AssetPackage> GridPackage(int pieces, int colours) {
  // Indexed by i % colours, so `colours` has to be from 1 to 6: zero would divide by zero and more
  // would read past the end.
  static const char* fills[] = {"#e53935", "#43a047", "#1e88e5", "#fdd835", "#8e24aa", "#fb8c00"};
  const int side = 1;
  // Ends as the smallest grid width that holds all pieces: 4 pieces give 2 columns, 5 give 3, and
  // 0 or 1 leave it at 1.
  int columns = 1;
  while (columns * columns < pieces) ++columns;
  std::ostringstream svg;
  svg << R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">)";
  const double cell = 100.0 / columns;
  for (int i = 0; i < pieces; ++i) {
    // For 4 pieces a cell is 50 units, so piece 3 starts at (50, 50). Its square is drawn at (51,
    // 51) with a side of 48, which leaves a gap of 2 units between neighbours.
    const double x = (i % columns) * cell, y = (i / columns) * cell;
    svg << "<rect x=\"" << x + 1 << "\" y=\"" << y + 1 << "\" width=\"" << cell * side - 2 << "\" height=\""
        << cell * side - 2 << "\" fill=\"" << fills[i % colours] << "\"/>";
  }
  svg << "</svg>";
  const kit::BuiltPicture picture = package_test::BuildSvg(svg.str(), "grid");
  // The picture is written to bytes and loaded back, so the tests go through the package loader
  // and not around it.
  const auto bytes = engine::package::WritePackage(picture.package);
  return engine::AssetPackage::LoadFromMemory(bytes, "grid");
}

class GameSceneTest : public platform_test::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    // Set before any test can load a package, as Work does.
    engine::AssetPackage::SetBinder(&colouring::AssetImage::Bind);
    platform::GdprManager::Accepted = true;
    m_hub = engine::GameObject::Create("EventManager");
    m_hub->AddComponent<platform::EventManager>();
    m_data = engine::GameObject::Create("DataManager");
    m_data->AddComponent<catalogue::DataManager>();
    auto screenshots = platform::ScreenshotSaver::Init();
    // The screenshots and then the index start up over several frames. Each is awaited, so a test
    // begins with both ready.
    ASSERT_TRUE(frames().WaitFor([&] { return screenshots.IsCompleted(); }));
    m_index = std::make_shared<works::SavedWorksList>();
    auto init = m_index->Init();
    ASSERT_TRUE(frames().WaitFor([&] { return init.IsCompleted(); }));
    // Subscribed after the index has been initialised, so the count starts at 0 for the test's own
    // updates.
    m_saved = m_index->OnWorkUpdated.Subscribe([this](const WorkDataPtr&) { ++m_saves; });
  }
  void TearDown() override {
    // The order matters: first the callback that writes to this fixture, then the scene, then the
    // services it used. One frame runs while the index still exists, so that whatever the removal
    // leaves for the next frame can finish.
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
    // The history and the completed flag are set independently. Work(4, 2, {0, 1}) is half filled,
    // and passing completed=true does not fill the rest.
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
    // Off until a picture or a replay needs it; tests check that it is off again afterwards.
    m_photoCamera->SetEnabled(false);
    auto* photographer = photoObject->AddComponent<colouring::PicturePhotographer>();
    photographer->m_photoCamera = engine::Ref(m_photoCamera);
    photographer->m_mainCamera = engine::Ref(camera);
    auto replayObject = Keep(engine::GameObject::Create("ReplayCamera"));
    replayObject->AddComponent<engine::Camera>();
    auto* replay = replayObject->AddComponent<colouring::ReplayCam>();
    auto global = Keep(engine::GameObject::CreateWith<engine::ui::RectTransform>("GlobalCenter"));
    // Not passed to Keep, since its parent, which is kept, holds it.
    auto center = engine::GameObject::CreateWith<engine::ui::RectTransform>("Center", global->transform());

    auto controller = Keep(engine::GameObject::Create("GameManager"));
    auto* game = controller->AddComponent<GameManager>();
    game->m_zoomCamera = engine::Ref(zoom);
    game->m_picturePhotographer = engine::Ref(photographer);
    game->m_replayCamera = engine::Ref(replay);
    game->m_globalCenter = engine::Ref(static_cast<engine::ui::RectTransform*>(global->transform()));
    game->m_center = engine::Ref(static_cast<engine::ui::RectTransform*>(center->transform()));
    // The last chance to change the controller: its references are set by now, but it has not seen
    // the work yet.
    if (beforeInit) beforeInit(*game);
    game->Init(work, from);
    // A timeout is recorded as a failure without stopping, so the caller still gets a non-null
    // controller that may not be inited.
    EXPECT_TRUE(frames().RunUntil([game] { return game->IsInited(); }, 300));
    return game;
  }

  // Shares ownership with the fixture, which keeps the raw component pointers usable until
  // TearDown clears the list.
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
    // Returns null when the selected colour has no unfilled piece left. The piece is returned
    // whatever TryClick made of it, so a test should check IsComplete itself.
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
    // First the controller must stop saving, then the file work must drain. If the first wait
    // times out, the second is skipped and the result is false.
    return zelvo_test::RunFramesSettled(frames(), app(), [game] { return !game->Saving(); }, 600) &&
           zelvo_test::SettleRealWork(frames(), app());
  }
  // The analytics parameters of the last event of that id ("" when none).
  std::string LastEvent(const std::string& id) const {
    std::string json;
    // The loop runs to the end without a break, so a later event with the same id replaces an
    // earlier one.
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
  // Borrowed from the kept PhotoCamera object: null before Open, and after a second Open it points
  // to the newer camera.
  engine::Camera* m_photoCamera = nullptr;
  // Completes the scene before the controller opens its work.
  std::function<void(GameManager&)> beforeInit;
};

}  // namespace colouring_test
