#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/images_info.h"
#include "catalogue/reply_reader.h"

namespace catalogue_test {
namespace {

using catalogue::ImagesInfo;
using catalogue::ReplyBuffer;
using catalogue::ReplyRecord;

std::string Record(const std::string& key) {
  return R"({"key": ")" + key + R"(", "date": 1, "ios": "i", "android": "a", "preview": "p", "numbersfile": "n",
             "categories": ["x"]})";
}

std::string Keys(const ImagesInfo* list) {
  if (!list) return "(none)";
  std::string out;
  for (const auto& info : list->Images()) out += (out.empty() ? "" : ",") + info->Key;
  return out;
}

// A body read in place gives what its text gives, whether its capacity had
// the room or not, and the reader stops at the text's end, whatever follows
// it in the body.
TEST(ReplyReaderInPlaceTest, ReadsTheTextOfTheBodyOnly) {
  const std::string reply = R"({"images": {"a": )" + Record("a") + R"(, "b": )" + Record("b") + "}}";
  struct Case {
    const char* what;
    std::string body;
    std::size_t room;  // capacity beyond the body's size
    std::size_t offset;
    std::size_t length;
    std::string keys;
  };
  const Case cases[] = {
      {"exact capacity", reply, 0, 0, std::string::npos, "a,b"},
      {"room already there", reply, 4 * catalogue::kReplyPadding, 0, std::string::npos, "a,b"},
      {"text inside the body", "\f\v" + reply + "\f junk", 0, 2, reply.size(), "a,b"},
      {"cut text", reply, 0, 0, reply.size() - 1, "(throws)"},
      {"offset past the end", reply, 0, reply.size() + 5, 3, "(throws)"},
  };
  for (const Case& c : cases) {
    std::string body;
    body.reserve(c.body.size() + c.room);
    body = c.body;
    const ReplyBuffer buffer(std::move(body), c.offset, c.length);
    EXPECT_GE(buffer.Readable(), buffer.Text().size() + catalogue::kReplyPadding) << c.what;
    std::string keys;
    try {
      keys = Keys(ImagesInfo::CreateFromReplyText(buffer).get());
    } catch (const std::exception&) {
      keys = "(throws)";
    }
    EXPECT_EQ(keys, c.keys) << c.what;
  }
}

// The thread's parser is kept from read to read: a reply read from inside a
// record handler gets a parser of its own, and a failed read leaves the next
// one sound.
TEST(ReplyReaderInPlaceTest, ReadsFromARecordHandlerAndAfterAFailure) {
  const std::string outer = R"({"images": {"a": )" + Record("a") + R"(, "b": )" + Record("b") + "}}";
  const std::string inner = R"({"images": {"x": )" + Record("x") + R"(, "y": )" + Record("y") + "}}";
  std::vector<std::string> seen;
  catalogue::ReadCatalogueRecords(outer, [&](std::string_view name, ReplyRecord* record) {
    ASSERT_NE(record, nullptr);
    seen.push_back(std::string(name) + "=" + record->key.text);
    seen.push_back("inner:" + Keys(ImagesInfo::CreateFromReplyText(inner).get()));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"a=a", "inner:x,y", "b=b", "inner:x,y"}));

  EXPECT_THROW(ImagesInfo::CreateFromReplyText(std::string_view(outer).substr(0, outer.size() / 2)), std::exception);
  EXPECT_EQ(Keys(ImagesInfo::CreateFromReplyText(ReplyBuffer(inner)).get()), "x,y");
  EXPECT_EQ(Keys(ImagesInfo::CreateFromReplyText(outer).get()), "a,b");
}

}  // namespace
}  // namespace catalogue_test
