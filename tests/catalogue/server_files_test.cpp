// The server client's per-file methods, URL forming, the JSON test and the
// request primitive, over a host on 127.0.0.1.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/log.h"
#include "server_support.h"
#include "core/lockit_info.h"

namespace server_test {
namespace {

using catalogue::Json;
using Result = ServerConnector::RequestResult;

// Drives one server client against a local host and checks what each kind of reply turns into: a
// value, nothing, or an exception. SetUp stores a_ as the only host, a test puts a body on it with
// Serve, and Await or Io then runs the client's task to its end. Serving the same name again
// replaces the body, so one test can walk through several replies. The later tests separate
// replies that fail the cheap look at their ends from those that pass it and then fail to parse or
// lack the expected shape.
class FilesTest : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    StoreHosts({a_.BaseUrl()});
  }
  void Serve(const std::string& file, const std::string& body) { a_.SetFile(Db(file), body); }
};

TEST(ServerJsonTest, JsonTestLooksAtTheTrimmedEnds) {
  struct Case {
    const char* text;
    bool success;
    bool passes;
  };
  // Only the first and last characters left after trimming count, and the brackets need not match:
  // "{]" passes, while a lone "{" has no closing end and fails. "{}" fails here because its
  // request failed, whatever its text.
  const Case cases[] = {
      {"  [1, 2]\n\t", true, true}, {"{\"a\": 1}", true, true}, {"{]", true, true},  {"[}", true, true},
      {"word", true, false},        {"", true, false},          {"   ", true, false}, {"{", true, false},
      {"<html>", true, false},      {"{}", false, false},       {"[1] x", true, false},
  };
  for (const Case& c : cases) {
    auto r = std::make_shared<Result>();
    r->IsSuccess = c.success;
    r->ResultString = c.text;
    EXPECT_EQ(ServerConnector::IsJsonPredicate(r), c.passes) << '"' << c.text << '"';
  }
  EXPECT_FALSE(ServerConnector::IsJsonPredicate(nullptr));
}

TEST_F(FilesTest, UrlsUseTheTestFolderInTestMode) {
  EXPECT_EQ(ServerConnector::FormUrl("http://h/", "versions"), "http://h/db/versions");
  // FormUrl reads the flag on each call, so the same host gives another folder without a new
  // connector.
  config_.TestServer = true;
  EXPECT_EQ(ServerConnector::FormUrl("http://h/", "p/x.asi2"), "http://h/db_test/p/x.asi2");
  config_.TestServer = false;
}

TEST_F(FilesTest, TimeOutIsTruncatedToWholeSeconds) {
  Serve("slow", "{}");
  a_.SetMode(Mode::Stall);
  auto task = connector_->RequestUrl(a_.BaseUrl() + "db/slow", 7.9f, true);
  // The clock moves only after the host has the request, so the steps of 6.9 s and 0.2 s are
  // measured against a request that is under way.
  ASSERT_TRUE(Io([&] { return a_.Count(Db("slow")) == 1; }));
  frames_->Advance(6.9);
  EXPECT_FALSE(task.IsCompleted());
  frames_->Advance(0.2);  // 7.1 s: past 7, short of 7.9
  ASSERT_TRUE(task.IsCompleted());
  EXPECT_FALSE(task.Result());
}

TEST_F(FilesTest, RequestResultsCarryTextOrBytes) {
  Serve("f", "body");
  // The last argument picks the form of the result: true fills ResultString and leaves ResultBytes
  // unset, false does the reverse.
  auto text = Await(connector_->RequestUrl(a_.BaseUrl() + "db/f", 4, true));
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->IsSuccess);
  EXPECT_EQ(text->ResultString, "body");
  EXPECT_FALSE(text->ResultBytes);
  auto bytes = Await(connector_->RequestUrl(a_.BaseUrl() + "db/f", 4, false));
  ASSERT_TRUE(bytes && bytes->ResultBytes);
  EXPECT_EQ(bytes->ResultString, "");
  EXPECT_EQ(std::string(bytes->ResultBytes->begin(), bytes->ResultBytes->end()), "body");

  auto headers = Await(connector_->RequestUrlHeaders(a_.BaseUrl() + "db/f", 2));
  ASSERT_TRUE(headers);
  // Four is the length of "body", the file served above.
  EXPECT_EQ(headers->at("Content-Length"), "4");
  EXPECT_FALSE(Await(connector_->RequestUrlHeaders(a_.BaseUrl() + "db/none", 2)));
}

TEST_F(FilesTest, VersionsAndNewsGiveTheRootObject) {
  Serve("versions", R"({"versions": {"images": 2}})");
  Serve("news", R"(["not", "an", "object"])");
  auto versions = Await(connector_->GetVersions());
  ASSERT_TRUE(versions);
  EXPECT_EQ((*versions)["versions"]["images"], 2);
  auto news = Await(connector_->GetNewsList());
  ASSERT_TRUE(news);
  // A news reply that is not an object still gives a value, which holds JSON null. GetVersions
  // differs: for the array below it gives no value at all.
  EXPECT_TRUE(news->is_null());

  Serve("versions", "[1]");
  Serve("news", R"({"news": []})");
  EXPECT_FALSE(Await(connector_->GetVersions()));
  news = Await(connector_->GetNewsList());
  ASSERT_TRUE(news);
  EXPECT_TRUE(news->contains("news"));

  // The ends are a brace and a bracket, so this text passes the JSON test and is turned down only
  // when it is parsed.
  Serve("versions", "{ not json ]");
  EXPECT_FALSE(Await(connector_->GetVersions()));
}

TEST_F(FilesTest, CatalogueRepliesWithoutAUsableRecordGiveNothing) {
  engine::LogCapture quiet;
  const Json valid = catalogue_test::Record("cat", 1700000000);
  struct Case {
    std::string reply;
    std::size_t records;  // 0: nothing
  };
  // The records may stand under "images" or directly at the root. An unusable entry is skipped
  // without losing its neighbours: of x and y only x counts, which gives 1.
  const Case cases[] = {
      {R"({"images": []})", 0},
      {R"({"images": {"a": {"key": "a"}}})", 0},
      {Json{{"x", valid}}.dump(), 1},
      {Json{{"images", {{"x", valid}, {"y", 5}}}}.dump(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    Serve("images", c.reply);
    Serve("bonusimages", c.reply);
    auto images = Await(connector_->GetImagesList());
    auto bonus = Await(connector_->GetBonusImages());
    EXPECT_EQ(images ? images->Count() : 0u, c.records);
    EXPECT_EQ(bonus ? bonus->Count() : 0u, c.records);
  }

  // An array at the root is an error, not an empty catalogue. The task is brought to its end
  // first, because the exception comes out when its result is read.
  Serve("images", "[]");
  auto task = connector_->GetImagesList();
  ASSERT_TRUE(Io([&] { return task.IsCompleted(); }));
  EXPECT_THROW(task.Result(), std::runtime_error);
}

TEST_F(FilesTest, RatingsNeedAnObjectWithMembers) {
  engine::LogCapture log;
  // An empty object is turned down as well: without members there is no rating to hand out.
  for (const char* reply : {"{}", "[1, 2]", "", "  "}) {
    SCOPED_TRACE(reply);
    Serve("rating", reply);
    EXPECT_FALSE(Await(connector_->GetRating()));
  }
  Serve("rating", R"({"r1": {"id": "cat", "popularity": 12}})");
  auto rating = Await(connector_->GetRating());
  ASSERT_TRUE(rating);
  ASSERT_EQ(rating->ImagesRating.size(), 1u);
  EXPECT_EQ(rating->ImagesRating[0].Popularity, 12);

  // One popularity of the wrong type costs the whole reply, not just its entry.
  Serve("rating", R"({"r1": {"id": "cat", "popularity": "high"}})");
  EXPECT_FALSE(Await(connector_->GetRating()));
  Serve("rating", "{ broken }");
  EXPECT_FALSE(Await(connector_->GetRating()));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "rating not on server: error\n"));
}

TEST_F(FilesTest, LocalisationTableAndLocaleUpdates) {
  engine::LogCapture log;
  Serve("localization", R"(  {"localization": {"en": {"k": "Hello"}, "de": {"k": "Hallo"}}}  )");
  Serve("localization/localization/de", R"({"k": "Servus"})");
  auto table = Await(connector_->GetLockit());
  ASSERT_TRUE(table);
  // The update works on the table passed in: "Hallo" from the full table becomes "Servus" from the
  // locale's own file. No file is served for "fr", so that update reports false.
  EXPECT_TRUE(Await(connector_->UpdateLockitByLocal("de", table)));
  const auto* text = table->Find("de", "k");
  // Find gives a pointer to a value that can itself be empty, so both levels are checked before
  // the double dereference.
  ASSERT_TRUE(text && *text);
  EXPECT_EQ(**text, "Servus");
  EXPECT_FALSE(Await(connector_->UpdateLockitByLocal("fr", table)));

  Serve("localization", "{ not json at all }");
  EXPECT_FALSE(Await(connector_->GetLockit()));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "lockit not on server: error\n"));
  Serve("localization", "   ");
  EXPECT_FALSE(Await(connector_->GetLockitText()));
}

TEST_F(FilesTest, RawBytesFromAnyHost) {
  TestHttpServer second;
  StoreHosts({a_.BaseUrl(), second.BaseUrl()});
  // A new connector takes up the list of two hosts in place of the single one stored by SetUp.
  connector_ = std::make_shared<ServerConnector>();
  a_.SetMode(Mode::Fail404);
  // The explicit length keeps the leading NUL, and the size of 3 below shows that the bytes are
  // not cut there as a C string would be.
  second.SetFile("db/p/cat.asi2", std::string("\x00\x01\x02", 3));
  auto bytes = Await(connector_->GetRawBytes("p/cat.asi2"));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 3u);
  EXPECT_FALSE(Await(connector_->GetRawBytes("p/missing.asi2")));
}

}  // namespace
}  // namespace server_test
