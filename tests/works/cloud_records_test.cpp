// Cloud records: the container's absent lists, the id of a record name, and
// the checks a downloaded record passes before it is used.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/serialization/serializer.h"
#include "engine/render/image_codec.h"
#include "tests/works/works_support.h"
#include "works/cloud_records.h"

namespace {

using works::CloudInfoContainer;
using works::CloudWork;
using works_test::WorksTest;
namespace fs = std::filesystem;

TEST(CloudIdTest, TheIdIsTheFileNameLessTheExtensionTakenLiterally) {
  struct Case {
    const char* value;
    const char* ext;
    const char* id;
  };
  const std::vector<Case> cases = {
      {"1042.cloud", ".cloud", "1042"},
      {"/data/Saves/cloud_in/1042.cloud", ".cloud", "1042"},
      {"C:\\Saves\\77.cloud", ".cloud", "77"},
      {"cloudInfo.cld", ".cloud", ""},
      {"spring_fox-2.cloud", ".cloud", "spring_fox-2"},  // ids need not be digits
      {"a(b)+[c].cloud", ".cloud", "a(b)+[c]"},          // no pattern is built from anything
      {"12.cloud.tmp", ".cloud", ""},
      {"12xcloud", ".cloud", ""},
      {".cloud", ".cloud", ""},
      {"...cloud", ".cloud", ""},  // what is left is ".."
      {"/data/12.cloud/", ".cloud", ""},
      {"plain", "", "plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(works::GetIdFromString(c.value, c.ext), c.id) << c.value;
}

class CloudRecordsTest : public WorksTest {
 protected:
  std::string Path(const std::string& name) { return (root_ / name).string(); }

  // A 1 x 1 map whose one cell is a real JPEG of `side` pixels, named `cell` in the record.
  std::shared_ptr<core::ImageMap> Map(int side, int cell) {
    std::vector<engine::Color32> pixels(static_cast<std::size_t>(side) * side, engine::Color32{10, 20, 30, 255});
    auto map = std::make_shared<core::ImageMap>();
    map->m_byteMap = {{engine::image::EncodeJpeg(pixels.data(), side, side, 75)}};
    map->m_mapWidth = map->m_mapHeight = 1;
    map->m_cellSize = cell;
    map->m_totalSize = cell;
    return map;
  }
};

TEST_F(CloudRecordsTest, AbsentListsAreMadeEmptyOnceAndWrittenAsPresent) {
  CloudInfoContainer empty;
  ASSERT_TRUE(Serialization::Serializer::SaveToFile(Path("c.cld"), empty));
  auto read = works::ReadCloudContainer(Path("c.cld"));
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->CloudWorkInfos);
  read->GetSafeCloudWorkInfos().push_back(works::CloudWorkInfo::CreateNew("5", core::DateTime{}, true));
  EXPECT_EQ(&read->GetSafeCloudWorkInfos(), read->CloudWorkInfos.get());
  EXPECT_TRUE(read->GetSafeCloudDeletedWorks().empty());
  EXPECT_TRUE(read->GetSafeBonusWorksIds().Images.empty());
  ASSERT_TRUE(Serialization::Serializer::SaveToFile(Path("c.cld"), *read));
  auto again = works::ReadCloudContainer(Path("c.cld"));
  ASSERT_TRUE(again && again->CloudWorkInfos && again->CloudDeletedWorks && again->BonusImagesInfo);
  EXPECT_EQ(again->CloudWorkInfos->size(), 1u);
  EXPECT_TRUE(again->CloudWorkInfos->front()->Completed);
}

TEST_F(CloudRecordsTest, DownloadedWorkRecordsAreCheckedBeforeUse) {
  auto write = [&](std::shared_ptr<core::ImageMap> map) {
    CloudWork work;
    work.Id = "9";
    work.History.Add(4, {1, 2, 0});
    work.ImageMap = std::move(map);
    EXPECT_TRUE(Serialization::Serializer::SaveToFile(Path("9.cloud"), work));
    return works::ReadCloudWork(Path("9.cloud"));
  };
  auto good = write(Map(16, 16));
  ASSERT_TRUE(good);
  EXPECT_TRUE(good->ImageMap);
  // A cell whose JPEG is larger than the record says: the map goes, the history stays.
  auto bad = write(Map(32, 16));
  ASSERT_TRUE(bad);
  EXPECT_FALSE(bad->ImageMap);
  EXPECT_EQ(bad->History.Count(), 1u);
  // A file above the bound is not read at all.
  std::filesystem::resize_file(Path("9.cloud"), works::kMaxCloudRecordBytes + 1);
  EXPECT_FALSE(works::ReadCloudWork(Path("9.cloud")));
  // Another class in the file.
  ASSERT_TRUE(Serialization::Serializer::SaveToFile(Path("x.cloud"), CloudInfoContainer{}));
  EXPECT_FALSE(works::ReadCloudWork(Path("x.cloud")));
}

}  // namespace
