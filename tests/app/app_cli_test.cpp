// The zelvo executable: headless runs, the command line, signals and start-up errors.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/app_fixture.h"
#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;
using test_support::ChildProcess;
using test_support::RunProgram;

// Runs the built program as a separate process and judges it from outside, by exit code, the text
// on stdout and stderr, and the files it leaves behind. The fixture gives a test its folder and
// builds the usual headless command line; RunProgram waits for a run to end, while ChildProcess
// keeps one going so that a signal can be sent. Screenshots are the evidence of what was drawn:
// ReadFile loads them and PngSize or the first bytes tell their size and format. The constants
// below are shared by the whole suite and never change.
const std::string kZelvo = test_support::BuiltProgram("zelvo");
// A port nothing listens on: the run is offline whatever else runs here.
const std::string kNoServer = "--content-url=http://127.0.0.1:1/";

// A file that can't be opened yields an empty vector, not an error, so a missing screenshot shows
// up later as a size of {0, 0} or a failed length check.
std::vector<std::uint8_t> ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Width and height from a PNG's header; {0, 0} when it is not a PNG.
std::pair<int, int> PngSize(const std::vector<std::uint8_t>& png) {
  // The length test must come first: the height is read from bytes 20 to 23, so a shorter file
  // would be indexed past its end.
  if (png.size() < 24 || png[1] != 'P' || png[2] != 'N' || png[3] != 'G') return {0, 0};
  // PNG stores these numbers with the high byte first: 00 00 02 1C gives 2 * 256 + 28 = 540.
  auto be = [&](std::size_t at) { return int(png[at]) << 24 | int(png[at + 1]) << 16 | int(png[at + 2]) << 8 | png[at + 3]; };
  return {be(16), be(20)};
}

class ZelvoCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes the test framework skip the test body, so a missing program
    // gives this one message instead of a string of failed runs.
    ASSERT_TRUE(fs::exists(kZelvo)) << "build the zelvo target first";
  }
  // A headless run on a fresh data folder under `name`, with the tree's assets.
  std::vector<std::string> Headless(const std::string& name, std::vector<std::string> more) const {
    std::vector<std::string> args = {"--headless", "--data-dir", (m_dir / name).string(), "--assets-dir",
                                     std::string(ZELVO_SOURCE_DIR) + "/assets", kNoServer};
    // The caller's options go last, after the address that keeps the run offline.
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  // Must stay declared above m_dir, which is initialised from it; members are built in the order
  // of declaration.
  zelvo_test::TempDir m_temp{"zelvo-cli"};
  const fs::path m_dir = m_temp.path();
};

TEST_F(ZelvoCli, HeadlessRunOfAFixedNumberOfFramesExitsCleanly) {
  // Nothing here creates "data" beforehand, so finding it afterwards proves that the run made it.
  EXPECT_EQ(RunProgram(kZelvo, {"--headless", "--frames", "120", "--data-dir", (m_dir / "data").string()}).exitCode, 0);
  EXPECT_TRUE(fs::is_directory(m_dir / "data")) << "the data folder is created";
}

TEST_F(ZelvoCli, HelpExitsZeroAndUnknownOptionExitsTwo) {
  EXPECT_EQ(RunProgram(kZelvo, {"--help"}).exitCode, 0);
  EXPECT_EQ(RunProgram(kZelvo, {"--bogus"}).exitCode, 2);
}

TEST_F(ZelvoCli, CommandLineIsCheckedBeforeTheRun) {
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* message;  // on stderr; "" for none
  } cases[] = {
      {{"-h"}, 0, ""},
      {{"--tablet", "--phone"}, 2, "exclude each other"},
      {{"--headless", "--screenshot", "shot.gif"}, 2, ".png, .jpg or .jpeg"},
      {{"--headless", "--screenshot", "shot"}, 2, ".png, .jpg or .jpeg"},
  };
  // None of these cases passes --frames, so a command line wrongly let through would start a run
  // with no frame limit.
  for (const auto& c : cases) {
    const auto result = RunProgram(kZelvo, c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.args.back();
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  EXPECT_NE(RunProgram(kZelvo, {"-h"}).out.find("--headless"), std::string::npos) << "-h prints the usage";
}

// The headless clock moves 1/60 s per frame and a frame waits for the pool
// work earlier frames started, so frame N is the same picture on every run.
TEST_F(ZelvoCli, TwoHeadlessRunsDrawTheSameFrames) {
  // At 1/60 s per frame these stop at 0.5 s, 1 s and about 6.7 s of the run's clock.
  for (const char* frames : {"30", "60", "400"}) {
    std::vector<std::uint8_t> shots[2];
    for (int run = 0; run < 2; ++run) {
      const fs::path shot = m_dir / ("shot" + std::to_string(run) + ".png");
      // Each run gets its own data folder, such as data-30-0 and data-30-1, so the second can't
      // start from files the first one saved.
      const auto result =
          RunProgram(kZelvo, Headless("data-" + std::string(frames) + "-" + std::to_string(run),
                                      {"--phone", "--frames", frames, "--screenshot", shot.string()}));
      // Has to be fatal: the shot names are reused for each frame count, so after a failed run the
      // read below could pick up the previous count's picture.
      ASSERT_EQ(result.exitCode, 0) << result.err;
      shots[run] = ReadFile(shot);
    }
    EXPECT_EQ(PngSize(shots[0]), (std::pair{540, 960})) << "--phone sets the headless frame";
    EXPECT_TRUE(shots[0] == shots[1]) << "frame " << frames << " differs between two runs";
  }
}

TEST_F(ZelvoCli, TheScreenshotFollowsItsExtensionAndTheDeviceItsSize) {
  // The capital extension also checks that case doesn't matter when the format is chosen.
  const auto tablet = RunProgram(kZelvo, Headless("data", {"--tablet", "--frames", "1", "--screenshot",
                                                           (m_dir / "tablet.PNG").string()}));
  ASSERT_EQ(tablet.exitCode, 0) << tablet.err;
  EXPECT_EQ(PngSize(ReadFile(m_dir / "tablet.PNG")), (std::pair{900, 1200}));

  for (const char* name : {"shot.jpg", "shot.jpeg"}) {
    const auto jpeg = RunProgram(kZelvo, Headless("data", {"--frames", "1", "--screenshot", (m_dir / name).string()}));
    ASSERT_EQ(jpeg.exitCode, 0) << jpeg.err;
    const auto bytes = ReadFile(m_dir / name);
    // Stops the test before the indexing below when the file is missing or too short.
    ASSERT_GE(bytes.size(), 3u);
    // FF D8 is the marker that opens every JPEG stream, so a PNG saved under a .jpg name would
    // fail here.
    EXPECT_EQ(bytes[0], 0xFF) << name << " holds JPEG bytes";
    EXPECT_EQ(bytes[1], 0xD8) << name;
  }
}

TEST_F(ZelvoCli, SigintOrSigtermEndsAnEndlessRunCleanly) {
  for (int signal : {SIGINT, SIGTERM}) {
    const std::string name = "data" + std::to_string(signal);
    const fs::path shot = m_dir / (name + ".png");
    // Without --frames only the signal ends this run, and --verbose is needed because the lines
    // waited for below are plain log lines, which a quiet run keeps off stderr.
    ChildProcess child(kZelvo, Headless(name, {"--verbose", "--screenshot", shot.string()}));
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.WaitForError("App: running")) << child.Error();
    // Once the app controller has set up the settings.
    ASSERT_TRUE(child.WaitForError("Scene loaded: Initializing")) << child.Error();
    child.Signal(signal);
    EXPECT_EQ(child.Finish(), 0) << child.Error();
    // With neither --phone nor --tablet given, the headless frame has this default size.
    EXPECT_EQ(PngSize(ReadFile(shot)), (std::pair{1080, 1920})) << "the screenshot is written";
    EXPECT_TRUE(fs::is_regular_file(m_dir / name / "prefs.json")) << "preferences are saved";
  }
}

TEST_F(ZelvoCli, StartUpErrorsEndTheRunWithOneClearLine) {
  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // first run. As a regular file it can't hold the "data" folder that the first case asks for.
  std::ofstream(m_dir / "file") << "not a folder";
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--headless", "--frames", "1", "--data-dir", (m_dir / "file" / "data").string()}, "data folder"},
      {{"--headless", "--frames", "1", "--data-dir", (m_dir / "data").string(), "--assets-dir",
        (m_dir / "missing").string()},
       "no assets folder"},
  };
  for (const auto& c : cases) {
    const auto result = RunProgram(kZelvo, c.args);
    // Only a non-zero code is required here, unlike the exact 2 expected for a bad command line.
    EXPECT_NE(result.exitCode, 0) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
}

TEST_F(ZelvoCli, AWindowedRunWithNoDisplayRefusesAndSuggestsHeadless) {
  for (const char* driver : {"SDL_VIDEODRIVER=offscreen", "SDL_VIDEODRIVER=dummy"}) {
    // The last argument sets the child's environment. Both SDL drivers work without a real screen,
    // so the run finds no display even on a machine that has one.
    const auto result = RunProgram(kZelvo, {"--frames", "1", "--data-dir", (m_dir / "data").string()}, {driver});
    EXPECT_NE(result.exitCode, 0) << driver;
    EXPECT_NE(result.err.find("--headless"), std::string::npos) << result.err;
  }
}

TEST_F(ZelvoCli, StderrCarriesWarningsAndErrorsAndEveryLineWhenVerbose) {
  const auto quiet = RunProgram(kZelvo, Headless("data", {"--frames", "2"}));
  // Differs from the quiet run only by --verbose, so that option alone accounts for the extra
  // lines.
  const auto verbose = RunProgram(kZelvo, Headless("data", {"--frames", "2", "--verbose"}));
  ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
  ASSERT_EQ(verbose.exitCode, 0) << verbose.err;
  EXPECT_EQ(quiet.err.find("[Log]"), std::string::npos) << quiet.err;
  EXPECT_NE(verbose.err.find("[Log] App: running"), std::string::npos) << verbose.err;
}

}  // namespace
