// Point-in-polygon with holes, distances, triangles and the grid.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "engine/physics/detail/overlap_geometry.h"
#include "engine/physics/detail/spatial_grid.h"

namespace {

using engine::physics::Box2;
using engine::physics::Box3;
using engine::physics::P2;
using engine::physics::P3;
using engine::physics::PolygonShape;
using engine::physics::TriangleShape;

PolygonShape Make(std::initializer_list<std::vector<P2>> paths) {
  PolygonShape p;
  for (const auto& path : paths) p.AddPath(path);
  p.Finish();
  return p;
}

// An L: concave, its notch at the upper right.
const std::vector<P2> kL = {{3, 0}, {6, 0}, {6, 1}, {4, 1}, {4, 3}, {3, 3}};
// A frame: outer square with a square hole; the hole wound the same way as the outer path.
const std::vector<P2> kOuter = {{0, 4}, {4, 4}, {4, 8}, {0, 8}};
const std::vector<P2> kHoleSame = {{1, 5}, {3, 5}, {3, 7}, {1, 7}};
const std::vector<P2> kHoleReversed = {{1, 5}, {1, 7}, {3, 7}, {3, 5}};

TEST(PolygonGeometry, DistanceToFilledRegion) {
  const PolygonShape l = Make({kL});
  const PolygonShape frame = Make({kOuter, kHoleSame});
  const PolygonShape frameReversed = Make({kOuter, kHoleReversed});
  // Island inside the hole of the frame.
  const PolygonShape island = Make({kOuter, kHoleSame, {{1.5f, 5.5f}, {2.5f, 5.5f}, {2.5f, 6.5f}, {1.5f, 6.5f}}});

  struct Case {
    const PolygonShape* poly;
    P2 p;
    float expectSq;
  } cases[] = {
      {&l, {3.5f, 2.5f}, 0},          // in the upright
      {&l, {5.5f, 0.5f}, 0},          // in the foot
      {&l, {5, 2}, 1},                // in the notch: one unit from both inner edges
      {&l, {4.5f, 1.5f}, 0.25f},      // in the notch near the corner
      {&l, {7, 0.5f}, 1},             // right of the foot
      {&l, {2, 4}, 2},                // beyond the top-left corner
      {&frame, {0.5f, 6}, 0},         // in the ring
      {&frame, {2, 6}, 1},            // centre of the hole: one unit from the hole's edges
      {&frame, {1.2f, 6}, 0.04f},     // in the hole near its left edge
      {&frameReversed, {2, 6}, 1},    // orientation of the hole does not matter
      {&frameReversed, {3.5f, 7.5f}, 0},
      {&frame, {2, 9}, 1},            // above the frame
      {&island, {2, 6}, 0},           // island in the hole is filled again
      {&island, {1.25f, 6}, 0.0625f}, // between the hole's edge and the island
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "p=(" << c.p.x << "," << c.p.y << ")");
    EXPECT_NEAR(c.poly->SquaredDistance(c.p), c.expectSq, 1e-5f);
    EXPECT_EQ(c.poly->Contains(c.p), c.expectSq == 0);
    // Within a limit: exact when inside the limit, above it otherwise.
    const float within = c.poly->SquaredDistanceWithin(c.p, 0.5f);
    if (c.expectSq <= 0.5f) EXPECT_NEAR(within, c.expectSq, 1e-5f);
    else EXPECT_GT(within, 0.5f);
  }
}

TEST(PolygonGeometry, ShortPathsAreIgnored) {
  PolygonShape p;
  p.AddPath(std::vector<P2>{{0, 0}, {1, 1}});
  EXPECT_EQ(p.EdgeCount(), 0u);
  EXPECT_TRUE(p.Bounds().IsEmpty());
  EXPECT_FALSE(p.Contains({0.5f, 0.5f}));
  EXPECT_GT(p.SquaredDistance({0.5f, 0.5f}), 1e30f);
}

// A star with many points and a star-shaped hole: big enough for the edge
// index, which must agree with the plain scan everywhere.
std::vector<P2> Star(int points, float inner, float outer, float cx, float cy, bool reverse) {
  std::vector<P2> out;
  for (int i = 0; i < points * 2; ++i) {
    const float a = 3.14159265f * static_cast<float>(i) / static_cast<float>(points);
    const float r = i % 2 ? inner : outer;
    out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  if (reverse) std::reverse(out.begin(), out.end());
  return out;
}

TEST(PolygonGeometry, EdgeIndexAgreesWithScan) {
  PolygonShape indexed, plain;
  for (PolygonShape* s : {&indexed, &plain}) {
    s->AddPath(Star(60, 6, 10, 0, 0, false));
    s->AddPath(Star(40, 2, 4, 0, 0, true));
  }
  indexed.Finish();
  ASSERT_TRUE(indexed.Indexed());
  ASSERT_FALSE(plain.Indexed());
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-12, 12);
  int inside = 0;
  for (int i = 0; i < 3000; ++i) {
    const P2 p{pos(rng), pos(rng)};
    ASSERT_EQ(indexed.Contains(p), plain.Contains(p)) << p.x << "," << p.y;
    inside += plain.Contains(p);
    const float exact = plain.SquaredDistance(p);
    ASSERT_NEAR(indexed.SquaredDistance(p), exact, 1e-4f);
    const float got = indexed.SquaredDistanceWithin(p, 0.25f);
    if (exact <= 0.25f) ASSERT_NEAR(got, exact, 1e-4f);
    else ASSERT_GT(got, 0.25f);
  }
  EXPECT_GT(inside, 300);  // the sample does reach the ring
  EXPECT_FALSE(indexed.Contains({0, 0}));  // the centre is in the hole
}

TEST(TriangleGeometry, IndexAgreesWithScan) {
  TriangleShape indexed, plain;
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> pos(0, 20), off(-0.5f, 0.5f);
  for (int i = 0; i < 200; ++i) {
    const P3 a{pos(rng), pos(rng), 1 + off(rng)};
    const P3 b{a.x + off(rng), a.y + off(rng), 1}, c{a.x + off(rng), a.y + off(rng), 1 + off(rng)};
    indexed.AddTriangle(a, b, c);
    plain.AddTriangle(a, b, c);
  }
  indexed.Finish();
  ASSERT_TRUE(indexed.Indexed());
  for (int i = 0; i < 2000; ++i) {
    const P3 p{pos(rng), pos(rng), 1 + off(rng)};
    const float exact = plain.SquaredDistance(p);
    ASSERT_NEAR(indexed.SquaredDistance(p), exact, 1e-4f);
    const float got = indexed.SquaredDistanceWithin(p, 0.09f);
    if (exact <= 0.09f) ASSERT_NEAR(got, exact, 1e-4f);
    else ASSERT_GT(got, 0.09f);
  }
}

TEST(TriangleGeometry, ClosestPoint) {
  const P3 a{0, 0, 1}, b{4, 0, 1}, c{0, 4, 1};
  struct Case {
    P3 p;
    P3 expect;
  } cases[] = {
      {{1, 1, 3}, {1, 1, 1}},       // above the face
      {{-1, -1, 1}, {0, 0, 1}},     // beyond vertex a
      {{6, -1, 1}, {4, 0, 1}},      // beyond vertex b
      {{2, -3, 1}, {2, 0, 1}},      // beyond edge ab
      {{3, 3, 1}, {2, 2, 1}},       // beyond the hypotenuse
      {{-2, 2, 0}, {0, 2, 1}},      // beyond edge ca, off the plane
  };
  for (const Case& cs : cases) {
    const P3 q = engine::physics::ClosestPointOnTriangle(cs.p, a, b, c);
    EXPECT_NEAR(q.x, cs.expect.x, 1e-5f);
    EXPECT_NEAR(q.y, cs.expect.y, 1e-5f);
    EXPECT_NEAR(q.z, cs.expect.z, 1e-5f);
  }
  // Degenerate triangles: a segment and a point.
  EXPECT_NEAR(engine::physics::SquaredDistanceToTriangle({1, 1, 0}, {0, 0, 0}, {2, 0, 0}, {4, 0, 0}), 1, 1e-5f);
  EXPECT_NEAR(engine::physics::SquaredDistanceToTriangle({1, 1, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}), 2, 1e-5f);
}

template <int D>
engine::physics::Box<D> RandomBox(std::mt19937& rng, float world, float maxSize) {
  std::uniform_real_distribution<float> pos(0, world), size(0, maxSize);
  engine::physics::Box<D> b;
  for (int a = 0; a < D; ++a) {
    b.min[a] = pos(rng);
    b.max[a] = b.min[a] + size(rng);
  }
  return b;
}

template <int D>
void CheckGridAgainstBruteForce(unsigned seed, std::size_t count, float maxSize, bool expectBig) {
  std::mt19937 rng(seed);
  std::vector<engine::physics::Box<D>> boxes;
  for (std::size_t i = 0; i < count; ++i) boxes.push_back(RandomBox<D>(rng, 100, maxSize));
  // A few huge entries and an empty one.
  engine::physics::Box<D> huge;
  for (int a = 0; a < D; ++a) {
    huge.min[a] = -10;
    huge.max[a] = 110;
  }
  boxes.push_back(huge);
  boxes.push_back(engine::physics::Box<D>::Empty());
  engine::physics::SpatialGrid<D> grid;
  grid.Build(boxes);
  EXPECT_EQ(grid.BigCount() >= 1, expectBig);
  for (int q = 0; q < 300; ++q) {
    const auto query = RandomBox<D>(rng, 110, q % 10 == 0 ? 40.0f : 4.0f);
    std::multiset<std::uint32_t> got;
    grid.Query(query, [&](std::uint32_t i) { got.insert(i); });
    std::multiset<std::uint32_t> want;
    for (std::uint32_t i = 0; i < boxes.size(); ++i)
      if (!boxes[i].IsEmpty() && boxes[i].Overlaps(query)) want.insert(i);
    ASSERT_EQ(got, want) << "query " << q;
  }
}

TEST(SpatialGrid, MatchesBruteForceOnceEach) {
  CheckGridAgainstBruteForce<2>(1, 2000, 3.0f, true);
  CheckGridAgainstBruteForce<2>(2, 50, 30.0f, false);  // coarse grid: the huge box fits in the cells
  CheckGridAgainstBruteForce<3>(3, 1000, 5.0f, true);
}

TEST(SpatialGrid, FlatAxisAndEmpty) {
  engine::physics::SpatialGrid<3> grid;
  grid.Build({});
  int visits = 0;
  Box3 everything{{-1e9f, -1e9f, -1e9f}, {1e9f, 1e9f, 1e9f}};
  grid.Query(everything, [&](std::uint32_t) { ++visits; });
  EXPECT_EQ(visits, 0);

  // Every box on the plane z = 1: one cell deep.
  std::vector<Box3> boxes;
  for (int i = 0; i < 100; ++i) {
    const float x = static_cast<float>(i % 10), y = static_cast<float>(i / 10);
    boxes.push_back(Box3{{x, y, 1}, {x + 1, y + 1, 1}});
  }
  grid.Build(boxes);
  std::set<std::uint32_t> got;
  grid.Query(Box3{{2.5f, 2.5f, 0}, {3.5f, 3.5f, 2}}, [&](std::uint32_t i) { got.insert(i); });
  EXPECT_EQ(got, (std::set<std::uint32_t>{22, 23, 32, 33}));
  got.clear();
  grid.Query(Box3{{2.5f, 2.5f, 1.5f}, {3.5f, 3.5f, 2}}, [&](std::uint32_t i) { got.insert(i); });
  EXPECT_TRUE(got.empty());

  // Boxes that are not finite are left out (and do not spoil the cells).
  boxes.push_back(Box3{{-INFINITY, 0, 0}, {1, 1, 1}});
  boxes.push_back(Box3{{NAN, 0, 0}, {1, 1, 1}});
  boxes.push_back(Box3{{-3e38f, -3e38f, 1}, {3e38f, 3e38f, 1}});
  grid.Build(boxes);
  got.clear();
  grid.Query(Box3{{2.5f, 2.5f, 0}, {3.5f, 3.5f, 2}}, [&](std::uint32_t i) { got.insert(i); });
  EXPECT_EQ(got, (std::set<std::uint32_t>{22, 23, 32, 33, 102}));
}

}  // namespace
