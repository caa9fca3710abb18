// The saved-works index: works stored and read back across runs, the index
// rebuilt from record files, saves, the work cache, and what a failed write
// or a killed save leaves.

#include <sys/stat.h>

#include "works_support.h"

namespace works_test {
namespace {

using Serialization::Serializer;

TEST_F(WorksTest, AWorkKeepsItsFillsCompletionAndTimeAcrossARestart) {
  SavedWorksList& index = Index();
  WorkDataPtr work = Run(index.WorkOfImageId("1042"));
  ASSERT_TRUE(work);
  // Fills in an order that is not the pieces' order; a second fill of piece 7 is ignored.
  work->AddStep(7, {1.5f, -2, 0});
  work->AddStep(3, {0.25f, 4, -1});
  work->AddStep(7, {9, 9, 9});
  work->AddStep(12, {-3, 0.5f, 2});
  work->TimeToWork(754);
  work->TotalCount(412);
  work->SetCompleted();
  work->TimeToWork(1);  // ignored once completed
  ASSERT_TRUE(Run(index.Save(work, true, false)));
  const std::string stem = work->ProgressPath;
  Settle();

  Restart();
  SavedWorksList& again = Index();
  ASSERT_TRUE(again.IsHaveSaves("1042", true));
  EXPECT_TRUE(again.IsCompleted("1042"));
  EXPECT_EQ(again.SaveOfImageId("1042")->Id, stem);
  EXPECT_EQ(again.SaveOfImageId("1042")->DateTime.ticks, core::DateTime::Now().ticks);
  WorkDataPtr read = Run(again.WorkOfImageId("1042"));
  ASSERT_TRUE(read);
  EXPECT_NE(read.get(), work.get());
  EXPECT_EQ(read->ProgressPath, stem);
  EXPECT_TRUE(read->Completed);
  EXPECT_EQ(read->TimeToWork(), 754);
  EXPECT_EQ(read->TotalCount(), 412);
  std::vector<std::pair<std::int32_t, std::vector<float>>> fills(read->History->begin(), read->History->end());
  const std::vector<std::pair<std::int32_t, std::vector<float>>> expected = {
      {7, {1.5f, -2, 0}}, {3, {0.25f, 4, -1}}, {12, {-3, 0.5f, 2}}};
  EXPECT_EQ(fills, expected);
  EXPECT_TRUE(Run(again.IsBegined("1042")));
}

TEST_F(WorksTest, TheIndexIsRebuiltFromTheRecordFiles) {
  struct Case {
    const char* name;
    bool index;        // an index file is there
    bool damaged;      // ... and unreadable
    int records;       // readable records, the first of them listed
  };
  const Case cases[] = {
      {"first start", false, false, 0},
      {"damaged index and three records", true, true, 3},
      {"intact index and a new record", true, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Saves());
    fs::create_directories(Saves());
    std::vector<WorkDataPtr> records;
    for (int i = 0; i < c.records; ++i) {
      records.push_back(PutRecord("k" + std::to_string(i), i == 0));
      // Each record dated by its own last write.
      const auto when = fs::file_time_type::clock::now() - std::chrono::hours(24 * (i + 1));
      fs::last_write_time(RecordPath(records.back()->ProgressPath), when);
    }
    if (c.index) {
      if (c.damaged) {
        WriteBytes(Saves() + "swl.swl", {0x00, 0x01, 0x00, 0x00, 0x00, 0xFF});
      } else {
        // Lists the first record under an older date and another stem.
        SavedWorksList::SavesMap listed;
        listed.Add("k0", SavedWorkInfo::CreateNew("listed-stem", core::DateTime{5, core::DateTimeKind::Local}, true, 9));
        ASSERT_TRUE(Serializer::SaveToFile(Saves() + "swl.swl", listed));
      }
    }
    int written = 0;
    engine::Subscription counting;
    Index([&](SavedWorksList& index) { counting = index.OnWorkListSaved.Subscribe([&] { ++written; }); });
    Settle();
    EXPECT_EQ(written, 1);
    auto stored = StoredIndex();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->Count(), static_cast<std::size_t>(c.records));
    for (int i = 0; i < c.records; ++i) {
      const auto& entry = stored->at("k" + std::to_string(i));
      if (c.index && !c.damaged && i == 0) {
        EXPECT_EQ(entry->Id, "listed-stem");  // an intact entry is left as it is
        EXPECT_EQ(entry->DateTime.ticks, 5);
        continue;
      }
      EXPECT_EQ(entry->Id, records[i]->ProgressPath);
      EXPECT_EQ(entry->Completed, i == 0);
      EXPECT_EQ(entry->m_totalCountElements, 40);
      EXPECT_FALSE(entry->m_isBegined.has_value());
      const auto lastWrite = std::chrono::file_clock::to_sys(fs::last_write_time(RecordPath(records[i]->ProgressPath)));
      const std::int64_t utc = core::DateTime::UnixEpochTicks +
                               std::chrono::duration_cast<std::chrono::microseconds>(lastWrite.time_since_epoch()).count() * 10;
      EXPECT_LE(std::abs(entry->DateTime.ticks - core::DateTime{utc, core::DateTimeKind::Utc}.ToLocalTime().ticks), 10);
    }
    list_.reset();
  }
}

TEST_F(WorksTest, SavingAWorkAndItsEntry) {
  SavedWorksList& index = Index();
  Settle();
  int updates = 0;
  auto counting = index.OnWorkUpdated.Subscribe([&](WorkDataPtr) { ++updates; });
  WorkDataPtr work = Run(index.WorkOfImageId("7"));
  const auto changes = index.ChangeCount();

  // Without fills and without force: nothing happens.
  EXPECT_FALSE(Run(index.Save(work, true, false)));
  EXPECT_FALSE(fs::exists(RecordPath(work->ProgressPath)));
  EXPECT_EQ(updates, 0);
  EXPECT_EQ(index.ChangeCount(), changes);
  EXPECT_FALSE(index.SaveOfImageId("7"));

  // Forced, without a new date: written, and a first entry is dated now all the same.
  const core::DateTime firstSave = core::DateTime::Now();
  EXPECT_TRUE(Run(index.Save(work, false, true)));
  EXPECT_TRUE(fs::exists(RecordPath(work->ProgressPath)));
  EXPECT_EQ(updates, 1);
  ASSERT_TRUE(index.SaveOfImageId("7"));
  EXPECT_EQ(index.SaveOfImageId("7")->DateTime.ticks, firstSave.ticks);
  EXPECT_GT(index.ChangeCount(), changes);

  // A later save without a new date keeps the entry's date; with one it moves.
  AdvanceHours(2);
  work->AddStep(1, {0, 0, 0});
  work->SetCompleted();
  EXPECT_TRUE(Run(index.Save(work, false, false)));
  EXPECT_EQ(index.SaveOfImageId("7")->DateTime.ticks, firstSave.ticks);
  EXPECT_TRUE(index.IsCompleted("7"));
  EXPECT_EQ(index.SaveOfImageId("7")->m_isBegined, std::optional<bool>(true));
  EXPECT_TRUE(Run(index.Save(work, true, false)));
  EXPECT_EQ(index.SaveOfImageId("7")->DateTime.ticks, core::DateTime::Now().ticks);
  EXPECT_EQ(work->Time.ticks, core::DateTime::Now().ticks);
}

TEST_F(WorksTest, TheWorkCacheGivesOneObjectPerPicture) {
  auto& dm = Make();
  SavedWorksList& index = Index();
  WorkDataPtr first = Run(index.WorkOfImageId("5"));
  EXPECT_EQ(Run(index.WorkOfImageId("5")).get(), first.get());
  first->AddStep(0, {1, 2, 3});
  ASSERT_TRUE(Run(index.Save(first, true, false)));
  // Read by its stem: the cached object, not the copy from the file.
  EXPECT_EQ(Run(index.WorkByFilename(first->ProgressPath)).get(), first.get());
  EXPECT_FALSE(Run(index.WorkByFilename("no-such-stem")));

  // A catalogue update empties the cache; the saved record is read anew.
  int updated = 0;
  auto counting = index.OnWorksUpdated.Subscribe([&] { ++updated; });
  dm.OnImagesUpdated.Invoke();
  EXPECT_EQ(updated, 1);
  WorkDataPtr reread = Run(index.WorkOfImageId("5"));
  EXPECT_NE(reread.get(), first.get());
  EXPECT_EQ(reread->ProgressPath, first->ProgressPath);

  // A never-saved picture gets a new stem after an update.
  WorkDataPtr fresh = Run(index.WorkOfImageId("6"));
  dm.OnImagesUpdated.Invoke();
  WorkDataPtr fresh2 = Run(index.WorkOfImageId("6"));
  EXPECT_NE(fresh2.get(), fresh.get());
  EXPECT_NE(fresh2->ProgressPath, fresh->ProgressPath);
}

TEST_F(WorksTest, DeletedWorksLeaveTheIndexTheirFilesAndTheCache) {
  SavedWorksList& index = Index();
  auto PutRecordAs = [](const WorkDataPtr& w, int count) {
    w->TotalCount(count);
    ASSERT_TRUE(Serializer::SaveToFile(RecordPath(w->ProgressPath), *w));
  };
  WorkDataPtr a = Run(index.WorkOfImageId("a"));
  WorkDataPtr b = Run(index.WorkOfImageId("b"));
  for (const auto& w : {a, b}) {
    w->AddStep(0, {0, 0, 0});
    ASSERT_TRUE(Run(index.Save(w, true, false)));
  }
  Settle();
  index.DeleteSaves({"a", "missing"});
  EXPECT_FALSE(index.SaveOfImageId("a"));
  EXPECT_FALSE(fs::exists(RecordPath(a->ProgressPath)));
  EXPECT_TRUE(index.IsNeedSave());
  WorkDataPtr again = Run(index.WorkOfImageId("a"));
  EXPECT_NE(again.get(), a.get());
  EXPECT_FALSE(again->IsBegined());

  // The old object, still held, saves again under a new entry dated now.
  AdvanceHours(1);
  a->SetCompleted();
  ASSERT_TRUE(Run(index.Save(a, false, false)));
  EXPECT_EQ(index.SaveOfImageId("a")->DateTime.ticks, core::DateTime::Now().ticks);

  // A record deleted outside the app.
  fs::remove(RecordPath(b->ProgressPath));
  EXPECT_TRUE(index.IsHaveSaves("b", false));
  EXPECT_FALSE(index.IsHaveSaves("b", true));
  index.SaveOfImageId("b")->m_totalCountElements = -1;  // not taken yet
  EXPECT_EQ(Run(index.SaveOfImageId("b")->GetTotalCountElements()), -1);
  // Asked again once the record is back.
  PutRecordAs(b, 33);
  EXPECT_EQ(Run(index.SaveOfImageId("b")->GetTotalCountElements()), 33);

  index.DeleteAll();
  Settle();
  EXPECT_EQ(StoredIndex()->Count(), 0u);
  EXPECT_FALSE(fs::exists(RecordPath(a->ProgressPath)));
}

TEST_F(WorksTest, AWorkMadeInPlaceOfAnUnreadableRecordKeepsItsStem) {
  SavedWorksList& index = Index();
  WorkDataPtr work = Run(index.WorkOfImageId("9"));
  work->AddStep(0, {0, 0, 0});
  ASSERT_TRUE(Run(index.Save(work, true, false)));
  const std::string stem = work->ProgressPath;
  Settle();
  Restart();
  WriteBytes(RecordPath(stem), {1, 2, 3});

  SavedWorksList& again = Index();
  WorkDataPtr replacement = Run(again.WorkOfImageId("9"));
  EXPECT_FALSE(replacement->IsBegined());
  EXPECT_EQ(replacement->ProgressPath, stem);
  replacement->AddStep(4, {1, 1, 1});
  ASSERT_TRUE(Run(again.Save(replacement, true, false)));
  Settle();

  Restart();
  WorkDataPtr next = Run(Index().WorkOfImageId("9"));
  ASSERT_TRUE(next->History);
  EXPECT_TRUE(next->History->ContainsKey(4));
}

TEST_F(WorksTest, AChangeMadeWhileTheIndexIsWrittenReachesTheFile) {
  SavedWorksList& index = Index();
  WorkDataPtr work = Run(index.WorkOfImageId("3"));
  work->AddStep(0, {0, 0, 0});
  ASSERT_TRUE(Run(index.Save(work, true, false)));
  Settle();
  {
    // The writer takes its copy and waits for the pool; the entry changes meanwhile.
    zelvo_test::PoolGate gate(app_->Pool());
    index.SaveOfImageId("3")->DateTime = core::DateTime{66, core::DateTimeKind::Local};
    index.Save();
    frames_->RunFrames(2);
    index.SaveOfImageId("3")->DateTime = core::DateTime{77, core::DateTimeKind::Local};
    index.Save();
  }
  Settle();
  EXPECT_EQ(StoredIndex()->at("3")->DateTime.ticks, 77);
}

TEST_F(WorksTest, AFailedIndexWriteKeepsItsMarkAndIsTriedAgain) {
  SavedWorksList& index = Index();
  Settle();
  // The temporary file cannot be made while a folder stands in its place.
  const fs::path blocker = Saves() + "swl.swl.tmp";
  fs::create_directories(blocker / "x");
  int saved = 0;
  auto counting = index.OnWorkListSaved.Subscribe([&] { ++saved; });
  index.Save();
  Pump([&] { return saved == 1; }, 50);
  EXPECT_EQ(saved, 1);
  EXPECT_FALSE(index.LastWriteSucceeded());
  EXPECT_TRUE(index.IsNeedSave());
  // No write in every frame while it keeps failing.
  frames_->RunFrames(10);
  zelvo_test::SettleRealWork(*frames_, *app_);
  EXPECT_EQ(saved, 1);

  fs::remove_all(blocker);
  // No change: the retry comes after its delay.
  frames_->Advance(SavedWorksList::kRetrySeconds + 0.1);
  Settle();
  EXPECT_TRUE(index.LastWriteSucceeded());
  EXPECT_FALSE(index.IsNeedSave());
  EXPECT_TRUE(StoredIndex());
}

// A kill during a save: a half-written ".tmp" beside a good record, or a
// torn record beside the complete ".tmp" of a save killed before its rename.
TEST_F(WorksTest, AKilledSaveNeverLosesTheLastGoodRecord) {
  SavedWorksList& index = Index();
  WorkDataPtr work = Run(index.WorkOfImageId("4"));
  work->AddStep(0, {0, 0, 0});
  ASSERT_TRUE(Run(index.Save(work, true, false)));
  Settle();
  const fs::path record = RecordPath(work->ProgressPath);
  const fs::path indexFile = Saves() + "swl.swl";
  const auto goodRecord = ReadBytes(record);
  const auto goodIndex = ReadBytes(indexFile);
  const std::int64_t savedAt = index.SaveOfImageId("4")->DateTime.ticks;
  auto torn = [](std::vector<std::uint8_t> bytes) {
    bytes.resize(bytes.size() / 2);
    return bytes;
  };

  struct Case {
    const char* name;
    bool tornMain;  // the main files are torn and the temporary files complete; else the reverse
  };
  for (const Case c : {Case{"half-written temporary files", false}, Case{"torn main files", true}}) {
    SCOPED_TRACE(c.name);
    Restart();
    WriteBytes(record, c.tornMain ? torn(goodRecord) : goodRecord);
    WriteBytes(record.string() + ".tmp", c.tornMain ? goodRecord : torn(goodRecord));
    WriteBytes(indexFile, c.tornMain ? torn(goodIndex) : goodIndex);
    WriteBytes(indexFile.string() + ".tmp", c.tornMain ? goodIndex : torn(goodIndex));
    SavedWorksList& again = Index();
    ASSERT_TRUE(again.SaveOfImageId("4"));
    EXPECT_EQ(again.SaveOfImageId("4")->Id, work->ProgressPath);
    EXPECT_EQ(again.SaveOfImageId("4")->DateTime.ticks, savedAt);  // the stored entry, not a rebuilt one
    WorkDataPtr read = Run(again.WorkOfImageId("4"));
    EXPECT_TRUE(read->IsBegined());
    Settle();
    // The next write leaves a whole index again.
    EXPECT_TRUE(StoredIndex()->ContainsKey("4"));
  }

  // A first save killed before its rename: only the temporary file is there.
  Restart();
  fs::remove(indexFile);
  fs::remove(indexFile.string() + ".tmp");
  fs::remove(record);
  WriteBytes(record.string() + ".tmp", goodRecord);
  {
    SavedWorksList& rebuilt = Index();
    ASSERT_TRUE(rebuilt.SaveOfImageId("4"));
    EXPECT_TRUE(Run(rebuilt.WorkOfImageId("4"))->IsBegined());
  }

  // Both torn: nothing readable, and nothing is made up.
  Restart();
  WriteBytes(record, torn(goodRecord));
  WriteBytes(record.string() + ".tmp", torn(goodRecord));
  EXPECT_FALSE(Run(Index().Load(work->ProgressPath)));
}

}  // namespace
}  // namespace works_test
