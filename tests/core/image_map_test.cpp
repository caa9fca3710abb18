// The tiled preview image: split, record, rebuild, flat texture and failures.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

#include "core/image_map.h"
#include "core/serialization/record.h"
#include "core/serialization/serializer.h"
#include "core/textures_pools_controller.h"
#include "engine/render/image_codec.h"
#include "engine/time.h"
#include "pools_support.h"

namespace {

using core::ImageMap;
using core::TexturePtr;
using core::TexturesPoolsController;
using engine::TextureFormat;
using pools_test::PoolsFixture;

// A file that cannot be opened gives an empty result and no error, so callers have to check for
// that before using the bytes.
std::vector<std::uint8_t> ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A smooth screenshot (JPEG keeps it close) with a different colour per cell.
TexturePtr Screenshot(int side = 768) {
  auto t = TexturesPoolsController::GetTexture2D(side, side, TextureFormat::RGB24);
  // The pixels are stored row by row, at y * side + x. The blue value adds 60 per column and 20
  // per row of 256 pixel cells, at most 40 + 120 + 40 = 200 for a side of 768, so it fits a byte
  // and a misplaced cell shows up in the colour.
  std::vector<engine::Color32> px(static_cast<std::size_t>(side) * side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      px[static_cast<std::size_t>(y) * side + x] =
          engine::Color32(std::uint8_t(x * 255 / side), std::uint8_t(y * 255 / side),
                          std::uint8_t(40 + (x / 256) * 60 + (y / 256) * 20), 255);
  t->SetPixels32(px);
  t->Apply();
  return t;
}

// The channels are widened to int before the subtraction, so a negative difference is not wrapped.
// Alpha is left out, as the textures compared here are RGB.
int MaxDiff(engine::Color32 a, engine::Color32 b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// Applies to pixels that have been through JPEG. Cells cut straight from the source are held to a
// difference of 1 instead.
constexpr int kJpegTolerance = 12;

class ImageMapTest : public PoolsFixture {
 protected:
  // For tests that need a finished split as their starting point. It uses EXPECT because the
  // ASSERT macros return without a value and cannot be used in a function that returns one.
  std::shared_ptr<ImageMap> Split(const TexturePtr& source, int cell = 256, int total = 768, bool destroy = false) {
    auto map = ImageMap::CreateNew(source, TextureFormat::RGB24);
    auto task = map->InitializeTexture(cell, total, destroy);
    EXPECT_TRUE(Finish(task));
    EXPECT_TRUE(task.Result());
    return map;
  }
  // Pool keys have the form width|height|format. A pool that does not exist yet counts as 0, so
  // tests can ask before the first texture of that size was made.
  std::size_t Free(const char* key) {
    auto* pool = TexturesPoolsController::FindPool(key);
    return pool ? pool->FreeCount() : 0;
  }
  std::size_t Active(const char* key) {
    auto* pool = TexturesPoolsController::FindPool(key);
    return pool ? pool->ActiveCount() : 0;
  }
};

TEST_F(ImageMapTest, SplitStoreAndRebuild) {
  auto source = Screenshot();
  // The pixels are copied before the split and serve as the reference for both the cells and the
  // rebuilt image.
  const auto original = source->GetPixels32();
  auto map = ImageMap::CreateNew(source, TextureFormat::RGB24);
  const std::int64_t start = engine::Time::frameCount();
  auto task = map->InitializeTexture(256, 768, false);
  EXPECT_FALSE(task.IsCompleted());
  ASSERT_TRUE(Finish(task));
  ASSERT_TRUE(task.Result());
  // The grid has three rows and the split handles one per frame, so it takes at least three frames
  // and must not be complete right after the call.
  EXPECT_GE(engine::Time::frameCount() - start, 3) << "one row of cells per frame";

  EXPECT_TRUE(map->Initialized());
  EXPECT_EQ(map->m_mapWidth, 3);
  EXPECT_EQ(map->m_mapHeight, 3);
  EXPECT_EQ(map->m_cellSize, 256);
  EXPECT_EQ(map->m_totalSize, 768);
  EXPECT_EQ(map->m_compressionFormat, core::CellTextureFormat::RGB24);
  EXPECT_FALSE(map->m_initializingTextureInner);
  EXPECT_TRUE(engine::Alive(source)) << "destroySource false leaves the source with its owner";
  EXPECT_EQ(Active("256|256|RGB24"), 9u);
  ASSERT_EQ(map->m_byteMap.size(), 3u);
  for (const auto& row : map->m_byteMap) {
    ASSERT_EQ(row.size(), 3u);
    for (const auto& cell : row) {
      ASSERT_GT(cell.size(), 4u);
      EXPECT_EQ(engine::image::Detect(cell), engine::image::FileKind::Jpeg);
    }
  }
  // Cell [0][0] is the bottom-left of the source; [2][1] the top row, middle column.
  const auto& grid = *map->TextureMap();
  for (auto [row, col, x, y] : {std::tuple{0, 0, 10, 10}, {0, 2, 100, 200}, {2, 1, 128, 5}, {1, 0, 255, 255}}) {
    const engine::Color32 want = original[static_cast<std::size_t>(row * 256 + y) * 768 + col * 256 + x];
    EXPECT_LE(MaxDiff(engine::Color32(grid[row][col]->GetPixel(x, y)), want), 1) << row << "," << col;
  }

  // Stored through the record serializer and read back.
  const std::string file = (root_ / "map.pimp").string();
  ASSERT_TRUE(Serialization::Serializer::SaveToFile(file, *map));
  // Unload gives the nine cell textures back to their pool but keeps the encoded bytes, which is
  // why m_byteMap can still be compared with the loaded copy below.
  map->Unload();
  EXPECT_FALSE(map->Initialized());
  EXPECT_EQ(Free("256|256|RGB24"), 9u);
  auto loaded = Serialization::Serializer::LoadFromFile<ImageMap>(file);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->m_byteMap, map->m_byteMap);
  // Loading the record restores only the bytes and sizes. The textures do not exist until
  // LoadTextures has decoded them.
  EXPECT_FALSE(loaded->Initialized());

  auto rebuild = loaded->LoadTextures(true);
  const std::int64_t rebuildStart = engine::Time::frameCount();
  ASSERT_TRUE(Finish(rebuild));
  ASSERT_TRUE(rebuild.Result());
  // The rebuild is slower by design than the split: it decodes one cell per frame, so nine cells
  // need at least nine frames.
  EXPECT_GE(engine::Time::frameCount() - rebuildStart, 9) << "one cell per frame";
  EXPECT_EQ(Free("256|256|RGB24"), 0u) << "the rebuild reuses the pooled cell textures";

  // The flat texture: the same pixels within the JPEG tolerance.
  auto flat = loaded->GetFlatTexture(0, 0);
  ASSERT_TRUE(engine::Alive(flat));
  EXPECT_EQ(flat->width(), 768);
  const auto pixels = flat->GetPixels32();
  int worst = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) worst = std::max(worst, MaxDiff(pixels[i], original[i]));
  EXPECT_LE(worst, kJpegTolerance);
  // Cell (0,0) at the bottom left: the bottom-left pixel is dark red-green, the top-right bright.
  EXPECT_LE(MaxDiff(engine::Color32(flat->GetPixel(0, 0)), original[0]), kJpegTolerance);
  EXPECT_LE(MaxDiff(engine::Color32(flat->GetPixel(767, 767)), original.back()), kJpegTolerance);
  // The flat texture belongs to the caller. It has to go back to the pool here or the counts of
  // 768 textures below would be one too high.
  TexturesPoolsController::ReleaseTexture(flat);

  // The smaller image is made from a full-size flat texture, which is a temporary of the call. It
  // must return to the pool, leaving one free and only the source still active.
  auto small = loaded->GetFlatTexture(256, 256);
  ASSERT_TRUE(engine::Alive(small));
  EXPECT_EQ(small->width(), 256);
  EXPECT_EQ(Active("768|768|RGB24"), 1u) << "only the caller's source copy is out";
  EXPECT_EQ(Free("768|768|RGB24"), 1u) << "the full-size flat went back";
}

TEST_F(ImageMapTest, RecordLayoutMatchesTheReferenceMessage) {
  const auto bytes = ReadAll(std::filesystem::path(ZELVO_SOURCE_DIR) / "tests/fixtures/nrbf/image-map.nrbf");
  ASSERT_FALSE(bytes.empty());
  auto map = Serialization::Serializer::LoadFromBytes<ImageMap>(bytes);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->m_mapWidth, 3);
  EXPECT_EQ(map->m_cellSize, 256);
  EXPECT_EQ(map->m_totalSize, 768);
  ASSERT_EQ(map->m_byteMap.size(), 3u);
  EXPECT_EQ(map->m_byteMap[0][0], (std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00, 0xFF, 0xD9}));
  EXPECT_EQ(map->m_byteMap[2][1][5], 0x01);
  // Reading and writing again must give the same bytes, so a change to what the record stores, or
  // to its order, fails here before it makes stored maps unreadable.
  EXPECT_EQ(Serialization::Serialize(*map), bytes) << "written back byte for byte";
}

TEST_F(ImageMapTest, StoredFormatIsAlwaysReadAsJpeg) {
  auto map = Split(Screenshot());
  // The field is changed only after the split, so the cells are still JPEG while the record names
  // another format. Loading has to ignore the stored value, and decoding must still work.
  map->m_compressionFormat = core::CellTextureFormat::RGBA32;
  auto bytes = Serialization::Serialize(*map);
  map->Unload();
  auto loaded = Serialization::Serializer::LoadFromBytes<ImageMap>(bytes);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->m_compressionFormat, core::CellTextureFormat::RGB24);
  auto task = loaded->LoadTextures(false);
  ASSERT_TRUE(Finish(task));
  EXPECT_TRUE(task.Result());
}

TEST_F(ImageMapTest, OtherSourcesAreRescaledAndGivenBack) {
  // A source of 1000 x 600 does not fit the requested 768 square, so the split works on a rescaled
  // copy. One flat colour is used because scaling leaves it unchanged, and a cell pixel can then
  // be compared within 1.
  auto source = TexturesPoolsController::GetTexture2D(1000, 600, TextureFormat::RGB24);
  source->SetPixels32(std::vector<engine::Color32>(1000 * 600, engine::Color32(50, 100, 150, 255)));
  source->Apply();
  auto map = Split(source, 256, 768, false);
  EXPECT_EQ(map->m_mapWidth, 3);
  EXPECT_TRUE(TexturesPoolsController::FindPool("1000|600|RGB24")->IsFree(source))
      << "a rescaled source goes back even without destroySource";
  EXPECT_EQ(Active("768|768|RGB24"), 0u) << "the rescaled copy goes back too";
  EXPECT_LE(MaxDiff(engine::Color32(map->TextureMap()->at(1).at(1)->GetPixel(5, 5)), engine::Color32(50, 100, 150, 255)), 1);

  // 128 in 384, with destroySource: the source goes back after the split.
  auto preview = Screenshot(384);
  auto small = Split(preview, 128, 384, true);
  EXPECT_EQ(small->m_cellSize, 128);
  // This source already has the right size, 3 x 128 = 384, so nothing is rescaled. It is returned
  // because destroySource is true, and the map must then drop its own pointer to it.
  EXPECT_TRUE(TexturesPoolsController::FindPool("384|384|RGB24")->IsFree(preview));
  EXPECT_EQ(small->source(), nullptr);
}

TEST_F(ImageMapTest, CellSizeThatDoesNotDivideFails) {
  engine::LogCapture log;
  auto map = ImageMap::CreateNew(Screenshot(), TextureFormat::RGB24);
  // 768 / 200 is not whole: three cells cover 600 and leave 168. The split has to stop before it
  // makes cells or bytes, so that the map looks as if it had never been started.
  auto task = map->InitializeTexture(200, 768, false);
  ASSERT_TRUE(Finish(task));
  EXPECT_FALSE(task.Result());
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "Texture not devided by 200! Aborted."));
  EXPECT_TRUE(map->m_byteMap.empty());
  EXPECT_FALSE(map->Initialized());
  EXPECT_FALSE(map->TextureMap().has_value());
}

TEST_F(ImageMapTest, ConcurrentCallsShareOneOutcome) {
  auto map = ImageMap::CreateNew(Screenshot(), TextureFormat::RGB24);
  auto first = map->InitializeTexture(256, 768, false);
  // The second call comes while the first is still running and must join it. A second split would
  // leave 18 cells active, not 9.
  auto second = map->InitializeTexture(256, 768, false);
  ASSERT_TRUE(Finish(first));
  ASSERT_TRUE(Finish(second));
  EXPECT_TRUE(first.Result());
  EXPECT_TRUE(second.Result());
  EXPECT_EQ(Active("256|256|RGB24"), 9u) << "split once";
  // Once the map is initialised a further call has nothing to wait for, so its task is complete on
  // return, with no frame run in between.
  auto again = map->InitializeTexture(256, 768, false);
  EXPECT_TRUE(again.IsCompleted());
  EXPECT_TRUE(again.Result());

  // The cells have to go first; otherwise the map is still initialised and the two calls below
  // would have nothing to rebuild.
  map->Unload();
  auto a = map->LoadTextures(true);
  auto b = map->LoadTextures(true);
  ASSERT_TRUE(Finish(a));
  ASSERT_TRUE(Finish(b));
  EXPECT_TRUE(a.Result() && b.Result());
  EXPECT_EQ(Active("256|256|RGB24"), 9u) << "rebuilt once";
}

TEST_F(ImageMapTest, FailedSplitGivesItsCellsBack) {
  auto map = ImageMap::CreateNew(Screenshot(), TextureFormat::RGB24);
  auto task = map->InitializeTexture(256, 768, false);
  // After the first row, one of its cells is destroyed elsewhere.
  ASSERT_TRUE(RunUntil([&] { return map->TextureMap() && engine::Alive(map->TextureMap()->at(0).at(2)); }, 60));
  // The pointers are copied out because the map drops its grid when the split fails, and the test
  // still has to ask the pool about these two cells.
  const TexturePtr left = map->TextureMap()->at(0).at(1), right = map->TextureMap()->at(0).at(2);
  map->TextureMap()->at(0).at(0)->Destroy();
  ASSERT_TRUE(Finish(task));
  EXPECT_FALSE(task.Result());
  EXPECT_FALSE(map->Initialized());
  EXPECT_TRUE(map->m_byteMap.empty());
  EXPECT_FALSE(map->TextureMap().has_value());
  auto* pool = TexturesPoolsController::FindPool("256|256|RGB24");
  EXPECT_TRUE(pool->IsFree(left) && pool->IsFree(right)) << "the live cells went back";
  // The first row had taken three cells and one of them was destroyed. A destroyed texture must
  // not return to the pool, so two are free, not three.
  EXPECT_EQ(Free("256|256|RGB24"), 2u);
  // Its marks are cleared: a later split succeeds.
  auto retry = map->InitializeTexture(256, 768, false);
  // A failed split must also clear its running state, or this call would join the old attempt or
  // be refused.
  ASSERT_TRUE(Finish(retry));
  EXPECT_TRUE(retry.Result());
}

TEST_F(ImageMapTest, FailedRebuildGivesItsCellsBack) {
  engine::LogCapture log;
  auto map = Split(Screenshot());
  // The cells are returned first so that LoadTextures really decodes the bytes, including the one
  // spoilt next.
  map->Unload();
  map->m_byteMap[1][1] = {0xFF, 0xD8, 0x00, 0x01};  // a broken cell
  auto task = map->LoadTextures(false);
  // The broken cell sits in the middle of the grid. One bad cell fails the whole rebuild, and the
  // nine pooled textures must be free again afterwards, with none left active.
  ASSERT_TRUE(Finish(task));
  EXPECT_FALSE(task.Result());
  EXPECT_TRUE(log.Count(engine::LogType::Error) > 0);
  EXPECT_FALSE(map->Initialized());
  EXPECT_FALSE(map->TextureMap().has_value());
  EXPECT_EQ(Active("256|256|RGB24"), 0u);
  EXPECT_EQ(Free("256|256|RGB24"), 9u);

  // Cell side 0 or no cells: false without a log.
  log.Clear();
  auto empty = std::make_shared<ImageMap>();
  auto none = empty->LoadTextures(false);
  EXPECT_TRUE(none.IsCompleted());
  EXPECT_FALSE(none.Result());
  map->m_cellSize = 0;
  auto zero = map->LoadTextures(false);
  EXPECT_FALSE(zero.Result());
  EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
}

TEST_F(ImageMapTest, FlatTextureOfAMapNotInitialisedIsALoggedError) {
  engine::LogCapture log;
  auto map = std::make_shared<ImageMap>();
  EXPECT_EQ(map->GetFlatTexture(0, 0), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "not initialised"));
  map->Unload();  // nothing to do

  // An initialised map whose image side is 0 gives 768 × 768.
  auto split = Split(Screenshot());
  // The size is cleared after the split, so the cells are still valid and only the recorded total
  // is missing. GetFlatTexture also writes the 768 back into the map, as the last check shows.
  split->m_totalSize = 0;
  auto flat = split->GetFlatTexture(0, 0);
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->width(), 768);
  EXPECT_EQ(split->m_totalSize, 768);
}


// A stored map is checked before anything is allocated or decoded: the
// grid, the cell and total sizes, and each cell's JPEG header.
TEST_F(ImageMapTest, StoredMapsAreCheckedBeforeTheirCellsAreDecoded) {
  std::vector<engine::Color32> pixels(16 * 16, engine::Color32{200, 10, 10, 255});
  // A real JPEG of 16 x 16 pixels, the same size as m_cellSize in the maps below, so that an
  // unspoilt map passes the header check.
  const std::vector<std::uint8_t> jpeg16 = engine::image::EncodeJpeg(pixels.data(), 16, 16, 75);
  // A JPEG header that names 60000 x 60000 pixels and holds nothing else.
  const std::vector<std::uint8_t> huge = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0xEA, 0x60,
                                          0xEA, 0x60, 0x01, 0x01, 0x11, 0x00, 0xFF, 0xD9};
  // Builds a map that satisfies the rules: a square grid, as many rows and cells as it names, and
  // a total of side cells, 16 * 3 = 48 for a side of 3. Each case then breaks it in its own way.
  auto make = [&](int side) {
    auto map = std::make_shared<ImageMap>();
    map->m_mapWidth = map->m_mapHeight = static_cast<std::uint8_t>(side);
    map->m_byteMap.assign(side, std::vector<std::vector<std::uint8_t>>(side, jpeg16));
    map->m_cellSize = 16;
    map->m_totalSize = 16 * side;
    return map;
  };
  struct Case {
    const char* name;
    std::function<void(ImageMap&)> spoil;
  };
  // For the cell size above the bound, the total is raised to three times the cell as well. The
  // sizes then still agree and only the bound can refuse the map. The total of 47 is one short of
  // 48.
  const std::vector<Case> cases = {
      {"no grid", [](ImageMap& m) { m.m_mapWidth = m.m_mapHeight = 0; }},
      {"grid above the bound", [](ImageMap& m) { m.m_mapWidth = m.m_mapHeight = 200; }},
      {"grid not square", [](ImageMap& m) { m.m_mapHeight = 2; }},
      {"fewer rows than named", [](ImageMap& m) { m.m_byteMap.pop_back(); }},
      {"fewer cells than named", [](ImageMap& m) { m.m_byteMap[1].pop_back(); }},
      {"cell size zero", [](ImageMap& m) { m.m_cellSize = 0; }},
      {"cell size above the bound", [](ImageMap& m) { m.m_cellSize = 1 << 20; m.m_totalSize = 3 << 20; }},
      {"total size not three cells", [](ImageMap& m) { m.m_totalSize = 47; }},
      {"empty cell", [](ImageMap& m) { m.m_byteMap[2][2].clear(); }},
      {"cell not a JPEG", [](ImageMap& m) { m.m_byteMap[0][1] = {1, 2, 3, 4}; }},
      {"cell JPEG of a huge image", [&](ImageMap& m) { m.m_byteMap[2][0] = huge; }},
  };
  std::string error;
  // The unspoilt map has to pass first. If it did not, the cases below would be refused for a
  // reason that has nothing to do with what they spoil.
  EXPECT_TRUE(make(3)->Validate(&error)) << error;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto map = make(3);
    c.spoil(*map);
    EXPECT_FALSE(map->Validate(&error));
    // LoadTextures is tried even though Validate has refused the map, since it must make the same
    // check itself and leave no grid behind.
    auto load = map->LoadTextures(false);
    EXPECT_TRUE(RunUntil([&] { return load.IsCompleted(); }));
    EXPECT_FALSE(std::move(load).Result());
    EXPECT_FALSE(map->TextureMap().has_value());
  }
  int w = 0, h = 0;
  // The header of the huge image can be read without decoding it. So the case above is refused
  // because the size does not fit the cell, not because the header is unreadable.
  EXPECT_TRUE(ImageMap::ReadJpegSize(huge, w, h));
  EXPECT_EQ(w, 60000);
}

}  // namespace
