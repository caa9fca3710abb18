// The saved-games wrapper over the desktop saved-games service: the sign-in
// flow and its dialogs, the queue, the request limit, the stall check,
// pause and resume, and sign-out.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/log.h"
#include "tests/works/google_play_wrapper_support.h"

namespace {

namespace fs = std::filesystem;
using works_test::WrapperTest;
using Fault = native::SavedGamesModule::Fault;
using Op = native::SavedGamesModule::Op;
using Strings = std::vector<std::string>;

// ---- sign-in

class SignIn : public WrapperTest {};

// The rows share one fixture, so each pass first puts the device, the stored flags, the network
// and the queued dialog answers into its own starting state. A new wrapper then runs Init, and the
// row compares where the flow ended.
TEST_F(SignIn, TheFlowWithItsTwoDialogs) {
  struct Case {
    const char* name;
    bool offline;
    bool alreadySignedIn;
    // A default rule leaves the service to answer normally. In {Fault::Fail, 0, 1} the last number
    // limits the fault to one call, so the first sign-in is refused and the retry succeeds;
    // {Fault::Fail} alone refuses the retry too.
    native::SavedGamesModule::Rule signIn;
    // An index means something different in each dialog: 0 cancels the offline dialog but retries
    // in the connect-account one. {0, 1} after two refusals is therefore Retry, then Cancel.
    std::vector<int> dialogAnswers;  // buttons, in the order the dialogs come
    bool inited;
    // The expected GooglePlayAlertAtStart afterwards. It is set where the player cancels the
    // connect-account dialog, but not where the offline dialog is cancelled.
    bool askAgainAtStart;
  };
  // The offline dialog: Cancel 0, Retry 1. The connect-account dialog: Retry 0, Cancel 1.
  const std::vector<Case> cases = {
      {"already signed in", false, true, {}, {}, true, false},
      {"signs in", false, false, {}, {}, true, false},
      {"refused, retried, signed in", false, false, {Fault::Fail, 0, 1}, {0}, true, false},
      {"refused, cancelled", false, false, {Fault::Fail}, {1}, false, true},
      {"refused twice, then cancelled", false, false, {Fault::Fail}, {0, 1}, false, true},
      {"never answered, cancelled", false, false, {Fault::Never}, {1}, false, true},
      {"offline, cancelled", true, false, {}, {0}, false, false},
      {"offline, retried online", true, false, {}, {1}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    games().ClearRules();
    games().SetRule(Op::SignIn, c.signIn);
    // The previous row may have left the device signed in. This has to come before the marker file
    // is written, or the sign-out would undo the state the row asks for.
    host->CallStatic(native::classes::kSavedGames, "signOut");
    if (c.alreadySignedIn) Write(dataDir() / "savedgames-signed-in", "1");
    // Both flags start false, so a true value seen below was set by this row's flow and not by an
    // earlier one.
    core::AppData::GooglePlayAlertAtStart(false);
    core::AppData::GooglePlayGamesAvailable(false);
    app().Application().SetInternetReachability(c.offline ? engine::NetworkReachability::NotReachable
                                                          : engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    // Queued before Init, so that an answer is waiting whenever a dialog comes up.
    for (int button : c.dialogAnswers) host->Dialogs().QueueAnswer(button);

    wrapper = works::GooglePlayWrapper::Create([this] { return &handlers; });
    auto init = wrapper->Init();
    // The network is back before any frame has run, yet the offline dialog is still expected.
    // Retry then finds a connection, while Cancel ends the flow even though the device is online
    // by then.
    if (c.offline) {
      app().Application().SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    }
    // 400 frames of 0.25 s are 100 s of game time, which the row with the unanswered sign-in
    // needs: its dialog comes only after the flow has given up waiting.
    ASSERT_TRUE(zelvo_test::RunFramesSettled(frames(), app(), [&] { return init.IsCompleted(); }, 400));
    EXPECT_EQ(wrapper->Inited(), c.inited);
    EXPECT_FALSE(wrapper->SigningIn());
    // An answer left over would mean a missing dialog, and it would also be taken by the next
    // row's first dialog.
    EXPECT_EQ(host->Dialogs().QueuedAnswers(), 0u) << "each dialog came as expected";
    // Only a sign-in made by the flow sets this flag. A device that was already signed in leaves
    // it at the false written above.
    EXPECT_EQ(core::AppData::GooglePlayGamesAvailable(), c.inited && !c.alreadySignedIn);
    EXPECT_EQ(core::AppData::GooglePlayAlertAtStart(), c.askAgainAtStart);
    wrapper.reset();
    frames().RunFrames(1);
  }
}

TEST_F(SignIn, ASecondInitWaitsForTheRunningFlowAndThePauseHandlerIsSubscribedOnce) {
  // The sign-in answer takes 5 s, so the check after 2 s falls inside the running flow and the one
  // after 7 s falls behind its end.
  games().SetRule(Op::SignIn, {Fault::Late, 5});
  wrapper = works::GooglePlayWrapper::Create([this] { return &handlers; });
  auto first = wrapper->Init();
  auto second = wrapper->Init();
  Pass(2);
  EXPECT_FALSE(second.IsCompleted()) << "the flow still runs";
  Pass(5);
  EXPECT_TRUE(first.IsCompleted());
  EXPECT_TRUE(second.IsCompleted());
  EXPECT_TRUE(wrapper->Inited());

  // With the wrapper already signed in, Init has no flow to wait for and must still complete.
  auto third = wrapper->Init();
  Pass(1);
  EXPECT_TRUE(third.IsCompleted());
  // Three Init calls have been made by now. A second subscription would make one pause or resume
  // run the wrapper's handler twice.
  EXPECT_EQ(main->GetComponent<shell::MainManager>()->OnAppPaused.Count(), 1u);
}

TEST_F(SignIn, DecliningTheOfflineDialogLetsALaterFlowRun) {
  app().Application().SetInternetReachability(engine::NetworkReachability::NotReachable);
  host->Dialogs().QueueAnswer(0);
  wrapper = works::GooglePlayWrapper::Create([this] { return &handlers; });
  auto declined = wrapper->Init();
  ASSERT_TRUE(zelvo_test::RunFramesSettled(frames(), app(), [&] { return declined.IsCompleted(); }, 100));
  EXPECT_FALSE(wrapper->Inited());

  app().Application().SetInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
  // The same wrapper is used again: the declined flow must not be remembered as the result, so
  // this call has to start a new one.
  auto again = wrapper->Init();
  ASSERT_TRUE(zelvo_test::RunFramesSettled(frames(), app(), [&] { return again.IsCompleted(); }, 100));
  EXPECT_TRUE(wrapper->Inited());
}

// ---- requests and the queue

class Requests : public WrapperTest {};

// The rows run in order on one signed-in wrapper and one set of folders. Each uses an id of its
// own, except the second work_4 row, which relies on the saved game that the row before it
// created.
TEST_F(Requests, AnswersByHandlerName) {
  struct Case {
    const char* name;
    std::function<void(Requests&)> prepare;
    std::function<void(works::GooglePlayWrapper&, Requests&)> ask;
    // A success handler receives the full local path, a failure handler only the bare id. DOWN/
    // and UP/ are replaced by the fixture's folders before the comparison.
    Strings answers;
    std::function<void(Requests&)> check;
  };
  const std::vector<Case> cases = {
      {"download", [](Requests& t) { Write(t.games().SavedGamePath("work_1"), "cloud bytes"); },
       [](auto& w, Requests& t) { w.GetRecord(t.down(), "work_1", "Got", "NotFound"); },
       {"Got(DOWN/work_1)"},
       [](Requests& t) { EXPECT_EQ(Read(t.down() + "work_1"), "cloud bytes"); }},
      {"upload", [](Requests& t) { Write(t.up() + "work_2", "local bytes"); },
       [](auto& w, Requests& t) { w.UploadRecord(t.up(), "work_2", "Saved", "NotSaved"); },
       {"Saved(UP/work_2)"},
       [](Requests& t) { EXPECT_EQ(Read(t.games().SavedGamePath("work_2")), "local bytes"); }},
      {"delete: no answer", [](Requests& t) { Write(t.games().SavedGamePath("work_3"), "x"); },
       [](auto& w, Requests&) { w.DeleteRecord("work_3"); },
       {},
       [](Requests& t) { EXPECT_FALSE(fs::exists(t.games().SavedGamePath("work_3"))); }},
      {"a missing saved game downloads as an empty file", nullptr,
       [](auto& w, Requests& t) { w.GetRecord(t.down(), "work_4", "Got", "NotFound"); },
       {"Got(DOWN/work_4)"},
       [](Requests& t) {
         ASSERT_TRUE(fs::is_regular_file(t.down() + "work_4"));
         EXPECT_EQ(fs::file_size(t.down() + "work_4"), 0u);
         EXPECT_TRUE(fs::exists(t.games().SavedGamePath("work_4"))) << "the open made it";
       }},
      {"a saved game opened before and never committed: empty again",
       [](Requests& t) { fs::remove(t.down() + "work_4"); },
       [](auto& w, Requests& t) { w.GetRecord(t.down(), "work_4", "Got", "NotFound"); },
       {"Got(DOWN/work_4)"},
       [](Requests& t) { EXPECT_EQ(fs::file_size(t.down() + "work_4"), 0u); }},
      {"zero bytes read of a saved game that holds some",
       [](Requests& t) {
         Write(t.games().SavedGamePath("work_5"), "cloud bytes");
         // The saved game has content, so a read of zero bytes cannot be right. It is answered as
         // a failure, since writing it out would pass an empty file off as the cloud copy.
         t.games().SetRule(Op::Read, {Fault::ZeroBytes});
       },
       [](auto& w, Requests& t) { w.GetRecord(t.down(), "work_5", "Got", "NotFound"); },
       {"NotFound(work_5)"},
       [](Requests& t) {
         EXPECT_FALSE(fs::exists(t.down() + "work_5")) << "no file is written";
         EXPECT_EQ(Read(t.games().SavedGamePath("work_5")), "cloud bytes");
       }},
      {"zero bytes read of a saved game made by its open", [](Requests& t) {
         // Nothing is stored under this id, so the open creates the saved game. Zero bytes is then
         // the true content, and the same fault as in the row above counts as a success.
         t.games().SetRule(Op::Read, {Fault::ZeroBytes});
       },
       [](auto& w, Requests& t) { w.GetRecord(t.down(), "work_10", "Got", "NotFound"); },
       {"Got(DOWN/work_10)"},
       [](Requests& t) { EXPECT_EQ(fs::file_size(t.down() + "work_10"), 0u); }},
      {"a failed read of a saved game made by its open", [](Requests& t) {
         // A read that fails is not the same as one that returns nothing: even for a saved game
         // just created, no empty file may be written.
         t.games().SetRule(Op::Read, {Fault::Fail});
       },
       [](auto& w, Requests& t) { w.GetRecord(t.down(), "work_11", "Got", "NotFound"); },
       {"NotFound(work_11)"},
       [](Requests& t) { EXPECT_FALSE(fs::exists(t.down() + "work_11")); }},
      {"open fails", [](Requests& t) { t.games().SetRule(Op::Open, {Fault::Fail}); },
       [](auto& w, Requests& t) { w.GetRecord(t.down(), "work_6", "Got", "NotFound"); },
       {"NotFound(work_6)"}, nullptr},
      {"commit fails", [](Requests& t) {
         Write(t.up() + "work_7", "local");
         t.games().SetRule(Op::Commit, {Fault::Fail});
       },
       [](auto& w, Requests& t) { w.UploadRecord(t.up(), "work_7", "Saved", "NotSaved"); },
       {"NotSaved(work_7)"}, nullptr},
      {"the download cannot be written", [](Requests& t) {
         Write(t.games().SavedGamePath("work_8"), "cloud");
         // The folder has a child, so a plain remove could not clear it out of the way either.
         fs::create_directories(t.down() + "work_8/inside");  // a folder where the file goes
       },
       [](auto& w, Requests& t) { w.GetRecord(t.down(), "work_8", "Got", "NotFound"); },
       {"NotFound(work_8)"}, nullptr},
      {"an offline service", [](Requests& t) { t.games().SetOffline(true); },
       [](auto& w, Requests& t) { w.GetRecord(t.down(), "work_9", "Got", "NotFound"); },
       {"NotFound(work_9)"}, nullptr},
  };
  SignedIn();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Faults and the offline switch outlive a row; without this reset they would spoil the next
    // one.
    games().ClearRules();
    games().SetOffline(false);
    if (c.prepare) c.prepare(*this);
    c.ask(*wrapper, *this);
    Pass(2);
    Strings expected;
    for (std::string a : c.answers) {
      // The folder strings end in a slash, so the slash is replaced with the rest: "DOWN/work_1"
      // has its first 5 characters exchanged for down() and keeps "work_1".
      if (auto at = a.find("DOWN/"); at != std::string::npos) a.replace(at, 5, down());
      if (auto at = a.find("UP/"); at != std::string::npos) a.replace(at, 3, up());
      expected.push_back(a);
    }
    // Take also empties the record, so a late or second answer from this row would show up in the
    // next comparison.
    EXPECT_EQ(handlers.Take(), expected);
    if (c.check) c.check(*this);
    EXPECT_TRUE(wrapper->RequestsList().empty());
  }
}

TEST_F(Requests, RequestsThatCannotBeSentFailAtOnce) {
  struct Case {
    const char* name;
    bool signIn;
    std::function<void(works::GooglePlayWrapper&, Requests&)> ask;
    Strings answers;
  };
  const std::vector<Case> cases = {
      {"signed out: download", false, [](auto& w, Requests& t) { w.GetRecord(t.down(), "a", "Got", "NotFound"); },
       {"NotFound(a)"}},
      {"signed out: upload", false, [](auto& w, Requests& t) { w.UploadRecord(t.up(), "a", "Saved", "NotSaved"); },
       {"NotSaved(a)"}},
      {"no plain name", true, [](auto& w, Requests& t) { w.GetRecord(t.down(), "../a", "Got", "NotFound"); },
       {"NotFound(../a)"}},
      {"empty local file", true,
       [](auto& w, Requests& t) {
         Write(t.up() + "empty", "");
         w.UploadRecord(t.up(), "empty", "Saved", "NotSaved");
       },
       {"NotSaved(empty)"}},
      {"missing local file", true, [](auto& w, Requests& t) { w.UploadRecord(t.up(), "gone", "Saved", "NotSaved"); },
       {"NotSaved(gone)"}},
      {"signed out on the device", true,
       [](auto& w, Requests& t) {
         // The wrapper signed in a moment ago and has not been told of this, so the request gets
         // past its own state and must fail on the device's.
         t.host->CallStatic(native::classes::kSavedGames, "signOut");
         w.GetRecord(t.down(), "b", "Got", "NotFound");
       },
       {"NotFound(b)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::LogCapture capture;
    if (c.signIn) {
      SignedIn();
    } else {
      // Created but never initialised, which is the signed-out state these rows need.
      wrapper = works::GooglePlayWrapper::Create([this] { return &handlers; });
    }
    c.ask(*wrapper, *this);
    Settle();  // file reads on the pool; no game time passes
    EXPECT_EQ(handlers.Take(), c.answers);
    EXPECT_TRUE(wrapper->RequestsList().empty()) << "nothing stays queued";
    EXPECT_GT(capture.Count(engine::LogType::Error) + capture.Count(engine::LogType::Warning), 0u);
    wrapper.reset();
  }
}

// Requests count as the same when both the operation and the id match. The differing handler names
// show which of the two downloads was answered.
TEST_F(Requests, TheSameRequestTwiceFailsTheSecondAndTheFirstGoesOn) {
  SignedIn();
  Write(games().SavedGamePath("work_1"), "cloud");
  Write(up() + "work_1", "local");
  // The delay keeps the first download waiting while the others are added; without it there might
  // be nothing left to collide with.
  games().SetRule(Op::Open, {Fault::Late, 1});
  wrapper->GetRecord(down(), "work_1", "Got", "NotFound");
  wrapper->GetRecord(down(), "work_1", "Got2", "NotFound2");
  EXPECT_EQ(handlers.Take(), Strings{"NotFound2(work_1)"}) << "at once";
  wrapper->UploadRecord(up(), "work_1", "Saved", "NotSaved");
  EXPECT_TRUE(handlers.Take().empty()) << "an upload of that id is another request";
  Pass(3);
  auto got = handlers.Take();
  std::sort(got.begin(), got.end());  // the two run side by side
  EXPECT_EQ(got, (Strings{"Got(" + down() + "work_1)", "Saved(" + up() + "work_1)"}));
  EXPECT_EQ(Read(down() + "work_1"), "cloud") << "the download's own file";
  EXPECT_EQ(Read(up() + "work_1"), "local") << "the upload's file untouched";
}

TEST_F(Requests, TheContainerUploadJumpsTheQueue) {
  SignedIn();
  for (const char* name : {"w1", "w2", "w3", "cloudInfo.cld"}) Write(up() + name, name);
  // With each open taking 1 s, w1 and w2 are in flight and w3 still waits when the container
  // upload arrives.
  games().SetRule(Op::Open, {Fault::Late, 1});
  wrapper->UploadRecord(up(), "w1", "Saved", "NotSaved");
  wrapper->UploadRecord(up(), "w2", "Saved", "NotSaved");
  wrapper->UploadRecord(up(), "w3", "Saved", "NotSaved");
  wrapper->UploadRecord(up(), "cloudInfo.cld", "Saved", "NotSaved");
  // A request stays in the list while its open is in flight, so the two already started are
  // counted. The container goes in front even of those, though it cannot overtake them.
  ASSERT_EQ(wrapper->RequestsList().size(), 4u);
  EXPECT_EQ(wrapper->RequestsList().front().fileName, "cloudInfo.cld");
  Pass(6);
  auto saved = handlers.Take();
  ASSERT_EQ(saved.size(), 4u);
  // Only the first pair is sorted. The order of the other two is what the test is about: the
  // container before w3, although w3 was asked for earlier.
  std::sort(saved.begin(), saved.begin() + 2);  // the two first run side by side
  EXPECT_EQ(saved, (Strings{"Saved(" + up() + "w1)", "Saved(" + up() + "w2)", "Saved(" + up() + "cloudInfo.cld)",
                            "Saved(" + up() + "w3)"}))
      << "two opens in flight at once; the container is opened next";
}

// ---- the request limit and the stall check

class Limits : public WrapperTest {};

// The wait before the limit is 59 s and the one after it 80 s, 139 s in all. That covers the
// answer arriving at 70 s, which must not bring a second handler call.
TEST_F(Limits, AReadOrCommitRunsAtMostSixtySecondsAndIsAnsweredOnce) {
  struct Case {
    const char* name;
    Op op;
    native::SavedGamesModule::Rule rule;
    double failsAfter;  // 0: never fails
    Strings answers;
  };
  const std::vector<Case> cases = {
      {"read never answered", Op::Read, {Fault::Never}, 60, {"Bad(g)"}},
      {"commit never answered", Op::Commit, {Fault::Never}, 60, {"Bad(g)"}},
      {"read answered after the limit", Op::Read, {Fault::Late, 70}, 60, {"Bad(g)"}},
      {"commit answered in time", Op::Commit, {Fault::Late, 50}, 0, {"Good(UP/g)"}},
  };
  SignedIn();
  Write(games().SavedGamePath("g"), "cloud");
  Write(up() + "g", "local");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    games().ClearRules();
    games().SetRule(c.op, c.rule);
    // Downloads go to the upload folder here, so one prefix serves both kinds. Neither read row
    // succeeds, so the local file remains for the commit rows that follow.
    if (c.op == Op::Read)
      wrapper->GetRecord(up(), "g", "Good", "Bad");
    else
      wrapper->UploadRecord(up(), "g", "Good", "Bad");
    if (c.failsAfter > 0) {
      Pass(c.failsAfter - 1);
      EXPECT_TRUE(handlers.calls.empty()) << "not before its limit";
    }
    Pass(80);
    Strings expected;
    for (std::string a : c.answers) {
      if (auto at = a.find("UP/"); at != std::string::npos) a.replace(at, 3, up());
      expected.push_back(a);
    }
    EXPECT_EQ(handlers.Take(), expected);
  }
}

// In game time: "stuck" is asked for at 0 s and "young" at 45 s. At 54 s nothing is overdue. At 74
// s "stuck" is past 60 s and fails, while "young" is 29 s old and stays. At 134 s "young" is 89 s
// old and has failed too.
TEST_F(Limits, TheStallCheckFailsOverdueRequestsOfAQueueThatStoppedMoving) {
  SignedIn();
  engine::LogCapture capture;
  games().SetRule(Op::Open, {Fault::Never, 0, 1});
  wrapper->GetRecord(down(), "stuck", "Got", "NotFound");
  Pass(45);
  games().ClearRules();
  // The first rule covered a single open, which "stuck" used up. Without a new one "young" would
  // be opened and answered normally.
  games().SetRule(Op::Open, {Fault::Never, 0, 1});
  wrapper->GetRecord(down(), "young", "Got", "NotFound");  // its own limit is far off
  Pass(9);
  EXPECT_TRUE(handlers.calls.empty()) << "not overdue before 60 s";
  Pass(20);
  EXPECT_EQ(handlers.Take(), Strings{"NotFound(stuck)"});
  ASSERT_EQ(wrapper->RequestsList().size(), 1u);
  EXPECT_EQ(wrapper->RequestsList().front().fileName, "young");
  // The count is 2 because the check logs the queue before it removes the overdue request.
  EXPECT_TRUE(capture.Contains(engine::LogType::Log, "requestsList.Count = 2"));
  Pass(60);
  EXPECT_EQ(handlers.Take(), Strings{"NotFound(young)"});
  EXPECT_TRUE(wrapper->RequestsList().empty());
}

// ---- pause, resume, sign-out

class Lifecycle : public WrapperTest {};

TEST_F(Lifecycle, PauseParksTheQueueAndResumeTakesItUpInOrder) {
  SignedIn();
  Write(games().SavedGamePath("a"), "A");
  Write(games().SavedGamePath("b"), "B");
  // The delay covers two opens, those made before the pause. The ones made after the resume come
  // back without it, so 2 s are enough at the end.
  games().SetRule(Op::Open, {Fault::Late, 2, 2});
  wrapper->GetRecord(down(), "a", "Got", "NotFound");
  wrapper->GetRecord(down(), "b", "Got", "NotFound");
  auto& paused = main->GetComponent<shell::MainManager>()->OnAppPaused;
  paused.Invoke(true);
  EXPECT_TRUE(wrapper->RequestsList().empty());
  EXPECT_EQ(wrapper->LostRequests().size(), 2u);
  // Long enough for both old opens to answer, at 2 s, and for the 60 s limit to pass twice.
  Pass(120);
  EXPECT_TRUE(handlers.calls.empty()) << "the parked requests' old opens count for nothing, and none times out";

  paused.Invoke(false);
  EXPECT_TRUE(wrapper->LostRequests().empty());
  ASSERT_EQ(wrapper->RequestsList().size(), 2u);
  // A ticket other than 0 means an open has been sent. No frame has run since the resume, so it
  // was sent by the resume itself.
  EXPECT_NE(wrapper->RequestsList().front().openTicket, 0) << "the head is opened at once";
  Pass(2);
  // Compared without sorting, since the parked requests must keep the order in which they were
  // asked for.
  EXPECT_EQ(handlers.Take(), (Strings{"Got(" + down() + "a)", "Got(" + down() + "b)"}));
}

TEST_F(Lifecycle, SignOutFailsEveryWaitingRequest) {
  SignedIn();
  // Set by hand, so that the false expected below can only come from SignOut.
  core::AppData::GooglePlayGamesAvailable(true);
  games().SetRule(Op::Open, {Fault::Late, 5});
  wrapper->GetRecord(down(), "a", "Got", "NotFound");
  wrapper->UploadRecord(up(), "b", "Saved", "NotSaved");
  wrapper->SignOut();
  // No frame runs in between: SignOut itself answers the waiting requests, in queue order and each
  // through its own failure handler.
  EXPECT_EQ(handlers.Take(), (Strings{"NotFound(a)", "NotSaved(b)"}));
  EXPECT_FALSE(wrapper->Inited());
  EXPECT_FALSE(core::AppData::GooglePlayGamesAvailable());
  EXPECT_FALSE(host->CallStatic<bool>(native::classes::kSavedGames, "isSignedIn"));
  // 70 s take in the delayed opens, due at 5 s, and the 60 s limit. Either could answer a request
  // a second time if SignOut had left it behind.
  Pass(70);
  EXPECT_TRUE(handlers.calls.empty()) << "answered once";
}

}  // namespace
