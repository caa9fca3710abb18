// A picture's package and number model: from the device, else downloaded
// from the content host (progress, cancel, failures) and stored.

#include "pictures_support.h"

#include "colouring/numbers_model.h"
#include "engine/package/asset_package.h"
#include "works/work_data.h"

namespace catalogue_test {
namespace {

using testsupport::Mode;

class PictureDownloads : public PicturesTest {};

TEST_F(PictureDownloads, NotOnTheDeviceIsDownloadedStoredAndThenLoadedLocally) {
  // The host serves under "db/" what the manager asks for without it: the path "a/pic" is answered
  // by "db/a/pic".
  host_.SetFile("db/a/pic", Text(Files().package));
  host_.SetFile("db/n/pic", Text(Files().numbers));
  DataManager& dm = MakeOnHost();
  auto work = std::make_shared<works::WorkData>();
  std::vector<float> progress;

  auto package = Run(dm.GetAssetImage("pic", "a/pic", [&](float p) { progress.push_back(p); }, work));
  ASSERT_TRUE(package);
  EXPECT_FALSE(package->GetAllAssetNames().empty());
  // The stored file must equal the served bytes, which shows that the package is kept as it came.
  EXPECT_EQ(DownloadedText("pic.android.asc"), Text(Files().package));
  EXPECT_FALSE(progress.empty());
  EXPECT_EQ(work->OnLoadingCancel.Count(), 1u);  // the cancel handler stays with the work

  auto model = Run(dm.GetNumberModel("pic", "n/pic"));
  ASSERT_TRUE(model);
  EXPECT_FALSE(model->Numbers.empty());
  EXPECT_EQ(DownloadedText("pic.asn"), Text(Files().numbers));

  // The next open finds both on the device, even when the host has others.
  host_.SetFile("db/a/pic", "newer");
  host_.SetFile("db/n/pic", "newer");
  // The number of progress calls so far. Opening from the device must add none, which the last
  // check of this test compares.
  const std::size_t heard = progress.size();
  EXPECT_TRUE(Run(dm.GetAssetImage("pic", "a/pic", [&](float p) { progress.push_back(p); }, nullptr)));
  EXPECT_TRUE(Run(dm.GetNumberModel("pic", "n/pic")));
  // Still the one request from the first open, so the changed host files were never read.
  EXPECT_EQ(host_.Count("db/a/pic"), 1);
  EXPECT_EQ(host_.Count("db/n/pic"), 1);
  EXPECT_EQ(progress.size(), heard);
}

// The host has no file for this key, so both results can come only from the shipped files, and the
// request count has to stay at zero.
TEST_F(PictureDownloads, AShippedPictureOpensWithoutARequest) {
  Ship("embedded_1.android.asc", Files().package);
  Ship("embedded_1.asn", Files().numbers);
  DataManager& dm = MakeOnHost();
  EXPECT_TRUE(Run(dm.GetAssetImage("embedded_1", "a/embedded_1", nullptr, nullptr)));
  EXPECT_TRUE(Run(dm.GetNumberModel("embedded_1", "n/embedded_1")));
  EXPECT_EQ(host_.TotalCount(), 0);
}

TEST_F(PictureDownloads, TwoRequestsForOnePictureDownloadItOnce) {
  host_.SetFile("db/a/pic", Text(Files().package));
  DataManager& dm = MakeOnHost();
  auto first = dm.GetAssetImage("pic", "a/pic", nullptr, nullptr);
  // Asked for before the first task is waited on, so the two requests overlap. Both must yield a
  // package although the host sees one request.
  auto second = dm.GetAssetImage("pic", "a/pic", nullptr, nullptr);
  auto a = Run(std::move(first));
  auto b = Run(std::move(second));
  EXPECT_TRUE(a);
  EXPECT_TRUE(b);
  EXPECT_EQ(host_.Count("db/a/pic"), 1);
}

TEST_F(PictureDownloads, ProgressEveryHalfSecondAndCancelStopsTheDownload) {
  const std::string package = Text(Files().package);
  host_.SetFile("db/a/pic", package);
  host_.SetMode("db/a/pic", Mode::Stall);
  // Only the first half of the body is sent, which holds the download at a known point between
  // start and end.
  host_.StallAfter(package.size() / 2);
  DataManager& dm = MakeOnHost();
  auto work = std::make_shared<works::WorkData>();
  std::vector<float> progress;
  auto task = dm.GetAssetImage("pic", "a/pic", [&](float p) { progress.push_back(p); }, work);

  // Half the body arrives, then nothing: the value repeats every half second.
  for (int i = 0; i < 12 && (progress.empty() || progress.back() < 0.4f); ++i) {
    // Each pass gives the socket 50 ms of real time and then moves the frame clock by half a
    // second, since the transfer runs on one clock and the progress reports on the other. The loop
    // ends after 12 passes even if the value never gets to 0.4.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    Io([&] { return std::chrono::steady_clock::now() >= until; });
    frames_->Advance(0.5);
  }
  ASSERT_FALSE(progress.empty());
  // Half the body should read as about 0.5; the lower bound of 0.4 leaves room for bytes not yet
  // counted.
  ASSERT_GE(progress.back(), 0.4f);
  frames_->Advance(0.5);
  frames_->Advance(0.5);
  ASSERT_GE(progress.size(), 3u);
  // The last and the third last value span the two half-second steps above, so equal values show
  // reports that go on without new data.
  EXPECT_FLOAT_EQ(progress[progress.size() - 1], progress[progress.size() - 3]);
  EXPECT_FALSE(task.IsCompleted());

  work->OnLoadingCancel.Invoke();
  frames_->Advance(0.5);
  ASSERT_TRUE(Io([&] { return task.IsCompleted(); }));
  // A cancelled download completes with a null package instead of staying open, even though the
  // host is still stalled.
  EXPECT_FALSE(std::move(task).Result());
  EXPECT_FALSE(Downloaded("pic.android.asc"));
  // The temporary file must be gone as well, so no partial body is left beside the final name.
  EXPECT_FALSE(Downloaded("pic.android.asc.tmp"));
}

TEST_F(PictureDownloads, AFailedOrUnusablePackageIsNotStoredAndIsFetchedAgain) {
  struct Case {
    const char* key;
    Mode mode;
    std::string body;
  };
  const std::string package = Text(Files().package);
  // The first three cases carry the real package, so only the host's mode can make them fail. The
  // last two arrive normally with a body that is no package.
  const Case cases[] = {
      {"failed", Mode::Fail500, package},
      {"truncated", Mode::Truncated, package},
      {"html", Mode::Html200, package},
      {"garbage", Mode::Normal, "not a package at all"},
      {"empty", Mode::Normal, ""},
  };
  DataManager& dm = MakeOnHost();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const std::string path = std::string("a/") + c.key;
    host_.SetFile("db/" + path, c.body);
    host_.SetMode("db/" + path, c.mode);
    EXPECT_FALSE(Run(dm.GetAssetImage(c.key, path, nullptr, nullptr)));
    EXPECT_FALSE(Downloaded(std::string(c.key) + ".android.asc"));

    // Once the host serves the package, the next attempt downloads it.
    host_.SetFile("db/" + path, package);
    // The same manager and key are used again, so a remembered failure would show up as a second
    // null.
    host_.SetMode("db/" + path, Mode::Normal);
    EXPECT_TRUE(Run(dm.GetAssetImage(c.key, path, nullptr, nullptr)));
    EXPECT_EQ(DownloadedText(std::string(c.key) + ".android.asc"), package);
  }
}

TEST_F(PictureDownloads, AnEmptyOrUnreadableNumberModelIsNotStored) {
  struct Case {
    const char* key;
    Mode mode;
    std::string body;
  };
  // Covers a body that is empty, one that is no record, a valid record of another type, the first
  // half of a valid model, and a missing file. Each must give null and leave no .asn file.
  const Case cases[] = {
      {"empty", Mode::Normal, ""},
      {"garbage", Mode::Normal, "not a record"},
      {"other_record", Mode::Normal, Text(Files().colored)},  // an ImageMap, not a NumbersModel
      {"cut", Mode::Normal, Text(Files().numbers).substr(0, Files().numbers.size() / 2)},
      {"missing", Mode::Fail404, ""},
  };
  DataManager& dm = MakeOnHost();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const std::string path = std::string("n/") + c.key;
    host_.SetFile("db/" + path, c.body);
    host_.SetMode("db/" + path, c.mode);
    EXPECT_FALSE(Run(dm.GetNumberModel(c.key, path)));
    EXPECT_FALSE(Downloaded(std::string(c.key) + ".asn"));
  }
  // With no local file and an empty path there is nowhere to load from, so the result is null.
  EXPECT_FALSE(Run(dm.GetNumberModel("nopath", "")));
}

TEST_F(PictureDownloads, KeysThatAreNotPlainFileNamesAreRefused) {
  // The host does have both files, so a null result below comes from the key and not from a failed
  // download.
  host_.SetFile("db/a/pic", Text(Files().package));
  host_.SetFile("db/n/pic", Text(Files().numbers));
  DataManager& dm = MakeOnHost();
  // A parent directory, a path separator and an empty name: the key becomes part of a local file
  // name, so none of these may reach the disk.
  for (const std::string key : {"../pic", "a/b", ""}) {
    EXPECT_FALSE(Run(dm.GetAssetImage(key, "a/pic", nullptr, nullptr))) << key;
    EXPECT_FALSE(Run(dm.GetNumberModel(key, "n/pic"))) << key;
  }
  // No request at all shows that the key is checked before the download starts.
  EXPECT_EQ(host_.TotalCount(), 0);
}

}  // namespace
}  // namespace catalogue_test
