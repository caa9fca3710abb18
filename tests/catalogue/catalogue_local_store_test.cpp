// The local file store: downloaded copies over shipped ones, raw bytes with
// the busy list, LZF-decoded shipped bytes, safe writes, the catalogue cache.

#include <gtest/gtest.h>

#include <lzf.h>

#include "catalogue/images_info.h"
#include "catalogue_support.h"
#include "core/local_data_manager.h"
#include "tests/support/full_disk.h"

namespace catalogue_test {
namespace {

using core::LocalDataManager;
using Bytes = LocalDataManager::Bytes;

// Exercises the local file store against real files in the downloads and assets folders. The tests
// lay files down directly, call the store and check both its answer and what is left on disk.
// Reads and writes come back as tasks that Run carries to their end, so a test can hold two at
// once and watch them take turns. The last test covers the catalogue cache kept in the same
// folders.
class LocalStoreTest : public AppFixture {
 protected:
  static Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }
};

TEST_F(LocalStoreTest, DownloadedWinsAndEmptyFallsBackToShipped) {
  WriteText(assetsDir() / "a.bin", "shipped");
  WriteText(downloads() / "a.bin", "downloaded");
  EXPECT_EQ(Run(LocalDataManager::GetLocalFileBytes("a.bin", false, true)), B("downloaded"));
  // An empty downloaded file counts as none. The last argument allows the shipped copy: with true
  // "shipped" is read, with false there is no value although the file exists.
  WriteText(downloads() / "a.bin", "");
  EXPECT_EQ(Run(LocalDataManager::GetLocalFileBytes("a.bin", false, true)), B("shipped"));
  EXPECT_FALSE(Run(LocalDataManager::GetLocalFileBytes("a.bin", false, false)).has_value());
  EXPECT_FALSE(Run(LocalDataManager::GetLocalFileBytes("missing.bin", false, true)).has_value());
  EXPECT_TRUE(Run(LocalDataManager::ExistsEmbeddedFile("a.bin")));
  EXPECT_FALSE(Run(LocalDataManager::ExistsEmbeddedFile("missing.bin")));
}

TEST_F(LocalStoreTest, ShippedLzfIsDecodedOnceAndCached) {
  std::string plain;
  for (int i = 0; i < 2000; ++i) plain += "colour by number ";
  Bytes packed(plain.size() + 64);
  // Gives the packed length, or 0 when the result does not fit the buffer. The buffer is then cut
  // to that length so that no unused bytes end up in the shipped file.
  const unsigned n = lzf_compress(plain.data(), plain.size(), packed.data(), packed.size());
  ASSERT_GT(n, 0u);
  packed.resize(n);
  WriteText(assetsDir() / "p.asi", std::string(packed.begin(), packed.end()));
  EXPECT_EQ(Run(LocalDataManager::GetLocalFileBytes("p.asi", true, true)), B(plain));
  // The decoded text, 2000 times 17 characters or 34000 bytes, now lies in the downloads folder.
  // The next read finds this plain copy first and must not decode it again, though it passes the
  // same flag.
  EXPECT_EQ(ReadText(downloads() / "p.asi"), plain);
  EXPECT_EQ(Run(LocalDataManager::GetLocalFileBytes("p.asi", true, true)), B(plain));
  // Bytes that cannot be decoded give no value, not an exception.
  EXPECT_FALSE(LocalDataManager::DecodeLzf(B("\xff\xff\xff")).has_value());
}

TEST_F(LocalStoreTest, ReadAndWriteOfOneNameTakeTurns) {
  WriteText(downloads() / "x.bin", "old");
  // The task is kept and not yet run to its end: the name is taken as soon as the call is made, so
  // it is busy before the read begins.
  auto write = LocalDataManager::SaveToLocalBytes("x.bin", B("new"));
  EXPECT_TRUE(LocalDataManager::IsBusy("x.bin"));
  auto read = LocalDataManager::GetLocalFileBytes("x.bin", false, false);
  EXPECT_TRUE(Run(std::move(write)));
  // The read waited for the write and sees its bytes.
  EXPECT_EQ(Run(std::move(read)), B("new"));
  EXPECT_FALSE(LocalDataManager::IsBusy("x.bin"));
}

TEST_F(LocalStoreTest, WritesGoThroughATemporaryFile) {
  // A torn earlier write left only its temporary file: the name is not served from it.
  WriteText(downloads() / "t.bin", "complete");
  WriteText(downloads() / "t.bin.tmp", "compl");
  EXPECT_EQ(Run(LocalDataManager::GetLocalFileBytes("t.bin", false, false)), B("complete"));
  // A second name for the old file shows whether its bytes were rewritten in place.
  std::filesystem::create_hard_link(downloads() / "t.bin", downloads() / "old.bin");
  EXPECT_TRUE(Run(LocalDataManager::SaveToLocalBytes("t.bin", B("second version"))));
  EXPECT_EQ(ReadText(downloads() / "t.bin"), "second version");
  // The link still shows the old bytes, so the new ones went into another file that then took the
  // name. A rewrite in place would have changed both names.
  EXPECT_EQ(ReadText(downloads() / "old.bin"), "complete");
  // The torn file left from before must be gone as well, not only the one of this write.
  EXPECT_FALSE(std::filesystem::exists(downloads() / "t.bin.tmp"));

  // The downloads folder removed behind the app's back: the first attempt recreates it.
  std::filesystem::remove_all(downloads());
  EXPECT_TRUE(Run(LocalDataManager::SaveToLocalBytes("t.bin", B("again"))));
  EXPECT_EQ(ReadText(downloads() / "t.bin"), "again");
}

TEST_F(LocalStoreTest, AWriteThatFailsMidwayKeepsTheOldFile) {
  WriteText(downloads() / "t.bin", "complete");
  // Starts as true, so that a false below can only come from the call.
  bool saved = true;
  {
    // The limit holds only within this block, so the read further down meets a normal disk. With
    // 20000 bytes against 4096 the write breaks off partway and not at its start.
    test_support::FullDisk full(4096);
    saved = Run(LocalDataManager::SaveToLocalBytes("t.bin", Bytes(20000, 0x5A)));
  }
  EXPECT_FALSE(saved);
  EXPECT_EQ(Run(LocalDataManager::GetLocalFileBytes("t.bin", false, false)), B("complete"));
  EXPECT_FALSE(std::filesystem::exists(downloads() / "t.bin.tmp"));
}

TEST_F(LocalStoreTest, UnsafeNamesAreRefused) {
  engine::LogCapture log;
  // The file really exists, so the read below is refused for its name and not for want of a file.
  WriteText(root_ / "data" / "secret.bin", "x");
  EXPECT_FALSE(Run(LocalDataManager::GetLocalFileBytes("../secret.bin", false, true)).has_value());
  EXPECT_FALSE(Run(LocalDataManager::SaveToLocalBytes("../escape.bin", B("x"))));
  EXPECT_FALSE(std::filesystem::exists(root_ / "data" / "escape.bin"));
  // The call's effect is judged from the disk: the file must still be there.
  LocalDataManager::DeleteLocalFile("../secret.bin");
  EXPECT_TRUE(std::filesystem::exists(root_ / "data" / "secret.bin"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "not a plain file name"));
  // Relative paths inside the folder are fine.
  EXPECT_TRUE(Run(LocalDataManager::SaveToLocalBytes("news/icon.png", B("png"))));
  EXPECT_EQ(ReadText(downloads() / "news" / "icon.png"), "png");
}

TEST_F(LocalStoreTest, CatalogueCacheCurrentAndLegacy) {
  using catalogue::ImageInfo;
  using catalogue::ImagesInfo;
  // With neither cache file there the result is null, not an empty list.
  EXPECT_FALSE(Run(LocalDataManager::GetDownloadedImages()));

  // The legacy form holds its records by key in m_images; the current one, further down, is a
  // plain ImageList.
  ImagesInfo old;
  old.m_images.emplace();
  old.m_images->Add("a", ImageInfo::CreateNew(Record("a", 1)));
  old.m_images->Add("b", ImageInfo::CreateNew(Record("b", 2)));
  SaveRecord(downloads() / "images.bin", old);
  auto converted = Run(LocalDataManager::GetDownloadedImages());
  ASSERT_TRUE(converted);
  EXPECT_EQ(converted->Count(), 2u);
  // Reading the legacy file converts it and removes it, so the conversion is not repeated at the
  // next start.
  EXPECT_FALSE(std::filesystem::exists(downloads() / "images.bin"));

  // Unreadable legacy file: deleted all the same.
  WriteText(downloads() / "images.bin", "garbage");
  EXPECT_FALSE(Run(LocalDataManager::GetDownloadedImages()));
  EXPECT_FALSE(std::filesystem::exists(downloads() / "images.bin"));

  // The current file wins and the legacy one stays.
  SaveRecord(downloads() / "images.bin", old);
  ImagesInfo::ImageList current;
  current.Images.push_back(ImageInfo::CreateNew(Record("c", 3)));
  SaveRecord(downloads() / "image_list.bin", current);
  auto loaded = Run(LocalDataManager::GetDownloadedImages());
  ASSERT_TRUE(loaded);
  // The legacy file holds a and b and the current one only c, so the key tells which file was
  // read.
  EXPECT_EQ(loaded->Images()[0]->Key, "c");
  EXPECT_TRUE(std::filesystem::exists(downloads() / "images.bin"));

  // The shipped catalogue has the same file name but lies in the assets folder and is read by its
  // own call.
  SaveRecord(assetsDir() / "image_list.bin", current);
  auto shipped = Run(LocalDataManager::GetEmbeddedImages());
  ASSERT_TRUE(shipped);
  EXPECT_EQ(shipped->Count(), 1u);
}

}  // namespace
}  // namespace catalogue_test
