// The catalogue: reading a server reply, sorting, and the merge rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "catalogue/images_info.h"
#include "engine/log.h"
#include "catalogue_support.h"

namespace catalogue_test {
namespace {

using catalogue::ImageDataDeletion;
using catalogue::ImageInfo;
using catalogue::ImageInfoPtr;
using catalogue::ImagesInfo;
using catalogue::Json;
using catalogue::MergeEnvironment;

class MergeTest : public ConfigFixture {
 protected:
  static ImageInfoPtr Pic(const std::string& key, std::int64_t order, std::int64_t le = 1) {
    auto info = ImageInfo::CreateNew(Record(key, order, le));
    return info;
  }
  static std::shared_ptr<ImagesInfo> List(std::vector<ImageInfoPtr> records) {
    auto list = ImagesInfo::CreateNew();
    for (auto& r : records) list->Add(std::move(r));
    return list;
  }
  static std::string Keys(const ImagesInfo& list) {
    std::string out;
    for (const auto& r : list.Images()) out += (out.empty() ? "" : ",") + r->Key;
    return out;
  }
};

TEST_F(MergeTest, ReplyBuildsRecordsAndSkipsBadOnes) {
  engine::LogCapture log;
  Json records = Json::object();
  records["x"] = Record("good1", 10);
  records["y"] = Record("../evil", 11);  // a key that would leave the downloads folder
  Json bad = Record("bad", 12);
  bad["date"] = "yesterday";
  records["z"] = bad;
  records["w"] = Json{{"key", "incomplete"}};
  records["v"] = 5;
  records["u"] = Record("good2", 13);
  const auto list = ImagesInfo::CreateFromReply(Json{{"images", records}});
  ASSERT_TRUE(list);
  EXPECT_EQ(Keys(*list), "good1,good2");
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "../evil"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "\"z\" skipped"));

  // The records object may be the root itself.
  EXPECT_EQ(Keys(*ImagesInfo::CreateFromReply(Json{{"x", Record("a", 1)}})), "a");
  EXPECT_FALSE(ImagesInfo::CreateFromReply(Json::parse(R"({"images": []})")));
  EXPECT_FALSE(ImagesInfo::CreateFromReply(Json::parse(R"({"images": {"a": {"key": "a"}}})")));
  EXPECT_THROW(ImagesInfo::CreateFromReply(Json::array()), std::runtime_error);

  // The reply form written back reads as the same list.
  EXPECT_EQ(Keys(*ImagesInfo::CreateFromReplyText(list->ToReplyJson().dump())), "good1,good2");
}

TEST_F(MergeTest, SortIsStableAndUsesModifyTimeForMinusOne) {
  auto a = Pic("a", 5), b = Pic("b", 9), c = Pic("c", 5), d = Pic("d", 1);
  d->Order = -1;
  d->ModifyTime = 7;
  auto list = List({a, b, c, d});
  list->Sort();
  EXPECT_EQ(Keys(*list), "b,d,a,c");
  EXPECT_EQ(d->Order, 7);
  EXPECT_FALSE(list->GetImageInfoByID("zzz"));
  list->TakeSmallImages(2);
  EXPECT_EQ(Keys(*list), "b,d");
}

// Large lists in any order sort as a stable sort by order does: negative,
// huge and repeated orders, and lists already in order.
TEST_F(MergeTest, SortOfLargeListsMatchesAStableSort) {
  std::mt19937_64 rng(5);
  const std::int64_t spread[] = {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min() + 1,
                                 -5, 0, 1, 255, 256, 1600000000000LL, 1600000000001LL};
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    std::vector<ImageInfoPtr> records;
    for (int i = 0; i < 3000; ++i) {
      const std::int64_t order = round == 3 ? 10000 - i / 3
                                 : i % 4 == 0 ? spread[rng() % std::size(spread)]
                                              : static_cast<std::int64_t>(rng() >> (round * 20));
      records.push_back(Pic("p" + std::to_string(i), 1));
      records.back()->Order = order == -1 ? -2 : order;  // -1 would stand for the date
    }
    auto expected = records;
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a->Order > b->Order; });
    auto list = List(records);
    list->Sort();
    ASSERT_EQ(list->Count(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(list->Images()[i], expected[i]) << i;
  }
}

TEST_F(MergeTest, ConvertFromOld) {
  engine::LogCapture log;
  ImagesInfo old;
  old.m_images.emplace();
  for (const char* k : {"a", "b", "c"}) old.m_images->Add(k, Pic(k, 1));
  old.ConvertFromOld();
  EXPECT_EQ(Keys(old), "a,b,c");
  EXPECT_TRUE(log.Contains(engine::LogType::Log, "ConvertFromOld SerializedListNull=True imagesNull=False"));
}

// The merge rules, one case per row.
TEST_F(MergeTest, MergeRules) {
  struct Case {
    const char* name;
    std::vector<ImageInfoPtr> stored;
    std::vector<ImageInfoPtr> incoming;
    bool useDelete;
    MergeEnvironment env;
    bool expectChanged;
    const char* expectKeys;
    std::vector<std::string> expectDeleted;  // key:preview:screens
  };
  MergeEnvironment savedD;
  savedD.savedWorkKeys = {"D"};
  MergeEnvironment openB;
  openB.openImageKey = "B";
  std::vector<Case> cases = {
      {"new, known, dropped and kept (delete on)", {Pic("B", 20), Pic("C", 10), Pic("D", 5)},
       {Pic("A", 30), Pic("B", 20)}, true, savedD, true, "A,B,D", {"C:1:1"}},
      {"the same with delete off keeps C and still reports a change", {Pic("B", 20), Pic("C", 10), Pic("D", 5)},
       {Pic("A", 30), Pic("B", 20)}, false, savedD, true, "A,B,C,D", {}},
      {"nothing new", {Pic("B", 20)}, {Pic("B", 20)}, true, {}, false, "B", {}},
      {"an embedded_ key the server lacks stays unreported", {Pic("B", 20), Pic("x_embedded_y", 3)},
       {Pic("B", 20)}, true, {}, false, "B,x_embedded_y", {}},
      {"built-in pictures stay and are never replaced", {Pic("embedded_1", 50, 0), Pic("B", 20)},
       {Pic("B", 20), Pic("embedded_2", 40, 9)}, true, {}, true, "embedded_1,embedded_2,B", {}},
      {"a newer version replaces the record and drops its previews", {Pic("B", 20, 1)}, {Pic("B", 20, 2)}, true,
       {}, true, "B", {"B:1:0"}},
      {"the open picture is never replaced", {Pic("B", 20, 1)}, {Pic("B", 20, 2)}, true, openB, false, "B", {}},
      {"only built-ins left: new records go after them before the sort", {Pic("embedded_1", 5, 0), Pic("C", 1)},
       {Pic("A", 9)}, true, {}, true, "A,embedded_1", {"C:1:1"}},
  };
  for (auto& c : cases) {
    engine::LogCapture log;
    auto stored = List(c.stored);
    std::vector<ImageDataDeletion> deletions;
    const bool changed = stored->Merge(List(c.incoming), c.useDelete, c.env, &deletions);
    EXPECT_EQ(changed, c.expectChanged) << c.name;
    EXPECT_EQ(Keys(*stored), c.expectKeys) << c.name;
    std::vector<std::string> deleted;
    for (const auto& d : deletions)
      deleted.push_back(d.key + ":" + (d.withPreview ? "1" : "0") + ":" + (d.withScreenshots ? "1" : "0"));
    EXPECT_EQ(deleted, c.expectDeleted) << c.name;
    if (c.env.openImageKey) {
      EXPECT_TRUE(log.Contains(engine::LogType::Warning, "Server tried replace your picture that you play!"));
    }
  }
  EXPECT_FALSE(List({})->Merge(nullptr, true, {}));
}

TEST_F(MergeTest, MatchedRecordsTakeTheCopiedMembers) {
  engine::LogCapture log;
  auto l = Pic("B", 20, 5);
  l->Popularity = 8;
  auto builtIn = Pic("embedded_1", 10, 0);
  auto stored = List({l, builtIn});
  Json j = Record("B", 20, 5);
  j["bonus"] = true;
  j["categories"] = {"x"};
  j["p2"] = "new";
  j["colored"] = "col";
  auto s = ImageInfo::CreateNew(j);  // popularity 0 keeps the stored one
  auto sb = Pic("embedded_1", 10, 99);
  sb->Popularity = 4;
  // Only the marks, categories and paths changed: no change reported.
  EXPECT_FALSE(stored->Merge(List({s, sb}), true, {}));
  EXPECT_EQ(stored->Images()[0], l);  // same object
  EXPECT_TRUE(l->IsBonus);
  EXPECT_EQ(l->Popularity, 8);
  EXPECT_EQ(l->GetCategories(), Serialization::List<std::string>{"x"});
  EXPECT_EQ(l->PreviewUrlNew(), "new");
  EXPECT_EQ(l->ColoredUrl(), "col");
  EXPECT_EQ(stored->Images()[1], builtIn);  // a built-in keeps its object
  EXPECT_EQ(builtIn->Popularity, 4);

  // A daily date that changes is a change.
  Json daily = Record("B", 20, 5);
  daily["daily"] = true;
  daily["dailydate"] = "2021-3-4";
  EXPECT_TRUE(stored->Merge(List({ImageInfo::CreateNew(daily), sb}), true, {}));
  EXPECT_EQ(l->Day, 4);
  EXPECT_TRUE(log.Contains(engine::LogType::Log, "1 daily / 0 was"));
  EXPECT_TRUE(log.Contains(engine::LogType::Log, "2 all"));
}

TEST_F(MergeTest, WorkingCopyCommitKeepsIdentity) {
  auto a = Pic("A", 10, 1), b = Pic("B", 20, 1), c = Pic("C", 5, 1);
  auto live = List({b, a, c});
  auto working = live->Clone();
  Json j = Record("A", 10, 1);
  j["bonus"] = true;
  auto newer = Pic("B", 20, 2);
  const bool changed = working->Merge(List({ImageInfo::CreateNew(j), newer, Pic("N", 30)}), true, {});
  EXPECT_TRUE(changed);
  // Nothing of the live catalogue changed before the commit.
  EXPECT_EQ(Keys(*live), "B,A,C");
  EXPECT_FALSE(a->IsBonus);
  // Meanwhile the main thread moved A to the top.
  a->Order = 100;
  live->CommitMerged(*working, changed);
  EXPECT_EQ(Keys(*live), "A,N,B");
  EXPECT_EQ(live->Images()[0], a);  // the same object, updated in place
  EXPECT_TRUE(a->IsBonus);
  EXPECT_EQ(live->Images()[2], newer);  // replaced by the newer version
}

}  // namespace
}  // namespace catalogue_test

namespace catalogue_test {
namespace {

// The fast reply reader gives what the JSON library gives.
TEST(ReplyReaderTest, ReadsAsTheJsonLibraryDoes) {
  const char* texts[] = {
      R"({"images": {"a": {"key": "k\u00e9\"\\\/\n", "date": -5, "le": 18446744073709551615, "ios": "i",
         "android": "a", "preview": "p", "numbersfile": "n", "name": "\ud83d\ude00", "fs": 1.5e3,
         "categories": ["x", "y"], "extra": {"deep": [1, [2, {"z": null}]]}, "key": "dup"}}})",
      R"(  {"other": 1, "x": {"key": 7, "date": 1, "ios": "", "android": "", "preview": "", "numbersfile": ""}}  )",
      R"({"images": [], "x": {"key": 7, "date": 1, "ios": "", "android": "", "preview": "", "numbersfile": ""}})",
  };
  for (const char* text : texts) {
    const auto fast = ImagesInfo::CreateFromReplyText(text);
    const auto slow = ImagesInfo::CreateFromReply(Json::parse(text));
    ASSERT_EQ(static_cast<bool>(fast), static_cast<bool>(slow)) << text;
    if (fast) { EXPECT_EQ(fast->ToReplyJson(), slow->ToReplyJson()) << text; }
  }
  for (const char* bad : {"", "{", R"({"a": 01})", R"({"a": "\ud800"})", R"({"a": tru})", "{} x", "[1,]",
                          "{\"a\": \"\x01\"}"}) {
    EXPECT_THROW(ImagesInfo::CreateFromReplyText(bad), std::exception) << bad;
  }
  EXPECT_THROW(ImagesInfo::CreateFromReplyText("[]"), std::runtime_error);
}

// Records are built while the text is read; a reply that turns out malformed
// must not have logged the records it skipped on the way.
TEST(ReplyReaderTest, AMalformedReplyLogsNoSkippedRecords) {
  engine::LogCapture log;
  const char* text = R"({"images": {"bad": {"key": 7}, "good": {"key": "good", "date": 1}, )";
  EXPECT_THROW(ImagesInfo::CreateFromReplyText(text), std::exception);
  for (const auto& e : log.Entries()) EXPECT_EQ(e.message.find("skipped"), std::string::npos) << e.message;
}

}  // namespace
}  // namespace catalogue_test

namespace catalogue_test {
namespace {

std::string ReplyKeys(const std::shared_ptr<ImagesInfo>& list) {
  if (!list) return "(none)";
  std::string out;
  for (const auto& r : list->Images()) out += (out.empty() ? "" : ",") + r->Key;
  return out;
}

// Of members with the same name the last value wins, in the place of the
// first, as the JSON library reads them; the earlier value leaves no record,
// no skipped key and no error behind.
TEST(ReplyReaderTest, DuplicateNamesKeepTheLastValue) {
  const auto rec = [](const std::string& key, const std::string& date = "1") {
    return R"({"key": ")" + key + R"(", "date": )" + date +
           R"(, "ios": "", "android": "", "preview": "", "numbersfile": ""})";
  };
  struct Case {
    const char* name;
    std::string text;
    const char* keys;
  };
  // Enough records that the names outgrow the first index.
  std::string many = R"({"images": {)", manyKeys;
  for (int i = 0; i < 40; ++i) {
    many += "\"n" + std::to_string(i) + "\": " + rec("k" + std::to_string(i)) + ", ";
    if (i > 0) manyKeys += ",k" + std::to_string(i);
  }
  many += R"("n0": )" + rec("last") + "}}";
  manyKeys = "last" + manyKeys;
  const Case cases[] = {
      {"a name again after many", many, manyKeys.c_str()},
      {"record name again", R"({"images": {"a": )" + rec("k1") + R"(, "b": )" + rec("k2") + R"(, "a": )" + rec("k3") + "}}",
       "k3,k2"},
      {"records object again", R"({"images": {"a": )" + rec("k1") + R"(}, "images": {"b": )" + rec("k2") + "}}", "k2"},
      {"records object again, not an object", R"({"images": {"a": )" + rec("k1") + R"(}, "images": 5})", "(none)"},
      {"root records", R"({"a": )" + rec("k1") + R"(, "a": )" + rec("k2") + "}", "k2"},
      {"a record replaced by a non-record", R"({"images": {"a": )" + rec("k1") + R"(, "a": 5}})", "(none)"},
      {"a malformed record replaced", R"({"images": {"a": )" + rec("k1", "\"bad\"") + R"(, "a": )" + rec("k2") + "}}",
       "k2"},
  };
  for (const Case& c : cases) {
    engine::LogCapture log;
    const auto fast = ImagesInfo::CreateFromReplyText(c.text);
    EXPECT_EQ(ReplyKeys(fast), c.keys) << c.name;
    EXPECT_EQ(ReplyKeys(ImagesInfo::CreateFromReply(Json::parse(c.text))), c.keys) << c.name;
    if (fast) {
      EXPECT_TRUE(fast->SkippedKeys.empty()) << c.name;
    }
    EXPECT_FALSE(log.Contains(engine::LogType::Error, "skipped")) << c.name;
  }
}

// Text that is not UTF-8 fails the reply wherever it stands, as it fails the
// JSON library; well-formed multi-byte text reads.
TEST(ReplyReaderTest, InvalidUtf8FailsTheReply) {
  const auto reply = [](const std::string& name, const std::string& value, const std::string& other) {
    return R"({"other": ")" + other + R"(", "images": {")" + name + R"(": {"key": ")" + value +
           R"(", "date": 1, "ios": "", "android": "", "preview": "", "numbersfile": ""}}})";
  };
  const std::string bad[] = {
      reply("a", "k\xff", "x"),          // a byte that never starts a sequence
      reply("a", "k\xc0\xaf", "x"),      // overlong
      reply("a", "k\xed\xa0\x80", "x"),  // an encoded surrogate
      reply("a", "k\xe2\x82", "x"),      // truncated
      reply("\xfe", "k", "x"),           // in a member name
      reply("a", "k", "\x80"),           // outside the records
  };
  for (const std::string& text : bad) {
    EXPECT_THROW(Json::parse(text), std::exception) << text;
    EXPECT_THROW(ImagesInfo::CreateFromReplyText(text), std::runtime_error) << text;
  }
  const auto good = ImagesInfo::CreateFromReplyText(reply("a", "k\xc3\xa9\xf0\x9f\x98\x80", "\xe4\xb8\xad"));
  EXPECT_EQ(ReplyKeys(good), "k\xc3\xa9\xf0\x9f\x98\x80");
}

}  // namespace
}  // namespace catalogue_test
