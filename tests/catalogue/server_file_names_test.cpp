// The check for file names built from outside input.

#include "core/file_names.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/log.h"

namespace {

// Pins what the file name checks accept: single names, relative paths made of such names, and the
// checked form, which gives back an accepted name or logs an error and gives nothing.
TEST(FileNamesTest, PlainNamesOnly) {
  struct Case {
    std::string name;
    bool plain;
  };
  // The runs of 255 and 256 letters mark the length limit. The name with a NUL needs its explicit
  // length of 3, or the literal would end at the NUL and test only "a".
  const Case cases[] = {
      {"cat.asi2", true},      {"news_icon.png", true},     {"..cat", true},   {"cat..", true},
      {"ünïcödé.png", true},   {std::string(255, 'a'), true},
      {"", false},             {".", false},                {"..", false},     {"a/b", false},
      {"/etc", false},         {"a\\b", false},             {"c:x", false},    {"a\nb", false},
      {std::string("a\0b", 3), false},                      {"tab\there", false}, {"del\x7f", false},
      {std::string(256, 'a'), false},
  };
  for (const Case& c : cases) EXPECT_EQ(core::IsPlainFileName(c.name), c.plain) << '"' << c.name << '"';
}

TEST(FileNamesTest, RelativePathsOfPlainParts) {
  EXPECT_TRUE(core::IsPlainRelativePath("p/cat.asi2"));
  EXPECT_TRUE(core::IsPlainRelativePath("icon.png"));
  for (const char* path : {"", "/p/cat", "p/", "p//cat", "../cat", "p/../../cat", "p/./cat", "p\\cat", "p/\x01"})
    EXPECT_FALSE(core::IsPlainRelativePath(path)) << '"' << path << '"';
}

TEST(FileNamesTest, CheckedNameLogsWhatItRejects) {
  // The setting is static and outlives the test, so the last line turns it back on.
  engine::Log::SetStderr(false);
  engine::LogCapture log;
  EXPECT_EQ(core::CheckedFileName("cat", "image key"), "cat");
  EXPECT_FALSE(core::CheckedFileName("../../prefs.json", "image key"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "image key"));
  EXPECT_FALSE(core::CheckedFileName("a\nb"));
  engine::Log::SetStderr(true);
}

}  // namespace
