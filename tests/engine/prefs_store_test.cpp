// The preference store: values survive restarts, saving is atomic, and a
// damaged file never costs the last good values or a crash.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "engine/player_prefs.h"
#include "objects_support.h"

namespace {

namespace fs = std::filesystem;
using engine::PlayerPrefs;
using engine::PlayerPrefsStore;

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// string, not an error.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const fs::path& p, const std::string& text) {
  // An ofstream doesn't create missing folders, so they are made first.
  fs::create_directories(p.parent_path());
  // The stream is a temporary that closes at the end of this statement, so the text is fully
  // written before a store opens the file.
  std::ofstream(p, std::ios::binary) << text;
}

using Prefs = objects_test::AppTest;

TEST_F(Prefs, ValuesAndTheirKindsSurviveARestartOfTheApp) {
  PlayerPrefs::SetInt("Sessions", 42);
  PlayerPrefs::SetInt("Min", std::numeric_limits<std::int32_t>::min());
  // 0.1f has no exact binary form and is compared with == after the restart, so the saved text
  // needs enough digits to give back the same float.
  PlayerPrefs::SetFloat("Volume", 0.1f);
  // Quotes, a line break and a non-ASCII letter have to survive the escaping in the JSON file.
  PlayerPrefs::SetString("Name", "Zoë \"quoted\"\n2nd line");
  PlayerPrefs::SetString("Gone", "x");
  PlayerPrefs::DeleteKey("Gone");
  StopApp();  // shutdown saves
  StartApp();

  EXPECT_EQ(PlayerPrefs::GetInt("Sessions"), 42);
  EXPECT_EQ(PlayerPrefs::GetInt("Min"), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(PlayerPrefs::GetFloat("Volume"), 0.1f);
  EXPECT_EQ(PlayerPrefs::GetString("Name"), "Zoë \"quoted\"\n2nd line");
  EXPECT_FALSE(PlayerPrefs::HasKey("Gone"));
  // A key read as another kind gives the default.
  EXPECT_EQ(PlayerPrefs::GetInt("Name", -1), -1);
  EXPECT_EQ(PlayerPrefs::GetString("Sessions", "d"), "d");
  // Numbers aren't converted between kinds: the stored int 42 read as a float gives the default
  // 2.5.
  EXPECT_EQ(PlayerPrefs::GetFloat("Sessions", 2.5f), 2.5f);

  // Setting a key replaces its kind along with its value.
  PlayerPrefs::SetString("Sessions", "now a string");
  EXPECT_EQ(PlayerPrefs::GetString("Sessions"), "now a string");
  // "Name" is already in the file from the first shutdown, so the restart shows that the deletion
  // reaches the disk as well.
  PlayerPrefs::DeleteAll();
  StopApp();
  StartApp();
  EXPECT_FALSE(PlayerPrefs::HasKey("Name"));
}

TEST_F(Prefs, PausingSavesAndTheFileIsReadableJson) {
  const fs::path file = PlayerPrefsStore::FileIn(dataDir());
  PlayerPrefs::SetInt("Counter", 7);
  // A set value stays in memory until something saves it; here that is the pause on the next line.
  EXPECT_FALSE(fs::exists(file));
  app().SetPaused(true);
  ASSERT_TRUE(fs::exists(file));
  EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
  const std::string text = ReadText(file);
  EXPECT_NE(text.find("\"Counter\""), std::string::npos);
  EXPECT_NE(text.find("\"int\""), std::string::npos);
  // A second store on the same path has to read the value from disk, apart from the app's own
  // copy.
  PlayerPrefsStore other(file);
  EXPECT_EQ(other.GetInt("Counter"), 7);
}

struct DamageCase {
  const char* name;
  const char* main;  // null: no main file
  const char* tmp;   // null: no temporary file
  int expectedLevel;  // value of "Level" after loading; -1: absent
  // Also decides whether a ".corrupt" copy and a replaced main file are expected.
  bool errorLogged;
};

// GoogleTest finds this by argument lookup and shows the case's name in its output instead of the
// raw bytes of the struct.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

// The two texts differ only in Level, so the loaded number tells which file was used: 5 for the
// main file, 6 for the temporary one.
const char* kGood = R"({"version": 1, "prefs": {"Level": {"type": "int", "value": 5}}})";
const char* kNewer = R"({"version": 1, "prefs": {"Level": {"type": "int", "value": 6}}})";

// The rule behind the table: a readable main file wins even over a newer temporary one, which is
// used only if it is complete and the main file is missing or corrupt. A missing main file is no
// error; a corrupt one is.
DamageCase kDamage[] = {
    {"StaleTemporaryFileIsIgnored", kGood, kNewer, 5, false},
    {"HalfWrittenTemporaryFileIsIgnored", kGood, R"({"version": 1, "prefs": {"Lev)", 5, false},
    {"CorruptMainFileFallsBackToACompleteTemporaryFile", "\x01\x02garbage", kNewer, 6, true},
    {"CorruptMainFileWithoutBackupStartsEmpty", R"({"version": 1, "prefs": {"Level": )", nullptr, -1, true},
    {"EmptyMainFileIsCorrupt", "", nullptr, -1, true},
    {"WrongShapeIsCorrupt", "[1, 2, 3]", nullptr, -1, true},
    {"MissingMainFileUsesACompleteTemporaryFile", nullptr, kNewer, 6, false},
    {"MissingMainFileAndBrokenTemporaryFileStartEmpty", nullptr, "{\"vers", -1, false},
};

class PrefsDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(PrefsDamage, KeepsTheLastGoodValues) {
  const DamageCase& c = GetParam();
  objects_test::TempDir dir;
  const fs::path file = PlayerPrefsStore::FileIn(dir.path());
  // Null writes no file, while "" writes an empty one, and the table expects different results for
  // the two.
  if (c.main) WriteText(file, c.main);
  if (c.tmp) WriteText(file.string() + ".tmp", c.tmp);

  engine::Log::SetStderr(false);
  // Declared outside the store's scope, so it counts errors from the store's destruction as well
  // as from loading.
  engine::LogCapture capture;
  {
    PlayerPrefsStore store(file);
    if (c.expectedLevel < 0) {
      EXPECT_FALSE(store.HasKey("Level"));
    } else {
      EXPECT_EQ(store.GetInt("Level"), c.expectedLevel);
    }
  }
  engine::Log::SetStderr(true);
  EXPECT_EQ(capture.Count(engine::LogType::Error) > 0, c.errorLogged);
  EXPECT_FALSE(fs::exists(file.string() + ".tmp")) << "the temporary file is cleaned up";
  if (c.errorLogged) {
    EXPECT_TRUE(fs::exists(file.string() + ".corrupt")) << "the damaged file is kept aside";
  }

  // Whatever was loaded is what the file now holds, and it is valid.
  if (fs::exists(file)) {
    // Loading again shows that the recovered value reached the main file: a Level of 6 taken from
    // the temporary file must still be 6 with that file gone.
    PlayerPrefsStore again(file);
    if (c.expectedLevel < 0) {
      EXPECT_FALSE(again.HasKey("Level"));
    } else {
      EXPECT_EQ(again.GetInt("Level"), c.expectedLevel);
    }
  }
  if (c.errorLogged) {
    EXPECT_TRUE(fs::exists(file)) << "a corrupt store is replaced";
  }
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Prefs, PrefsDamage, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrefsEntries, MalformedEntriesAreSkippedAndTheRestKept) {
  objects_test::TempDir dir;
  const fs::path file = PlayerPrefsStore::FileIn(dir.path());
  // 5000000000 is beyond the int32 maximum of 2147483647. The not-a-number value is written as a
  // string because JSON has no literal for it.
  WriteText(file, R"({"version": 1, "prefs": {
      "Good": {"type": "string", "value": "yes"},
      "BadKind": {"type": "bool", "value": true},
      "TooBig": {"type": "int", "value": 5000000000},
      "NoValue": {"type": "float"},
      "Nan": {"type": "float", "value": "nan"}}})");
  engine::Log::SetStderr(false);
  engine::LogCapture capture;
  PlayerPrefsStore store(file);
  engine::Log::SetStderr(true);
  EXPECT_EQ(store.GetString("Good"), "yes");
  EXPECT_FALSE(store.HasKey("BadKind"));
  EXPECT_FALSE(store.HasKey("TooBig"));
  EXPECT_FALSE(store.HasKey("NoValue"));
  EXPECT_TRUE(std::isnan(store.GetFloat("Nan")));
  // One warning each for BadKind, TooBig and NoValue. Bad entries count as warnings, so the file
  // as a whole isn't treated as corrupt.
  EXPECT_EQ(capture.Count(engine::LogType::Warning), 3u);
  EXPECT_EQ(capture.Count(engine::LogType::Error), 0u);
}

TEST(PrefsEntries, NonFiniteFloatsRoundTrip) {
  objects_test::TempDir dir;
  const fs::path file = PlayerPrefsStore::FileIn(dir.path());
  {
    PlayerPrefsStore store(file);
    store.SetFloat("Inf", std::numeric_limits<float>::infinity());
    store.SetFloat("Small", 1e-30f);
    // Asserted, since the reads below mean nothing if the file wasn't written.
    ASSERT_TRUE(store.Save());
  }
  PlayerPrefsStore store(file);
  EXPECT_EQ(store.GetFloat("Inf"), std::numeric_limits<float>::infinity());
  // Writing with a fixed number of decimals would turn such a small value into 0.
  EXPECT_EQ(store.GetFloat("Small"), 1e-30f);
}

TEST(PrefsEntries, WithoutAnAppReadsGiveDefaultsAndAreLogged) {
  engine::Log::SetStderr(false);
  engine::LogCapture capture;
  EXPECT_EQ(PlayerPrefs::GetInt("X", 3), 3);
  PlayerPrefs::SetInt("X", 4);
  engine::Log::SetStderr(true);
  // One error for the read and one for the write: the read still returns its default, and neither
  // call crashes.
  EXPECT_EQ(capture.Count(engine::LogType::Error), 2u);
}

}  // namespace
