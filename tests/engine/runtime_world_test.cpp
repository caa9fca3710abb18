// A fresh App is a fresh world: what one run left in the engine is not seen
// by the next, and the next gets its own frame hooks and web worker.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/input/input_injector.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/physics/layer_mask.h"
#include "engine/physics/physics2d.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout_rebuilder.h"
#include "engine/ui/vertical_layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/web/web_request.h"
#include "tests/support/app_fixture.h"
#include "tests/support/test_http_server.h"

namespace {

using engine::KeyCode;
using engine::Vector2;
using Inject = engine::testing::InputInjector;

class RuntimeWorld : public zelvo_test::AppTest {
 protected:
  RuntimeWorld() : zelvo_test::AppTest("zelvo-world", /*quiet=*/true) {}

  // A canvas with a vertical layout group on it, and a child to lay out.
  static void MakeLaidOutCanvas() {
    auto canvas = engine::ui::CreateUIObject("Canvas");
    canvas->AddComponent<engine::ui::Canvas>();
    canvas->AddComponent<engine::ui::VerticalLayoutGroup>();
    engine::ui::CreateUIObject("Row", canvas->transform());
  }
  static void MakePiece() {
    auto piece = engine::GameObject::Create("Piece");
    const std::vector<Vector2> square = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    piece->AddComponent<engine::PolygonCollider2D>()->SetPoints(square);
  }
};

TEST_F(RuntimeWorld, ANewAppSeesNothingOfTheLastRunAndGetsItsOwnHooksAndWorker) {
  testsupport::TestHttpServer host;
  host.SetFile("slow", std::string(1000, 's'));
  host.SetMode(testsupport::Mode::Stall);

  // The first run: a canvas laid out, a collider, a key held, a log
  // listener, a renamed layer and a transfer in flight.
  int heard = 0;
  engine::Log::OnMessage().Add([&](engine::LogType, const std::string&, const std::string&) { ++heard; });
  MakeLaidOutCanvas();
  MakePiece();
  Inject::KeyDown(KeyCode::Space);
  ASSERT_TRUE(engine::LayerMask::SetLayerName(20, "Extra"));
  frames().RunFrames(1);
  ASSERT_EQ(engine::ui::Canvas::allCanvases().size(), 1u);
  ASSERT_GT(engine::ui::LayoutRebuilder::RebuildCount(), 0);
  ASSERT_EQ(engine::Physics2D::ColliderCount(), 1u);
  ASSERT_TRUE(engine::Input::GetKey(KeyCode::Space));
  auto request = engine::WebRequest::Get(host.BaseUrl() + "slow");
  request->Send();
  ASSERT_TRUE(frames().WaitFor([&] { return host.Count("slow") == 1; }, 10));
  EXPECT_EQ(engine::web::ActiveTransfers(), 1u);
  engine::Log::Error("first run");
  EXPECT_EQ(heard, 1);

  StopApp();
  // Its worker was joined with the App: the transfer ended, aborted.
  EXPECT_TRUE(request->IsDone());
  EXPECT_TRUE(request->IsNetworkError());
  EXPECT_EQ(request->error(), "Request aborted");

  StartApp();
  EXPECT_TRUE(engine::ui::Canvas::allCanvases().empty());
  EXPECT_EQ(engine::ui::LayoutRebuilder::RebuildCount(), 0);
  EXPECT_EQ(engine::Physics2D::ColliderCount(), 0u);
  EXPECT_EQ(engine::Physics2D::OverlapPoint({1, 1}), nullptr);
  EXPECT_EQ(engine::LayerMask::NameToLayer("Extra"), -1);
  EXPECT_EQ(engine::web::ActiveTransfers(), 0u);
  engine::Log::Error("second run");
  EXPECT_EQ(heard, 1);
  frames().RunFrames(1);
  EXPECT_FALSE(engine::Input::GetKey(KeyCode::Space));

  // The new App's hooks run: input arrives, layouts are rebuilt.
  MakeLaidOutCanvas();
  Inject::KeyDown(KeyCode::Return);
  frames().RunFrames(1);
  EXPECT_TRUE(engine::Input::GetKeyDown(KeyCode::Return));
  EXPECT_GT(engine::ui::LayoutRebuilder::RebuildCount(), 0);
  EXPECT_FALSE(engine::ui::LayoutRebuilder::HasDirty());

  // And requests go to a worker of its own.
  host.SetMode(testsupport::Mode::Normal);
  host.SetFile("fast", "ok");
  auto next = engine::WebRequest::Get(host.BaseUrl() + "fast");
  next->Send();
  ASSERT_TRUE(frames().WaitFor([&] { return next->IsDone(); }, 10));
  EXPECT_EQ(next->Text(), "ok");
}

}  // namespace
