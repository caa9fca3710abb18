// Deleting a picture's files, restarting a work, and the periodic clean-up
// of completed pictures.

#include "core/app_data.h"
#include "works_support.h"

namespace works_test {
namespace {

const char* const kEndings[] = {".asc", ".android.asc", ".asn", ".asi", ".asi2", ".asi1", ".pimp"};

class CleanupTest : public WorksTest {
 protected:
  void PutPictureFiles(const std::string& key) {
    for (const char* ending : kEndings) catalogue_test::WriteText(downloads() / (key + ending), "x");
  }
  std::string Left(const std::string& key) {
    std::string out;
    for (const char* ending : kEndings)
      if (fs::exists(downloads() / (key + ending))) out += std::string(out.empty() ? "" : " ") + ending;
    return out;
  }
  // A saved work of `key`, completed `hoursAgo` before now by its entry's date.
  void PutSavedWork(SavedWorksList& index, const std::string& key, bool completed, double hoursAgo) {
    WorkDataPtr work = Run(index.WorkOfImageId(key));
    work->AddStep(0, {0, 0, 0});
    if (completed) work->SetCompleted();
    ASSERT_TRUE(Run(index.Save(work, true, false)));
    index.SaveOfImageId(key)->DateTime = core::DateTime{
        core::DateTime::Now().ticks - static_cast<std::int64_t>(hoursAgo * core::TimeSpan::TicksPerHour),
        core::DateTimeKind::Local};
    PutPictureFiles(key);
  }
};

TEST_F(CleanupTest, DeleteImageDataDeletesItsGroups) {
  struct Case {
    bool withPreview, withScreenshots;
    const char* left;
  };
  const Case cases[] = {
      {false, false, ".asi .asi2 .asi1 .pimp"},
      {true, false, ".asi1 .pimp"},
      {false, true, ".asi .asi2"},
      {true, true, ""},
  };
  for (const Case& c : cases) {
    PutPictureFiles("p");
    PutPictureFiles("other");
    catalogue::DataManager::DeleteImageData("p", c.withPreview, c.withScreenshots);
    EXPECT_EQ(Left("p"), c.left) << c.withPreview << c.withScreenshots;
    EXPECT_EQ(Left("other"), ".asc .android.asc .asn .asi .asi2 .asi1 .pimp");
  }
  // A key that is not a plain file name deletes nothing outside the folder.
  catalogue_test::WriteText(downloads().parent_path() / "outside.asn", "x");
  catalogue::DataManager::DeleteImageData("../outside", true, true);
  EXPECT_TRUE(fs::exists(downloads().parent_path() / "outside.asn"));
}

TEST_F(CleanupTest, ARestartClearsTheWorkAndCallsBackOnceTheIndexIsWritten) {
  SavedWorksList& index = Index();
  auto& dm = Make();
  PutSavedWork(index, "r1", true, 5);
  PutSavedWork(index, "r2", false, 5);
  Settle();
  const std::int64_t dated = index.SaveOfImageId("r1")->DateTime.ticks;
  AdvanceHours(1);

  // Two restarts begun before either write: each gets its own callback, once.
  int first = 0, second = 0;
  auto a = dm.ClearImageProgress("r1", [&] { ++first; });
  auto b = dm.ClearImageProgress("r2", [&] {
    ++second;
    throw std::runtime_error("a callback that throws");  // logged, never reaches the writer
  });
  EXPECT_EQ(first + second, 0);
  EXPECT_TRUE(Pump([&] { return first == 1 && second == 1; }, 100));
  Pump([] { return false; }, 5);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);

  EXPECT_EQ(Left("r1"), ".asc .android.asc .asn .asi .asi2");
  auto stored = StoredIndex();
  EXPECT_FALSE(stored->at("r1")->Completed);
  EXPECT_EQ(stored->at("r1")->DateTime.ticks, dated);
  EXPECT_EQ(stored->at("r1")->m_isBegined, std::optional<bool>(false));
  WorkDataPtr restarted = Run(index.WorkByFilename(stored->at("r1")->Id));
  EXPECT_TRUE(restarted->IsReopened());
  EXPECT_EQ(restarted->ProgressCount(), 0);
}

TEST_F(CleanupTest, ThePeriodicPassRemovesTheFilesOfLongCompletedPictures) {
  SavedWorksList& index = Index();
  PutSavedWork(index, "done48", true, 48);
  PutSavedWork(index, "done46", true, 46);
  PutSavedWork(index, "open48", false, 48);
  for (const char* name : {"photo.jpg", "replay.mp4", "keep.png"}) catalogue_test::WriteText(Saves() + name, "x");
  Settle();

  // Started by the data manager 3 s after its local data is ready; the first
  // pass after installation runs at once (no time stamp yet).
  auto& dm = Make();
  auto init = dm.Init();
  ASSERT_TRUE(Pump([&] { return dm.Inited(); }, 1000));
  frames_->Advance(2.0);
  zelvo_test::SettleRealWork(*frames_, *app_);
  EXPECT_EQ(Left("done48"), ".asc .android.asc .asn .asi .asi2 .asi1 .pimp");
  EXPECT_TRUE(Pump([&] { return !fs::exists(downloads() / "done48.asn"); }, 400));
  EXPECT_TRUE(Pump([&] { return !dm.IsClearingData(); }, 100));

  EXPECT_EQ(Left("done48"), ".asi1 .pimp");
  EXPECT_EQ(Left("done46"), ".asc .android.asc .asn .asi .asi2 .asi1 .pimp");
  EXPECT_EQ(Left("open48"), ".asc .android.asc .asn .asi .asi2 .asi1 .pimp");
  EXPECT_FALSE(fs::exists(Saves() + "photo.jpg"));
  EXPECT_FALSE(fs::exists(Saves() + "replay.mp4"));
  EXPECT_TRUE(fs::exists(Saves() + "keep.png"));
  EXPECT_TRUE(fs::exists(Saves() + "swl.swl"));
  EXPECT_TRUE(fs::exists(RecordPath(index.SaveOfImageId("done48")->Id)));
  EXPECT_EQ(core::AppData::LastClearUnnessary().ticks, core::DateTime::UtcNow().ticks);

  // Within 20 h the next pass returns at once; after them it runs.
  AdvanceHours(19);
  PutPictureFiles("done48");
  dm.ClearUnnessaryImageAssets();
  EXPECT_FALSE(dm.IsClearingData());
  Pump([] { return false; }, 20);
  EXPECT_EQ(Left("done48"), ".asc .android.asc .asn .asi .asi2 .asi1 .pimp");
  AdvanceHours(2);
  dm.ClearUnnessaryImageAssets();
  EXPECT_TRUE(Pump([&] { return !dm.IsClearingData(); }, 400));
  EXPECT_EQ(Left("done48"), ".asi1 .pimp");
  // done46 is now 67 h old.
  EXPECT_EQ(Left("done46"), ".asi1 .pimp");
}

}  // namespace
}  // namespace works_test
