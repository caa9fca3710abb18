// Scripted sessions: the step format and its errors, and the player on a
// small scene of its own.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/script.h"
#include "app/script_player.h"
#include "engine/application.h"
#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/render/graphics.h"
#include "engine/scene_manager.h"
#include "engine/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "tests/support/app_fixture.h"

namespace {

using app::script::Parse;
using app::script::StepKind;

// Checks scripts in two stages. The format tests turn text into steps or an error with its line,
// without running anything; the player tests then run parsed steps against a one-box scene, where
// a probe counts the input that arrives and the player's exit code and failure text tell how the
// run ended. The player numbers failures by the line the parser stored in each step, so the two
// stages must agree on lines.
TEST(ScriptFormat, EveryStepWithCommentsQuotesAndDurations) {
  const auto parsed = Parse(
      "# a comment\n"
      "\n"
      "wait 12   # trailing comment\n"
      "wait 0.5s\n"
      "tap 10,20\n"
      "tap \"Root/My Box\"\n"
      "drag 1,2 Root/Box 3\n"
      "wheel 0,-2 5,6\n"
      "key F3\n"
      "back\n"
      "pause\n"
      "resume\n"
      "focus off\n"
      "message Obj Method \"some \\\"text\\\"\"\n"
      "deeplink zelvo://open?id=7\n"
      "screenshot out/a.png\n"
      "wait-object Root/Box 2s\n"
      "wait-gone Root\n"
      "wait-scene Menu 30\r\n"
      "wait-log \"Scene loaded\"\n"
      "assert-file exists a/b.txt\n"
      "assert-file missing c\n"
      "assert-file contains d \"x y\"\n"
      "assert-pixel 3,4 ff8000 9\n"
      "assert-pixel 3,4 ff800080\n");
  // Fatal, because the steps below are indexed and mean nothing after an error.
  ASSERT_FALSE(parsed.error) << parsed.error->message;
  const auto& s = parsed.script.steps;
  // The comment line and the blank line make no step, so 25 lines give 23 steps, and step i comes
  // from line i + 3.
  ASSERT_EQ(s.size(), 23u);
  EXPECT_EQ(s[0].line, 3);
  EXPECT_EQ(s[0].frames, 12);
  EXPECT_EQ(s[1].frames, 30) << "seconds turn into 1/60 s frames";
  ASSERT_TRUE(s[2].from.point);
  EXPECT_EQ(s[2].from.point->y, 20.0f);
  EXPECT_EQ(s[3].from.path, "Root/My Box");
  EXPECT_EQ(s[4].kind, StepKind::Drag);
  EXPECT_EQ(s[4].to.path, "Root/Box");
  EXPECT_EQ(s[4].frames, 3);
  EXPECT_EQ(s[5].delta.y, -2.0f);
  EXPECT_EQ(s[6].key, engine::KeyCode::F3);
  // "back" has no kind of its own to check here: it presses Escape, just as "key escape" does.
  EXPECT_EQ(s[7].key, engine::KeyCode::Escape);
  // Pause and resume are told apart by the flag alone in these checks: true pauses, false resumes.
  EXPECT_TRUE(s[8].flag);
  EXPECT_FALSE(s[9].flag);
  EXPECT_EQ(s[10].kind, StepKind::Focus);
  EXPECT_EQ(s[11].text, "some \"text\"");
  // A deep link is turned into a message to a fixed object and method, with the address as its
  // text.
  EXPECT_EQ(s[12].object, "MainManager");
  EXPECT_EQ(s[12].method, "OnOpenWithUrlNative");
  EXPECT_EQ(s[12].text, "zelvo://open?id=7");
  // 2s is 2 x 60 = 120 frames; the next step names no limit and gets the default.
  EXPECT_EQ(s[14].frames, 120);
  EXPECT_EQ(s[15].frames, 600) << "the default limit is 10 s";
  // This line ends in a carriage return and newline, and its limit of 30 must still parse.
  EXPECT_EQ(s[16].text, "Menu");
  EXPECT_EQ(s[17].text, "Scene loaded");
  EXPECT_EQ(s[20].kind, StepKind::FileContains);
  EXPECT_EQ(s[20].text, "x y");
  // The colour ff8000 splits into ff, 80 and 00, so green is 0x80.
  EXPECT_EQ(s[21].color.g, 0x80);
  EXPECT_EQ(s[21].tolerance, 9);
  EXPECT_FALSE(s[21].flag);
  EXPECT_TRUE(s[22].flag) << "eight digits check the alpha";
}

// Each message is searched for as a part of the real one, so the wording around it may change. The
// first case puts its fault on the second line to show that lines are counted from 1.
TEST(ScriptFormat, ErrorsNameTheLineAndTheFault) {
  const struct {
    const char* text;
    int line;
    const char* message;
  } cases[] = {
      {"wait 1\njump 3\n", 2, "unknown step 'jump'"},
      {"wait\n", 1, "wait takes 1 argument, not 0"},
      {"tap 1,2 3,4\n", 1, "tap takes 1 argument, not 2"},
      {"wait 1.5\n", 1, "frames are whole"},
      {"wait -2\n", 1, "bad duration '-2'"},
      {"wait soon\n", 1, "bad duration 'soon'"},
      {"tap 12,x\n", 1, "bad point '12,x'"},
      {"tap a//b\n", 1, "bad object path 'a//b'"},
      {"drag 1,1 2,2 0\n", 1, "at least one frame"},
      {"key hyper\n", 1, "unknown key 'hyper'"},
      {"focus maybe\n", 1, "'on' or 'off'"},
      {"message \"open\n", 1, "unterminated quote"},
      {"assert-file exists /etc/passwd\n", 1, "bad data file"},
      {"assert-file exists ../x\n", 1, "no '..'"},
      {"assert-file contains x\n", 1, "'contains FILE TEXT'"},
      {"assert-pixel 1,1 red\n", 1, "bad colour 'red'"},
      {"assert-pixel 1,1 ff00zz\n", 1, "bad colour"},
      {"assert-pixel 1,1 ff0000 300\n", 1, "bad tolerance '300'"},
      {"wait-log \"\"\n", 1, "needs some text"},
  };
  for (const auto& c : cases) {
    const auto parsed = Parse(c.text);
    // Fatal, since the next checks read the error.
    ASSERT_TRUE(parsed.error) << c.text;
    EXPECT_EQ(parsed.error->line, c.line) << c.text;
    EXPECT_NE(parsed.error->message.find(c.message), std::string::npos) << c.text << " -> " << parsed.error->message;
    EXPECT_TRUE(parsed.script.steps.empty()) << "nothing of a bad script is played";
  }
}

// The colouring scene's steps: opening a picture, colouring it, and taps on
// its pieces by index.
TEST(ScriptFormat, PictureStepsAndPieceTargets) {
  const auto parsed = Parse("open zv_cat 30s\ntap piece:12\ncolour-all\ncolour-all 100\ncolour 30\n");
  ASSERT_FALSE(parsed.error) << parsed.error->message;
  const auto& s = parsed.script.steps;
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[0].kind, StepKind::Open);
  EXPECT_EQ(s[0].text, "zv_cat");
  // 30 seconds at 60 frames each.
  EXPECT_EQ(s[0].frames, 1800);
  ASSERT_TRUE(s[1].from.piece);
  EXPECT_EQ(*s[1].from.piece, 12);
  EXPECT_FALSE(s[1].from.point);
  EXPECT_EQ(s[2].kind, StepKind::ColourAll);
  EXPECT_EQ(s[2].frames, 20000) << "room for every piece of the largest picture";
  // The number after "colour-all" limits the frames, whereas the number after "colour" below is
  // how many to colour; both give the same kind of step, and a count of -1 means no limit on the
  // count.
  EXPECT_EQ(s[3].frames, 100);
  EXPECT_EQ(s[3].count, -1) << "to the end";
  EXPECT_EQ(s[4].kind, StepKind::ColourAll);
  EXPECT_EQ(s[4].count, 30);
  // An empty index, a letter, a minus sign and nine digits are all refused. The last would fit in
  // a 32-bit int, so the parser's own limit is tighter.
  for (const char* bad : {"tap piece:\n", "tap piece:x1\n", "tap piece:-3\n", "tap piece:123456789\n"}) {
    const auto error = Parse(bad).error;
    ASSERT_TRUE(error) << bad;
    EXPECT_NE(error->message.find("bad piece"), std::string::npos) << error->message;
  }
}

TEST(ScriptFormat, AMissingFileIsAnErrorOfTheFile) {
  const auto parsed = app::script::Load("/nonexistent/zelvo.script");
  ASSERT_TRUE(parsed.error);
  // Script lines start at 1, so 0 marks a fault of the file itself.
  EXPECT_EQ(parsed.error->line, 0);
}

// Records where touches begin and which keys go down.
class InputProbe : public engine::Component {
 public:
  std::vector<engine::Vector2> began;
  int escapes = 0;
  int wheel = 0;

 protected:
  // Counts beginnings, not durations: a touch is recorded in its Began phase alone, so a drag adds
  // one entry, and a held key counts once. The wheel counter adds one per frame with vertical
  // scroll, whatever the amount.
  void Update() override {
    for (const engine::Touch& t : engine::Input::touches())
      if (t.phase == engine::TouchPhase::Began) began.push_back(t.position);
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) ++escapes;
    if (engine::Input::mouseScrollDelta().y != 0) ++wheel;
  }
};

// Gives every test a fresh scene with one probed box. Probe counts add up over several Play calls
// in one test, while each call gets its own player.
class Player : public zelvo_test::AppTest {
 protected:
  Player() : AppTest("zelvo-script", true) {}

  void SetUp() override {
    AppTest::SetUp();
    graphics_.emplace(app());  // a 1080 x 1920 screen
    // Registering only stores the builder; loading the scene calls it, and the frame after that
    // lets the box take part before a script starts.
    app().Scenes().RegisterScene("Probe", [this] { Build(); });
    ASSERT_TRUE(app().Scenes().LoadScene("Probe"));
    frames().RunFrames(1);
  }
  void Build() {
    auto root = engine::ui::CreateUIObject("Root");
    root->AddComponent<engine::ui::Canvas>();
    auto box = engine::ui::CreateUIObject("Box", root->transform());
    auto* rect = dynamic_cast<engine::ui::RectTransform*>(box->transform());
    // With anchors and pivot in the lower left corner, the position is the box's own corner: it
    // spans 100 to 160 across and 200 to 240 up, so its centre is 130, 220.
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({0, 0});
    rect->SetPivot({0, 0});
    rect->SetAnchoredPosition({100, 200});
    rect->SetSizeDelta({60, 40});
    // The box owns the probe; this pointer is good only while the scene lives.
    probe_ = box->AddComponent<InputProbe>();
  }
  void TearDown() override {
    graphics_.reset();
    AppTest::TearDown();
  }

  // Plays the text; the exit code, with the failure in `failure`.
  int Play(const std::string& text, std::string* failure = nullptr) {
    // A parse error is reported but doesn't stop the helper, so scripts passed here should be
    // valid.
    auto parsed = Parse(text);
    EXPECT_FALSE(parsed.error) << text;
    // Stands in for the real screenshot writer: it notes the path and reports success, so no image
    // is made.
    app::ScriptPlayer player(app(), std::move(parsed.script), [this](const std::filesystem::path& file) {
      screenshots_.push_back(file);
      return true;
    });
    const int code = player.Play();
    if (failure) *failure = player.Failure();
    return code;
  }

  std::optional<engine::Graphics> graphics_;
  InputProbe* probe_ = nullptr;
  std::vector<std::filesystem::path> screenshots_;
};

TEST_F(Player, TapsLandOnPointsFromTheTopAndOnObjectCentres) {
  ASSERT_EQ(Play("tap 10,20\ntap Root/Box\ndrag Root/Box 500,500 4\n"), 0);
  // Three touches for three steps, as the drag touches down once however many frames it lasts.
  ASSERT_EQ(probe_->began.size(), 3u);
  EXPECT_EQ(probe_->began[0].x, 10.0f);
  EXPECT_EQ(probe_->began[0].y, 1920.0f - 20.0f) << "script points count from the top";
  EXPECT_EQ(probe_->began[1].x, 130.0f) << "the centre of the box";
  EXPECT_EQ(probe_->began[1].y, 220.0f);
  EXPECT_EQ(probe_->began[2].x, 130.0f);
}

TEST_F(Player, KeysWheelAndWaitsRunOnTheFixedStep) {
  // Read after the set-up, so only the script's own frames are measured.
  const double before = engine::Time::timeAsDouble();
  ASSERT_EQ(Play("back\nkey escape\nwheel 0,1 Root/Box\nwait 0.5s\n"), 0);
  EXPECT_EQ(probe_->escapes, 2);
  EXPECT_EQ(probe_->wheel, 1);
  // Two frames per key, one for the wheel, thirty for the wait.
  EXPECT_NEAR(engine::Time::timeAsDouble() - before, 35.0 / 60.0, 1e-9);
}

TEST_F(Player, CheckpointsPassAndFailWithTheirLine) {
  std::filesystem::create_directories(dataDir());
  std::ofstream(dataDir() / "note.txt") << "hello there";
  // The waits have a limit of one frame, enough because the box and the scene are already there.
  EXPECT_EQ(Play("wait-object Root/Box 1\nwait-scene Probe 1\nassert-file exists note.txt\nassert-file contains note.txt \"lo th\"\n"
                 "assert-file missing none.txt\nscreenshot shot.png\n"),
            0);
  EXPECT_EQ(screenshots_, std::vector<std::filesystem::path>{"shot.png"});

  const struct {
    std::string text;
    const char* failure;
  } cases[] = {
      {"wait 1\nwait-object Root/Nope 3\n", "line 2: no active object at 'Root/Nope' within 3 frames"},
      {"wait-gone Root/Box 2\n", "line 1: 'Root/Box' still active within 2 frames"},
      {"wait-scene Elsewhere 2\n", "line 1: scene 'Elsewhere' not loaded within 2 frames"},
      {"wait-log \"never said\" 2\n", "line 1: no log line with 'never said' within 2 frames"},
      {"assert-file exists none.txt\n", "line 1: data file none.txt is missing"},
      {"assert-file missing note.txt\n", "line 1: data file note.txt exists"},
      {"assert-file contains note.txt bye\n", "line 1: data file note.txt does not contain 'bye'"},
      {"tap Root/Gone\n", "line 1: no active object at 'Root/Gone'"},
      {"assert-pixel 5000,1 000000\n", "line 1: point 5000,1 is off the 1080x1920 screen"},
      {"assert-pixel 1,1 ff0000 4\n", "line 1: pixel 1,1 is 000000, expected ff0000 within 4"},
  };
  for (const auto& c : cases) {
    std::string failure;
    EXPECT_EQ(Play(c.text, &failure), 1) << c.text;
    EXPECT_EQ(failure, c.failure) << c.text;
  }
}

TEST_F(Player, PictureStepsFailWithoutAnOpenPicture) {
  const struct {
    std::string text;
    const char* failure;
  } cases[] = {
      {"tap piece:3\n", "line 1: no picture is open"},
      {"colour-all 10\n", "line 1: no picture is open"},
      {"open zv_cat 60\n", "line 1: the catalogue has no picture 'zv_cat'"},
  };
  // These scripts parse well and fail only when played, because the probe scene has no picture.
  // Even "open" ends in a failure text and exit code 1.
  for (const auto& c : cases) {
    std::string failure;
    EXPECT_EQ(Play(c.text, &failure), 1) << c.text;
    EXPECT_EQ(failure, c.failure) << c.text;
  }
}

TEST_F(Player, WaitLogTakesEachLineOnce) {
  // Logged before the player exists, so it must not satisfy either wait. Only "ready two" counts:
  // the first wait uses it up, and the second runs out after its single frame.
  engine::Log::Info("ready one");
  auto parsed = Parse("wait-log ready 1\nwait-log ready 1\n");
  // No screenshot writer is needed, as the script takes none.
  app::ScriptPlayer player(app(), std::move(parsed.script), nullptr);
  engine::Log::Info("ready two");
  EXPECT_EQ(player.Play(), 1) << "lines logged before the player began are not seen";
  EXPECT_EQ(player.Failure(), "line 2: no log line with 'ready' within 1 frames");
}

TEST_F(Player, PauseReachesTheAppAndAQuitWithStepsLeftFails) {
  // The paused state outlasts the player that set it, so a second script has to lift it.
  ASSERT_EQ(Play("pause\n"), 0);
  EXPECT_TRUE(engine::Application::isPaused());
  ASSERT_EQ(Play("resume\n"), 0);
  EXPECT_FALSE(engine::Application::isPaused());

  // The quit is requested before the script starts, yet the first wait still runs; the player
  // stops ahead of the second step and names its line. A quit with no steps left isn't tried here.
  app().RequestQuit();
  std::string failure;
  EXPECT_EQ(Play("wait 1\nwait 1\n", &failure), 1);
  EXPECT_EQ(failure, "line 2: the app quit before this step");
}

}  // namespace
