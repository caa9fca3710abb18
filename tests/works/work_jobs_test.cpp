// A work's jobs on the picture files: preview loads by kind, the one-time
// conversion of an old screenshot, a new screenshot, and the package load
// with its cancel.

#include <chrono>

#include "colouring/asset_image.h"
#include "colouring/numbers_model.h"
#include "core/image_map.h"
#include "core/textures_pools_controller.h"
#include "engine/package/asset_package.h"
#include "tests/catalogue/pictures_support.h"
#include "works/work_data.h"

namespace works_test {
namespace {

using catalogue::PreviewResultType;
using catalogue_test::Bytes;
using catalogue_test::Files;
using catalogue_test::Text;
using catalogue_test::Record;
using testsupport::Mode;
using works::PreviewResult;
using works::WorkData;
namespace fs = std::filesystem;

// Runs a work's background jobs to their end over prepared picture files, then checks the result,
// the files left on disk and the running flags. The usual path is MakeOnHost, the files, a work
// from Work, a job started on it, and Io until its task completes. The number of fills matters,
// because a begun work shows its screenshot and a fresh one its preview. Results hold pooled
// textures or image maps, so a test hands them to Give once it has looked at them.
class WorkJobs : public catalogue_test::PicturesTest {
 protected:
  void SetUp() override {
    PicturesTest::SetUp();
    engine::AssetPackage::SetBinder(&colouring::AssetImage::Bind);
  }
  // Adds steps 0 to fills - 1. With the default of 0 the work counts as not begun, and
  // LoadPreviewAsync then passes over a stored screenshot even when asked for one.
  std::shared_ptr<WorkData> Work(const std::string& key, int fills = 0) {
    auto work = WorkData::CreateNew(key, false, "", nullptr,
                                    catalogue::ImageInfo::CreateNew(Record(key, 1)));
    for (int i = 0; i < fills; ++i) work->AddStep(i, {0, 0, 0});
    return work;
  }
  std::shared_ptr<PreviewResult> Load(WorkData& work, bool withScreenshot) {
    auto task = work.LoadPreviewAsync(withScreenshot);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so cannot be
    // used in a function that returns one.
    EXPECT_TRUE(Io([&] { return task.IsCompleted(); }));
    return std::move(task).Result();
  }
  // Accepts null, so a load without a result can be passed too. A texture goes back to its pool,
  // while an image map is unloaded.
  static void Give(const std::shared_ptr<PreviewResult>& r) {
    if (!r) return;
    if (r->Texture) core::TexturesPoolsController::ReleaseTexture(r->Texture);
    if (r->ImageMap) r->ImageMap->Unload();
  }
};

TEST_F(WorkJobs, APreviewLoadDecodesWhatThePictureFilesDeliver) {
  MakeOnHost();
  Put("pic.asi2", Files().previewV2);
  Put("pic.pimp", Files().colored);

  // A begun work with a screenshot: the tiled image, its cells built.
  auto begun = Work("pic", 1);
  auto shot = Load(*begun, true);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->PreviewResultType, PreviewResultType::ScreenshotV2);
  ASSERT_TRUE(shot->ImageMap);
  EXPECT_TRUE(shot->ImageMap->TextureMap().has_value());
  EXPECT_FALSE(begun->m_loadingPreviewAsync);
  Give(shot);

  // Not begun: the screenshot is not asked for; the preview is a 512 ETC1 texture.
  auto fresh = Work("pic");
  // pic.pimp is still on disk here, so the preview is chosen because the work has no fills, not
  // because the screenshot is missing.
  auto preview = Load(*fresh, true);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->PreviewResultType, PreviewResultType::PreviewV2);
  ASSERT_TRUE(preview->Texture);
  EXPECT_EQ(preview->Texture->width(), 512);
  EXPECT_EQ(preview->Texture->format(), engine::TextureFormat::ETC_RGB4);
  Give(preview);

  // Bytes that do not fit their texture: no texture, and the stored files go.
  Put("bad.asi2", Bytes(1000, 1));
  Put("bad.asi1", Bytes(10, 1));
  auto bad = Work("bad");
  auto broken = Load(*bad, false);
  // A result without a texture means that a file was found but could not be decoded; a null
  // result, as at the end of this test, means that there was nothing to load.
  ASSERT_TRUE(broken);
  EXPECT_FALSE(broken->Texture);
  EXPECT_FALSE(Downloaded("bad.asi2"));
  // The old screenshot goes as well, although this load asked for no screenshot.
  EXPECT_FALSE(Downloaded("bad.asi1"));

  // Nothing anywhere: no result.
  auto none = WorkData::CreateNew("nothing", false, "", nullptr, nullptr);
  EXPECT_FALSE(Load(*none, false));
}

TEST_F(WorkJobs, AGoneAnchorOrACancelEndsTheLoadWithoutAResult) {
  MakeOnHost();
  Put("pic.asi2", Files().previewV2);
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "anchor destroyed");
    auto anchor = engine::GameObject::Create("cell");
    auto work = Work("pic");
    auto task = work->LoadPreviewAsync(false, engine::Ref(anchor));
    // The flag is up as soon as the call returns, before Io has run, so the cancel or the
    // destroyed anchor meets a load in progress.
    EXPECT_TRUE(work->m_loadingPreviewAsync);
    if (cancel) work->CancelLoadingPreview();
    else engine::Destroy(anchor);
    ASSERT_TRUE(Io([&] { return task.IsCompleted(); }));
    // The preview file is on disk and would decode, so the null result comes from the ending and
    // not from a missing picture.
    EXPECT_FALSE(std::move(task).Result());
    EXPECT_FALSE(work->m_loadingPreviewAsync);
  }
}

TEST_F(WorkJobs, AnOldScreenshotIsConvertedOnce) {
  MakeOnHost();
  // The size of a 1024 by 1024 RGB24 image: 1024 * 1024 * 3 = 3145728 bytes. Any other length
  // would be refused as raw screenshot data.
  Put("old.asi1", Bytes(1024 * 1024 * 3, 0x40));
  auto work = Work("old", 2);
  auto first = work->LoadPreviewAsync(true);
  auto second = work->LoadPreviewAsync(true);  // waits for the first
  // Both loads were started before Io ran, so the second finds the first still converting. Both
  // must complete, and both must deliver the new kind.
  ASSERT_TRUE(Io([&] { return first.IsCompleted() && second.IsCompleted(); }));
  auto a = std::move(first).Result();
  auto b = std::move(second).Result();
  for (const auto& r : {a, b}) {
    ASSERT_TRUE(r);
    EXPECT_EQ(r->PreviewResultType, PreviewResultType::ScreenshotV2);
    EXPECT_TRUE(r->ImageMap);
  }
  EXPECT_FALSE(Downloaded("old.asi1"));
  EXPECT_TRUE(Downloaded("old.pimp"));
  Give(a);
  Give(b);
}

TEST_F(WorkJobs, AFailedConversionShowsTheOldScreenshotInsteadOfLooping) {
  MakeOnHost();
  Put("stuck.asi1", Bytes(1024 * 1024 * 3, 0x40));
  // A crop rectangle that holds nothing: the conversion makes no image.
  config_.NoFullscreenImageRect = {0, 0, 0, 0};
  auto work = Work("stuck", 1);
  auto result = Load(*work, true);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->PreviewResultType, PreviewResultType::Screenshot_old);
  ASSERT_TRUE(result->Texture);
  EXPECT_EQ(result->Texture->width(), 1024);
  // The failure path has to clear the flag too; a later load would otherwise wait for one that has
  // already ended.
  EXPECT_FALSE(work->m_loadingPreviewAsync);
  // The old file stays, since no tiled image was made to take its place.
  EXPECT_TRUE(Downloaded("stuck.asi1"));
  Give(result);
}

TEST_F(WorkJobs, ANewScreenshotIsStoredAsATiledImage) {
  MakeOnHost();
  // Three bytes are enough, because the test looks only at whether the old file is removed once
  // the new one is stored.
  Put("s.asi1", Bytes(3, 0));
  auto work = Work("s", 1);
  auto texture = core::TexturesPoolsController::GetTexture2D(768, 768, engine::TextureFormat::RGB24);
  auto task = work->SetNewPreview(texture);
  ASSERT_TRUE(Io([&] { return task.IsCompleted(); }));
  EXPECT_TRUE(std::move(task).Result());
  EXPECT_FALSE(work->m_isSaving);
  EXPECT_TRUE(Downloaded("s.pimp"));
  EXPECT_FALSE(Downloaded("s.asi1"));
  EXPECT_FALSE(texture->IsDestroyed());  // still the caller's
  core::TexturesPoolsController::ReleaseTexture(texture);

  // Without a catalogue record nothing is stored.
  auto bare = WorkData::CreateNew("s", false, "", nullptr, nullptr);
  auto refused = bare->SetNewPreview(texture);
  // The refusal is complete on return, without a run of Io.
  EXPECT_TRUE(refused.IsCompleted());
  EXPECT_FALSE(std::move(refused).Result());
}

TEST_F(WorkJobs, TheShippedPackageLoadsAsTheTemplateWithItsNumbers) {
  MakeOnHost();
  Ship("pic.android.asc", Files().package);
  Ship("pic.asn", Files().numbers);
  auto work = Work("pic");
  // A list and not a single flag, so that an end reported twice would show up as a second element.
  std::vector<bool> ended;
  auto listening = work->OnLoadingAssetEnded.Subscribe([&](bool ok) { ended.push_back(ok); });
  work->TryLoad();
  ASSERT_TRUE(Io([&] { return !ended.empty(); }));
  EXPECT_EQ(ended, std::vector<bool>{true});
  // No request reached the host: the shipped files were enough for the package and its numbers.
  EXPECT_EQ(host_.TotalCount(), 0);
  ASSERT_TRUE(work->AssetImagePrefab());
  EXPECT_FALSE(work->AssetImagePrefab()->GetImages().empty());
  EXPECT_TRUE(work->AssetImagePrefab()->NumberModelPtr());
  EXPECT_FALSE(work->IsLoadingAsset());

  // Loaded already: the end comes at once, without the package.
  work->TryLoad();
  // There is no Io between TryLoad and this check, so the second end must be reported inside the
  // call itself.
  EXPECT_EQ(ended, (std::vector<bool>{true, true}));

  work->UnloadAssetImage();
  EXPECT_FALSE(work->AssetImagePrefab());
  EXPECT_FALSE(work->AssetPackage());
}

TEST_F(WorkJobs, ACancelledPackageDownloadEndsTheLoad) {
  const std::string package = Text(Files().package);
  host_.SetFile("db/a/dl", package);
  host_.SetMode("db/a/dl", Mode::Stall);
  // The reply stops halfway, which keeps the download open until the cancel comes.
  host_.StallAfter(package.size() / 2);
  MakeOnHost();
  auto work = Work("dl");
  std::vector<bool> ended;
  auto listening = work->OnLoadingAssetEnded.Subscribe([&](bool ok) { ended.push_back(ok); });
  work->TryLoad();
  // Waits until the request has reached the host; a cancel before that would not test a running
  // download.
  ASSERT_TRUE(Io([&] { return host_.Count("db/a/dl") == 1; }));
  EXPECT_TRUE(work->IsLoadingAsset());
  // A listener of the cancel that throws (after the download's own) is logged.
  work->OnLoadingCancel.Add([] { throw std::runtime_error("a cancel listener that throws"); });
  work->CancelLoadingAsset();
  EXPECT_TRUE(work->OnLoadingCancel.Empty());
  // At most 20 rounds, each up to 20 ms of real time for the network and 0.5 on the frame clock
  // for whatever waits on frames: 400 ms and 10 in total. A load that fails to end makes the check
  // below fail instead of hanging the test.
  for (int i = 0; i < 20 && ended.empty(); ++i) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    Io([&] { return !ended.empty() || std::chrono::steady_clock::now() >= until; });
    frames_->Advance(0.5);
  }
  EXPECT_EQ(ended, std::vector<bool>{false});
  EXPECT_FALSE(work->IsLoadingAsset());
  EXPECT_FALSE(work->m_isAssetLoading);
  // The half that did arrive must not be left under the package's name, where a later load could
  // take it for the whole.
  EXPECT_FALSE(Downloaded("dl.android.asc"));
}

}  // namespace
}  // namespace works_test
