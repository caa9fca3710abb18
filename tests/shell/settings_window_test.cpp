// The settings window: its switches and their settings, reuse of the cached
// window, settings applied by the cloud backup, the support, share and
// development entries, and the developer rows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/date_time.h"
#include "core/exception_handler.h"
#include "engine/application.h"
#include "settings_support.h"
#include "works/cloud_manager.h"
#include "works/testing/folder_cloud.h"

namespace shell_test {
namespace {

using core::AppData;
using shell::SettingsWindow;
namespace maker = platform::maker;

// Without an argument LastUpdatedSettings reads the time of the last settings change, with one it
// sets it. Zero ticks stand for no change so far.
core::DateTime Stamp() { return AppData::LastUpdatedSettings(); }

TEST_F(SettingsTest, SwitchesShowTheSettingsAndEachFlipStoresItsOwnWithAChangeTime) {
  // The values are set before the window opens, because the switches take their first state from
  // them. They mix on and off, so both pictures of a switch get checked.
  AppData::HideCompleted(true);
  AppData::VibroColorEnabled(false);
  AppData::VibroErrorEnabled(true);
  AppData::VibroEndColorEnabled(true);
  auto* w = OpenSettings();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(IsOn(w->m_showCompletedToggle));
  EXPECT_EQ(w->m_showCompletedToggle->ShownState(), "switch-on");
  EXPECT_FALSE(IsOn(w->m_vibroColorToggle));
  EXPECT_EQ(w->m_vibroColorToggle->ShownState(), "switch-off");
  EXPECT_EQ(Stamp().ticks, 0) << "showing the settings is no change";

  struct Case {
    const char* name;
    engine::Handle<shell::SwitchToggle> knob;
    // The AppData functions are overloaded: the form without arguments reads and the one with a
    // bool writes. This pointer type is what picks the reading form for the table.
    bool (*setting)();
  };
  const std::vector<Case> cases = {
      {"completed", w->m_showCompletedToggle, &AppData::HideCompleted},
      {"vibro colour", w->m_vibroColorToggle, &AppData::VibroColorEnabled},
      {"vibro error", w->m_vibroErrorToggle, &AppData::VibroErrorEnabled},
      {"vibro finished colour", w->m_vibroFinishColorToggle, &AppData::VibroEndColorEnabled},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Read from the setting and not written into the table, so one loop covers both directions:
    // completed goes from on to off, vibro colour from off to on.
    const bool before = c.setting();
    m_frames->Advance(1.0);
    // Taken just before the flip, so a stamp left by the case before is too old to pass.
    const auto now = core::DateTime::UtcNow().ticks;
    Flip(c.knob);
    EXPECT_EQ(c.setting(), !before);
    // The stamp is brought to UTC first, because it is compared with ticks from UtcNow.
    EXPECT_GE(Stamp().ToUniversalTime().ticks, now);
    EXPECT_EQ(c.knob->ShownState(), before ? "switch-off" : "switch-on");
  }
}

TEST_F(SettingsTest, AReusedWindowRunsEachHandlerOnceHoweverItWasClosed) {
  int hides = 0;
  auto sub = AppData::OnChangedHide().Subscribe([&] { ++hides; });
  auto* first = OpenSettings();
  first->Close();
  // Closed again before its set-up frame: that opening adds nothing.
  windows()->OpenWindow<SettingsWindow>();
  first->Close();
  // Gives the set-up of the opening that was closed at once its chance to run. It must find the
  // window closed and attach nothing.
  m_frames->RunFrames(2);
  EXPECT_FALSE(first->ListenersActive());
  // The about window's done button closes both without the window's Close.
  auto* w = OpenSettings();
  ASSERT_EQ(w, first) << "the cached window is reused";
  // The about window now lies on top of the settings window, so the done button below has two
  // windows to close.
  w->m_aboutButton->Press();
  m_frames->RunFrames(1);
  ASSERT_NE(TopAbout(), nullptr);
  TopAbout()->m_doneButton->Press();
  EXPECT_FALSE(windows()->IsHasOpened());
  EXPECT_FALSE(w->ListenersActive());

  // This is the fourth opening of the same object. If handlers piled up with each opening, the
  // single flip below would count more than one.
  w = OpenSettings();
  ASSERT_EQ(w, first);
  // Cleared so that only the flip is counted, not anything the openings caused.
  hides = 0;
  Flip(w->m_showCompletedToggle);
  EXPECT_EQ(hides, 1) << "one flip, one handler";
  w->m_aboutButton->Press();
  m_frames->RunFrames(1);
  int abouts = 0;
  // Each comparison adds 0 or 1, so the sum is the number of about windows on the stack.
  for (auto* open : windows()->OpenedWindows()) abouts += open->Type() == shell::BaseWindow::WindowType::AboutWindow;
  EXPECT_EQ(abouts, 1) << "one press, one about window";
  TopAbout()->m_closeButton->Press();
  w->m_closeButton->Press();
  EXPECT_FALSE(windows()->IsHasOpened());
}

TEST_F(SettingsTest, SettingsAppliedFromTheCloudMoveTheSwitchesWithoutLookingLikeALocalChange) {
  // Opened before the settings change, so the switches still show the old values when the cloud's
  // event arrives.
  auto* w = OpenSettings();
  const core::DateTime before = core::DateTime::FromBinary(0);
  // A zero stamp serves as the marker: any handler that took the update for a player's change
  // would replace it.
  AppData::LastUpdatedSettings(before);
  int hides = 0;
  auto sub = AppData::OnChangedHide().Subscribe([&] { ++hides; });
  // What the cloud backup does when another device's settings are newer.
  AppData::HideCompleted(true);
  AppData::VibroColorEnabled(false);
  AppData::VibroErrorEnabled(false);
  AppData::VibroEndColorEnabled(false);
  AppData::GooglePlayGamesAvailable(true);
  // Writing the settings above may raise the hide event by itself. The counter starts again here,
  // so it covers only what the cloud event causes.
  hides = 0;
  // The switches are checked right after this with no frame in between, so the window has to
  // update them inside the event.
  works::CloudManager::OnUpdatedSettings().Invoke();
  EXPECT_TRUE(IsOn(w->m_showCompletedToggle));
  EXPECT_FALSE(IsOn(w->m_vibroColorToggle));
  EXPECT_FALSE(IsOn(w->m_vibroErrorToggle));
  EXPECT_FALSE(IsOn(w->m_vibroFinishColorToggle));
  EXPECT_TRUE(IsOn(w->m_backupMyWorksToggle));
  // A stamp set here would make settings that came from another device look like a newer change on
  // this one.
  EXPECT_EQ(Stamp().ticks, before.ticks) << "the cloud's settings are not stamped as this device's";
  EXPECT_EQ(hides, 0) << "no handler ran";
  // The player's own change afterwards is stamped.
  Flip(w->m_vibroColorToggle);
  EXPECT_TRUE(AppData::VibroColorEnabled());
  EXPECT_NE(Stamp().ticks, before.ticks);
}

TEST_F(SettingsTest, SupportOpensTheDeskOrAfterALongHoldMailsTheLog) {
  int mails = 0;
  // The mail is replaced by a counter that ignores its four texts; only whether the log is sent
  // matters here.
  core::LogFileHooks::Get().sendEmail = [&](const std::string&, const std::string&, const std::string&,
                                            const std::string&) { ++mails; };
  // The long hold sends the log through this handler, so it is set up before the first press.
  Tools::ExceptionHandler::Instance()->Initialize();
  struct Case {
    const char* name;
    double held;
    bool logInFile;
    bool leaves;  // the pointer leaves the button before the release
    // Expected number of calls to the support desk and of mails for one press. They are never both
    // 1, since the mail replaces the desk.
    int desk, mail;
  };
  // The hold must last longer than 7 s: 7.0 still opens the desk and 7.1 mails the log. Without a
  // log file there is nothing to mail, so 7.1 opens the desk again. Leaving the button cancels
  // both, however long the hold was.
  const std::vector<Case> cases = {
      {"short press", 0.2, true, false, 1, 0},
      {"exactly 7 s", 7.0, true, false, 1, 0},
      {"7.1 s", 7.1, true, false, 0, 1},
      {"7.1 s without the log file", 7.1, false, false, 1, 0},
      {"left the button", 7.1, true, true, 0, 0},
  };
  auto* w = OpenSettings();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Changed while the window stays open, so the window has to read the flag at the press or
    // release and not keep a copy from its opening.
    m_config.IsLogInFile = c.logInFile;
    // One window serves all the cases, so recorded calls and mails are cleared before each.
    host().ClearCalls();
    mails = 0;
    w->UISupportPointerDown();
    EXPECT_TRUE(w->SupportPressing());
    m_frames->Advance(c.held);
    // The release still arrives after the pointer has left. By then the press is over and the
    // release must do nothing.
    if (c.leaves) w->UISupportPointerExit();
    w->UISupportPointerUp();
    EXPECT_FALSE(w->SupportPressing());
    // Sending the log may take several frames, so the counts are read only once the handler
    // reports that it is done.
    ASSERT_TRUE(m_frames->WaitFor([] { return !Tools::ExceptionHandler::Instance()->IsSendingLog(); }, 30));
    m_frames->RunFrames(1);
    EXPECT_EQ(Calls(maker::kZendesk, maker::method::kShowZendeskSupport), static_cast<std::size_t>(c.desk));
    EXPECT_EQ(mails, c.mail);
  }
}

TEST_F(SettingsTest, WithoutInternetTheSupportDeskGivesWayToADialog) {
  shell::SettingsHooks::Get().isInternetAvailable = [] { return false; };
  auto* w = OpenSettings();
  w->UISupportPointerDown();
  w->UISupportPointerUp();
  EXPECT_EQ(Calls(maker::kZendesk, maker::method::kShowZendeskSupport), 0u);
  const auto dialogs = host().CallsTo(native::classes::kDialogs, "ShowOneButtonDialog");
  ASSERT_EQ(dialogs.size(), 1u);
  // Argument 1 is the dialog's message. Reading it as a string throws if the call ever passes
  // something else there.
  EXPECT_EQ(std::get<std::string>(dialogs[0].args.at(1)), "ads_video_not_loaded") << "the key's text (no table here)";
}

TEST_F(SettingsTest, ShareSendsTheAppTextWithItsStoreLink) {
  auto* w = OpenSettings();
  w->Help_ShareApp();
  const auto shares = host().CallsTo(native::classes::kShare, "share");
  ASSERT_EQ(shares.size(), 1u);
  // Argument 2 is the shared text: the sentence, one space, then the link.
  EXPECT_EQ(std::get<std::string>(shares[0].args.at(2)),
            std::string(SettingsWindow::kShareText) + " " + SettingsWindow::kStoreLink);
}

TEST_F(SettingsTest, DeveloperRowsComeOnlyWithTheDebugFlagAndOnceForTheWindowsLife) {
  auto* plain = OpenSettings();
  EXPECT_TRUE(plain->m_settingsButtonInfos.empty());
  EXPECT_TRUE(plain->m_settingsButtons.empty());
  // A forced close destroys the window. A plain close would cache it, and the next opening would
  // return the same object, which was made without rows.
  windows()->CloseWindow(plain, true);
  m_frames->RunFrames(1);

  // Set before the new window is made, because the rows are decided once in a window's life.
  m_config.SimpleDebug = true;
  m_config.ForceNotificationSend = false;
  auto* w = OpenSettings();
  ASSERT_NE(w, plain);
  std::vector<std::string> texts;
  for (const auto& row : w->m_settingsButtons) texts.push_back(row->TextUI()->text());
  // The order matters below, where rows are pressed by index: 0 is the crash, 2 the bonus link and
  // 3 the local notifications.
  EXPECT_EQ(texts, (std::vector<std::string>{"Test crash", "Test Anr", "Get Bonus Link", "Enable Locals 10 sec"}));
  // Four rows and four lines: the last row is followed by a line too.
  EXPECT_EQ(w->m_transformContainer->childCount(), 8) << "a line after each row";
  w->Close();
  EXPECT_EQ(OpenSettings(), w);
  EXPECT_EQ(w->m_settingsButtons.size(), 4u) << "rows are made once per window";

  auto* locals = w->m_settingsButtons[3].get();
  // A press flips the flag and rewrites the row's own label, which names what the next press will
  // do.
  locals->m_button->Press();
  EXPECT_TRUE(m_config.ForceNotificationSend);
  EXPECT_EQ(locals->TextUI()->text(), "Disable Local Notification 10sec");
  locals->m_button->Press();
  EXPECT_FALSE(m_config.ForceNotificationSend);
  EXPECT_EQ(locals->TextUI()->text(), "Enable Local Notification 10sec");
  w->m_settingsButtons[0]->m_button->Press();
  EXPECT_EQ(Calls(maker::kWrapper, maker::method::kSimulateCrash), 1u);

  std::vector<std::string> clipboard;
  shell::SettingsHooks::Get().setClipboard = [&](const std::string& text) { clipboard.push_back(text); };
  // Stands in for loading the bonus keys. The lambda captures nothing, so the coroutine depends on
  // no local of the test.
  shell::SettingsHooks::Get().bonusImageKeys = []() -> engine::Task<std::vector<std::string>> {
    co_return std::vector<std::string>{"b1", "b2", "b3", "b4", "b5", "b6"};
  };
  // A fixed seed repeats the random choices from run to run. The check below still covers just the
  // start of the link, up to the first key.
  w->m_random = std::make_shared<core::Random>(7);
  w->m_settingsButtons[2]->m_button->Press();
  // The keys come from a task, so the link is looked for after a frame and not straight after the
  // press.
  m_frames->RunFrames(1);
  ASSERT_EQ(clipboard.size(), 1u);
  const std::string prefix = "zelvocoloring://bonus?id=b1";
  EXPECT_EQ(clipboard[0].substr(0, prefix.size()), prefix) << "keys in catalogue order: " << clipboard[0];
  const auto dialogs = host().CallsTo(native::classes::kDialogs, "ShowOneButtonDialog");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(std::get<std::string>(dialogs[0].args.at(1)), "Link copied to clipboard");
}

TEST_F(SettingsTest, TestBonusPicturesSendADeepLinkToTheAppController) {
  std::vector<std::string> links;
  auto* controller = shell::MainManager::Instance();
  ASSERT_NE(controller, nullptr);
  // Catches the link where the app controller would receive it from the device, so the test sees
  // the whole text.
  controller->RegisterMessage("OnOpenWithUrlNative", [&](const std::string& url) { links.push_back(url); });
  shell::SettingsHooks::Get().bonusImageKeys = []() -> engine::Task<std::vector<std::string>> {
    co_return std::vector<std::string>{"b1", "b2", "b3"};
  };
  auto* w = OpenSettings();
  w->UIGetTestBonusImages();
  m_frames->RunFrames(1);
  ASSERT_EQ(links.size(), 1u);
  // The first id is a fixed banner, followed by bonus keys. The prefix stops at the letter the
  // three keys share, so it holds whichever comes first.
  const std::string prefix = "zelvocoloring://bonus?id=banner_04&id=b";
  EXPECT_EQ(links[0].substr(0, prefix.size()), prefix) << links[0];

  // No bonus pictures: no link.
  shell::SettingsHooks::Get().bonusImageKeys = []() -> engine::Task<std::vector<std::string>> {
    co_return std::vector<std::string>{};
  };
  w->UIGetTestBonusImages();
  m_frames->RunFrames(1);
  // Still the one link from the first call; the empty key list added none.
  EXPECT_EQ(links.size(), 1u);
}

// Counts reloads instead of loading anything and checks how each was asked for: no id, models
// updated, position not kept, list updated. The reload at first enabling passes through here too,
// so it has to use the same arguments.
class ResetGrid : public TestGrid {
 public:
  int reloads = 0;
  engine::Task<void> UpdateModelsUI(std::string id, bool updateModels, bool rememberPos, bool withUpdateList) override {
    EXPECT_TRUE(id.empty());
    EXPECT_TRUE(updateModels && !rememberPos && withUpdateList);
    ++reloads;
    co_return;
  }
};

TEST_F(SettingsTest, TheContentResetReloadsEveryGridBehindLockedInputAndRestoresTheSwitch) {
  // This flag turns the how-to-play entry into the content reset. With it off, the same call opens
  // the tutorial.
  m_config.ClearCashInMore = true;
  auto active = engine::GameObject::Create("ActiveGrid");
  auto* a = active->AddComponent<ResetGrid>();
  auto hidden = engine::GameObject::Create("HiddenGrid");
  auto* b = hidden->AddComponent<ResetGrid>();
  // Switched off after the grid was added, so the reset has to look for inactive grids as well to
  // reach this one.
  hidden->SetActive(false);
  bool cleared = false;
  // The coroutine writes to a local of the test through its capture, so it has to finish before
  // the test ends.
  shell::SettingsHooks::Get().clearAllAndLoadNew = [&]() -> engine::Task<void> {
    cleared = true;
    co_return;
  };
  // A known start, so that both the flip to true and the flip back can be seen.
  AppData::HideCompleted(false);
  auto* w = OpenSettings();
  // A grid reloads itself when it is first enabled; count the reset's alone.
  a->reloads = 0;
  b->reloads = 0;
  // No frame runs between this call and the next five checks: clearing, the first flip, the input
  // lock and both reloads are done when it returns.
  w->Help_HowToPlay();
  EXPECT_TRUE(cleared);
  EXPECT_TRUE(AppData::HideCompleted()) << "flipped while the content reloads";
  EXPECT_FALSE(shell::SceneTools::EventSystemActive());
  EXPECT_EQ(a->reloads, 1);
  EXPECT_EQ(b->reloads, 1) << "inactive grids too";
  // The second half waits on the frame clock; 0.6 s is enough for input to come back and the
  // switch to return.
  m_frames->Advance(0.6);
  m_frames->RunFrames(1);
  EXPECT_TRUE(shell::SceneTools::EventSystemActive());
  EXPECT_FALSE(AppData::HideCompleted()) << "flipped back";
  EXPECT_NE(ActiveSceneName(), "Tutorial");
}

TEST_F(SettingsTest, HowToPlayOpensTheTutorialOutsideDevelopmentBuilds) {
  auto* w = OpenSettings();
  // The reset flag is off from SetUp, so this takes the tutorial route. The scene change needs
  // some frames, hence the wait.
  w->Help_HowToPlay();
  EXPECT_TRUE(RunUntil([this] { return ActiveSceneName() == "Tutorial"; }));
}

TEST_F(SettingsTest, TheBackupSwitchTurnedOffSignsOutAndStaysOff) {
  AppData::GooglePlayGamesAvailable(true);
  auto* w = OpenSettings();
  // Makes sure the flip really goes from on to off; a switch that started off would test the other
  // direction.
  ASSERT_TRUE(IsOn(w->m_backupMyWorksToggle));
  Flip(w->m_backupMyWorksToggle);
  m_frames->RunFrames(1);
  EXPECT_FALSE(AppData::GooglePlayGamesAvailable());
  EXPECT_FALSE(IsOn(w->m_backupMyWorksToggle));
}

TEST_F(SettingsTest, TheBackupSwitchTurnedOnWithAFailedSignInEndsOffAndSignedOut) {
  // A sign-in that fails turns the backup setting off, as the saved-games
  // wrapper does.
  struct FailingSignIn : works::testing::FakeCloud {
    using FakeCloud::FakeCloud;
    engine::Task<void> Init() override {
      // The base has to finish first, because Inited tells the outcome of the sign-in only after
      // that.
      co_await FakeCloud::Init();
      if (!Inited()) AppData::GooglePlayGamesAvailable(false);
    }
  };
  auto cloud = std::make_shared<FailingSignIn>(m_dir / "cloud");
  cloud->signInAnswer = false;
  // Set before the manager is added, so it finds this factory whenever it asks. The lambda shares
  // the object with the test, which later reads its count of sign-ins.
  works::CloudManager::WrapperFactory() = [cloud] { return cloud; };
  shell::MainManager::Instance()->gameObject()->AddComponent<works::CloudManager>();
  AppData::GooglePlayGamesAvailable(false);
  auto* w = OpenSettings();
  Flip(w->m_backupMyWorksToggle);
  // The switch was off before the flip too, so its state alone proves nothing. The count shows
  // that a sign-in was really tried before the switch went back.
  EXPECT_TRUE(RunUntil([&] { return cloud->inits > 0 && !IsOn(w->m_backupMyWorksToggle); }));
  // Two further frames show that the off state lasts and no late step turns the switch on again.
  m_frames->RunFrames(2);
  EXPECT_FALSE(AppData::GooglePlayGamesAvailable());
  EXPECT_FALSE(IsOn(w->m_backupMyWorksToggle));
  EXPECT_EQ(w->m_backupMyWorksToggle->ShownState(), "switch-off");
}

}  // namespace
}  // namespace shell_test
