// Loading a package into scene objects: the template, placed copies, hit
// tests on the pieces' colliders, unloading and bad files.

#include <gtest/gtest.h>

#include <fstream>

#include "engine/render/vector_art_renderer.h"
#include "engine/package/asset_package.h"
#include "engine/physics/physics2d.h"
#include "engine/thread_pool.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_filter.h"
#include "tests/support/picture_test_support.h"

namespace package_test {
namespace {

using engine::AssetPackage;

// Writes the kit's drawing to a package file, loads it through AssetPackage while the app's frames
// run, and compares the scene objects with the data they came from. Load() gives most tests their
// package; from it LoadAsset hands out one inactive template and Instantiate builds active copies.
// Both are described by a PictureObjects whose vectors run parallel to the package data, so index
// i of a node or piece names the same thing on both sides. The remaining tests cover point and
// circle queries on the colliders, unloading, damaged input and the binder hook.
std::filesystem::path WritePackageFile(const std::filesystem::path& dir, const engine::package::PictureData& data,
                                       const char* name = "test.android.asc") {
  const auto bytes = engine::package::WritePackage(data);
  const auto path = dir / name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

// The loaded package's pieces, in the order of the drawing (kHitDrawing):
// 0 the background around everything, 1 the background inside the ring,
// 2 the background inside the framed square, 3 the "C", 4 the ring, 5 the
// disc, 6 the framed square.
class PackageLoader : public AppTest {
 protected:
  // Returns null when the package was refused, so callers assert on the result before using it.
  // The wait is an EXPECT because gtest's ASSERT macros return without a value and so cannot be
  // used in a function that returns one.
  std::shared_ptr<AssetPackage> Load() {
    const auto path = WritePackageFile(dir(), BuildSvg(kHitDrawing).package);
    auto task = AssetPackage::LoadFromFileAsync(path);
    EXPECT_TRUE(frames().WaitFor([&] { return task.IsCompleted(); }));  // the parse runs on the pool
    return task.Result();
  }
};

TEST_F(PackageLoader, TemplateAndCopiesFollowTheData) {
  auto package = Load();
  ASSERT_TRUE(package);
  const auto& data = package->data();
  ASSERT_EQ(package->GetAllAssetNames(), std::vector<std::string>{"test"});
  ASSERT_EQ(data.pieces.size(), 7u);

  auto templ = package->LoadAsset("test");
  ASSERT_TRUE(templ);
  EXPECT_FALSE(templ->activeSelf());  // kept, never drawn
  // Asking again must give the very same object: the template is built once, not per call.
  EXPECT_EQ(package->LoadAsset("test"), templ);
  const engine::PictureObjects& t = package->templateObjects();
  EXPECT_TRUE(t.isTemplate);
  ASSERT_EQ(t.nodes.size(), data.nodes.size());

  engine::PictureObjects objects;
  auto copy = package->Instantiate(nullptr, &objects);
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->activeInHierarchy());
  EXPECT_FALSE(objects.isTemplate);
  ASSERT_EQ(objects.nodes.size(), data.nodes.size());
  for (std::size_t i = 0; i < data.nodes.size(); ++i) {
    const auto& n = data.nodes[i];
    engine::GameObject* o = objects.nodes[i];
    EXPECT_EQ(o->name(), n.name);
    EXPECT_EQ(o->layer(), n.layer);
    EXPECT_EQ(o->transform()->localPosition(), n.position);
    // The root is skipped because its parent index is kNone, which is no valid position in
    // objects.nodes.
    if (i > 0) {
      EXPECT_EQ(o->parent(), objects.nodes[n.parent]);
    }
  }
  // Children in the data's order.
  engine::GameObject* pieces = objects.nodes[data.nodes[data.pieces[0].node].parent];
  // The equal count matters as much as the order below: nothing but pieces may sit under this
  // parent, or child i would no longer be piece i.
  ASSERT_EQ(pieces->childCount(), data.pieces.size());
  for (std::size_t i = 0; i < data.pieces.size(); ++i) {
    EXPECT_EQ(pieces->GetChild(i), objects.nodes[data.pieces[i].node]);
    // Each piece draws its own triangles; the template and the copy share the mesh.
    auto* filter = objects.nodes[data.pieces[i].node]->GetComponent<engine::MeshFilter>();
    ASSERT_TRUE(filter && filter->sharedMesh());
    const auto& m = data.meshes[data.pieces[i].mesh];
    EXPECT_EQ(filter->sharedMesh()->triangles(), std::vector<int>(m.indices.begin(), m.indices.end()));
    // Compares pointers, not contents, so a copy that duplicated its geometry would fail even with
    // equal triangles.
    EXPECT_EQ(filter->sharedMesh(), t.nodes[data.pieces[i].node]->GetComponent<engine::MeshFilter>()->sharedMesh());
    ASSERT_TRUE(objects.colliders[i]);
    // One path per polygon ring, so a hole needs a path of its own. Without it a point in the
    // framed square's hole would hit the frame.
    EXPECT_EQ(objects.colliders[i]->pathCount(), int(data.polygons[data.pieces[i].polygon].rings.size()));
    // The collider sits on a child of the piece's object, not on the object itself; pieceOf in the
    // hit test relies on this.
    EXPECT_EQ(objects.colliders[i]->gameObject()->parent(), objects.nodes[data.pieces[i].node]);
  }
  ASSERT_EQ(objects.art.size(), 2u);
  EXPECT_EQ(objects.art[0]->graphic().layers[0].shapes.size(), data.pieces.size());
  // The three depths form a sandwich: art at 2, pieces at 1, outlines at 0, with the smaller z in
  // front.
  EXPECT_EQ(objects.art[0]->transform()->position().z, 2.0f);  // coloured art behind
  EXPECT_EQ(objects.art[1]->transform()->position().z, 0.0f);  // outlines in front
  EXPECT_EQ(objects.nodes[data.pieces[0].node]->transform()->position().z, 1.0f);
}

TEST_F(PackageLoader, PointsHitTheExpectedPiece) {
  auto package = Load();
  ASSERT_TRUE(package);
  engine::PictureObjects objects;
  package->Instantiate(nullptr, &objects);
  frames().RunFrames(1);
  const auto& data = package->data();
  // Maps a collider to its piece index through its parent. A miss gives -1 and a collider
  // belonging to no piece of this copy gives -2, so a failure shows which of the two happened.
  auto pieceOf = [&](engine::Collider2D* c) -> int {
    if (!c) return -1;
    for (std::size_t i = 0; i < data.pieces.size(); ++i)
      if (c->gameObject()->parent() == objects.nodes[data.pieces[i].node]) return int(i);
    return -2;
  };
  struct Case {
    double x, y;
    int piece;
  };
  // Points are in drawing coordinates and World converts them. Around the centre of the disc at
  // (70, 30), the points 12 and 15 away lie on the ring, those 7 away in the gap, and (72, 31),
  // about 2.2 away, on the disc.
  const Case cases[] = {
      {5, 5, 0},   {95, 95, 0},  {30, 30, 0},                // inside the C's mouth: background
      {15, 30, 3}, {30, 15, 3},  {30, 45, 3},  {11, 11, 3},  // the C
      {70, 15, 4}, {85, 30, 4},  {58, 30, 4},                // the ring
      {70, 37, 1}, {63, 30, 1},                              // between the ring and the disc
      {70, 30, 5}, {72, 31, 5},                              // the disc
      {35, 65, 6}, {65, 85, 6},  {50, 75, 2},                // the framed square and its hole
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pieceOf(engine::Physics2D::OverlapPoint(World(c.x, c.y))), c.piece) << c.x << "," << c.y;
  }
  // A tap circle near the mouth of the C finds the C, and the background it lies on first.
  engine::Collider2D* hits[4] = {};
  // The buffer holds four although two hits are expected, so an unwanted third would raise n
  // instead of being cut off.
  const int n = engine::Physics2D::OverlapCircleNonAlloc(World(30, 21.5), 0.4f, hits);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(pieceOf(hits[0]), 0);
  EXPECT_EQ(pieceOf(hits[1]), 3);
}

TEST_F(PackageLoader, UnloadDestroysWhatItMade) {
  auto package = Load();
  ASSERT_TRUE(package);
  // Held through Ref so that Alive can still be asked once the objects are destroyed.
  auto templ = engine::Ref(package->LoadAsset("test"));
  auto a = engine::Ref(package->Instantiate());
  auto b = engine::Ref(package->Instantiate());
  // Unload must cope with a copy that is already gone, so b is destroyed and a frame is run before
  // the package is unloaded.
  engine::Destroy(b.get());  // a copy the scene already destroyed
  frames().RunFrames(1);
  ASSERT_TRUE(engine::Alive(templ) && engine::Alive(a));
  package->Unload(true);
  // No frame runs between Unload and these checks, so the objects must count as dead as soon as it
  // returns.
  EXPECT_FALSE(engine::Alive(templ));
  EXPECT_FALSE(engine::Alive(a));
  EXPECT_TRUE(package->IsUnloaded());
  engine::Log::SetStderr(false);
  engine::LogCapture log;
  // After unloading, both calls give null and log an error instead of building anything anew.
  EXPECT_FALSE(package->LoadAsset("test"));
  EXPECT_FALSE(package->Instantiate());
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "after Unload"));
  engine::Log::SetStderr(true);
  frames().RunFrames(1);
}

TEST_F(PackageLoader, BadFilesGiveNothingAndAnError) {
  engine::Log::SetStderr(false);
  engine::LogCapture log;
  auto bytes = engine::package::WritePackage(BuildSvg(kHitDrawing).package);
  // Flips one bit and keeps the length, so the header's file size still matches and the damage has
  // to be caught by a section checksum.
  bytes[bytes.size() / 2] ^= 0x40;
  const auto bad = dir() / "bad.android.asc";
  std::ofstream(bad, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  for (const auto& path : {bad, dir() / "missing.android.asc"}) {
    auto task = AssetPackage::LoadFromFileAsync(path);
    ASSERT_TRUE(frames().WaitFor([&] { return task.IsCompleted(); }));
    EXPECT_FALSE(task.Result());
  }
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "checksum"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "missing.android.asc"));
  // Three bytes are fewer than the 24 that precede the section table. The task must still
  // complete, with a null result.
  auto fromMemory = AssetPackage::LoadFromMemoryAsync({1, 2, 3});
  ASSERT_TRUE(frames().WaitFor([&] { return fromMemory.IsCompleted(); }));
  EXPECT_FALSE(fromMemory.Result());
  engine::Log::SetStderr(true);
}

// Added by the binder below; keeps the isTemplate value its build was given.
struct Marker : engine::Component {
  bool forTemplate = false;
};

TEST_F(PackageLoader, BinderAddsGameComponentsToEveryBuild) {
  int calls = 0;
  // Installed before the package is loaded, so the template's build passes through it as well as
  // the copy's.
  AssetPackage::SetBinder([&](const engine::package::PictureData& data, engine::PictureObjects& objects) {
    ++calls;
    EXPECT_EQ(objects.pieces.size(), data.pieces.size());
    objects.root->AddComponent<Marker>()->forTemplate = objects.isTemplate;
  });
  auto package = Load();
  ASSERT_TRUE(package);
  auto templ = package->LoadAsset("test");
  auto copy = package->Instantiate();
  // One call for the template and one for the copy. The flags checked below differ, so the copy's
  // Marker comes from its own build and not from the template.
  EXPECT_EQ(calls, 2);
  ASSERT_TRUE(templ->GetComponent<Marker>() && copy->GetComponent<Marker>());
  EXPECT_TRUE(templ->GetComponent<Marker>()->forTemplate);
  EXPECT_FALSE(copy->GetComponent<Marker>()->forTemplate);
}

}  // namespace
}  // namespace package_test
