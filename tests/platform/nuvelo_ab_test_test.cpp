// A/B tests: the SDK's group within the time limit, the default after it,
// and the predicates the menu and the links read.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include <fstream>

#include "engine/scheduler.h"
#include "native/desktop_host.h"
#include "engine/task.h"
#include "platform/nuvelo_ab_test.h"
#include "tests/platform/platform_support.h"

namespace {

using platform::NuveloAbTest;
namespace method = platform::maker::method;
using platform::maker::kWrapper;

// Checks how an A/B group is chosen: the SDK is polled for up to three seconds, and if it stays
// silent the default is stored and reported back to it. StartInit runs the wait in the background
// and returns a flag, so a test can step frames, change the host's answer midway and see when the
// wait ends. SetCalls shows which groups were told to the SDK. The remaining tests cover stored
// groups, their predicates and the SDK's own timeout.
class NuveloAbTestTest : public platform_test::PlatformTest {
 protected:
  // Starts Init(3); true once it has ended.
  std::shared_ptr<bool> StartInit() {
    auto ended = std::make_shared<bool>(false);
    // The flag is a parameter, not a capture: a coroutine copies its parameters into its own
    // frame, while captures would live in this lambda, which is gone once StartInit returns and
    // the wait is still running.
    auto run = [](std::shared_ptr<bool> flag) -> engine::Task<void> {
      co_await NuveloAbTest::Init(3);
      *flag = true;
    };
    engine::Forget(run(ended));
    return ended;
  }
  std::vector<native::Call> SetCalls() const { return host->CallsTo(kWrapper, method::kSetAbGroup); }
};

TEST_F(NuveloAbTestTest, ASilentSdkLeavesTheDefaultAfterTheTimeLimitAndIsToldOfIt) {
  auto ended = StartInit();
  frames().SetFrameTime(0.5);
  // Five frames of 0.5 s stay under the limit of 3 s; the two frames further down bring 3.5 s and
  // cross it.
  frames().RunFrames(5);  // 2.5 s
  EXPECT_FALSE(*ended);
  EXPECT_FALSE(NuveloAbTest::Inited());
  EXPECT_TRUE(SetCalls().empty()) << "within the limit the SDK may still answer";
  frames().RunFrames(2);  // 3.5 s
  EXPECT_TRUE(*ended);
  EXPECT_TRUE(NuveloAbTest::Inited());
  frames().RunFrames(1);
  EXPECT_EQ(NuveloAbTest::GetABTest("ab_news_test"), "ab_news_out");
  ASSERT_EQ(SetCalls().size(), 1u);
  EXPECT_EQ(SetCalls()[0], native::Call::Static(kWrapper, method::kSetAbGroup, "ab_news_test", "ab_news_out"));
  EXPECT_FALSE(NuveloAbTest::IsNewsEnabled());
}

TEST_F(NuveloAbTestTest, AnSdkAnswerWithinTheLimitWinsAndEndsTheWait) {
  auto ended = StartInit();
  frames().SetFrameTime(0.5);
  frames().RunFrames(2);
  // The answer appears after 1 s of waiting and the next two frames end at 2 s, so the wait
  // finishes early because of the answer, not the limit.
  host->SetResult(kWrapper, method::kGetAbGroup, std::string("ab_news_group_open_test"));
  frames().RunFrames(2);
  EXPECT_TRUE(*ended);
  EXPECT_EQ(NuveloAbTest::GetABTest("ab_news_test"), "ab_news_group_open_test");
  host->SetResult(kWrapper, method::kGetAbGroup, std::string("ab_news_out"));
  EXPECT_EQ(NuveloAbTest::GetABTest("ab_news_test"), "ab_news_group_open_test") << "a stored group is not asked again";
  // Runs past the 3 s limit to show that no late timeout still reports the default.
  frames().Advance(5);
  EXPECT_TRUE(SetCalls().empty());
}

// The desktop SDK's groups file plays an SDK that answers in time or too late.
TEST_F(NuveloAbTestTest, TheDesktopSdkAnswersFromItsFileInTimeOrTooLate) {
  struct Case {
    double after;
    const char* group;
  };
  // With a limit of 3 s, an answer after 2 s is taken and one after 5 s comes too late, leaving
  // the default.
  for (const Case& c : {Case{2, "ab_news_page_test"}, Case{5, "ab_news_out"}}) {
    SCOPED_TRACE(c.after);
    // A stored group is not asked for again, so each case needs a fresh app. The restart comes
    // before the file is written and the desktop host replaces the fake one.
    StopApp();
    StartApp();
    std::filesystem::create_directories(dataDir());
    std::ofstream(dataDir() / "abtests.json")
        << R"({"ab_news_test":{"group":"ab_news_page_test","after":)" << c.after << "}}";
    native::InstallHost(std::make_shared<native::DesktopHost>(native::DesktopOptions::For(app())));
    auto ended = StartInit();
    frames().SetFrameTime(0.5);
    frames().RunUntil([&] { return *ended; }, 20);
    frames().RunFrames(1);
    EXPECT_EQ(NuveloAbTest::GetABTest("ab_news_test"), c.group);
  }
}

TEST_F(NuveloAbTestTest, PredicatesFollowTheNewsGroup) {
  struct Case {
    const char* group;
    bool newsEnabled, openInGroup, openInOpenGroup;
  };
  // The three answers are nested: opening in the open group implies opening in a group, which
  // implies that news is enabled. The control group reads the same as being out.
  const std::vector<Case> cases = {
      {"ab_news_out", false, false, false},
      {"ab_news_off_control", false, false, false},
      {"ab_news_page_test", true, false, false},
      {"ab_news_group_test", true, true, false},
      {"ab_news_group_open_test", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    NuveloAbTest::SetABTest("ab_news_test", c.group);
    EXPECT_EQ(NuveloAbTest::IsNewsEnabled(), c.newsEnabled);
    EXPECT_EQ(NuveloAbTest::IsOpenInGroup(), c.openInGroup);
    EXPECT_EQ(NuveloAbTest::IsOpenInOpenGroup(), c.openInOpenGroup);
  }
}

TEST_F(NuveloAbTestTest, IncrementWrapsAndUnknownTestsAreIgnored) {
  NuveloAbTest::SetABTest("ab_news_test", "ab_news_group_test");
  NuveloAbTest::IncrementAbTest("ab_news_test");
  EXPECT_EQ(NuveloAbTest::GetABTest("ab_news_test"), "ab_news_group_open_test");
  NuveloAbTest::IncrementAbTest("ab_news_test");
  EXPECT_EQ(NuveloAbTest::GetABTest("ab_news_test"), "ab_news_out") << "after the last, the first";
  NuveloAbTest::SetABTest("ab_news_test", "retired_group");
  NuveloAbTest::IncrementAbTest("ab_news_test");
  EXPECT_EQ(NuveloAbTest::GetABTest("ab_news_test"), "ab_news_out") << "an unknown group goes to the first";
  // Two sets and three increments make five. Setting the unknown group counts too, so its name is
  // passed on without being checked against the known ones.
  EXPECT_EQ(SetCalls().size(), 5u) << "every change is handed to the SDK";

  host->ClearCalls();
  EXPECT_EQ(NuveloAbTest::GetABTest("no_such_test"), std::nullopt);
  NuveloAbTest::SetABTest("no_such_test", "x");
  NuveloAbTest::IncrementAbTest("no_such_test");
  // An unknown test name stops before the SDK, so not even a query for its group is sent.
  EXPECT_TRUE(host->Calls().empty());
}

TEST_F(NuveloAbTestTest, DelayIsTheLibraryTimeoutOrNoneAtAll) {
  // A positive timeout is used as it is, 30 giving 30, while zero and negative values become the
  // largest int, which in practice is no limit.
  for (auto [timeout, delay] : std::vector<std::pair<int, int>>{
           {30, 30}, {0, std::numeric_limits<int>::max()}, {-5, std::numeric_limits<int>::max()}}) {
    SCOPED_TRACE(timeout);
    host->SetResult(kWrapper, method::kGetLibraryTimeout, std::int32_t{timeout});
    EXPECT_EQ(NuveloAbTest::GetDelaySeconds(), delay);
  }
}

}  // namespace
