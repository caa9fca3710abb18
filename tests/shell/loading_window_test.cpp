// The loading window over a minimal template: the bar that follows the
// download at 0.7 per second, the retry state and its reasons, the retry's
// one-second wait, and a cached window reused for another work.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/ui/button.h"
#include "loading_support.h"
#include "shell/languaged_text.h"
#include "shell/picture_hooks.h"
#include "works/work_data.h"

namespace shell_test {
namespace {

using shell::LoadingProgressWindow;
using shell::LocalizeKeys;

// Drives the window through its work's two events, progress and end, in place of a real download.
// The template is registered before the app starts, so it is there for the first OpenWindow.
class LoadingWindowTest : public ShellSceneTest {
 protected:
  void SetUp() override {
    ShellSceneTest::SetUp();
    RegisterLoadingTemplate();
    StartApp();
  }
  // Init ties the window to the work and is called on each opening, since OpenWindow may hand back
  // a cached window that served another work. A null window is passed on for the test to assert
  // on.
  LoadingProgressWindow* Open(const works::WorkDataPtr& work) {
    auto* window = windows()->OpenWindow<LoadingProgressWindow>();
    if (window) window->Init(work);
    return window;
  }
  static works::WorkDataPtr NewWork(const std::string& id) {
    return works::WorkData::CreateNew(id, false, "", nullptr, nullptr);
  }
  // True only when the two states have fully swapped. A false result does not prove the loading
  // state, as it also covers both parts being visible or both hidden.
  static bool RetryShown(LoadingProgressWindow* w) {
    return w->retryObject->activeSelf() && !w->loadingObject->activeSelf();
  }
};

TEST_F(LoadingWindowTest, TheBarFollowsTheDownloadAtMostPointSevenPerSecondAndIsLoadingUntilFull) {
  auto work = NewWork("a");
  auto* window = Open(work);
  ASSERT_NE(window, nullptr);
  EXPECT_FLOAT_EQ(window->Fill(), 0.0f);
  EXPECT_TRUE(window->IsLoading());

  work->OnLoadingAssetProgressChanged.Invoke(0.5f);
  const double start = Now();
  float last = 0;
  ASSERT_TRUE(RunUntil([&] {
    const float fill = window->Fill();
    EXPECT_GE(fill, last) << "never backwards";
    EXPECT_LE(fill, 0.5f + 1e-6f) << "never past the reported progress";
    // The bound grows with the time since the progress event: 0.1 s in, the fill may be at most
    // 0.07. The small addition absorbs float rounding.
    EXPECT_LE(fill, 0.7f * static_cast<float>(Now() - start) + 1e-4f) << "at most 0.7 per second";
    last = fill;
    return fill >= 0.5f;
  }));
  // Going from 0 to 0.5 at 0.7 per second takes about 0.714 s; the later stretch from 0.5 to 1
  // takes as long again.
  EXPECT_NEAR(Now() - start, 0.5 / 0.7, 0.05);
  // The extra frames show that the bar rests at the reported value and that reaching it does not
  // end the loading.
  m_frames->RunFrames(10);
  EXPECT_FLOAT_EQ(window->Fill(), 0.5f);
  EXPECT_TRUE(window->IsLoading());

  // The end moves the bar on to full; only a full bar stops the loading.
  work->OnLoadingAssetEnded.Invoke(true);
  const double ended = Now();
  ASSERT_TRUE(RunUntil([&] {
    if (window->Fill() < 1.0f) {
      EXPECT_TRUE(window->IsLoading());
    }
    return !window->IsLoading();
  }));
  EXPECT_NEAR(Now() - ended, 0.5 / 0.7, 0.05);
  EXPECT_FLOAT_EQ(window->Fill(), 1.0f);
  EXPECT_FALSE(RetryShown(window));
}

TEST_F(LoadingWindowTest, AFailedDownloadShowsTheRetryStateWithItsReason) {
  struct Case {
    bool reachable;
    LocalizeKeys reason;
  };
  // The reason depends on the connection at the time of the failure: tech_difficulties when the
  // network answers, ads_video_not_loaded when it does not.
  for (const Case& c : {Case{true, LocalizeKeys::tech_difficulties}, Case{false, LocalizeKeys::ads_video_not_loaded}}) {
    SCOPED_TRACE(c.reachable ? "reachable" : "offline");
    shell::PictureHooks::Get().internetAvailable = [&c] { return c.reachable; };
    auto work = NewWork("a");
    auto* window = Open(work);
    ASSERT_NE(window, nullptr);
    work->OnLoadingAssetProgressChanged.Invoke(0.3f);
    work->OnLoadingAssetEnded.Invoke(false);
    EXPECT_TRUE(RetryShown(window));
    EXPECT_EQ(window->retryText->key, c.reason);
    EXPECT_TRUE(window->retryText->formattedEnter);
    window->Close();
  }
}

TEST_F(LoadingWindowTest, RetryShowsTheLoadingStateAtOnceAndAsksASecondLater) {
  auto work = NewWork("a");
  auto* window = Open(work);
  ASSERT_NE(window, nullptr);
  work->OnLoadingAssetProgressChanged.Invoke(0.4f);
  // Lets the bar climb before the failure, so that kept is above zero and the last check would
  // notice a retry that emptied it.
  m_frames->RunFrames(30);
  work->OnLoadingAssetEnded.Invoke(false);
  const float kept = window->Fill();
  int retries = 0;
  engine::Subscription counted = window->OnRetryLoading.Subscribe([&] { ++retries; });

  window->m_retryButton->onClick.Invoke();
  EXPECT_FALSE(RetryShown(window));
  // Checked as well because RetryShown is also false when both parts are hidden.
  EXPECT_TRUE(window->loadingObject->activeSelf());
  const double pressed = Now();
  ASSERT_TRUE(RunUntil([&] { return retries > 0; }));
  EXPECT_NEAR(Now() - pressed, 1.0, 0.04);
  EXPECT_EQ(retries, 1);
  EXPECT_GE(window->Fill(), kept) << "the bar keeps its fill";
}

TEST_F(LoadingWindowTest, AReusedWindowFollowsOnlyItsCurrentWork) {
  auto first = NewWork("first");
  auto* window = Open(first);
  ASSERT_NE(window, nullptr);
  window->m_backButton->onClick.Invoke();  // closed into the cache
  ASSERT_FALSE(windows()->IsHasOpened());

  auto second = NewWork("second");
  auto* reused = Open(second);
  ASSERT_EQ(reused, window) << "the cached window is reused";
  EXPECT_FALSE(reused->m_closed);

  // The earlier work's download goes on and fails: this window is not its.
  first->OnLoadingAssetProgressChanged.Invoke(0.9f);
  first->OnLoadingAssetEnded.Invoke(false);
  m_frames->RunFrames(30);
  EXPECT_FALSE(RetryShown(reused));
  EXPECT_FLOAT_EQ(reused->Fill(), 0.0f);
  // No listener may stay on the first work once the window has moved on; otherwise its failure
  // would put the second work's window into the retry state.
  EXPECT_EQ(first->OnLoadingAssetEnded.Count(), 0u);
  EXPECT_EQ(first->OnLoadingAssetProgressChanged.Count(), 0u);

  second->OnLoadingAssetProgressChanged.Invoke(0.2f);
  // The bar needs about 0.29 s to reach 0.2 at 0.7 per second, and 30 frames have to cover that.
  m_frames->RunFrames(30);
  EXPECT_FLOAT_EQ(reused->Fill(), 0.2f);

  // A scene load destroys the cached window; its work's events then reach nothing.
  reused->Close();
  m_app->Scenes().LoadScene("Empty");
  m_frames->RunFrames(2);
  EXPECT_EQ(second->OnLoadingAssetEnded.Count(), 0u);
  // Would call into the destroyed window if its subscription had outlived it.
  second->OnLoadingAssetEnded.Invoke(false);
}

// Cancelling is the other way out of loading: IsLoading turns false although the bar is not full,
// and the close callback has run by the time UICancelLoading returns.
TEST_F(LoadingWindowTest, CancellingClosesTheWindowAndStopsTheLoading) {
  auto work = NewWork("a");
  auto* window = Open(work);
  ASSERT_NE(window, nullptr);
  bool closed = false;
  engine::Subscription heard = window->OnCloseCallback.Subscribe([&](shell::BaseWindow*) { closed = true; });
  window->UICancelLoading();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(window->m_closed);
  EXPECT_FALSE(window->IsLoading());
  EXPECT_FALSE(windows()->IsHasOpened());
}

}  // namespace
}  // namespace shell_test
