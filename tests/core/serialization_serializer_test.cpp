// Serialization::Serializer: files, bytes and streams; the asynchronous save
// through the ".tmp" file, the busy list, and a snapshot taken when the save
// starts.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/core_hooks.h"
#include "core/serialization/serializer.h"
#include "engine/app.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/testing/frame_driver.h"
#include "engine/thread_pool.h"
#include "tests/core/serialization_records.h"
#include "tests/support/full_disk.h"

namespace records_test {
namespace {

using Serialization::Serializer;
namespace fs = std::filesystem;

// mkdtemp creates the folder and overwrites the six X characters in place, so the pattern has to
// be a writable string and holds the real path afterwards. Each test gets its own folder, so fixed
// names such as 1042.dat do not collide between tests.
fs::path MakeScratchDir() {
  std::string pattern = (fs::temp_directory_path() / "zelvo-records-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// The stream is a temporary that is flushed and closed at the end of the statement, so a load
// right after this call sees all the bytes. The folder must already exist, because a failed open
// is not reported here.
void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// A work whose record is far larger than 4 KiB.
std::shared_ptr<WorkData> LargeWork() {
  // The 1000 added entries take the record past the 4096 that the full-disk tests pass to
  // FullDisk, so a save fails part of the way through.
  auto work = BegunWork();
  for (std::int32_t i = 100; i < 1100; ++i) work->History->Add(i, {1, 2, 3, 4});
  return work;
}

// The failure tests log errors on purpose, so stderr is silenced for the life of the fixture and
// the messages are checked through the capture instead.
class SerializerFiles : public ::testing::Test {
 protected:
  SerializerFiles() : dir(MakeScratchDir()) { engine::Log::SetStderr(false); }
  ~SerializerFiles() override {
    engine::Log::SetStderr(true);
    std::error_code ec;
    // The error_code overload keeps a failed clean-up from throwing out of the destructor.
    fs::remove_all(dir, ec);
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }

  fs::path dir;
  engine::LogCapture log;
};

TEST_F(SerializerFiles, SavesAndLoadsARecord) {
  const std::string path = Path("1042.dat");
  ASSERT_TRUE(Serializer::SaveToFile(path, BegunWork()));
  EXPECT_EQ(ReadFile(path), Fixture("work-data"));
  const auto loaded = Serializer::LoadFromFile<WorkData>(path);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->ImageID, "1042");
  EXPECT_EQ(loaded->History->size(), 5u);
  EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
}

// The whole file is compared, so even one 0xAB byte left behind the shorter record fails the test.
TEST_F(SerializerFiles, ALongerOldFileLeavesNoStaleBytes) {
  const std::string path = Path("swl.swl");
  WriteBytes(path, Bytes(20000, 0xAB));
  ASSERT_TRUE(Serializer::SaveToFile(path, Versions()));
  EXPECT_EQ(ReadFile(path), Fixture("versions"));
}

TEST_F(SerializerFiles, ASaveReplacesTheFileInsteadOfRewritingIt) {
  // A second name for the old file shows whether its bytes were rewritten in place.
  const std::string path = Path("1042.dat");
  ASSERT_TRUE(Serializer::SaveToFile(path, NewWork()));
  const Bytes old = ReadFile(path);
  // A hard link shares the file's data, so rewriting in place would change old.dat too. A rename
  // only points the path at a new file and leaves old.dat with the earlier bytes.
  fs::create_hard_link(path, Path("old.dat"));
  ASSERT_TRUE(Serializer::SaveToFile(path, BegunWork()));
  EXPECT_EQ(ReadFile(path), Fixture("work-data"));
  EXPECT_EQ(ReadFile(Path("old.dat")), old);
  EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(SerializerFiles, AFullDiskKeepsTheOldRecordAndRemovesThePartialFile) {
  const std::string path = Path("1042.dat");
  ASSERT_TRUE(Serializer::SaveToFile(path, NewWork()));
  const Bytes old = ReadFile(path);
  {
    // The inner scope lifts the limit before the checks below read the folder again.
    test_support::FullDisk full(4096);
    EXPECT_FALSE(Serializer::SaveToFile(path, LargeWork()));
  }
  EXPECT_EQ(ReadFile(path), old);
  EXPECT_FALSE(fs::exists(path + ".tmp"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "Error while saving " + path + " msg:\n"));
}

TEST_F(SerializerFiles, AReadOnlyFileIsMadeWritableAndSaved) {
  const std::string path = Path("ver.bin");
  WriteBytes(path, Bytes{1, 2, 3});
  // With mode 0444 even the owner may not write, so a save has to deal with the permission and
  // leave the owner's write bit set.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  ASSERT_TRUE(Serializer::SaveToFile(path, Versions()));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);
  EXPECT_EQ(ReadFile(path), Fixture("versions"));
}

TEST_F(SerializerFiles, FailuresGiveFalseOrNullAndAreLogged) {
  const std::string unwritable = Path("missing-folder/1042.dat");
  EXPECT_FALSE(Serializer::SaveToFile(unwritable, BegunWork()));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "Error while saving " + unwritable + " msg:\n"));
  // A null record is refused before a file is created, so no empty null.dat stays behind.
  EXPECT_FALSE(Serializer::SaveToFile(Path("null.dat"), std::shared_ptr<WorkData>()));
  EXPECT_FALSE(fs::exists(Path("null.dat")));

  struct Case {
    const char* name;
    Bytes content;  // empty: no file
    const char* logged;
  };
  Bytes truncated = Fixture("work-data");
  // Half of the bytes still begin with a valid header, so this case reaches the \"ends early\"
  // failure and not the header failure of \"not a record\".
  truncated.resize(truncated.size() / 2);
  const Case cases[] = {
      {"missing", {}, "No such file"},
      {"another class", Fixture("versions"), "expected WorkData, found a VersionsInfo record"},
      {"truncated", truncated, "ends early"},
      {"not a record", Bytes{'h', 'e', 'l', 'l', 'o'}, "SerializedStreamHeader"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a message logged for an earlier case could satisfy the checks of the next one.
    log.Clear();
    const std::string path = Path(std::string(c.name) + ".dat");
    if (!c.content.empty()) WriteBytes(path, c.content);
    EXPECT_EQ(Serializer::LoadFromFile<WorkData>(path), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "Error while loading " + path)) << path;
    EXPECT_TRUE(log.Contains(engine::LogType::Error, c.logged));
  }
  log.Clear();
  // Bytes have no path to report, so only the cause is looked for in the log.
  EXPECT_EQ(Serializer::LoadFromBytes<WorkData>(truncated), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "ends early"));
}

TEST_F(SerializerFiles, BytesAfterTheRecordAreIgnoredWithAWarning) {
  Bytes bytes = Fixture("versions");
  // The two extra bytes lie behind a complete record, so the load must return that record and log
  // no error.
  bytes.insert(bytes.end(), {0xDE, 0xAD});
  const auto v = Serializer::LoadFromBytes<VersionsInfo>(bytes);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Localization, 14);
  EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
}

TEST_F(SerializerFiles, AStreamIsReadFromItsStartWhereverItStands) {
  const Bytes bytes = Fixture("lockit");
  std::istringstream stream(std::string(bytes.begin(), bytes.end()));
  // seekg does nothing while the fail bit is set, so a load that succeeds from this state must
  // clear the stream's flags before it rewinds.
  stream.seekg(0, std::ios::end);
  stream.get();  // past the end: eof and fail set
  const auto first = Serializer::LoadFromStream<LockitInfo>(stream);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->m_dict.at("en-US").at("play"), "Play");
  // Still open and usable: a second read gives the same record.
  const auto second = Serializer::LoadFromStream<LockitInfo>(stream);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->m_dict.size(), 2u);

  // A stream that cannot seek is a failure.
  struct NoSeek : std::streambuf {
    // A position of -1 is how a stream buffer reports a failed seek. Both overrides return it, so
    // rewinding fails whichever of the two is used.
    pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override { return pos_type(-1); }
    pos_type seekpos(pos_type, std::ios_base::openmode) override { return pos_type(-1); }
  } buffer;
  std::istream unseekable(&buffer);
  EXPECT_EQ(Serializer::LoadFromStream<LockitInfo>(unseekable), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "cannot seek"));
}

// ---- asynchronous ----

class SerializerAsync : public SerializerFiles {
 protected:
  // The base class is built first because Options() reads dir. The hooks are set in the body, when
  // app already exists, and they capture this, so they must not be called after the fixture has
  // gone.
  SerializerAsync() : app(Options(), std::make_shared<engine::testing::FakeClock>()), frames(app) {
    core::CoreHooks& hooks = core::CoreHooks::Get();
    hooks.appControllerExists = [this] { return appControllerAlive; };
    hooks.recordException = [this](const std::string& m) { crashReports.push_back(m); };
  }
  engine::AppOptions Options() const {
    engine::AppOptions o;
    o.headless = true;
    o.dataDir = dir / "data";
    o.assetsDir = dir / "assets";
    return o;
  }
  // One frame after the pool has finished what it was given.
  void Step() {
    // Waiting for the pool first makes the step repeatable: the writes are done before the single
    // frame lets the main-thread part of a save continue.
    app.Pool().WaitIdle();
    frames.RunFrames(1);
  }
  template <class... Tasks>
  void Settle(Tasks&... tasks) {
    // Completion needs frames to run, so blocking on the tasks would not be enough. A timeout ends
    // only this helper, since ASSERT_TRUE returns from the function it stands in.
    ASSERT_TRUE(frames.WaitFor([&] { return (tasks.IsCompleted() && ...); }));
  }

  // The hook reads this flag at every call, so a test can change it while requests are waiting. It
  // is declared before app and therefore outlives it.
  bool appControllerAlive = true;
  std::vector<std::string> crashReports;
  engine::App app;
  engine::testing::FrameDriver frames;
};

TEST_F(SerializerAsync, NothingToSaveGivesFalseAndTouchesNothing) {
  // An empty path and a null record are both answered with false and without an error in the log,
  // unlike a write that fails.
  auto a = Serializer::SaveToFileAsync(std::string(), BegunWork());
  auto b = Serializer::SaveToFileAsync(Path("null.dat"), std::shared_ptr<WorkData>());
  Settle(a, b);
  EXPECT_FALSE(a.Result());
  EXPECT_FALSE(b.Result());
  EXPECT_FALSE(fs::exists(Path("null.dat")));
  EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
}

TEST_F(SerializerAsync, ANewTargetIsWrittenThroughTheTemporaryFile) {
  const std::string path = Path("1042.dat");
  auto save = Serializer::SaveToFileAsync(path, BegunWork());
  // The path counts as busy as soon as the call returns. No frame has run yet, so the rename
  // cannot have happened and these two checks do not race with the pool.
  EXPECT_TRUE(Serializer::IsSaving(path));
  EXPECT_FALSE(fs::exists(path));  // only the temporary file is written on the pool
  Settle(save);
  EXPECT_TRUE(save.Result());
  EXPECT_FALSE(Serializer::IsSaving(path));
  EXPECT_EQ(ReadFile(path), Fixture("work-data"));
  EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(SerializerAsync, AStaleLongerTemporaryFileLeavesNoStaleBytes) {
  const std::string path = Path("ver.bin");
  // The temporary file becomes the target by a rename, so any bytes left over from an earlier run
  // would end up in the record if it were not truncated.
  WriteBytes(path + ".tmp", Bytes(50000, 0x5A));
  auto save = Serializer::SaveToFileAsync(path, std::make_shared<VersionsInfo>(Versions()));
  Settle(save);
  EXPECT_TRUE(save.Result());
  EXPECT_EQ(ReadFile(path), Fixture("versions"));
  EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(SerializerAsync, OverlappingSavesOfOneFileTakeTurns) {
  const std::string path = Path("1042.dat");
  auto first = BegunWork();
  auto second = BegunWork();
  second->ImageID = "second";
  auto a = Serializer::SaveToFileAsync(path, first);
  auto b = Serializer::SaveToFileAsync(path, second);
  // This one step finishes the first save and frees the path, which lets the second start. The
  // second needs a later frame for its own rename, so it cannot be complete yet.
  Step();
  // The first save has replaced the file; the second has only now started.
  ASSERT_TRUE(a.IsCompleted());
  EXPECT_TRUE(a.Result());
  EXPECT_FALSE(b.IsCompleted());
  EXPECT_TRUE(Serializer::IsSaving(path));
  // Loading is possible during the second save because that save touches only the temporary file
  // until its rename.
  EXPECT_EQ(Serializer::LoadFromFile<WorkData>(path)->ImageID, "1042");
  Settle(b);
  EXPECT_TRUE(b.Result());
  EXPECT_EQ(Serializer::LoadFromFile<WorkData>(path)->ImageID, "second");
  EXPECT_FALSE(Serializer::IsSaving(path));
}

TEST_F(SerializerAsync, ALoadDuringASaveGetsTheNewRecord) {
  const std::string path = Path("1042.dat");
  ASSERT_TRUE(Serializer::SaveToFile(path, NewWork()));
  auto save = Serializer::SaveToFileAsync(path, BegunWork());
  // The path is still busy here, so the load has to wait for the rename. Reading at once would
  // give the NewWork record.
  auto load = Serializer::LoadFromFileAsync<WorkData>(path);
  Settle(save, load);
  ASSERT_NE(load.Result(), nullptr);
  EXPECT_EQ(load.Result()->ImageID, "1042");
  EXPECT_EQ(load.Result()->History->size(), 5u);
}

TEST_F(SerializerAsync, TheRecordIsTakenWhenTheSaveStarts) {
  const std::string path = Path("1042.dat");
  auto work = BegunWork();
  auto save = Serializer::SaveToFileAsync(path, work);
  // The main thread goes on filling while the pool writes.
  for (std::int32_t i = 100; i < 2000; ++i) work->History->Add(i, {1, 2, 3});
  work->ImageID = "changed";
  Settle(save);
  EXPECT_EQ(ReadFile(path), Fixture("work-data"));
}

TEST_F(SerializerAsync, AWaitingRequestGivesUpWhenTheAppControllerHasGone) {
  const std::string path = Path("1042.dat");
  auto a = Serializer::SaveToFileAsync(path, BegunWork());
  auto b = Serializer::SaveToFileAsync(path, NewWork());
  auto c = Serializer::LoadFromFileAsync<WorkData>(path);
  // The flag drops before any frame runs. The first save is already under way and completes, while
  // the two requests waiting for the path give up with false and null.
  appControllerAlive = false;
  Settle(a, b, c);
  EXPECT_TRUE(a.Result());
  EXPECT_FALSE(b.Result());
  EXPECT_EQ(c.Result(), nullptr);
  EXPECT_EQ(ReadFile(path), Fixture("work-data"));
}

TEST_F(SerializerAsync, AFailedWriteKeepsTheTarget) {
  const std::string path = Path("missing-folder/1042.dat");
  auto save = Serializer::SaveToFileAsync(path, BegunWork());
  Settle(save);
  EXPECT_FALSE(save.Result());
  // The message names the temporary file, because that is what the pool failed to open. The direct
  // save reports the target path instead.
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "Error while saving " + path + ".tmp msg:\n"));
  // A failed save must also free the path, or later requests for it would go on waiting.
  EXPECT_FALSE(Serializer::IsSaving(path));
}

TEST_F(SerializerAsync, AFullDiskKeepsTheOldRecordAndRemovesThePartialFile) {
  const std::string path = Path("1042.dat");
  ASSERT_TRUE(Serializer::SaveToFile(path, NewWork()));
  const Bytes old = ReadFile(path);
  engine::Task<bool> save;
  {
    // The disk is full before the save starts: the pool may write at once.
    test_support::FullDisk full(4096);
    save = Serializer::SaveToFileAsync(path, LargeWork());
    // Settling inside the scope keeps the disk full until the save has failed. The task is
    // declared outside so that its result can be read afterwards.
    Settle(save);
  }
  EXPECT_FALSE(save.Result());
  EXPECT_EQ(ReadFile(path), old);
  EXPECT_FALSE(fs::exists(path + ".tmp"));
  EXPECT_FALSE(Serializer::IsSaving(path));
}

TEST_F(SerializerAsync, AFailedRenameIsReportedAndKeepsBothFiles) {
  // A folder where the file should be: the rename cannot replace it.
  const std::string path = Path("1042.dat");
  // The inner folder makes the target a non-empty directory, which a rename cannot replace with a
  // file.
  fs::create_directories(fs::path(path) / "inside");
  auto save = Serializer::SaveToFileAsync(path, BegunWork());
  Settle(save);
  EXPECT_FALSE(save.Result());
  ASSERT_EQ(crashReports.size(), 1u);
  EXPECT_NE(crashReports[0].find(path), std::string::npos);
  EXPECT_TRUE(fs::is_directory(path));
  // The temporary file is complete and now the only copy of the new record, so it stays, whereas a
  // partly written one is removed.
  EXPECT_EQ(ReadFile(path + ".tmp"), Fixture("work-data"));
}

TEST_F(SerializerAsync, BytesAndStreamsLoadOnThePool) {
  auto fromBytes = Serializer::LoadFromBytesAsync<CountedImageMap>(Fixture("image-map"));
  auto stream = std::make_shared<std::istringstream>(std::string(ReadText(FixtureDir() / "cloud-info.nrbf")));
  // The stream is left at its end, so the pool has to rewind it as the direct load does.
  stream->seekg(0, std::ios::end);
  auto fromStream = Serializer::LoadFromStreamAsync<CloudInfoContainer>(stream);
  auto bad = Serializer::LoadFromBytesAsync<ImageMap>(Fixture("versions"));
  Settle(fromBytes, fromStream, bad);
  ASSERT_NE(fromBytes.Result(), nullptr);
  EXPECT_EQ(fromBytes.Result()->m_cellSize, 256);
  // Exactly one call is expected: a second pass of the after-read step would show up as 2.
  EXPECT_EQ(fromBytes.Result()->afterReadCalls, 1);
  ASSERT_NE(fromStream.Result(), nullptr);
  EXPECT_EQ(fromStream.Result()->CloudWorkInfos->size(), 2u);
  EXPECT_EQ(bad.Result(), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "expected ImageMap"));
}

}  // namespace
}  // namespace records_test
