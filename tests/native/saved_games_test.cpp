// The saved-games service: a cloud folder shared by the devices of one
// player, answers in a later frame, and the faults it can be told to play.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "native/saved_games.h"
#include "tests/native/native_support.h"

namespace {

using native::classes::kSavedGames;
using Module = native::SavedGamesModule;
namespace fs = std::filesystem;

// Plays the devices of one account: each host has its own data folder, which keeps its sign-in,
// while the saved games lie as files in a shared cloud folder. open, read and commit return a
// ticket at once, and the listener later gets "ticket;status;name", so a test must run frames
// before it looks at the answer. Read data and opened lengths are then fetched once by that
// ticket. Faults come from rules set on the module or from a file in the device's data folder.
class SavedGames : public native_test::NativeTest {
 protected:
  // A host over a data folder of its own (a device) and the shared cloud.
  std::shared_ptr<native::DesktopHost> Device(const std::string& name) {
    native::DesktopOptions options;
    // The name alone decides which device this is: asking for "a" twice gives two hosts over one
    // folder, as a restart would.
    options.dataDir = dir() / name;
    options.headless = true;
    options.cloudDir = cloud();
    // Must exist up front, because Write does not create folders and tests put savedgames.json
    // here.
    fs::create_directories(options.dataDir);
    return std::make_shared<native::DesktopHost>(options);
  }
  fs::path cloud() const { return dir() / "cloud-account"; }

  native::Bytes Bytes(const std::string& s) { return native::Bytes(s.begin(), s.end()); }

  // Asks and returns the answer the listener got in the next frame.
  std::vector<std::string> AnswersAfter(native_test::Listener* l, std::int64_t frames_ = 1) {
    // Takes the collected answers out of the listener, so the next call sees only newer ones. An
    // answer due after these frames is missing from the result and turns up in a later one.
    frames().RunFrames(frames_);
    auto got = l->got;
    l->got.clear();
    return got;
  }
};

TEST_F(SavedGames, TwoDevicesShareOneAccount) {
  auto a = Device("a"), b = Device("b");
  auto* l = Listen("Wrapper", {"In", "Done"});

  EXPECT_FALSE(a->CallStatic<bool>(kSavedGames, "isSignedIn"));
  a->CallStatic(kSavedGames, "signIn", "Wrapper", "In");
  EXPECT_TRUE(l->got.empty()) << "answered in a later frame";
  // Runs three frames where one would do, so a repeated answer would show up as a second entry.
  EXPECT_EQ(AnswersAfter(l, 3), std::vector<std::string>{"In:1"}) << "once";
  EXPECT_TRUE(a->CallStatic<bool>(kSavedGames, "isSignedIn"));
  EXPECT_FALSE(b->CallStatic<bool>(kSavedGames, "isSignedIn")) << "signed in per device";
  EXPECT_TRUE(Device("a")->CallStatic<bool>(kSavedGames, "isSignedIn")) << "kept for the next run";

  // Opening a missing saved game creates it, empty.
  const auto t1 = a->CallStatic<std::int32_t>(kSavedGames, "open", "work_7", "Wrapper", "Done");
  // Status 0 means success, and the ticket ties the answer to the call that returned it.
  EXPECT_EQ(AnswersAfter(l), std::vector<std::string>{"Done:" + std::to_string(t1) + ";0;work_7"});
  EXPECT_TRUE(fs::is_regular_file(cloud() / "work_7"));
  EXPECT_EQ(fs::file_size(cloud() / "work_7"), 0u);

  const auto t2 = a->CallStatic<std::int32_t>(kSavedGames, "commit", "work_7", Bytes("coloured"), "Wrapper", "Done");
  EXPECT_EQ(AnswersAfter(l), std::vector<std::string>{"Done:" + std::to_string(t2) + ";0;work_7"});

  const auto t3 = b->CallStatic<std::int32_t>(kSavedGames, "read", "work_7", "Wrapper", "Done");
  EXPECT_EQ(AnswersAfter(l), std::vector<std::string>{"Done:" + std::to_string(t3) + ";0;work_7"});
  // The answer itself carries no content; the bytes wait under the read's ticket. Device b gets
  // here what device a committed.
  EXPECT_EQ(b->CallStatic<native::Bytes>(kSavedGames, "takeData", t3), Bytes("coloured"));
  EXPECT_TRUE(b->CallStatic<native::Bytes>(kSavedGames, "takeData", t3).empty()) << "taken once";

  a->CallStatic(kSavedGames, "remove", "work_7");
  EXPECT_FALSE(fs::exists(cloud() / "work_7"));

  a->CallStatic(kSavedGames, "signOut");
  EXPECT_FALSE(a->CallStatic<bool>(kSavedGames, "isSignedIn"));
}

TEST_F(SavedGames, TheCloudFolderIsNamedByTheDataFolderOrTheCommandLine) {
  EXPECT_EQ(Desktop()->SavedGames().CloudDir(), dataDir() / "cloud");
  // The line break at the end is dropped and a relative path is joined to the data folder. The
  // comparison is of the path as written, with its ".." still in it.
  Write(dataDir() / "cloud-folder.txt", "../shared-account\n");
  EXPECT_EQ(Desktop()->SavedGames().CloudDir(), dataDir() / "../shared-account");
}

TEST_F(SavedGames, FaultsAsTold) {
  auto host = Device("a");
  auto& games = host->SavedGames();
  auto* l = Listen("Wrapper", {"Done"});
  // Creates the saved game, and with it the cloud folder's file, before the cases overwrite that
  // file directly.
  host->CallStatic(kSavedGames, "commit", "g", Bytes("old"), "Wrapper", "Done");
  AnswersAfter(l);

  struct Case {
    const char* name;
    Module::Op op;
    Module::Rule rule;
    bool offline;
    std::int64_t frames;
    std::string status;  // "" for no answer
    std::string stored;  // the saved game afterwards
  };
  using F = Module::Fault;
  // The late rule is used twice with the same value: after 60 frames there is neither answer nor
  // new content, after 400 there are both. So a late commit delays the write as well as the
  // answer. A failed, offline or unanswered commit leaves "old" in place.
  const std::vector<Case> cases = {
      {"open fails", Module::Op::Open, {F::Fail}, false, 1, "1", "old"},
      {"read fails", Module::Op::Read, {F::Fail}, false, 1, "1", "old"},
      {"commit fails", Module::Op::Commit, {F::Fail}, false, 1, "1", "old"},
      {"offline commit", Module::Op::Commit, {}, true, 1, "1", "old"},
      {"commit never answers", Module::Op::Commit, {F::Never}, false, 600, "", "old"},
      {"late commit: not yet", Module::Op::Commit, {F::Late, 5}, false, 60, "", "old"},
      {"late commit: answered", Module::Op::Commit, {F::Late, 5}, false, 400, "0", "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same content, no rules and its own offline setting, so nothing
    // carries over from the one before.
    Write(games.SavedGamePath("g"), "old");
    games.ClearRules();
    games.SetRule(c.op, c.rule);
    games.SetOffline(c.offline);
    std::int32_t ticket = 0;
    if (c.op == Module::Op::Open) ticket = host->CallStatic<std::int32_t>(kSavedGames, "open", "g", "Wrapper", "Done");
    if (c.op == Module::Op::Read) ticket = host->CallStatic<std::int32_t>(kSavedGames, "read", "g", "Wrapper", "Done");
    if (c.op == Module::Op::Commit)
      ticket = host->CallStatic<std::int32_t>(kSavedGames, "commit", "g", Bytes("new"), "Wrapper", "Done");
    const auto got = AnswersAfter(l, c.frames);
    if (c.status.empty())
      EXPECT_TRUE(got.empty());
    else
      EXPECT_EQ(got, std::vector<std::string>{"Done:" + std::to_string(ticket) + ";" + c.status + ";g"});
    EXPECT_EQ(Read(games.SavedGamePath("g")), c.stored);
    // In the "not yet" case the delayed write lands here too, after the stored content was
    // checked; the next case puts "old" back.
    frames().RunFrames(400);  // a late answer of this case is gone before the next
    l->got.clear();
  }

  games.ClearRules();
  games.SetOffline(true);
  host->CallStatic(kSavedGames, "signIn", "Wrapper", "Done");
  // Sign-in answers with a bare digit and in the opposite sense: 1 is success and 0 failure, while
  // for saved games 0 is success.
  EXPECT_EQ(AnswersAfter(l), std::vector<std::string>{"Done:0"});
  EXPECT_FALSE(host->CallStatic<bool>(kSavedGames, "isSignedIn"));
}

TEST_F(SavedGames, AReadCanAnswerZeroBytesAndTheDataFolderCanTellFaults) {
  auto host = Device("a");
  auto* l = Listen("Wrapper", {"Done"});
  Write(host->SavedGames().SavedGamePath("g"), "kept");

  // The last value limits the rule to one read. That read reports status 0 yet hands over no
  // bytes, although the file holds "kept"; the next read is normal again.
  host->SavedGames().SetRule(Module::Op::Read, {Module::Fault::ZeroBytes, 0, 1});
  auto t = host->CallStatic<std::int32_t>(kSavedGames, "read", "g", "Wrapper", "Done");
  EXPECT_EQ(AnswersAfter(l), std::vector<std::string>{"Done:" + std::to_string(t) + ";0;g"});
  EXPECT_TRUE(host->CallStatic<native::Bytes>(kSavedGames, "takeData", t).empty());
  t = host->CallStatic<std::int32_t>(kSavedGames, "read", "g", "Wrapper", "Done");
  AnswersAfter(l);
  EXPECT_EQ(host->CallStatic<native::Bytes>(kSavedGames, "takeData", t), Bytes("kept")) << "the rule was for one";

  // The host is already running, and each rewrite of this file takes effect on its next call.
  Write(dir() / "a" / "savedgames.json", R"({"read": "fail"})");
  t = host->CallStatic<std::int32_t>(kSavedGames, "read", "g", "Wrapper", "Done");
  EXPECT_EQ(AnswersAfter(l), std::vector<std::string>{"Done:" + std::to_string(t) + ";1;g"});
  Write(dir() / "a" / "savedgames.json", R"({"offline": true})");
  t = host->CallStatic<std::int32_t>(kSavedGames, "open", "g", "Wrapper", "Done");
  EXPECT_EQ(AnswersAfter(l), std::vector<std::string>{"Done:" + std::to_string(t) + ";1;g"});

  Write(dir() / "a" / "savedgames.json", R"({"offline": "yes", "open": 7})");
  t = host->CallStatic<std::int32_t>(kSavedGames, "open", "g", "Wrapper", "Done");
  EXPECT_EQ(AnswersAfter(l), std::vector<std::string>{"Done:" + std::to_string(t) + ";0;g"})
      << "values of the wrong kind play no fault";

  engine::LogCapture capture;
  Write(dir() / "a" / "savedgames.json", "not json");
  host->CallStatic<std::int32_t>(kSavedGames, "open", "g", "Wrapper", "Done");
  EXPECT_EQ(AnswersAfter(l).size(), 1u) << "a broken file plays no fault";
  EXPECT_TRUE(capture.Contains(engine::LogType::Error, "savedgames.json is no JSON object"));
}

TEST_F(SavedGames, AnOpenTellsTheLengthOfWhatTheSavedGameHolds) {
  auto a = Device("a"), b = Device("b");
  auto* l = Listen("Wrapper", {"Done"});
  // Opens, lets the answer arrive, then takes the length by ticket. The second take must give -1,
  // which tells "nothing here" apart from a real length of 0.
  auto openLength = [&](native::DesktopHost& host, const char* name) {
    const auto t = host.CallStatic<std::int32_t>(kSavedGames, "open", name, "Wrapper", "Done");
    AnswersAfter(l);
    const auto length = host.CallStatic<std::int64_t>(kSavedGames, "takeLength", t);
    EXPECT_EQ(host.CallStatic<std::int64_t>(kSavedGames, "takeLength", t), -1) << "told once";
    return length;
  };
  EXPECT_EQ(openLength(*a, "g"), 0) << "created by the open";
  EXPECT_EQ(openLength(*b, "g"), 0) << "never committed";
  a->CallStatic(kSavedGames, "commit", "g", Bytes("coloured"), "Wrapper", "Done");
  AnswersAfter(l);
  // The eight bytes of "coloured", committed by a and measured by b.
  EXPECT_EQ(openLength(*b, "g"), 8);

  a->SavedGames().SetRule(Module::Op::Open, {Module::Fault::Fail});
  const auto failed = a->CallStatic<std::int32_t>(kSavedGames, "open", "g", "Wrapper", "Done");
  AnswersAfter(l);
  // The saved game still holds eight bytes, so -1 comes from the failed open and not from an empty
  // file.
  EXPECT_EQ(a->CallStatic<std::int64_t>(kSavedGames, "takeLength", failed), -1) << "a failed open tells nothing";
}

TEST_F(SavedGames, NamesThatAreNoPlainFileNameFailAtOnce) {
  auto host = Device("a");
  auto* l = Listen("Wrapper", {"Done"});
  for (const char* name : {"../escape", "a/b", "", "..", "bad\nname"}) {
    SCOPED_TRACE(name);
    engine::LogCapture capture;
    EXPECT_FALSE(host->TryCall<std::int32_t>(native::Call::Static(kSavedGames, "open", name, "Wrapper", "Done")));
    EXPECT_FALSE(host->TryCall<std::int32_t>(
        native::Call::Static(kSavedGames, "commit", name, Bytes("x"), "Wrapper", "Done")));
    EXPECT_FALSE(host->TryCall(native::Call::Static(kSavedGames, "remove", name)));
    EXPECT_TRUE(capture.Contains(engine::LogType::Error, "no plain saved-game name"));
  }
  // A refused call gives no ticket and queues no answer, unlike a fault, which is reported through
  // the listener.
  EXPECT_TRUE(AnswersAfter(l).empty());
  // Where "../escape" would have landed, one level above the cloud folder.
  EXPECT_FALSE(fs::exists(dir() / "escape"));
}

TEST_F(SavedGames, AReaderNeverSeesHalfASavedGame) {
  auto writer = Device("a");
  const fs::path file = writer->SavedGames().SavedGamePath("big");
  const std::string first(1 << 20, 'a'), second(1 << 20, 'b');
  // Must be in place before the reader starts: a missing file reads as "", which matches neither
  // content and would count as torn.
  writer->CallStatic(kSavedGames, "commit", "big", Bytes(first), "Wrapper", "Done");

  // Both are shared between the two threads, so they are atomic.
  std::atomic<bool> stop{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!stop) {
      const std::string seen = Read(file);
      if (seen != first && seen != second) ++torn;
    }
  });
  // Starts with second, since first is already stored, so every commit changes the whole content.
  for (int i = 0; i < 20; ++i)
    writer->CallStatic(kSavedGames, "commit", "big", Bytes(i % 2 ? first : second), "Wrapper", "Done");
  // Set before the join, or the reader's loop would never end. The counter is checked once the
  // thread is done.
  stop = true;
  reader.join();
  EXPECT_EQ(torn, 0);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(cloud())) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"big"}) << "no temporary file stays";
}

}  // namespace
