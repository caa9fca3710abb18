// Reminder screenshots: the three newest in "screens.scr", read back by the
// next run; an unreadable file starts an empty list that is written over;
// a failed write answers false.

#include "platform/screenshot_saver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/app_paths_config.h"
#include "engine/render/image_codec.h"
#include "engine/render/texture.h"
#include "tests/platform/platform_support.h"

namespace {

namespace fs = std::filesystem;
using platform::ScreenshotSaver;
using Bytes = ScreenshotSaver::Bytes;

class ScreenshotSaverTest : public platform_test::PlatformTest {
 protected:
  template <class T>
  T Await(engine::Task<T> task) {
    // An EXPECT lets the helper go on to Result() after a timeout, since a function with a return
    // value cannot use ASSERT.
    EXPECT_TRUE(zelvo_test::RunFramesSettled(frames(), app(), [&] { return task.IsCompleted(); }, 20));
    return task.Result();
  }
  void Init() {
    auto task = ScreenshotSaver::Init();
    EXPECT_TRUE(zelvo_test::RunFramesSettled(frames(), app(), [&] { return task.IsCompleted(); }, 20));
  }
  bool Save(const std::string& id, Bytes bytes) { return Await(ScreenshotSaver::Save(id, std::move(bytes))); }
  static std::vector<std::string> Ids() {
    std::vector<std::string> ids;
    // Keeps the stored order, oldest first, so the last id is the one whose picture GetScreenshot
    // answers with.
    for (const auto& [id, bytes] : ScreenshotSaver::Screenshots()) ids.push_back(id);
    return ids;
  }
  static fs::path File() { return core::AppPathsConfig::SavesPath() + "screens.scr"; }
};

TEST_F(ScreenshotSaverTest, KeepsTheThreeNewestAndTheNextRunReadsThemBack) {
  Init();
  struct Step {
    const char* id;
    std::uint8_t byte;
    std::vector<std::string> after;
  };
  // The fourth step finds A already among the three, so it moves and nothing is dropped. D is a
  // fourth id, so B, by then the oldest, goes.
  const std::vector<Step> steps = {
      {"A", 1, {"A"}},           {"B", 2, {"A", "B"}},      {"C", 3, {"A", "B", "C"}},
      {"A", 4, {"B", "C", "A"}},  // moved to the newest
      {"A", 5, {"B", "C", "A"}},  // newest: replaced in place
      {"D", 6, {"C", "A", "D"}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.id);
    EXPECT_TRUE(Save(s.id, {s.byte}));
    EXPECT_EQ(Ids(), s.after);
  }
  EXPECT_EQ(ScreenshotSaver::GetScreenshot(), Bytes{6});
  // An empty id or an empty picture is refused; the list read back after the restart is still C,
  // A, D.
  EXPECT_FALSE(Save("", {1}));
  EXPECT_FALSE(Save("E", {}));

  StopApp();
  StartApp();
  Init();
  EXPECT_EQ(Ids(), (std::vector<std::string>{"C", "A", "D"}));
  // A was saved with 1, 4 and 5; the file must hold the last, though that save did not move it.
  EXPECT_EQ(ScreenshotSaver::Screenshots()[1].second, Bytes{5});

  EXPECT_FALSE(Await(ScreenshotSaver::DeleteScreenshot("Z")));
  EXPECT_TRUE(Await(ScreenshotSaver::DeleteScreenshot("D")));
  EXPECT_EQ(ScreenshotSaver::GetScreenshot(), Bytes{5});
  EXPECT_TRUE(Await(ScreenshotSaver::DeleteScreenshot("A")));
  EXPECT_TRUE(Await(ScreenshotSaver::DeleteScreenshot("C")));
  EXPECT_EQ(ScreenshotSaver::GetScreenshot(), std::nullopt);
}

TEST_F(ScreenshotSaverTest, UnreadableFileStartsAnEmptyListThatIsWrittenOver) {
  // The folder may not exist yet, and an ofstream fails without a sound; the test would then meet
  // a missing file and not an unreadable one.
  fs::create_directories(File().parent_path());
  std::ofstream(File(), std::ios::binary) << "not a record";
  Init();
  EXPECT_TRUE(Ids().empty());
  EXPECT_EQ(ScreenshotSaver::GetScreenshot(), std::nullopt);
  EXPECT_TRUE(Save("A", {7}));

  StopApp();
  StartApp();
  Init();
  EXPECT_EQ(Ids(), std::vector<std::string>{"A"});
}

TEST_F(ScreenshotSaverTest, FailedWriteAnswersFalseAndKeepsTheChangeInMemory) {
  Init();
  // A directory cannot be opened for writing as a file, so the writes below fail while the list in
  // memory still changes.
  fs::create_directories(File());  // a folder where the file goes
  EXPECT_FALSE(Save("A", {1}));
  EXPECT_EQ(Ids(), std::vector<std::string>{"A"});
  // False speaks of the file only: the entry is gone from memory, as the next line shows.
  EXPECT_FALSE(Await(ScreenshotSaver::DeleteScreenshot("A")));
  EXPECT_TRUE(Ids().empty());
}

TEST_F(ScreenshotSaverTest, TexturesAreStoredAs256PixelPngs) {
  Init();
  // 512 has to be scaled down; 256 already has the stored size.
  for (int side : {512, 256}) {
    SCOPED_TRACE(side);
    auto texture = std::make_shared<engine::Texture2D>(side, side, engine::TextureFormat::RGBA32);
    ScreenshotSaver::Save("T" + std::to_string(side), texture);
    // The save is not awaited above, so its work has to end before the newest picture is read.
    ASSERT_TRUE(zelvo_test::SettleRealWork(frames(), app()));
    const auto png = ScreenshotSaver::GetScreenshot();
    ASSERT_TRUE(png);
    std::string error;
    const auto image = engine::image::Decode(*png, &error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->width, 256);
    EXPECT_EQ(image->height, 256);
    EXPECT_EQ(texture->width(), side) << "the source is left as it is";
  }
}

}  // namespace
