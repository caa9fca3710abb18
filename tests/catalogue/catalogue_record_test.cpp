// The catalogue record read from server replies, the versions record and the ratings.

#include <gtest/gtest.h>

#include <limits>

#include "catalogue/image_info.h"
#include "catalogue/images_info.h"
#include "catalogue/versions_info.h"
#include "catalogue_support.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/ui/raw_image.h"

namespace catalogue_test {
namespace {

using catalogue::ImageInfo;
using catalogue::ImagesInfo;
using catalogue::Json;

// Feeds hand-built JSON through the catalogue's record types and checks the fields that come out.
// Most cases start from Record(), a complete valid reply, and change a few keys, so a failure
// points at those keys. Records are also written back to JSON and to the binary form, read again
// and compared through ToJson(). The preview rectangle and number model test runs on a live app
// and has its own fixture.
class RecordTest : public ConfigFixture {};

TEST_F(RecordTest, ReadsAReplyRecord) {
  Json j = Record("abc", 1600000000000, 5);
  j["name"] = "Cat";
  j["p2"] = "p2/abc";
  j["categories"] = {"animals", "cats"};
  j["publish"] = true;
  j["fs"] = "1";
  const auto info = ImageInfo::CreateNew(j);
  EXPECT_EQ(info->Key, "abc");
  EXPECT_EQ(info->Name, "Cat");
  EXPECT_EQ(info->ModifyTime, 1600000000000);
  // The one date in the reply fills both the modify time and the order.
  EXPECT_EQ(info->Order, 1600000000000);
  EXPECT_EQ(info->LastEdited, 5);
  EXPECT_EQ(info->Url(), "a/abc");
  EXPECT_EQ(info->PreviewUrlNew(), "p2/abc");
  EXPECT_FALSE(info->ColoredUrl().has_value());  // missing stays absent, not ""
  EXPECT_TRUE(info->IsPublished);
  EXPECT_TRUE(info->IsFullscreen);
  EXPECT_EQ(info->GetCategories(), (Serialization::List<std::string>{"animals", "cats"}));
  EXPECT_EQ(info->ToString(), "[ImageInfo: Id=abc, Url=a/abc]");

  // Written back to the reply form, it reads as the same record.
  const auto again = ImageInfo::CreateNew(info->ToJson());
  // This holds only while ToJson() writes the same key names that CreateNew reads.
  EXPECT_EQ(again->ToJson(), info->ToJson());

  Json bare = Record("n", 1);
  // A missing edit time becomes the lowest 64-bit value, which keeps it apart from a real 0.
  bare.erase("le");
  bare["key"] = 42;
  bare["publish"] = true;
  // The record asks to be published but has an empty numbersfile, and it comes out unpublished.
  bare["numbersfile"] = "";
  // Categories that are not an array read as an empty list; an array with a non-text element
  // throws instead, as tested further down.
  bare["categories"] = "animals";
  const auto b = ImageInfo::CreateNew(bare);
  EXPECT_EQ(b->Key, "42");
  EXPECT_EQ(b->LastEdited, std::numeric_limits<std::int64_t>::min());
  EXPECT_FALSE(b->IsPublished);
  EXPECT_TRUE(b->GetCategories().empty());
}

TEST_F(RecordTest, FlagRule) {
  struct Case {
    Json value;
    bool expected;
  };
  // Text is matched exactly, so "True" fails where "true" passes. The integer 1 counts, but 1.0 is
  // a floating-point value in JSON and does not.
  const Case cases[] = {{true, true}, {"1", true}, {1, true},       {"true", true}, {false, false},
                        {"True", false}, {2, false}, {"yes", false}, {nullptr, false}, {1.0, false}};
  for (const auto& c : cases) {
    Json j = Record("k", 1);
    j["bonus"] = c.value;
    EXPECT_EQ(ImageInfo::CreateNew(j)->IsBonus, c.expected) << c.value.dump();
  }
}

TEST_F(RecordTest, DailyDateRule) {
  struct Case {
    const char* text;
    bool daily;
    int y, m, d;
  };
  // Three parts split at the dashes are needed, and spaces or a plus sign around a number are
  // tolerated: " 2024 - +02 - 29 " gives 2024, 2, 29, a leap day. 2019-02-29 does not exist, while
  // 2018-12-31 is a real date but too early to count. A refused date leaves year, month and day
  // all at 0.
  const Case cases[] = {
      {"2020-2-5", true, 2020, 2, 5},  {" 2024 - +02 - 29 ", true, 2024, 2, 29}, {"2019-02-29", false, 0, 0, 0},
      {"2018-12-31", false, 0, 0, 0},  {"1999-01-01", false, 0, 0, 0},          {"2020-13-01", false, 0, 0, 0},
      {"2020-1", false, 0, 0, 0},      {"2020-1-1-1", false, 0, 0, 0},          {"2020-01-x", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    Json j = Record("k", 1);
    j["daily"] = true;
    j["dailydate"] = c.text;
    const auto info = ImageInfo::CreateNew(j);
    EXPECT_EQ(info->IsDaily, c.daily) << c.text;
    EXPECT_EQ(info->Year, c.y) << c.text;
    EXPECT_EQ(info->Month, c.m) << c.text;
    EXPECT_EQ(info->Day, c.d) << c.text;
  }
  // The mark and the date are needed together: a mark alone is not daily, and a date alone is not
  // read.
  Json noDate = Record("k", 1);
  noDate["daily"] = true;
  EXPECT_FALSE(ImageInfo::CreateNew(noDate)->IsDaily);
  Json notDaily = Record("k", 1);
  notDaily["dailydate"] = "2020-2-5";
  EXPECT_EQ(ImageInfo::CreateNew(notDaily)->Year, 0);
}

TEST_F(RecordTest, WrongTypesThrowAndMissingKeysAreInvalid) {
  // Replaces one value in an otherwise valid record, so the exception can only come from that
  // value.
  const auto with = [](const char* key, Json value) {
    Json j = Record("k", 1);
    j[key] = std::move(value);
    return j;
  };
  EXPECT_THROW(ImageInfo::CreateNew(with("date", 1.5)), std::runtime_error);
  EXPECT_THROW(ImageInfo::CreateNew(with("le", "5")), std::runtime_error);
  EXPECT_THROW(ImageInfo::CreateNew(with("key", nullptr)), std::runtime_error);
  EXPECT_THROW(ImageInfo::CreateNew(with("android", 3)), std::runtime_error);
  EXPECT_THROW(ImageInfo::CreateNew(with("publish", "yes")), std::runtime_error);
  EXPECT_THROW(ImageInfo::CreateNew(with("categories", Json::array({"a", 1}))), std::runtime_error);
  // A year of 10000 throws, unlike the bad dates in DailyDateRule, which just leave the record not
  // daily.
  Json far = with("daily", true);
  far["dailydate"] = "10000-1-1";
  EXPECT_THROW(ImageInfo::CreateNew(far), std::runtime_error);

  Json missing = Record("k", 1);
  missing.erase("preview");
  EXPECT_FALSE(ImageInfo::IsValid(missing));
  EXPECT_TRUE(ImageInfo::IsValid(Record("k", 1)));
  EXPECT_FALSE(ImageInfo::IsValid(nullptr));
}

TEST_F(RecordTest, BuiltInRecordAndOperations) {
  // A built-in record has no reply to read, so its paths are fixed patterns with the key set into
  // them.
  const auto info = ImageInfo::CreateNew("embedded_1", 1000, true, 9);
  EXPECT_EQ(info->m_bundleAndroid, "images.images.embedded_1.android.file");
  EXPECT_EQ(info->m_numbersFile, "images.images.embedded_1.numbersfile.file");
  EXPECT_EQ(info->m_previewUrlNew, "");
  EXPECT_TRUE(info->IsPublished);
  EXPECT_EQ(info->LastEdited, 0);
  EXPECT_EQ(info->GetRealDate(), core::DateTime::Create(2020, 6, 24));

  ImageInfo plain;
  plain.Key = "x";
  plain.ModifyTime = 77;
  EXPECT_EQ(plain.GetOrder(), 77);
  EXPECT_EQ(plain.Order, 77);
  // The first GetOrder() call copied the modify time into Order, so a later change of the time no
  // longer moves the record: it stays at 77, not 88.
  plain.ModifyTime = 88;
  EXPECT_EQ(plain.GetOrder(), 77);

  ImageInfo other;
  other.Key = "x";
  other.Popularity = 5;
  // Equality goes by the key and ignores the differing time, order and popularity. Equal records
  // must also hash alike, or hashed containers would miss them.
  EXPECT_TRUE(plain == other);
  EXPECT_EQ(plain.GetHashCode(), other.GetHashCode());
}

class RecordAppTest : public AppFixture {};

// The preview rectangle follows the full-screen mark; the number model needs
// a data manager.
TEST_F(RecordAppTest, RawImageUVAndNumbersModel) {
  config_.FullscreenImageRect = {0, 0, 1, 1};
  // Four different values show up swapped parts, and each is exact in binary, so the comparison
  // needs no tolerance.
  config_.NoFullscreenImageRect = {0.125f, 0.25f, 0.5f, 0.625f};
  auto object = engine::GameObject::Create("Preview");
  auto* raw = object->AddComponent<engine::ui::RawImage>();
  ImageInfo info;
  info.Key = "pic";
  info.SetRawImageUV(raw);
  EXPECT_EQ(raw->uvRect(), engine::Rect(0.125f, 0.25f, 0.5f, 0.625f));
  info.IsFullscreen = true;
  info.SetRawImageUV(raw);
  EXPECT_EQ(raw->uvRect(), engine::Rect(0, 0, 1, 1));
  // A null image is accepted and must not crash.
  info.SetRawImageUV(nullptr);

  engine::LogCapture log;
  EXPECT_FALSE(Run(info.GetNumbersModel()));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "no data manager"));
}

TEST_F(RecordTest, RecordFileRoundTrip) {
  auto list = std::make_shared<ImagesInfo::ImageList>();
  Json j = Record("abc", 1600000000000, 5);
  j["categories"] = {"a"};
  list->Images.push_back(ImageInfo::CreateNew(j));
  // The built-in record fills its fields by another route than a reply, so both kinds go through
  // the file.
  list->Images.push_back(ImageInfo::CreateNew("embedded_1", 3, false, 1));
  const auto bytes = Serialization::Serialize(*list);
  const auto back = Serialization::Deserialize<ImagesInfo::ImageList>(bytes);
  ASSERT_EQ(back->Images.size(), 2u);
  EXPECT_EQ(back->Images[0]->ToJson(), list->Images[0]->ToJson());
  EXPECT_FALSE(back->Images[0]->m_coloredUrl.has_value());
  EXPECT_EQ(back->Images[1]->ToJson(), list->Images[1]->ToJson());
}

TEST_F(RecordTest, VersionsReply) {
  catalogue::VersionsInfo v;
  v.UpdateInfo(Json::parse(R"({"versions": {"images": 12}})"));
  EXPECT_EQ(v.Images, 12);
  // A version missing from the reply keeps its starting value of -1, and the update still counts.
  EXPECT_EQ(v.Localization, -1);
  EXPECT_TRUE(v.IsUpdated);

  catalogue::VersionsInfo kept;
  kept.Images = 4;
  // A versions value that is not an object is ignored, so the held 4 stays.
  kept.UpdateInfo(Json::parse(R"({"versions": 3})"));
  EXPECT_EQ(kept.Images, 4);
  EXPECT_FALSE(kept.IsUpdated);
  EXPECT_THROW(kept.UpdateInfo(Json::parse(R"({"versions": {"images": 1, "localization": "x"}})")),
               std::runtime_error);
  // One bad version fails the whole update, so the flag must not be set on the strength of the
  // good images value.
  EXPECT_FALSE(kept.IsUpdated);

  // The record file matches the reference message's layout.
  const auto fixture = ReadText(std::string(ZELVO_SOURCE_DIR) + "/tests/fixtures/nrbf/versions.nrbf");
  ASSERT_FALSE(fixture.empty());
  const auto r = Serialization::Deserialize<catalogue::VersionsInfo>(
      std::span(reinterpret_cast<const std::uint8_t*>(fixture.data()), fixture.size()));
  EXPECT_EQ(r->Localization, 14);
  EXPECT_EQ(r->Images, -1);
}

TEST_F(RecordTest, RatingReply) {
  // The first entry for an id wins, so k1 keeps 5 and not 9. Number ids count as absent, and c and
  // d therefore share one entry. An entry without popularity, or one that is not an object, is
  // skipped, which leaves two.
  const catalogue::ImagesRatingInfo r(Json::parse(R"({
    "a": {"id": "k1", "popularity": 5}, "b": {"id": "k1", "popularity": 9},
    "c": {"id": 3, "popularity": 1}, "d": {"id": 4, "popularity": 2},
    "e": {"id": "k2"}, "f": 7})"));
  EXPECT_TRUE(r.Initialized);
  ASSERT_EQ(r.ImagesRating.size(), 2u);
  EXPECT_EQ(r.ImagesRating[0].Id, "k1");
  EXPECT_EQ(r.ImagesRating[0].Popularity, 5);
  EXPECT_FALSE(r.ImagesRating[1].Id.has_value());
  // A fractional popularity throws, while a missing one only drops its entry.
  EXPECT_THROW(catalogue::ImagesRatingInfo(Json::parse(R"({"a": {"id": "k", "popularity": 1.5}})")),
               std::runtime_error);
}

}  // namespace
}  // namespace catalogue_test
