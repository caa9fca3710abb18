// The work record in memory, as stored, and the raw preview decode.

#include "core/image_map.h"
#include "core/textures_pools_controller.h"
#include "engine/render/texture.h"
#include "works_support.h"

namespace works_test {
namespace {

using catalogue::PreviewResultType;

// Checks the work record by itself: its identity and fills in memory, its trip through a record
// file, the size check on raw preview bytes, and its stored form against reference messages. The
// tests on WorksTest use that fixture's data folder and helpers, with Index opening a list over
// the folder and Pump running frames until a condition holds. The fixture messages need no App and
// are read with plain file access.
TEST_F(WorksTest, ANewWorkAndItsFills) {
  auto a = WorkData::CreateNew("1042", false, "", nullptr, nullptr);
  auto b = WorkData::CreateNew("1042", true, "", nullptr, nullptr);
  for (const auto& w : {a, b}) {
    // Fatal on purpose, as the loop below indexes 36 characters.
    ASSERT_EQ(w->ProgressPath.size(), 36u);
    for (std::size_t i = 0; i < 36; ++i) {
      const char c = w->ProgressPath[i];
      // The text form of a GUID, in groups of 8, 4, 4, 4 and 12 digits: the dashes fall at 8, 13,
      // 18 and 23, and 32 digits plus 4 dashes make 36. Only lower-case hex digits pass.
      if (i == 8 || i == 13 || i == 18 || i == 23) EXPECT_EQ(c, '-');
      else EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << w->ProgressPath;
    }
    ASSERT_TRUE(w->History);
    EXPECT_FALSE(w->IsBegined());
  }
  // The path names the record file, so two works of one picture must not share it.
  EXPECT_NE(a->ProgressPath, b->ProgressPath);
  // Equality holds although the paths and the completed flags differ.
  EXPECT_EQ(*a, *b);  // one picture
  EXPECT_NE(*a, *WorkData::CreateNew("993", false, "named", nullptr, nullptr));
  EXPECT_EQ(WorkData::CreateNew("1", false, "named", nullptr, nullptr)->ToString(), "Work data: named (ID: 1)");

  // A restart: the same history map, emptied; reopened until the next fill.
  b->AddStep(2, {1, 2, 3});
  b->TimeToWork(90);  // ignored: completed
  EXPECT_EQ(b->TimeToWork(), 0);
  // Keeps the address, to show that ClearHistory empties the map in place and does not replace it.
  auto* history = b->History.get();
  b->ClearHistory();
  EXPECT_EQ(b->History.get(), history);
  EXPECT_FALSE(b->Completed);
  EXPECT_FALSE(b->IsBegined());
  EXPECT_TRUE(b->IsReopened());
  b->AddStep(5, {0, 0, 0});
  EXPECT_FALSE(b->IsReopened());
  // The stored flag stays set after the fill, so IsReopened must depend on more than this flag.
  EXPECT_TRUE(b->m_isReopened);
  // The fill at 2 went with the restart, which leaves the one at 5.
  EXPECT_EQ(b->ProgressCount(), 1);
}

TEST_F(WorksTest, AStoredWorkReadsBackWithoutItsRunTimeMarks) {
  // Saved while every job was running.
  auto work = WorkData::CreateNew("8", false, "stem-8", nullptr, nullptr);
  work->AddStep(1, {1, 1, 1});
  work->m_isSaving = work->m_loadingPreviewAsync = work->m_isAssetLoading = true;
  work->m_cancelLoadingPreview = work->m_isLoadingAsset = true;
  work->m_loadingAssetProgress = 0.5f;
  // Written straight to the record file, so that the flags reach the disk exactly as set above.
  ASSERT_TRUE(Serialization::Serializer::SaveToFile(RecordPath("stem-8"), *work));

  SavedWorksList& index = Index();
  WorkDataPtr read = Run(index.WorkByFilename("stem-8"));
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->m_isSaving);
  EXPECT_FALSE(read->m_loadingPreviewAsync);
  EXPECT_FALSE(read->m_isAssetLoading);
  EXPECT_FALSE(read->m_cancelLoadingPreview);
  EXPECT_FALSE(read->m_isLoadingAsset);
  // The progress value is an ordinary stored field and comes back as saved, unlike the flags
  // above.
  EXPECT_FLOAT_EQ(read->m_loadingAssetProgress, 0.5f);
  EXPECT_TRUE(read->History->ContainsKey(1));

  // So its jobs do not wait for ever: the package load ends (no package here).
  Make();
  // Empty until the listener is called, which tells "has not ended" apart from "ended with false".
  std::optional<bool> ended;
  auto listening = read->OnLoadingAssetEnded.Subscribe([&](bool ok) { ended = ok; });
  read->TryLoad();
  // The limit turns a load that waits on a stale flag into a failed check rather than an endless
  // test.
  EXPECT_TRUE(Pump([&] { return ended.has_value(); }, 100));
  EXPECT_FALSE(read->m_isAssetLoading);
  EXPECT_FALSE(read->IsLoadingAsset());
  // And a preview load ends.
  auto preview = read->LoadPreviewAsync(false);
  EXPECT_TRUE(Pump([&] { return preview.IsCompleted(); }, 100));
  EXPECT_FALSE(read->m_loadingPreviewAsync);
}

TEST_F(WorksTest, RawPreviewBytesAreCheckedAgainstTheirTexture) {
  struct Case {
    PreviewResultType type;
    int side;
    engine::TextureFormat format;
  };
  const Case raw[] = {
      {PreviewResultType::PreviewV2, 512, engine::TextureFormat::ETC_RGB4},
      {PreviewResultType::Preview_old, 1024, engine::TextureFormat::ETC2_RGB},
      {PreviewResultType::Screenshot_old, 1024, engine::TextureFormat::RGB24},
  };
  for (const Case& c : raw) {
    SCOPED_TRACE(static_cast<int>(c.type));
    // One 512 ETC1 image takes half a byte per pixel, 131072 bytes; the 1024 ones take 524288 as
    // ETC2 RGB and 3145728 as RGB24.
    const std::size_t size = engine::RawDataSize(c.format, c.side, c.side);
    const auto key = core::TexturesPoolsController::Key(c.side, c.side, c.format);
    // Empty, one byte short, one byte over, and a quarter, which is what a texture of half the
    // side would need.
    for (std::size_t wrong : {std::size_t{0}, size - 1, size + 1, size / 4}) {
      EXPECT_FALSE(works::DecodeRawPreview(std::vector<std::uint8_t>(wrong, 0), c.type));
    }
    // Nothing was borrowed for the refused bytes.
    if (auto* pool = core::TexturesPoolsController::FindPool(key)) {
      // The pool may not exist yet when no texture of this key was ever asked for, and that proves
      // the point just as well.
      EXPECT_EQ(pool->ActiveCount(), 0u);
    }
    auto texture = works::DecodeRawPreview(std::vector<std::uint8_t>(size, 0x11), c.type);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), c.side);
    EXPECT_EQ(texture->height(), c.side);
    EXPECT_EQ(texture->format(), c.format);
    EXPECT_EQ(texture->wrapMode(), engine::TextureWrapMode::Clamp);
    ASSERT_TRUE(core::TexturesPoolsController::FindPool(key));
    EXPECT_EQ(core::TexturesPoolsController::FindPool(key)->ActiveCount(), 1u);
    // The pools are reached through static calls, so a texture kept here would still count as
    // active for later users of the same key.
    core::TexturesPoolsController::ReleaseTexture(texture);
  }
  // Not raw texture data at all.
  for (auto type : {PreviewResultType::ScreenshotV2, PreviewResultType::Undefined})
    EXPECT_FALSE(works::DecodeRawPreview(std::vector<std::uint8_t>(16, 0), type));
}

// The app's own record classes read the reference messages and write them
// back byte for byte.
TEST(WorkRecordFixtures, TheRealClassesReadAndWriteTheReferenceMessages) {
  const std::string dir = std::string(ZELVO_SOURCE_DIR) + "/tests/fixtures/nrbf/";
  for (const char* name : {"work-data", "work-data-new", "work-data-reopened"}) {
    SCOPED_TRACE(name);
    const auto bytes = ReadBytes(dir + name + ".nrbf");
    auto work = Serialization::Deserialize<WorkData>(bytes);
    ASSERT_TRUE(work);
    // Comparing bytes also catches what a field-by-field check would miss, such as a changed field
    // order or a value dropped on reading.
    EXPECT_EQ(Serialization::Serialize(*work), bytes);
  }
  const auto bytes = ReadBytes(dir + "saved-works-index.nrbf");
  auto index = Serialization::Deserialize<SavedWorksList::SavesMap>(bytes);
  ASSERT_TRUE(index);
  EXPECT_EQ(index->Count(), 3u);
  EXPECT_EQ(index->at("1042")->m_isBegined, std::optional<bool>(true));
  // The mark has three states: true, false and not known. An unset one must stay unset, and not
  // turn into false, for the bytes below to match.
  EXPECT_FALSE(index->at("1107")->m_isBegined.has_value());
  EXPECT_EQ(Serialization::Serialize(*index), bytes);
}

}  // namespace
}  // namespace works_test
