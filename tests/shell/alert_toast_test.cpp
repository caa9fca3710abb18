// The alert toast over a minimal toast object whose clips note what they
// play, and the delete dialog's three answers.

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/text.h"
#include "native/class_names.h"
#include "native/testing/fake_host.h"
#include "scene_support.h"
#include "shell/alert_toast.h"
#include "shell/alert_toast_animator.h"
#include "shell/delete_dialog.h"
#include "shell/languaged_text.h"
#include "shell/picture_hooks.h"
#include "works/work_data.h"

namespace shell_test {
namespace {

using shell::AlertAnimator;
using shell::LocalizeKeys;
using shell::TilvaneAlert;

// Builds the toast by hand: a holder carrying TilvaneAlert and a child with the text and the
// animator. Each clip's event at time 0 adds its name to played_, so a test can check which clips
// ran and in what order.
class ToastTest : public ShellSceneTest {
 protected:
  void SetUp() override {
    ShellSceneTest::SetUp();
    host_ = native::testing::FakeHost::Install();
    StartApp();
    auto holder = engine::ui::CreateUIObject("Toast holder");
    engine::DontDestroyOnLoad(holder.get());
    alert_ = holder->AddComponent<TilvaneAlert>();
    auto toast = engine::ui::CreateUIObject("Toast", holder->transform());
    toast->AddComponent<engine::ui::Text>();
    alert_->text = engine::Ref(toast->AddComponent<shell::LanguagedText>());
    alert_->toast = engine::Ref(toast.get());
    auto* clips = toast->AddComponent<AlertAnimator>();
    alert_->animator = engine::Ref(clips);
    const auto note = [this](const char* clip) { return [this, clip] { played_.push_back(clip); }; };
    // Event times are fractions of the clip's length, not seconds: the change clip swaps the text
    // at 0.5 of 0.4 s, so 0.2 s in, and the hide clip switches the toast off at 1.0 of 0.3 s, its
    // very end.
    clips->AddClip({TilvaneAlert::kShowClip, 0.3f, nullptr, {{0.0f, note("show")}}});
    clips->AddClip({TilvaneAlert::kChangeClip, 0.4f, nullptr,
                    {{0.0f, note("change")}, {0.5f, [a = engine::Ref(alert_)] { a->UpdateText(); }}}});
    clips->AddClip({TilvaneAlert::kHideClip, 0.3f, nullptr,
                    {{0.0f, note("hide")}, {1.0f, [t = engine::Ref(toast.get())] { t->SetActive(false); }}}});
    toast->SetActive(false);
    m_frames->RunFrames(1);  // the toast starts and follows the controller's pause
  }

  bool Visible() const { return alert_->ToastVisible(); }
  LocalizeKeys Shown() const { return alert_->text->key; }
  void Pause(bool paused) { shell::MainManager::Instance()->OnAppPaused.Invoke(paused); }
  void RunFor(double seconds) { m_frames->Advance(seconds); }

  std::shared_ptr<native::testing::FakeHost> host_;
  TilvaneAlert* alert_ = nullptr;
  std::vector<std::string> played_;
};

// ShowAlert and Showing are static, so a caller needs no TilvaneAlert. The first checks run before
// any frame, so the toast must come up inside the call.
TEST_F(ToastTest, AMessageShowsFiveSecondsThenSlidesAway) {
  TilvaneAlert::ShowAlert(LocalizeKeys::share_tag_copied, true);
  EXPECT_TRUE(TilvaneAlert::Showing);
  EXPECT_TRUE(Visible());
  EXPECT_EQ(Shown(), LocalizeKeys::share_tag_copied);
  const double start = Now();
  ASSERT_TRUE(RunUntil([&] { return !Visible(); }));
  EXPECT_NEAR(Now() - start, 5.3, 0.05) << "five seconds, then the hide clip";
  EXPECT_EQ(played_, (std::vector<std::string>{"show", "hide"}));
  EXPECT_FALSE(TilvaneAlert::Showing);
  const auto calls = host_->Calls();
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const native::Call& call) { return call.className == native::classes::kDialogs; }),
            0)
      << "no native dialog";
}

TEST_F(ToastTest, EachNewMessageReplacesTheShownOneAndKeepsItsFullTime) {
  const double start = Now();
  TilvaneAlert::ShowAlert(LocalizeKeys::share_tag_copied, true);
  RunFor(1);
  TilvaneAlert::ShowAlert(LocalizeKeys::tech_difficulties, true);
  RunFor(1);
  TilvaneAlert::ShowAlert(LocalizeKeys::downloading, true);
  // No frame has run since the call, so the new key must be in place without waiting for the
  // change clip's midpoint.
  EXPECT_EQ(Shown(), LocalizeKeys::downloading);
  // The first message's time runs out at 5 s; the last one is up until 7 s.
  ASSERT_TRUE(RunUntil([&] { return Now() - start >= 6.9; }, 1200));
  // By 6.9 s the second message's time, up at 6 s, is over too. A timer left from either earlier
  // message would have hidden the toast by now.
  EXPECT_TRUE(Visible());
  EXPECT_EQ(Shown(), LocalizeKeys::downloading);
  ASSERT_TRUE(RunUntil([&] { return !Visible(); }));
  EXPECT_NEAR(Now() - start, 7.3, 0.05);
  EXPECT_FALSE(TilvaneAlert::Showing);
  EXPECT_EQ(played_.back(), "hide");
}

TEST_F(ToastTest, AMessageWhilePausedWaitsForTheResumeAndIsQueuedOnce) {
  Pause(true);
  TilvaneAlert::ShowAlert(LocalizeKeys::share_tag_copied, true);
  TilvaneAlert::ShowAlert(LocalizeKeys::share_tag_copied, true);
  EXPECT_EQ(alert_->Keys().size(), 1u);
  RunFor(2);
  EXPECT_FALSE(Visible());
  Pause(false);
  const double resumed = Now();
  ASSERT_TRUE(RunUntil([&] { return Visible(); }));
  EXPECT_LE(Now() - resumed, 0.31);
  // The toast may take up to 0.31 s to appear after the resume, so its time is counted from when
  // it is seen. It still gets the full 5.3 s: the pause used up none of it.
  const double shown = Now();
  ASSERT_TRUE(RunUntil([&] { return !Visible(); }));
  EXPECT_NEAR(Now() - shown, 5.3, 0.05);
}

TEST_F(ToastTest, HidingFastTakesTheToastAwayAtOnce) {
  TilvaneAlert::ShowAlert(LocalizeKeys::share_tag_copied, true);
  ASSERT_TRUE(Visible());
  TilvaneAlert::HideAlertFast();
  EXPECT_FALSE(Visible());
  EXPECT_FALSE(TilvaneAlert::Showing);
  EXPECT_TRUE(alert_->Keys().empty());
  // Six seconds outlast a whole message, so a timer that survived HideAlertFast would have added
  // the hide clip to played_.
  RunFor(6);
  EXPECT_FALSE(Visible());
  EXPECT_EQ(played_, (std::vector<std::string>{"show"}));
}

// The second argument picks the way out: true asks for the toast, false hands the message to the
// host's dialog and leaves Showing false.
TEST_F(ToastTest, AMessageThatIsNotCustomGoesToTheNativeDialog) {
  TilvaneAlert::ShowAlert(LocalizeKeys::ads_video_not_loaded, false);
  EXPECT_EQ(host_->Count(native::classes::kDialogs, "ShowOneButtonDialog"), 1u);
  EXPECT_FALSE(Visible());
  EXPECT_FALSE(TilvaneAlert::Showing);
}

// Replaces the clearing hook with one that records the id and keeps the done callback in pending_
// without calling it. The test thus decides when clearing ends and can look at the state in
// between.
class DeleteDialogTest : public ToastTest {
 protected:
  void SetUp() override {
    ToastTest::SetUp();
    shell::PictureHooks::Get().clearImageProgress = [this](const std::string& id, std::function<void()> done) {
      cleared_.push_back(id);
      pending_ = std::move(done);
    };
  }
  static works::WorkDataPtr Begun(const std::string& id) {
    auto work = works::WorkData::CreateNew(id, false, "", nullptr, nullptr);
    work->AddStep(0, {0, 0, 0});
    return work;
  }
  // Plays the host's side: index is the chosen entry as text, and the frame lets the posted
  // message arrive before the checks.
  void Answer(const std::string& index) {
    host_->Post({"ActionSheetListener", "ShowSavedWorkActionSheetCallbackHandler", index});
    m_frames->RunFrames(1);
  }
  std::vector<std::string> cleared_;
  std::function<void()> pending_;
};

TEST_F(DeleteDialogTest, RestartAndDeleteClearTheProgressThenRunTheirAction) {
  struct Case {
    const char* answer;
    bool cleared;
    const char* action;
    bool lockedWhileClearing;
  };
  // Answer 0 clears, then restarts, with the event system off until the clear is done. Answer 1
  // clears, then deletes, with the event system left on. Answer 2 does neither.
  const Case cases[] = {{"0", true, "restart", true}, {"1", true, "delete", false}, {"2", false, "", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    cleared_.clear();
    pending_ = nullptr;
    std::string ran;
    shell::DeleteImageDialog::Show(
        Begun("pic"), [&] { ran = "restart"; }, [&] { ran = "delete"; });
    EXPECT_EQ(host_->Count(native::classes::kDialogs, "ShowActionSheet"), 1u);
    Answer(c.answer);
    EXPECT_EQ(cleared_.size(), c.cleared ? 1u : 0u);
    EXPECT_EQ(shell::SceneTools::EventSystemActive(), !c.lockedWhileClearing);
    EXPECT_EQ(ran, "") << "the action waits for the clear";
    // Still null for answer 2, which starts no clear; calling an empty std::function would throw.
    // The reset at the top of the loop keeps answer 1's callback from being run here.
    if (pending_) pending_();
    EXPECT_EQ(ran, c.action);
    EXPECT_TRUE(shell::SceneTools::EventSystemActive());
    host_->ClearCalls();
  }
}

// A work with no step and a null work are both turned away before the sheet, so the null actions
// are not reached.
TEST_F(DeleteDialogTest, AWorkWithNoFilledPieceGetsNoSheet) {
  shell::DeleteImageDialog::Show(works::WorkData::CreateNew("pic", false, "", nullptr, nullptr), nullptr, nullptr);
  shell::DeleteImageDialog::Show(nullptr, nullptr, nullptr);
  EXPECT_EQ(host_->Count(native::classes::kDialogs, "ShowActionSheet"), 0u);
}

}  // namespace
}  // namespace shell_test
