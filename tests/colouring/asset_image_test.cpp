// The picture's model: art classification and bounds, pieces and their
// colliders, colours in display order, numbers by the numbers file, and the
// progress events.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "core/serialization/serializer.h"
#include "engine/log.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/physics3d.h"
#include "engine/render/camera.h"
#include "engine/render/detail/raster.h"
#include "engine/render/image_codec.h"
#include "engine/render/vector_art_renderer.h"
#include "tests/colouring/colouring_support.h"
#include "tests/support/picture_test_support.h"
#include "tools/picture-kit/kit_commands.h"

namespace colouring_test {
namespace {

using colouring::AssetImage;
using colouring::LayerImageItem;
using colouring::LayerSymbolItem;

// Builds small pictures from a TestPicture description and checks the AssetImage that comes out.
// PlaceInit returns a picture after Init; Place returns it before, for tests that need the earlier
// state or watch Init itself. Init sorts the art into coloured and border lists, puts the colours
// in display order and matches numbers to pieces, so config has to be altered before it. From then
// on OnUseSymbol moves the progress and raises the events. The last test takes a picture through
// the whole path and reads back drawn pixels.
class AssetImageTest : public ColouringTest {};

// Keeps the order of GetSymbols, so one comparison covers both the sorting and the colours that
// were removed.
std::vector<std::string> Keys(const AssetImage& image) {
  std::vector<std::string> keys;
  for (const auto& s : image.GetSymbols()) keys.push_back(s->Key);
  return keys;
}

TEST_F(AssetImageTest, ArtIsClassifiedByDepthUnlessTheTemplateListsBoth) {
  struct Case {
    const char* name;
    ArtList colored, outline;
    float coloredZ, outlineZ;
    std::size_t coloredCount, borderCount;
    // The counts alone could not show a swap: with one renderer in each list, 1 and 1 would hold
    // either way round.
    bool outlineIsBorder;
  };
  // In the last row only the coloured art is listed, so depth decides for both: 2 and 3 are each
  // above 0, which makes two coloured renderers and no border.
  const Case cases[] = {
      // Unlisted: z > 0 is coloured art.
      {"by depth", ArtList::ByDepth, ArtList::ByDepth, 2, 0, 1, 1, true},
      // Both listed: kept as listed, even against their depths.
      {"both listed", ArtList::Colored, ArtList::Border, 2, 3, 1, 1, true},
      // One list filled: both lists start over, so nothing is held twice.
      {"one listed", ArtList::Colored, ArtList::ByDepth, 2, 3, 2, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPicture t;
    t.coloredList = c.colored;
    t.outlineList = c.outline;
    t.coloredZ = c.coloredZ;
    t.outlineZ = c.outlineZ;
    AssetImage* image = PlaceInit(t);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->ColoredImages().size(), c.coloredCount);
    EXPECT_EQ(image->Borders().size(), c.borderCount);
    // The outline is fetched by its path in the hierarchy, not from the lists under test, and then
    // compared by address.
    auto* outline = image->gameObject()->transform()->Find("Art/Outline")->gameObject()->GetComponent<engine::VectorArtRenderer>();
    bool inBorders = false;
    for (const auto& b : image->Borders()) inBorders |= b.get() == outline;
    EXPECT_EQ(inBorders, c.outlineIsBorder);
    // Depths settle: coloured art behind at 2, outlines in front at 0.
    for (const auto& r : image->ColoredImages()) EXPECT_EQ(r->transform()->position().z, 2.0f);
    // In the second row the outline starts at 3 and has to be moved to 0. In the third row there
    // is no border to visit, and the outline is among the coloured art, moved from 3 to 2.
    for (const auto& r : image->Borders()) EXPECT_EQ(r->transform()->position().z, 0.0f);
  }
}

TEST_F(AssetImageTest, BoundsFollowEachRenderersOwnTransform) {
  // The coloured art is drawn at twice its mesh's size: the picture spans
  // the scaled art, not the mesh's own box.
  TestPicture t;
  t.coloredScale = {2, 2, 1};
  AssetImage* image = PlaceInit(t);
  ASSERT_TRUE(image);
  // Pieces at x ±2, half 1: the mesh spans -3..3 × -1..1; scaled, -6..6 × -2..2.
  EXPECT_FLOAT_EQ(image->TopLeftCorner().x, -6);
  // World y grows upwards, so the top left corner has the larger y: half height 1 times scale 2
  // gives 2, and the bottom right gives -2.
  EXPECT_FLOAT_EQ(image->TopLeftCorner().y, 2);
  EXPECT_FLOAT_EQ(image->BottomRightCorner().x, 6);
  EXPECT_FLOAT_EQ(image->BottomRightCorner().y, -2);
  EXPECT_FLOAT_EQ(image->Center().x, 0);
  EXPECT_FLOAT_EQ(image->Center().y, 0);
  const auto& art = image->ColoredImages().front();
  // Init changes this mode on the art it measures. The next test uses the same field to show that
  // given bounds leave the renderer untouched.
  EXPECT_EQ(art->motionVectorGenerationMode, engine::MotionVectorGenerationMode::ForceNoMotion);
}

TEST_F(AssetImageTest, PrecomputedBoundsLeaveTheRenderersAlone) {
  TestPicture t;
  t.rectCalculated = true;
  t.topLeft = {-10, 7};
  t.bottomRight = {10, -7};
  // The midpoint of these corners is (0, 0), so a centre worked out again from them would not
  // match this one.
  t.center = {0.5f, 0.25f};
  // Settled art ends at depth 2, so a 5 that survives Init shows that the depth was not touched.
  t.coloredZ = 5;
  AssetImage* image = PlaceInit(t);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->TopLeftCorner(), (engine::Vector2{-10, 7}));
  EXPECT_EQ(image->BottomRightCorner(), (engine::Vector2{10, -7}));
  EXPECT_EQ(image->Center(), (engine::Vector2{0.5f, 0.25f}));
  const auto& art = image->ColoredImages().front();
  EXPECT_EQ(art->transform()->position().z, 5.0f);
  EXPECT_EQ(art->motionVectorGenerationMode, engine::MotionVectorGenerationMode::Object);
}

TEST_F(AssetImageTest, OutlinesAreWhiteShapesTintedWithTheBorderColour) {
  config.BorderColor = {0.1f, 0.2f, 0.3f, 1};
  AssetImage* image = PlaceInit(TestPicture{});
  ASSERT_TRUE(image);
  ASSERT_EQ(image->Borders().size(), 1u);
  const auto& outline = image->Borders().front();
  // The border colour is held in the tint only, while the fills and the mesh's vertex colours are
  // white, so each of the three places is checked.
  EXPECT_EQ(outline->tint(), config.BorderColor);
  EXPECT_EQ(outline->gameObject()->layer(), engine::kBordersLayer);
  for (const auto& shape : outline->graphic().layers[0].shapes) EXPECT_EQ(shape.fillColor, (engine::Color32{255, 255, 255, 255}));
  // The rebuilt mesh carries the white.
  for (const auto& c : outline->mesh()->colors()) EXPECT_EQ(c, engine::Color::white());
}

TEST_F(AssetImageTest, PiecesTakeTheirIndexLayerDepthAndTheSharedMaterial) {
  TestPicture t;
  // Each entry gives the colour's index, the position and half the side. The third piece is half
  // as large as the others, so the size checks below see two different values.
  t.pieces = {{0, {-2, 0}, 1}, {1, {2, 0}, 1}, {0, {0, 3}, 0.5f}};
  AssetImage* image = PlaceInit(t);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->ItemsAllCount(), 3);
  ASSERT_EQ(image->GetImages().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    LayerImageItem* piece = image->GetImages()[std::size_t(i)].get();
    EXPECT_EQ(piece->Index, i);
    EXPECT_EQ(piece->name(), "Piece_" + std::to_string(i));
    EXPECT_EQ(piece->AssetImagePtr.get(), image);
    EXPECT_EQ(piece->gameObject()->layer(), engine::kLayerImageLayer);
    // Depth 1 lies between the coloured art at 2 and the outlines at 0.
    EXPECT_EQ(piece->transform()->position().z, 1.0f);
    // One material for all; the overlay is the block's.
    EXPECT_EQ(piece->MeshRendererPtr()->sharedMaterial(), config.ImageDefaultMaterial);
    EXPECT_EQ(Overlay(*piece), config.DisabledColor);
    // Size: the diagonal of the mesh's box, its tenth the number's threshold.
    const float side = 2 * t.pieces[std::size_t(i)].half;
    EXPECT_FLOAT_EQ(piece->SizeMagnitude(), side * std::sqrt(2.0f));
    EXPECT_FLOAT_EQ(piece->ZoomCachedSize(), piece->SizeMagnitude() / 10);
  }
  // A piece gives its colour's key directly and through its symbol; one piece is checked each way.
  EXPECT_EQ(image->GetImages()[0]->Key(), "FF0000");
  EXPECT_EQ(image->GetImages()[1]->SymbolItem()->Key, "00FF00");
}

TEST_F(AssetImageTest, OnePieceWithoutPolygonSendsThePictureToMeshColliders) {
  // All with polygons: the picture stays 2D; the polygons are on the pieces' layer.
  {
    TestPicture t;
    // The two flags are the polygon and the mesh collider. Both are present here, so the mesh
    // collider must be there but switched off.
    t.pieces = {{0, {-2, 0}, 1, true, true}, {1, {2, 0}, 1, true, true}};
    AssetImage* image = PlaceInit(t);
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->IsCollider3D());
    for (const auto& piece : image->GetImages()) {
      EXPECT_TRUE(piece->PolygonCollider()->gameObject()->activeInHierarchy());
      EXPECT_EQ(piece->PolygonCollider()->gameObject()->layer(), engine::kLayerImageLayer);
      EXPECT_FALSE(piece->ColliderMesh()->enabled());
    }
    EXPECT_TRUE(engine::Physics2D::OverlapPoint({2, 0}, engine::LayerMask::Of(engine::kLayerImageLayer)));
  }
  // One without: every polygon goes, every piece has an enabled mesh
  // collider (made from its mesh where the template had none).
  TestPicture t;
  // The first piece has only a polygon, the second has no collider at all and the third has both,
  // so the first two need a mesh collider made for them.
  t.pieces = {{0, {-2, 0}, 1, true, false}, {1, {2, 0}, 1, false, false}, {0, {0, 3}, 1, true, true}};
  AssetImage* image = PlaceInit(t);
  ASSERT_TRUE(image);
  EXPECT_TRUE(image->IsCollider3D());
  for (const auto& piece : image->GetImages()) {
    // The second piece never had a polygon, so the pointer may be null here.
    if (piece->PolygonCollider()) {
      EXPECT_FALSE(piece->PolygonCollider()->gameObject()->activeInHierarchy());
    }
    ASSERT_TRUE(piece->ColliderMesh()) << piece->Index;
    EXPECT_TRUE(piece->ColliderMesh()->enabled());
  }
  frames().RunFrames(1);
  std::array<engine::Collider*, 4> hits{};
  // The tiny sphere sits at the pieces' depth of 1, in the middle of the second piece, which spans
  // 1..3 × -1..1. The buffer has room for four, so a stray second hit would show in the count.
  const int n = engine::Physics::OverlapSphereNonAlloc({2, 0, 1}, 0.01f, hits, engine::LayerMask::Of(engine::kLayerImageLayer));
  ASSERT_EQ(n, 1);
  EXPECT_EQ(hits[0]->gameObject(), image->GetImages()[1]->gameObject());
}

TEST_F(AssetImageTest, ColoursSortStablyByMaxSizeAndEmptyOnesVanish) {
  TestPicture t;
  // Colours A..E; C has no piece; A and D equal, B larger, E smallest.
  t.colours = {"AA0000", "BB0000", "CC0000", "DD0000", "EE0000"};
  // The sizes come to 2 for A, 8 for B (its small piece gives only 0.5), 2 for D and 0.5 for E. A
  // and D tie, and the stable sort keeps A first.
  t.pieces = {{0, {-4, 0}, 1}, {1, {0, 0}, 2}, {3, {4, 0}, 1}, {4, {8, 0}, 0.5f}, {1, {0, 5}, 0.5f}};
  AssetImage* image = Place(MakePicture(t));
  ASSERT_TRUE(image);
  // Taken before Init, while the colour without pieces is still in the list at its template
  // position.
  const engine::Handle<LayerSymbolItem> empty = image->GetSymbols()[2];
  image->Init();
  EXPECT_EQ(Keys(*image), (std::vector<std::string>{"BB0000", "AA0000", "DD0000", "EE0000"}));
  // Indices are given anew after the sort: B goes from 1 to 0, A from 0 to 1, D from 3 to 2 and E
  // from 4 to 3.
  for (std::size_t i = 0; i < image->GetSymbols().size(); ++i) EXPECT_EQ(image->GetSymbols()[i]->Index, int(i));
  // The largest squared half-extent: B's big piece, 2² + 2².
  EXPECT_FLOAT_EQ(image->GetSymbols()[0]->MaxSize(), 8);
  EXPECT_EQ(image->GetSymbols()[0]->ItemsAllCount(), 2);
  // The handle is checked after a frame, so the test holds whether the object goes during Init or
  // at the end of the frame.
  frames().RunFrames(1);
  EXPECT_FALSE(engine::Alive(empty));
}

TEST_F(AssetImageTest, NumbersShowOnlyWithAnEntryForEveryPiece) {
  struct Case {
    const char* name;
    int entries;
    bool numbers;
  };
  // The default picture has two pieces: one entry is too few, two are just enough, and the surplus
  // of five does no harm.
  for (const Case c : {Case{"none", 0, false}, Case{"one short", 1, false}, Case{"all", 2, true}, Case{"more", 5, true}}) {
    SCOPED_TRACE(c.name);
    // No entries is passed as a null file, so a picture without any numbers file must still pass
    // Init.
    AssetImage* image = PlaceInit(TestPicture{}, c.entries ? Numbers(c.entries) : nullptr);
    ASSERT_TRUE(image);
    for (const auto& piece : image->GetImages()) EXPECT_EQ(NumberShown(*piece), c.numbers);
  }
}

TEST_F(AssetImageTest, ANumbersFileLackingAPieceFailsInit) {
  auto numbers = Numbers(3);
  // The file ends up with the keys 0, 2 and 7: three entries for two pieces pass a check by count,
  // but piece 1 has none, so the lookup has to fail.
  numbers->Numbers.Remove(1);
  numbers->Numbers.Add(7, Numbers(1)->Numbers.at(0));  // enough entries, the wrong ones
  // Placed without Init, so that the exception is thrown inside EXPECT_THROW and not while the
  // picture is being set up.
  AssetImage* image = Place(MakePicture(TestPicture{}), numbers);
  ASSERT_TRUE(image);
  EXPECT_THROW(image->Init(), std::runtime_error);
}

TEST_F(AssetImageTest, NumbersRepeatPastTheLastMesh) {
  // Two meshes for three colours, cut down before the picture is made, so the third colour has to
  // start again at the first mesh.
  config.NumberMeshes.resize(2);
  TestPicture t;
  t.colours = {"AA0000", "BB0000", "CC0000"};
  // Halves of 3, 2 and 1 give sizes 18, 8 and 2, so sorting leaves the colours in template order
  // and symbol i gets mesh i modulo 2.
  t.pieces = {{0, {-4, 0}, 3}, {1, {0, 0}, 2}, {2, {4, 0}, 1}};
  AssetImage* image = PlaceInit(t, Numbers(3));
  ASSERT_TRUE(image);
  const auto& symbols = image->GetSymbols();
  ASSERT_EQ(symbols.size(), 3u);
  EXPECT_EQ(symbols[0]->Number(), config.NumberMeshes[0]);
  EXPECT_EQ(symbols[1]->Number(), config.NumberMeshes[1]);
  EXPECT_EQ(symbols[2]->Number(), config.NumberMeshes[0]);
  // The third colour's piece draws the first mesh.
  LayerImageItem* piece = symbols[2]->GetItems()[0].get();
  EXPECT_EQ(piece->NumberRenderer()->gameObject()->GetComponent<engine::MeshFilter>()->sharedMesh(), config.NumberMeshes[0]);
}

TEST_F(AssetImageTest, ProgressCountsToOneAndEndsOnce) {
  TestPicture t;
  t.colours = {"AA0000", "BB0000"};
  // Three pieces of the first colour and one of the second. The first colour's pieces are larger,
  // so it stays in front after the sort.
  t.pieces = {{0, {-4, 0}, 2}, {0, {0, 0}, 2}, {0, {4, 0}, 2}, {1, {0, 5}, 1}};
  AssetImage* image = PlaceInit(t);
  ASSERT_TRUE(image);
  std::vector<std::string> events;
  std::vector<float> progress;
  auto s1 = image->OnSymbolProgressChanged.Subscribe([&](LayerSymbolItem* s, float p) {
    events.push_back("progress " + s->Key);
    progress.push_back(p);
  });
  auto s2 = image->OnSymbolEnded.Subscribe([&](LayerSymbolItem* s) { events.push_back("ended " + s->Key); });
  auto s3 = image->OnEnded.Subscribe([&] { events.push_back("picture"); });
  LayerSymbolItem* big = image->GetSymbols()[0].get();
  LayerSymbolItem* small = image->GetSymbols()[1].get();
  ASSERT_EQ(big->Key, "AA0000");
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(big->IsComplete);
    // Each call counts one piece as filled; the colour may become complete only with the third.
    image->OnUseSymbol(big, true);
  }
  EXPECT_TRUE(big->IsComplete);
  // The shares are of the colour's own three pieces, not of the picture's four.
  EXPECT_EQ(progress, (std::vector<float>{1.0f / 3, 2.0f / 3, 1.0f}));
  EXPECT_EQ(image->GetNextSymbol(), small);
  image->OnUseSymbol(small, true);
  EXPECT_FLOAT_EQ(image->GlobalProgress(), 1);
  // The last colour ends, then the picture, then the colour's progress.
  EXPECT_EQ(events, (std::vector<std::string>{"progress AA0000", "progress AA0000", "ended AA0000", "progress AA0000",
                                              "ended BB0000", "picture", "progress BB0000"}));
  // Checking a finished colour again must not end the picture a second time. Only the "picture"
  // events are counted, so a further progress event would not matter.
  image->CheckProgressChange(small);
  EXPECT_EQ(std::count(events.begin(), events.end(), "picture"), 1);
  // With every colour complete there is no next one, and the answer is null.
  EXPECT_EQ(image->GetNextSymbol(), nullptr);
}

TEST_F(AssetImageTest, NextSymbolSelectionAndAShieldedEnd) {
  AssetImage* image = PlaceInit(TestPicture{});
  ASSERT_TRUE(image);
  std::vector<LayerSymbolItem*> selected;
  auto sub = image->OnSymbolSelected.Subscribe([&](LayerSymbolItem* s) { selected.push_back(s); });
  // Nothing is filled yet, so the next colour is the first in display order.
  image->ActivateNextSymbol();
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0], image->GetSymbols()[0].get());
  // A throwing end handler is logged; the raise goes on.
  auto bad = image->OnEnded.Subscribe([] { throw std::runtime_error("handler fault"); });
  engine::LogCapture log;
  for (const auto& s : image->GetSymbols()) {
    // Each colour of the default picture has one piece, so a single call ends it. The last call
    // reaches the throwing handler, and the exception must not come out of OnUseSymbol.
    image->OnUseSymbol(s.get(), true);
  }
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "handler fault"));
  image->ActivateNextSymbol();
  EXPECT_EQ(selected.size(), 1u);  // nothing left to select
}

TEST_F(AssetImageTest, TheArtSwitchKeepsTheTemplatesActiveFlags) {
  PictureData data = MakePicture(TestPicture{});
  // The index follows the order in which MakePicture lists its nodes; a change to that order has
  // to be carried over here.
  data.nodes[3].active = false;  // the outline, kept inactive by the template
  AssetImage* image = Place(data);
  ASSERT_TRUE(image);
  engine::GameObject* outline = image->transform()->Find("Art/Outline")->gameObject();
  engine::GameObject* colored = image->transform()->Find("Art/Colored")->gameObject();
  // The art is first switched off as a whole and then brought back one step per call, until
  // ActivateNextArt returns false.
  image->DeactivateArt();
  int switched = 0;
  while (image->ActivateNextArt()) ++switched;
  // Both pieces of art count as a step, even the outline, which stays inactive because the
  // template had it so.
  EXPECT_EQ(switched, 2);
  EXPECT_FALSE(outline->activeSelf());
  EXPECT_TRUE(colored->activeSelf());
  EXPECT_TRUE(colored->GetComponent<engine::VectorArtRenderer>()->enabled());
  image->Init();
  // Classified from the active art only.
  EXPECT_EQ(image->ColoredImages().size(), 1u);
  // At its default depth of 0 the outline would be a border if it were counted, so an empty list
  // shows that inactive art is passed over.
  EXPECT_TRUE(image->Borders().empty());
  // Init must not wake the outline either.
  EXPECT_FALSE(outline->activeSelf());
}

TEST_F(AssetImageTest, BinderMakesTheModelOfEveryBuild) {
  TestPicture t;
  // Both lists are filled so that their contents can be checked before Init, when no sorting by
  // depth has taken place.
  t.coloredList = ArtList::Colored;
  t.outlineList = ArtList::Border;
  t.isCollider3D = true;
  AssetImage* image = Place(MakePicture(t));
  ASSERT_TRUE(image);
  // Before Init: pieces by index with their colours, colours in template order, lists as listed.
  ASSERT_EQ(image->GetImages().size(), 2u);
  EXPECT_EQ(image->GetImages()[1]->Index, 1);
  EXPECT_EQ(image->GetImages()[1]->Key(), "00FF00");
  EXPECT_EQ(Keys(*image), (std::vector<std::string>{"FF0000", "00FF00"}));
  EXPECT_EQ(image->GetSymbols()[0]->Color, KeyColour("FF0000"));
  EXPECT_EQ(image->ColoredImages().size(), 1u);
  EXPECT_EQ(image->Borders().size(), 1u);
  EXPECT_TRUE(image->IsCollider3D());
}

// A sample of the content kit, drawn through the engine: idle pieces white,
// the selected colour's pieces grey with their numbers, filled pieces in
// their art colour. The PNG lands in the build folder for a look by eye.
TEST_F(AssetImageTest, ASamplePictureDrawsItsThreeStates) {
  const auto& [design, built] = package_test::Samples().front();
  // The numbers go through bytes and the serializer, so what the kit writes is also checked
  // against what the game loads.
  const auto numbersBytes = kit::NumbersFile(built);
  auto numbers = Serialization::Serializer::LoadFromBytes<colouring::NumbersModel>(numbersBytes);
  ASSERT_TRUE(numbers);
  AssetImage* image = Place(built.package, numbers);
  ASSERT_TRUE(image);
  image->Init();
  // The colour of the widest piece is selected; every other colour's pieces are filled but one.
  const auto widest = [&](const LayerSymbolItem& s) {
    // Width is judged by the number's Scale, since the sampling below steps in units of it: a
    // larger scale gives more pixels to read. On a tie the earlier piece is kept.
    LayerImageItem* best = nullptr;
    for (const auto& p : s.GetItems())
      if (!best || numbers->Numbers.at(p->Index)->Scale > numbers->Numbers.at(best->Index)->Scale) best = p.get();
    return best;
  };
  // Colours are sorted by size, so the first one holds the largest piece.
  LayerSymbolItem* selected = image->GetSymbols()[0].get();
  LayerImageItem* idle = nullptr;
  std::vector<LayerImageItem*> filled;
  for (const auto& s : image->GetSymbols()) {
    if (s.get() == selected) continue;
    LayerImageItem* keep = widest(*s);
    // Leaves the widest piece outside the selected colour as the idle one; its colour therefore
    // stays unfinished.
    if (!idle || numbers->Numbers.at(keep->Index)->Scale > numbers->Numbers.at(idle->Index)->Scale) idle = keep;
  }
  // Needs a sample with at least two colours, as the idle piece may not belong to the selected
  // one.
  ASSERT_TRUE(idle);
  for (const auto& s : image->GetSymbols())
    if (s.get() != selected)
      for (const auto& p : s->GetItems())
        if (p.get() != idle) {
          // Both calls are needed for each piece: TryColor acts on the piece itself, OnUseSymbol
          // on its colour's count.
          p->TryColor(s.get(), false);
          image->OnUseSymbol(s.get(), true);
          filled.push_back(p.get());
        }
  selected->SetHighlighted(true, false, true);
  // The zoom is set on every colour, not just the selected one, because the idle piece's number is
  // looked for as well.
  for (const auto& s : image->GetSymbols()) s->SetZoom(0);
  frames().RunFrames(1);

  constexpr int kSide = 768;
  auto cameraObject = engine::GameObject::Create("Camera");
  auto* camera = cameraObject->AddComponent<engine::Camera>();
  const float w = image->BottomRightCorner().x - image->TopLeftCorner().x;
  const float h = image->TopLeftCorner().y - image->BottomRightCorner().y;
  // The orthographic size is half the view's height. On a square surface half the longer side fits
  // both ways: a picture of 12 × 4 gives 6, a view of 12 × 12.
  const float half = std::max(w, h) * 0.5f;
  // At z -10 the camera has the outlines at 0, the pieces at 1 and the coloured art at 2 all ahead
  // of it.
  camera->transform()->SetPosition({image->Center().x, image->Center().y, -10});
  camera->SetOrthographicSize(half);
  camera->SetBackgroundColor(engine::Color::white());
  engine::raster::Surface surface(kSide, kSide);
  ASSERT_TRUE(engine::RenderCameraInto(*camera, surface));
  {
    const auto dir = std::filesystem::path(ZELVO_BINARY_DIR) / "colouring-screenshots";
    std::filesystem::create_directories(dir);
    std::vector<engine::Color32> px(surface.size());
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = engine::Color32::FromPacked(surface.data()[i]);
    const auto png = engine::image::EncodePng(px.data(), kSide, kSide, false);
    std::ofstream(dir / (design.key + "_states.png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  }
  // Points of a piece: its number's centre and a point beside the glyph, inside the piece.
  auto pixel = [&](const LayerImageItem& piece, float dx, float dy) {
    const auto& n = *numbers->Numbers.at(piece.Index);
    const engine::Vector3 world = piece.transform()->TransformPoint({n.PositionX + dx * n.Scale, n.PositionY + dy * n.Scale, 0});
    // The centre of the picture falls on pixel 384. A point at the far edge gives 0.5 * 768 + 384
    // = 768, one past the last column, which is why the result is clamped.
    const int x = int((world.x - image->Center().x) / (2 * half) * kSide + kSide / 2);
    const int y = int(kSide / 2 + (world.y - image->Center().y) / (2 * half) * kSide);  // row 0 at the bottom
    return surface.At(std::clamp(x, 0, kSide - 1), std::clamp(y, 0, kSide - 1));
  };
  // Allows a difference of up to 11 in each channel, so a slight rounding in the drawing does not
  // fail the test.
  auto near = [](engine::Color32 a, engine::Color b) {
    const engine::Color32 c(b);
    return std::abs(a.r - c.r) < 12 && std::abs(a.g - c.g) < 12 && std::abs(a.b - c.b) < 12;
  };
  auto inkBetween = [&](const LayerImageItem& piece, int darkerThan) {
    int ink = 0;
    // A grid of about 13 × 13 points around the number's centre. The float steps may or may not
    // reach the last one, so the callers ask for more than zero hits and not for an exact count.
    for (float dx = -0.3f; dx <= 0.3f; dx += 0.05f)
      for (float dy = -0.3f; dy <= 0.3f; dy += 0.05f) ink += pixel(piece, dx, dy).r < darkerThan;
    return ink;
  };
  // The offset of 0.75 lies well outside the 0.3 that inkBetween samples, so this reads the
  // piece's fill and not the glyph.
  EXPECT_TRUE(near(pixel(*idle, 0, 0.75f), config.DisabledColor)) << "idle";
  EXPECT_GT(inkBetween(*idle, 200), 0) << "the idle piece's number";
  LayerImageItem* lit = widest(*selected);
  EXPECT_TRUE(near(pixel(*lit, 0, 0.75f), config.EnabledColor)) << "highlighted";
  // The limit is 64 here against 200 for the idle piece: the selected colour's number has to be
  // much darker than an idle one needs to be.
  EXPECT_GT(inkBetween(*lit, 64), 0) << "the selected colour's number, dark";
  LayerImageItem* done = *std::max_element(filled.begin(), filled.end(), [&](LayerImageItem* a, LayerImageItem* b) {
    return numbers->Numbers.at(a->Index)->Scale < numbers->Numbers.at(b->Index)->Scale;
  });
  // Read at the very centre, where the number stood, so a number still showing there would spoil
  // the match.
  EXPECT_TRUE(near(pixel(*done, 0, 0), done->SymbolItem()->Color)) << "filled";
  engine::DestroyImmediate(cameraObject.get());
}

}  // namespace
}  // namespace colouring_test
