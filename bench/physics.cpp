// Overlap queries against a picture of 5,000 pieces: the tap test's query,
// and what a moved piece and a panned or zoomed picture cost.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/log.h"
#include "engine/object.h"
#include "engine/physics/layer_mask.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/physics3d.h"

namespace {

using engine::Vector2;
using engine::Vector3;

constexpr int kColumns = 100;
constexpr int kRows = 50;
constexpr float kCell = 0.2f;  // a 20 x 10 picture

// One piece's outline in its own space: a cell with wobbly sides (four
// points a side); every fifth piece has a notch cut into its top, so it is
// concave, and every seventh a hole.
std::vector<std::vector<Vector2>> PieceOutline(std::mt19937& rng, int index) {
  std::uniform_real_distribution<float> wobble(-0.015f, 0.015f);
  const float lo = 0.01f, hi = kCell - 0.01f;
  std::vector<Vector2> outer;
  auto side = [&](Vector2 a, Vector2 b) {
    for (int i = 0; i < 4; ++i) {
      const float t = static_cast<float>(i) / 4.0f;
      Vector2 p = a + (b - a) * t;
      if (i > 0) p += Vector2(wobble(rng), wobble(rng));
      outer.push_back(p);
    }
  };
  side({lo, lo}, {hi, lo});
  side({hi, lo}, {hi, hi});
  if (index % 5 == 0) {
    // Top side with a notch down to the middle.
    outer.push_back({hi, hi});
    outer.push_back({kCell * 0.6f, hi});
    outer.push_back({kCell * 0.6f, kCell * 0.5f});
    outer.push_back({kCell * 0.4f, kCell * 0.5f});
    outer.push_back({kCell * 0.4f, hi});
  } else {
    side({hi, hi}, {lo, hi});
  }
  side({lo, hi}, {lo, lo});
  std::vector<std::vector<Vector2>> paths{outer};
  if (index % 7 == 0)
    paths.push_back({{kCell * 0.2f, kCell * 0.15f}, {kCell * 0.35f, kCell * 0.15f},
                     {kCell * 0.35f, kCell * 0.3f}, {kCell * 0.2f, kCell * 0.3f}});
  return paths;
}

// The picture as the game builds it: a root, a piece object per piece at
// z = 1, the polygon collider on a child of the piece (2D), or a mesh
// collider on the piece itself (3D).
struct Picture {
  std::shared_ptr<engine::GameObject> root;
  std::vector<engine::GameObject*> pieces;

  explicit Picture(bool meshColliders) {
    engine::Log::SetStderr(false);
    root = engine::GameObject::Create("picture");
    root->transform()->SetPosition(Vector3(-10, -5, 0));
    std::mt19937 rng(42);
    for (int i = 0; i < kColumns * kRows; ++i) {
      auto piece = engine::GameObject::Create("piece", root->transform());
      piece->SetLayer(engine::kLayerImageLayer);
      piece->transform()->SetLocalPosition(
          Vector3(static_cast<float>(i % kColumns) * kCell, static_cast<float>(i / kColumns) * kCell, 1));
      const auto paths = PieceOutline(rng, i);
      if (meshColliders) {
        // A fan over the outer path; good enough for the query's cost.
        const auto& outer = paths[0];
        std::vector<std::uint32_t> tris;
        for (std::uint32_t k = 1; k + 1 < outer.size(); ++k) tris.insert(tris.end(), {0, k, k + 1});
        piece->AddComponent<engine::MeshCollider>()->SetMesh(std::span<const Vector2>(outer), tris);
      } else {
        auto collider = engine::GameObject::Create("collider", piece->transform());
        collider->SetLayer(engine::kLayerImageLayer);
        auto* c = collider->AddComponent<engine::PolygonCollider2D>();
        c->SetPathCount(static_cast<int>(paths.size()));
        for (std::size_t p = 0; p < paths.size(); ++p) c->SetPath(static_cast<int>(p), paths[p]);
      }
      pieces.push_back(piece.get());
    }
  }
};

Picture& Pieces2D() {
  static Picture picture(false);
  return picture;
}

std::vector<Vector2> TapPoints() {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> x(-10.5f, 10.5f), y(-5.5f, 5.5f);
  std::vector<Vector2> points(4096);
  for (auto& p : points) p = {x(rng), y(rng)};
  return points;
}

void BM_OverlapCircle5000(benchmark::State& state) {
  Pieces2D();
  static const std::vector<Vector2> points = TapPoints();
  const float radius = static_cast<float>(state.range(0)) / 100.0f;
  const engine::LayerMask mask = engine::LayerMask::Of(engine::LayerMask::NameToLayer("LayerImage"));
  std::array<engine::Collider2D*, 10> hits{};
  std::size_t i = 0, found = 0;
  for (auto _ : state) {
    const Vector2 p = points[i++ & (points.size() - 1)];
    found += static_cast<std::size_t>(engine::Physics2D::OverlapCircleNonAlloc(p, radius, hits, mask));
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits/query"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OverlapCircle5000)->Arg(9)->Arg(30)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_OverlapSphere5000(benchmark::State& state) {
  static Picture picture(true);
  static const std::vector<Vector2> points = TapPoints();
  const float radius = static_cast<float>(state.range(0)) / 100.0f;
  const engine::LayerMask mask = engine::LayerMask::Of(engine::kLayerImageLayer);
  std::array<engine::Collider*, 10> hits{};
  std::size_t i = 0, found = 0;
  for (auto _ : state) {
    const Vector2 p = points[i++ & (points.size() - 1)];
    found += static_cast<std::size_t>(engine::Physics::OverlapSphereNonAlloc(Vector3(p.x, p.y, 1), radius, hits, mask));
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hits/query"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OverlapSphere5000)->Arg(9)->Arg(30)->Repetitions(5)->ReportAggregatesOnly(true);

// The first query of a frame compares every collider's transform chain with
// the one it last saw (nothing moved here).
void BM_TransformCheck5000(benchmark::State& state) {
  Pieces2D();
  for (auto _ : state) engine::Physics2D::SyncTransforms();
}
BENCHMARK(BM_TransformCheck5000)->Repetitions(5)->ReportAggregatesOnly(true);

// One piece moved: the check, the piece's new world shape, the grid rebuilt,
// then a query.
void BM_MoveOnePieceThenQuery5000(benchmark::State& state) {
  Picture& picture = Pieces2D();
  std::array<engine::Collider2D*, 10> hits{};
  int k = 0;
  for (auto _ : state) {
    engine::GameObject* piece = picture.pieces[static_cast<std::size_t>(k++ % kColumns)];
    Vector3 p = piece->transform()->localPosition();
    p.z = p.z == 1 ? 1.001f : 1;
    piece->transform()->SetLocalPosition(p);
    engine::Physics2D::SyncTransforms();
    benchmark::DoNotOptimize(engine::Physics2D::OverlapCircleNonAlloc({0, 0}, 0.3f, hits));
  }
}
BENCHMARK(BM_MoveOnePieceThenQuery5000)->Repetitions(5)->ReportAggregatesOnly(true);

// The picture's root panned and zoomed: the check of every collider's
// placement below the root, no grid work, then a query carried into the
// root's space.
void BM_PanPictureThenQuery5000(benchmark::State& state) {
  Picture& picture = Pieces2D();
  engine::Transform* root = picture.root->transform();
  std::array<engine::Collider2D*, 10> hits{};
  int k = 0;
  for (auto _ : state) {
    const float step = static_cast<float>(k++ % 16) * 0.01f;
    root->SetPosition(Vector3(-10 + step, -5, 0));
    root->SetLocalScale(Vector3(1 + step, 1 + step, 1));
    engine::Physics2D::SyncTransforms();
    benchmark::DoNotOptimize(engine::Physics2D::OverlapCircleNonAlloc({0, 0}, 0.3f, hits));
  }
  root->SetPosition(Vector3(-10, -5, 0));
  root->SetLocalScale(Vector3(1, 1, 1));
}
BENCHMARK(BM_PanPictureThenQuery5000)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
