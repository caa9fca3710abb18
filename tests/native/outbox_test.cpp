// Sharing and e-mail on the desktop: a file per share or mail in the data
// folder's outbox, the attachment copied beside it.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/log.h"
#include "tests/native/native_support.h"

namespace {

namespace fs = std::filesystem;
using native::classes::kEmail;
using native::classes::kShare;

// Checks that shares and mails end as JSON files in one outbox folder, with an attachment under
// the same stem beside its JSON. The fixture lists the folder and parses files by name, so tests
// judge what was written. Exact names are not predicted: tests look at prefix and suffix or derive
// one name from another. An image share also answers a listener, but only in a later frame, so
// frames must be run before that answer is read.
class NativeOutbox : public native_test::NativeTest {
 protected:
  fs::path Outbox() const { return dataDir() / "outbox"; }
  // The outbox's files by name.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code form yields an empty list when the folder does not exist, where the plain
    // form would throw; tests that expect no files rely on this. Directory order is unspecified,
    // hence the sort.
    for (const auto& e : fs::directory_iterator(Outbox(), ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // parse throws on empty or broken text, so a missing or half-written file fails the test.
  nlohmann::json Json(const std::string& name) const { return nlohmann::json::parse(Read(Outbox() / name)); }
};

TEST_F(NativeOutbox, SharedTextsGoToOneFileEachEvenWithinOneSecond) {
  auto host = Desktop();
  host->CallStatic(kShare, "share", "", "Share", "Colour with me\nline two");
  host->CallStatic(kShare, "share", "h", "s", "again");
  const auto files = Files();
  ASSERT_EQ(files.size(), 2u);
  for (const auto& f : files) EXPECT_TRUE(f.starts_with("share-") && f.ends_with(".json")) << f;
  std::vector<nlohmann::json> shares = {Json(files[0]), Json(files[1])};
  // Name order need not follow call order, so the contents are sorted instead: the empty handline
  // comes before "h".
  std::sort(shares.begin(), shares.end(), [](auto& a, auto& b) { return a["handline"] < b["handline"]; });
  EXPECT_EQ(shares[0], nlohmann::json({{"kind", "share"}, {"handline", ""}, {"subject", "Share"},
                                       {"text", "Colour with me\nline two"}}));
  EXPECT_EQ(shares[1]["handline"], "h");
}

TEST_F(NativeOutbox, SharedImageIsCopiedBesideItsTextsAndAnswered) {
  auto host = Desktop();
  auto* plugins = Listen("WrapperPlugins", {"ShareImageCallback"});
  const fs::path image = dir() / "zelvo_share_20240501101500.jpg";
  Write(image, "JPEG bytes");

  host->CallStatic(kShare, "shareImage", "Share image..", "Subject", "Look!", image.string());
  const auto files = Files();
  ASSERT_EQ(files.size(), 2u);
  const std::string stem = fs::path(files[0]).stem().string();
  // ".jpg" sorts before ".json" because 'p' comes before 's', so files[0] is the picture and
  // files[1] its JSON.
  EXPECT_EQ(files, (std::vector<std::string>{stem + ".jpg", stem + ".json"}));
  EXPECT_EQ(Read(Outbox() / files[0]), "JPEG bytes");
  // "file" holds the name of the copy in the outbox, not the path the caller gave.
  EXPECT_EQ(Json(files[1]), nlohmann::json({{"kind", "share-image"}, {"title", "Share image.."}, {"subject", "Subject"},
                                            {"text", "Look!"}, {"file", files[0]}}));
  EXPECT_TRUE(plugins->got.empty()) << "answered in a later frame";
  frames().RunFrames(1);
  EXPECT_EQ(plugins->got, std::vector<std::string>{"ShareImageCallback:SaveIntoGalleryActivity;1"});
}

TEST_F(NativeOutbox, SharedTextGoesToTheClipboard) {
  std::vector<std::string> clipboard;
  // Replaces the clipboard with a recorder, so the order and number of copies can be compared.
  auto host = Desktop([&](native::DesktopOptions& o) { o.clipboard = [&](const std::string& t) { clipboard.push_back(t); }; });
  const fs::path image = dir() / "a.jpg";
  Write(image, "JPEG bytes");
  host->CallStatic(kShare, "share", "h", "s", "text one");
  host->CallStatic(kShare, "shareImage", "t", "s", "text two", image.string());
  EXPECT_EQ(clipboard, (std::vector<std::string>{"text one", "text two"}));
}

TEST_F(NativeOutbox, MissingImageIsAnsweredAsAFailureAndLeavesNothing) {
  engine::LogCapture capture;
  auto host = Desktop();
  auto* plugins = Listen("WrapperPlugins", {"ShareImageCallback"});
  host->CallStatic(kShare, "shareImage", "t", "s", "x", (dir() / "gone.jpg").string());
  frames().RunFrames(1);
  // The digit after the semicolon tells the outcome: 0 here, 1 for the image that was copied.
  EXPECT_EQ(plugins->got, std::vector<std::string>{"ShareImageCallback:SaveIntoGalleryActivity;0"});
  EXPECT_TRUE(Files().empty());
  EXPECT_TRUE(capture.Contains(engine::LogType::Error, "gone.jpg"));
}

TEST_F(NativeOutbox, MailsKeepTheirTextsAndAttachment) {
  engine::LogCapture capture;
  auto host = Desktop();
  const fs::path log = dir() / "log.txt";
  Write(log, "the log");
  host->CallStatic(kEmail, "Send", native::Activity{}, "Zelvo log", "help@example.com", "It broke", log.string());
  host->CallStatic(kEmail, "Send", native::Activity{}, "Hello", "a@example.com", "No file");

  const auto files = Files();
  // Two JSON files and one attachment; the second mail was sent without a path.
  ASSERT_EQ(files.size(), 3u);
  const auto withFile = std::find_if(files.begin(), files.end(), [](auto& f) { return f.ends_with(".txt"); });
  ASSERT_NE(withFile, files.end());
  EXPECT_EQ(Read(Outbox() / *withFile), "the log");
  // The attachment's stem leads to the JSON of the mail it belongs to.
  const std::string withFileJson = fs::path(*withFile).replace_extension(".json").string();
  EXPECT_EQ(Json(withFileJson), nlohmann::json({{"kind", "mail"}, {"title", "Zelvo log"}, {"email", "help@example.com"},
                                                {"message", "It broke"}, {"file", *withFile}}));
  for (const auto& f : files) {
    if (f.ends_with(".json") && f != withFileJson) {
      // Without an attachment the key is left out altogether rather than stored empty.
      EXPECT_FALSE(Json(f).contains("file"));
    }
  }

  // The activity comes first; a call without it is refused whole.
  host->CallStatic(kEmail, "Send", "Hello", "a@example.com", "No file", "x");
  // Four arguments match the count of the mail without a file, so it is the type in the first
  // position that refuses the call.
  EXPECT_TRUE(capture.Contains(engine::LogType::Error, "argument 1 is text, not activity"));
  EXPECT_EQ(Files().size(), 3u);
}

}  // namespace
