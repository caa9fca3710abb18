// Circle and sphere overlap queries over colliders on scene objects.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/object.h"
#include "engine/physics/layer_mask.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/physics3d.h"
#include "physics_app_test.h"

namespace {

using engine::Collider;
using engine::Collider2D;
using engine::GameObject;
using engine::LayerMask;
using engine::MeshCollider;
using engine::Physics;
using engine::Physics2D;
using engine::PolygonCollider2D;
using engine::Vector2;
using engine::Vector3;

const LayerMask kImage = LayerMask::Of(engine::kLayerImageLayer);
const LayerMask kNumbers = LayerMask::Of(engine::kNumbersLayer);

std::vector<Vector2> Rect(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

class Physics2DTest : public input_physics_test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_EQ(Physics2D::ColliderCount(), 0u);
    // A plain square.
    square = Piece("square", {0, 0}, {Rect(0, 0, 2, 2)});
    // An L (concave), its notch at the upper right, placed by its object's position.
    ell = Piece("ell", {3, 0}, {{{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}});
    // A frame: a square with a square hole, wound the same way.
    frame = Piece("frame", {0, 4}, {Rect(0, 0, 4, 4), Rect(1, 1, 3, 3)});
    // A square on another layer, over the plain one.
    numbers = Piece("numbers", {0, 0}, {Rect(0.5f, 0.5f, 1.5f, 1.5f)}, engine::kNumbersLayer);
  }

  PolygonCollider2D* Piece(const std::string& name, Vector2 at, const std::vector<std::vector<Vector2>>& paths,
                           int layer = engine::kLayerImageLayer) {
    auto go = GameObject::Create(name);
    go->SetLayer(layer);
    go->transform()->SetPosition(Vector3(at.x, at.y, 1));
    auto* c = go->AddComponent<PolygonCollider2D>();
    c->SetPathCount(static_cast<int>(paths.size()));
    for (std::size_t i = 0; i < paths.size(); ++i) c->SetPath(static_cast<int>(i), paths[i]);
    return c;
  }

  std::vector<std::string> Query(Vector2 p, float r, LayerMask mask, std::size_t buffer = 10) {
    std::array<Collider2D*, 16> hits{};
    const int n = Physics2D::OverlapCircleNonAlloc(p, r, std::span<Collider2D*>(hits.data(), buffer), mask);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back(hits[static_cast<std::size_t>(i)]->name());
    return names;
  }

  // The names of the colliders within r of p, asked one by one, nearest
  // first (at most 16), as a query should answer.
  static std::vector<std::string> AskEach(const std::vector<PolygonCollider2D*>& pieces, Vector2 p, float r) {
    std::vector<std::pair<float, std::size_t>> near;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const float d = pieces[i]->DistanceTo(p);
      if (d <= r) near.push_back({d, i});
    }
    std::sort(near.begin(), near.end());
    std::vector<std::string> names;
    for (const auto& [d, i] : near) names.push_back(pieces[i]->name());
    if (names.size() > 16) names.resize(16);
    return names;
  }

  PolygonCollider2D* square = nullptr;
  PolygonCollider2D* ell = nullptr;
  PolygonCollider2D* frame = nullptr;
  PolygonCollider2D* numbers = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(Physics2DTest, TableOfPointsAndRadii) {
  struct Case {
    Vector2 p;
    float r;
    LayerMask mask;
    Names expect;
  } cases[] = {
      {{1, 1}, 0.1f, kImage, {"square"}},                          // inside
      {{2.4f, 1}, 0.7f, kImage, {"square", "ell"}},                // 0.4 and 0.6 away: nearest first
      {{2.4f, 1}, 0.5f, kImage, {"square"}},
      {{2.4f, 0.5f}, 0.7f, kImage, {"square", "ell"}},
      {{3.5f, 2.5f}, 0.1f, kImage, {"ell"}},                       // in the upright of the L
      {{5, 2}, 0.9f, kImage, {}},                                  // the L's notch: one unit from it
      {{5, 2}, 1.1f, kImage, {"ell"}},
      {{2, 6}, 0.9f, kImage, {}},                                  // the frame's hole: one unit from the ring
      {{2, 6}, 1.05f, kImage, {"frame"}},
      {{0.5f, 6}, 0.01f, kImage, {"frame"}},                       // in the ring
      {{1, 3.5f}, 0.6f, kImage, {"frame"}},                        // between square and frame: 1.5 and 0.5 away
      {{1, 3}, 1.2f, kImage, {"square", "frame"}},                 // 1 and 1 away: the older first
      {{1, 1}, 0.1f, kNumbers, {"numbers"}},                       // the mask picks the layer
      {{1, 1}, 0.1f, LayerMask::Everything(), {"square", "numbers"}},
      {{1, 1}, 0.1f, LayerMask::Nothing(), {}},
      {{1.8f, 1}, 0.1f, LayerMask::Everything(), {"square"}},      // outside the small square by 0.3
      {{1.8f, 1}, 0.35f, LayerMask::Everything(), {"square", "numbers"}},
      {{40, 40}, 5, LayerMask::Everything(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.p.x << ", " << c.p.y << ") r=" << c.r);
    EXPECT_EQ(Query(c.p, c.r, c.mask), c.expect);
  }
}

TEST_F(Physics2DTest, SmallBufferKeepsTheNearest) {
  // Near all four: square 0 (inside), numbers 0 (inside), ell 1.6 away, frame 2.5 away.
  EXPECT_EQ(Query({1.4f, 1.5f}, 3, LayerMask::Everything(), 10), (Names{"square", "numbers", "ell", "frame"}));
  EXPECT_EQ(Query({1.4f, 1.5f}, 3, LayerMask::Everything(), 3), (Names{"square", "numbers", "ell"}));
  EXPECT_EQ(Query({1.4f, 1.5f}, 3, LayerMask::Everything(), 1), (Names{"square"}));
  EXPECT_EQ(Query({1.4f, 1.5f}, 3, LayerMask::Everything(), 0), Names{});
  EXPECT_EQ(Physics2D::OverlapPoint({1, 1}, kNumbers), numbers);
  EXPECT_EQ(Physics2D::OverlapPoint({5, 2}), nullptr);
}

TEST_F(Physics2DTest, BadQueriesFindNothing) {
  EXPECT_EQ(Query({1, 1}, -1, LayerMask::Everything()), Names{});
  EXPECT_EQ(Query({NAN, 1}, 1, LayerMask::Everything()), Names{});
  EXPECT_EQ(Query({1, 1}, NAN, LayerMask::Everything()), Names{});
}

TEST_F(Physics2DTest, CollidersFollowTheirObjects) {
  EXPECT_EQ(Query({10, 10}, 0.1f, kImage), Names{});
  const auto rebuilds = Physics2D::GridRebuilds();
  // Queries without changes reuse the grid, across frames too.
  Query({1, 1}, 0.1f, kImage);
  frames().RunFrames(2);
  Query({1, 1}, 0.1f, kImage);
  EXPECT_EQ(Physics2D::GridRebuilds(), rebuilds);

  // Moved: found at the new place from the next frame on (or after a sync).
  ell->transform()->SetPosition(Vector3(9.5f, 9.5f, 1));
  frames().RunFrames(1);
  EXPECT_EQ(Query({10, 10}, 0.1f, kImage), Names{"ell"});
  EXPECT_EQ(Query({3.5f, 2.5f}, 0.1f, kImage), Names{});
  EXPECT_EQ(Physics2D::GridRebuilds(), rebuilds + 1);
  square->transform()->SetPosition(Vector3(20, 20, 1));
  Physics2D::SyncTransforms();
  EXPECT_EQ(Query({21, 21}, 0.1f, kImage), Names{"square"});

  // Through a parent: rotated a quarter turn and scaled by 2.
  auto parent = GameObject::Create("parent");
  parent->transform()->SetPosition(Vector3(30, 0, 0));
  auto child = GameObject::Create("child", parent->transform());
  child->SetLayer(engine::kLayerImageLayer);
  child->AddComponent<PolygonCollider2D>()->SetPoints(Rect(0, 0, 1, 1));
  frames().RunFrames(1);
  EXPECT_EQ(Query({30.5f, 0.5f}, 0.01f, kImage), Names{"child"});
  parent->transform()->SetLocalRotation(engine::Quaternion::Euler(0, 0, 90));
  parent->transform()->SetLocalScale(Vector3(2, 2, 2));
  frames().RunFrames(1);
  // The square now spans x 28..30, y 0..2.
  EXPECT_EQ(Query({29, 1}, 0.01f, kImage), Names{"child"});
  EXPECT_EQ(Query({30.5f, 0.5f}, 0.4f, kImage), Names{});
  EXPECT_EQ(Query({30.5f, 0.5f}, 0.6f, kImage), Names{"child"});
}

// A moved collider moves only its own entry of the grid, and queries find
// every collider where it is now: the answers equal those of asking each
// collider, through single moves, moves out of the grid and back, and many
// moves at once (which build the grid again). With no transform changed,
// nothing is looked at.
TEST_F(Physics2DTest, MovedCollidersAreFoundWhereTheyAre) {
  auto root = GameObject::Create("root");
  root->transform()->SetPosition(Vector3(100, 0, 0));
  std::vector<PolygonCollider2D*> pieces;
  for (int i = 0; i < 100; ++i) {
    auto go = GameObject::Create("g" + std::to_string(i), root->transform());
    go->SetLayer(engine::kLayerImageLayer);
    go->transform()->SetLocalPosition(Vector3(static_cast<float>(i % 10), static_cast<float>(i / 10), 0));
    auto* c = go->AddComponent<PolygonCollider2D>();
    c->SetPoints(Rect(0, 0, 0.8f, 0.8f));
    pieces.push_back(c);
  }
  EXPECT_EQ(Query({100.4f, 0.4f}, 0.01f, kImage), Names{"g0"});
  const engine::physics::GridStats built = Physics2D::GridStats();
  frames().RunFrames(3);
  EXPECT_EQ(Query({100.4f, 0.4f}, 0.01f, kImage), Names{"g0"});
  EXPECT_EQ(Physics2D::GridStats().checks, built.checks);

  pieces[0]->transform()->SetLocalPosition(Vector3(5.1f, 5.1f, 0));
  frames().RunFrames(1);
  EXPECT_EQ(Query({100.4f, 0.4f}, 0.01f, kImage), Names{});
  EXPECT_EQ(Query({105.5f, 5.5f}, 0.01f, kImage), (Names{"g0", "g55"}));
  EXPECT_EQ(Physics2D::GridStats().builds, built.builds);
  EXPECT_EQ(Physics2D::GridStats().moves, built.moves + 1);

  auto askEach = [&](Vector2 p, float r) { return AskEach(pieces, p, r); };
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> place(-4, 14), at(96, 114);
  for (int step = 0; step < 60; ++step) {
    const int count = step % 20 == 19 ? 40 : 1 + step % 3;
    for (int k = 0; k < count; ++k)
      pieces[rng() % pieces.size()]->transform()->SetLocalPosition(Vector3(place(rng), place(rng), 0));
    frames().RunFrames(1);
    for (int q = 0; q < 6; ++q) {
      const Vector2 p(at(rng), at(rng) - 100);
      SCOPED_TRACE(testing::Message() << "step " << step << " at (" << p.x << ", " << p.y << ")");
      const Names expect = askEach(p, 0.6f);
      EXPECT_EQ(Query(p, 0.6f, kImage, 16), expect);
    }
  }
  EXPECT_GT(Physics2D::GridStats().builds, built.builds);
  EXPECT_GT(Physics2D::GridStats().moves, built.moves + 40);
}

// Pieces under a picture root keep their grid in the root's space: moving,
// turning or scaling the root finds the same pieces at their new places
// with no grid work; an uneven or a flattening scale still answers as
// asking each piece does.
TEST_F(Physics2DTest, MovedAndScaledRootNeedsNoGridWork) {
  auto root = GameObject::Create("picture");
  root->transform()->SetPosition(Vector3(200, 0, 0));  // clear of the fixture's pieces
  std::vector<PolygonCollider2D*> pieces;
  for (int i = 0; i < 64; ++i) {
    auto go = GameObject::Create("p" + std::to_string(i), root->transform());
    go->SetLayer(engine::kLayerImageLayer);
    go->transform()->SetLocalPosition(Vector3(static_cast<float>(i % 8), static_cast<float>(i / 8), 1));
    auto* c = go->AddComponent<PolygonCollider2D>();
    c->SetPoints(Rect(0, 0, 0.8f, 0.8f));
    pieces.push_back(c);
  }
  auto askEach = [&](Vector2 p, float r) { return AskEach(pieces, p, r); };
  // The same local points asked through the root's placement.
  auto ask = [&](const char* what, bool gridStill) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> at(-0.5f, 8.5f);
    const engine::physics::GridStats before = Physics2D::GridStats();
    for (int q = 0; q < 40; ++q) {
      const Vector3 local(at(rng), at(rng), 0);
      const Vector3 world = root->transform()->TransformPoint(local);
      const Vector2 p(world.x, world.y);
      const float r = 0.05f + static_cast<float>(q % 4) * 0.3f;
      SCOPED_TRACE(testing::Message() << what << " at (" << p.x << ", " << p.y << ") r=" << r);
      EXPECT_EQ(Query(p, r, kImage, 16), askEach(p, r));
    }
    if (gridStill) {
      EXPECT_EQ(Physics2D::GridStats().builds, before.builds) << what;
      EXPECT_EQ(Physics2D::GridStats().moves, before.moves) << what;
    }
  };
  EXPECT_EQ(Query({200.4f, 0.4f}, 0.01f, kImage), Names{"p0"});
  ask("placed", true);
  const engine::physics::GridStats built = Physics2D::GridStats();

  // Panned: the piece under a local point is the one found there.
  root->transform()->SetPosition(Vector3(197, 2, 0));
  frames().RunFrames(1);
  EXPECT_EQ(Query({197 + 2.4f, 2 + 1.4f}, 0.01f, kImage), Names{"p10"});
  ask("moved", true);
  // Zoomed and turned.
  root->transform()->SetLocalScale(Vector3(2.5f, 2.5f, 1));
  root->transform()->SetLocalRotation(engine::Quaternion::Euler(0, 0, 30));
  frames().RunFrames(1);
  ask("scaled", true);
  root->transform()->SetLocalScale(Vector3(0.25f, 0.25f, 0.25f));
  frames().RunFrames(1);
  ask("shrunk", true);
  EXPECT_EQ(Physics2D::GridStats().builds, built.builds);
  EXPECT_EQ(Physics2D::GridStats().moves, built.moves);

  // Uneven: candidates by the widest reach, distances in world space.
  root->transform()->SetLocalScale(Vector3(3, 0.5f, 1));
  frames().RunFrames(1);
  ask("uneven", true);
  // Tilted out of the plane, or flattened: every piece asked in world space.
  root->transform()->SetLocalRotation(engine::Quaternion::Euler(40, 0, 0));
  frames().RunFrames(1);
  ask("tilted", true);
  root->transform()->SetLocalRotation(engine::Quaternion::Euler(0, 0, 0));
  root->transform()->SetLocalScale(Vector3(0, 1, 1));
  frames().RunFrames(1);
  ask("flat", true);
  EXPECT_EQ(Query(Vector2(root->transform()->position().x, 0.4f + root->transform()->position().y), 0.01f, kImage),
            (Names{"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7"}));
  root->transform()->SetLocalScale(Vector3(1, 1, 1));

  // A piece moved within the picture moves its own entry only; one taken
  // out of it goes to the world space.
  pieces[9]->transform()->SetLocalPosition(Vector3(20, 20, 1));
  frames().RunFrames(1);
  ask("one moved", false);
  EXPECT_EQ(Physics2D::GridStats().builds, built.builds);
  EXPECT_EQ(Physics2D::GridStats().moves, built.moves + 1);
  pieces[10]->transform()->SetParent(nullptr);
  frames().RunFrames(1);
  ask("one out", false);
  root->transform()->SetPosition(Vector3(250, 0, 0));
  frames().RunFrames(1);
  ask("out and moved", false);
  const Vector3 out = pieces[10]->transform()->position();
  EXPECT_EQ(Query(Vector2(out.x + 0.4f, out.y + 0.4f), 0.01f, kImage), Names{"p10"});
}

TEST_F(Physics2DTest, ActiveEnabledLayerAndShapeChanges) {
  EXPECT_EQ(Query({1, 1}, 0.1f, kImage), Names{"square"});
  square->gameObject()->SetActive(false);
  EXPECT_EQ(Query({1, 1}, 0.1f, kImage), Names{});
  square->gameObject()->SetActive(true);
  square->SetEnabled(false);
  EXPECT_EQ(Query({1, 1}, 0.1f, kImage), Names{});
  square->SetEnabled(true);
  EXPECT_EQ(Query({1, 1}, 0.1f, kImage), Names{"square"});

  // The layer is read when querying.
  square->gameObject()->SetLayer(engine::kNumbersLayer);
  EXPECT_EQ(Query({1, 1}, 0.1f, kImage), Names{});
  EXPECT_EQ(Query({1, 1}, 0.1f, kNumbers), (Names{"square", "numbers"}));
  square->gameObject()->SetLayer(engine::kLayerImageLayer);

  // A new shape takes effect at once.
  square->SetPoints(Rect(10, 10, 11, 11));
  EXPECT_EQ(Query({1, 1}, 0.1f, kImage), Names{});
  EXPECT_EQ(Query({10.5f, 10.5f}, 0.1f, kImage), Names{"square"});

  // A path with a point that is not finite is refused, with an error.
  {
    engine::Log::SetStderr(false);
    engine::LogCapture log;
    square->SetPoints({{{0, 0}, {NAN, 0}, {1, 1}}});
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "not finite"));
    engine::Log::SetStderr(true);
  }
  EXPECT_EQ(Query({10.5f, 10.5f}, 0.1f, kImage), Names{});

  // Destroyed: gone from the next query.
  engine::Destroy(ell->gameObject());
  EXPECT_EQ(Query({3.5f, 2.5f}, 0.1f, kImage), Names{});
  frames().RunFrames(1);
  EXPECT_EQ(Physics2D::ColliderCount(), 3u);
}

TEST_F(Physics2DTest, ColliderDistance) {
  EXPECT_FLOAT_EQ(ell->DistanceTo({5, 2}), 1);
  EXPECT_TRUE(frame->OverlapPoint({0.5f, 6}));
  EXPECT_FALSE(frame->OverlapPoint({2, 6}));
  EXPECT_EQ(frame->GetPath(1), Rect(1, 1, 3, 3));
  engine::Log::SetStderr(false);
  engine::LogCapture log;
  EXPECT_TRUE(frame->GetPath(2).empty());
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "out of range"));
  engine::Log::SetStderr(true);
}

// ---- 3D ----

class Physics3DTest : public input_physics_test::AppTest {
 protected:
  // A flat piece of two triangles at z = 1, as pieces lie.
  MeshCollider* Piece(const std::string& name, Vector2 at, float w, float h, int layer = engine::kLayerImageLayer) {
    auto go = GameObject::Create(name);
    go->SetLayer(layer);
    go->transform()->SetPosition(Vector3(at.x, at.y, 1));
    auto* c = go->AddComponent<MeshCollider>();
    const std::vector<Vector2> v = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    const std::vector<std::uint32_t> i = {0, 1, 2, 0, 2, 3};
    c->SetMesh(std::span<const Vector2>(v), i);
    return c;
  }
  std::vector<std::string> Query(Vector3 p, float r, LayerMask mask, std::size_t buffer = 10) {
    std::array<Collider*, 16> hits{};
    const int n = Physics::OverlapSphereNonAlloc(p, r, std::span<Collider*>(hits.data(), buffer), mask);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back(hits[static_cast<std::size_t>(i)]->name());
    return names;
  }
};

TEST_F(Physics3DTest, SphereOnThePiecesPlane) {
  Piece("a", {0, 0}, 2, 2);
  Piece("b", {2.5f, 0}, 2, 2);
  Piece("c", {0, 2.2f}, 2, 2);
  Piece("n", {0, 0}, 1, 1, engine::kNumbersLayer);
  ASSERT_EQ(Physics::ColliderCount(), 4u);
  struct Case {
    Vector3 p;
    float r;
    LayerMask mask;
    Names expect;
  } cases[] = {
      {{1, 1, 1}, 0.09f, kImage, {"a"}},
      {{2.3f, 1, 1}, 0.35f, kImage, {"b", "a"}},           // 0.2 and 0.3 away
      {{2.3f, 1, 1}, 0.25f, kImage, {"b"}},
      {{1.9f, 2.15f, 1}, 0.3f, kImage, {"c", "a"}},         // 0.05 and 0.15 away; b 0.6
      {{1, 1, 3}, 1.5f, kImage, {}},                        // above the plane by 2
      {{1, 1, 2.2f}, 1.5f, kImage, {"a"}},
      {{0.5f, 0.5f, 1}, 0.1f, kNumbers, {"n"}},
      {{0.5f, 0.5f, 1}, 0.1f, LayerMask::Everything(), {"a", "n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.p.x << ", " << c.p.y << ", " << c.p.z << ") r=" << c.r);
    EXPECT_EQ(Query(c.p, c.r, c.mask), c.expect);
  }
  EXPECT_EQ(Query({1.9f, 2.15f, 1}, 0.7f, kImage), (Names{"c", "a", "b"}));
  EXPECT_EQ(Query({1.9f, 2.15f, 1}, 0.7f, kImage, 2), (Names{"c", "a"}));
}

// A sphere reaches pieces under a moved, turned and scaled root by their
// world distance (nearest first), with no grid work.
TEST_F(Physics3DTest, PiecesUnderAMovedRoot) {
  auto root = GameObject::Create("picture");
  const std::vector<Vector2> v = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const std::vector<std::uint32_t> tris = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 3; ++i) {
    auto go = GameObject::Create("m" + std::to_string(i), root->transform());
    go->SetLayer(engine::kLayerImageLayer);
    go->transform()->SetLocalPosition(Vector3(static_cast<float>(2 * i), 0, 1));
    go->AddComponent<MeshCollider>()->SetMesh(std::span<const Vector2>(v), tris);
  }
  EXPECT_EQ(Query({2.5f, 0.5f, 1}, 0.1f, kImage), Names{"m1"});
  const engine::physics::GridStats built = Physics::GridStats();
  root->transform()->SetPosition(Vector3(10, 0, 0));
  root->transform()->SetLocalScale(Vector3(2, 2, 2));
  root->transform()->SetLocalRotation(engine::Quaternion::Euler(0, 0, 90));
  frames().RunFrames(1);
  // m1 now spans x 8..10, y 4..6 at z 2; m0 y 0..2, m2 y 8..10.
  EXPECT_EQ(Query({9, 5, 2}, 0.1f, kImage), Names{"m1"});
  EXPECT_EQ(Query({9, 5, 1}, 0.9f, kImage), Names{});
  EXPECT_EQ(Query({9, 3.2f, 2.5f}, 1.4f, kImage), (Names{"m1", "m0"}));  // 0.94 and 1.30 away
  EXPECT_EQ(Query({9, 3.2f, 2.5f}, 1.2f, kImage), Names{"m1"});
  EXPECT_EQ(Physics::GridStats().builds, built.builds);
  EXPECT_EQ(Physics::GridStats().moves, built.moves);
}

TEST_F(Physics3DTest, MovingAndBadMeshes) {
  MeshCollider* a = Piece("a", {0, 0}, 2, 2);
  EXPECT_EQ(Query({1, 1, 1}, 0.1f, kImage), Names{"a"});
  a->transform()->SetPosition(Vector3(5, 5, 1));
  frames().RunFrames(1);
  EXPECT_EQ(Query({1, 1, 1}, 0.1f, kImage), Names{});
  EXPECT_EQ(Query({6, 6, 1}, 0.1f, kImage), Names{"a"});

  engine::Log::SetStderr(false);
  engine::LogCapture log;
  const std::vector<Vector3> v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const std::vector<std::uint32_t> bad = {0, 1, 2, 0, 1, 7, 1};
  a->SetMesh(std::span<const Vector3>(v), bad);
  EXPECT_EQ(a->triangleCount(), 1u);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "whole triangles"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "left out"));
  engine::Log::SetStderr(true);
  EXPECT_EQ(Query({5.2f, 5.2f, 1}, 0.05f, kImage), Names{"a"});
  EXPECT_EQ(Query({5.9f, 5.9f, 1}, 0.05f, kImage), Names{});

  a->gameObject()->SetActive(false);
  EXPECT_EQ(Query({5.2f, 5.2f, 1}, 0.05f, kImage), Names{});
}

using LayerNames = input_physics_test::AppTest;

TEST_F(LayerNames, TableAndMasks) {
  EXPECT_EQ(LayerMask::NameToLayer("LayerImage"), 14);
  EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
  EXPECT_EQ(LayerMask::NameToLayer("nope"), -1);
  EXPECT_EQ(LayerMask::LayerToName(15), "Borders");
  EXPECT_EQ(LayerMask::GetMask({"LayerImage", "Numbers", "nope"}).value, (1u << 14) | (1u << 11));
  EXPECT_TRUE(LayerMask::SetLayerName(20, "Extra"));
  EXPECT_EQ(LayerMask::NameToLayer("Extra"), 20);
  EXPECT_TRUE(LayerMask::SetLayerName(21, "Extra"));  // a name belongs to one layer
  EXPECT_EQ(LayerMask::NameToLayer("Extra"), 21);
  EXPECT_EQ(LayerMask::LayerToName(20), "");
  EXPECT_FALSE(LayerMask::SetLayerName(32, "Out"));
  // A fresh App starts from the project's table again.
  StopApp();
  StartApp();
  EXPECT_EQ(LayerMask::NameToLayer("Extra"), -1);
  EXPECT_EQ(LayerMask::NameToLayer("LayerImage"), 14);
  EXPECT_FALSE(LayerMask::Of(-1).Contains(-1));
  EXPECT_TRUE(LayerMask::Of(31).Contains(31));
}

}  // namespace
