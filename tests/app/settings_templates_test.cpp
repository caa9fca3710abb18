// The settings and about windows built from the app's templates on zelvo's
// own start, phone and tablet: every control the windows use is there, the
// switches slide, and the share, support and about entries reach the
// desktop's device side. With ZELVO_SETTINGS_SHOTS set to a folder each
// window is also written there as a PNG (ZELVO_SETTINGS_ASSETS: the shipped
// content to start from, for its texts).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "app/composition.h"
#include "app/templates/app_templates.h"
#include "core/app_data.h"
#include "debug/debug_controller.h"
#include "debug/long_tap_receiver.h"
#include "engine/object.h"
#include "engine/player_prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"
#include "shell/about_window.h"
#include "shell/localization_manager.h"
#include "shell/pointer_relay.h"
#include "shell/scene_tools.h"
#include "shell/settings_window.h"
#include "shell/windows_manager.h"
#include "tests/app/game_boot_support.h"
#include "tests/support/app_fixture.h"

namespace {

namespace fs = std::filesystem;

// Boots the game for each device name and works the settings window through its own controls. The
// parameter does double duty: it goes to the app as an extra option and ends the names of the
// screenshots. A test starts with Boot, as the window manager it returns opens the windows, and
// then reaches controls through the window's members or by object name with Child. Effects outside
// the window are read back from the settings, from files under the data folder or from the debug
// controller.
class SettingsBoot : public app_test::GameBoot, public ::testing::WithParamInterface<const char*> {
 protected:
  SettingsBoot() : GameBoot("zelvo-settings", "ZELVO_SETTINGS_SHOTS") {}

  void ConfigureOptions(engine::AppOptions& options) override {
    options.extra.emplace_back(GetParam());
    if (const char* assets = std::getenv("ZELVO_SETTINGS_ASSETS")) options.assetsDir = assets;
  }

  // The manager is looked up only after a successful start; a failed one gives null, on which the
  // tests stop.
  shell::WindowsManager* Boot() { return BootForWindows() ? shell::WindowsManager::Instance() : nullptr; }
  // The 30 frames run before the folder variable is read, so a test takes the same course with or
  // without screenshots. For the tablet, Shot("about") writes about_tablet.png.
  void Shot(const std::string& name) {
    frames().RunFrames(30);
    const char* dir = std::getenv("ZELVO_SETTINGS_SHOTS");
    if (!dir) return;
    EXPECT_TRUE(game_->WriteScreenshot(fs::path(dir) / (name + "_" + GetParam() + ".png")));
  }
  // Gives the first T whose own object carries the name; an object of that name without a T is
  // passed over. Null when nothing matches, so a caller that uses the result at once relies on the
  // control being there.
  template <class T>
  static T* Child(engine::Component* window, const std::string& name) {
    for (auto* t : window->gameObject()->GetComponentsInChildren<T>(true))
      if (t->gameObject()->name() == name) return t;
    return nullptr;
  }
  // The texts of the files in a data folder's subfolder, joined.
  std::string FilesIn(const std::string& folder) {
    std::string all;
    std::error_code ec;
    // With the error code a missing folder gives an empty range and not an exception, so the
    // result is an empty string and the caller's search simply fails. The order of the files is
    // not fixed, so callers look for a part of the text.
    for (const auto& entry : fs::directory_iterator(dataDir() / folder, ec)) {
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      all += text.str();
    }
    return all;
  }

};

TEST_P(SettingsBoot, TheWindowsComeFromTheirTemplatesAndReachTheDeviceSide) {
  shell::WindowsManager* windows = Boot();
  ASSERT_NE(windows, nullptr);
  // Set before the window opens, so the switch starts from a known value and turning it on below
  // is a real change.
  core::AppData::HideCompleted(false);
  core::AppData::VibroColorEnabled(true);
  auto* settings = windows->OpenWindow<shell::SettingsWindow>();
  ASSERT_NE(settings, nullptr);
  const bool tablet = std::string(GetParam()) == "tablet";
  // Comparing with the flag checks both ways: a phone that got the pad window fails as well as a
  // tablet that did not.
  EXPECT_EQ(dynamic_cast<shell::SettingsWindowForPad*>(settings) != nullptr, tablet);
  for (const auto* knob : {&settings->m_showCompletedToggle, &settings->m_backupMyWorksToggle,
                           &settings->m_vibroColorToggle, &settings->m_vibroErrorToggle,
                           &settings->m_vibroFinishColorToggle})
    EXPECT_TRUE(engine::Alive(*knob));
  ASSERT_TRUE(engine::Alive(settings->m_aboutButton));
  ASSERT_TRUE(engine::Alive(settings->m_closeButton));
  // A development build with the debug flag: the developer rows and tools.
  EXPECT_EQ(settings->m_settingsButtons.size(), 4u);
  EXPECT_TRUE(engine::Alive(settings->m_abNewsGroupText));
  Shot("settings");
  // The end of the list: the developer section and rows.
  auto* scroll = settings->gameObject()->GetComponentInChildren<engine::ui::ScrollRect>();
  ASSERT_NE(scroll, nullptr);
  scroll->SetVerticalNormalizedPosition(0);
  Shot("settings_end");

  // A tap on the switch's control: the knob slides, the setting follows.
  auto* completed = settings->m_showCompletedToggle.get();
  // Read before the switch moves, as the transform later holds the new place. Without it a knob
  // that had stood at m_onPosition from the start would pass.
  const auto offPlace = static_cast<engine::ui::RectTransform*>(completed->transform())->anchoredPosition();
  // The Toggle sits on the knob's parent, so the test goes up one level from the knob to switch
  // it.
  completed->transform()->parent()->gameObject()->GetComponent<engine::ui::Toggle>()->SetIsOn(true);
  frames().RunFrames(30);
  EXPECT_TRUE(core::AppData::HideCompleted());
  EXPECT_EQ(static_cast<engine::ui::RectTransform*>(completed->transform())->anchoredPosition().x,
            completed->m_onPosition.x);
  EXPECT_NE(offPlace.x, completed->m_onPosition.x);

  Child<engine::ui::Button>(settings, "ShareApp")->Press();
  EXPECT_NE(FilesIn("outbox").find(shell::SettingsWindow::kShareText), std::string::npos);
  engine::ui::PointerEventData press;
  auto* support = Child<shell::PointerRelay>(settings, "Support");
  ASSERT_NE(support, nullptr);
  // This entry is a PointerRelay and not a Button, so it is worked with a down and an up in place
  // of Press.
  support->OnPointerDown(press);
  support->OnPointerUp(press);
  EXPECT_NE(FilesIn("support").find("ShowZendeskSupport"), std::string::npos);

  settings->m_aboutButton->Press();
  frames().RunFrames(1);
  auto open = windows->OpenedWindows();
  // The settings window stays open under the about window, hence two.
  ASSERT_EQ(open.size(), 2u);
  auto* about = dynamic_cast<shell::AboutWindow*>(open.back());
  ASSERT_NE(about, nullptr);
  for (const auto* button : {&about->m_closeButton, &about->m_doneButton, &about->m_moreGamesButton,
                             &about->m_visitNuvelo, &about->m_nuveloOnFacebook, &about->m_termsOfServiceButton,
                             &about->m_privacyPolicy, &about->m_privacySettings})
    EXPECT_TRUE(engine::Alive(*button));
  ASSERT_TRUE(engine::Alive(about->m_versionText));
  EXPECT_NE(about->m_versionText->text().find("1.0"), std::string::npos) << about->m_versionText->text();
  Shot("about");
  about->m_doneButton->Press();
  // Two windows were open before the press and none may be left: Done on the about window takes
  // the settings window with it.
  EXPECT_FALSE(windows->IsHasOpened());
}

TEST_P(SettingsBoot, TheHeadersLongPressFlipsTheLogViewAndADeveloperRowClearsThePreferences) {
  shell::WindowsManager* windows = Boot();
  ASSERT_NE(windows, nullptr);
  auto* settings = windows->OpenWindow<shell::SettingsWindow>();
  ASSERT_NE(settings, nullptr);
  debug::DebugController* controller = debug::DebugController::Instance();
  ASSERT_NE(controller, nullptr) << "the menu scene has its debug controller";
  auto* header = Child<debug::LongTapReceiver>(settings, "Header");
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->type, debug::LongTapReceiver::TypeObject::SettingsWindow);
  engine::ui::PointerEventData press;
  header->OnPointerDown(press);
  // The time between down and up is what makes this a long press.
  frames().Advance(1.5);
  header->OnPointerUp(press);
  EXPECT_TRUE(controller->EnableLogView);
  // The other debug switch must stay off, so the header is tied to the log view alone.
  EXPECT_FALSE(controller->EnableDebugTexts);

  // The key has to exist first, or its absence after the press would prove nothing.
  engine::PlayerPrefs::SetInt("settings-test", 1);
  Child<engine::ui::Button>(settings, "ClearPrefs")->Press();
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("settings-test"));
}

// Two tests by two values make four runs; index 0 in the run's name is the phone and 1 the tablet.
INSTANTIATE_TEST_SUITE_P(Devices, SettingsBoot, ::testing::Values("phone", "tablet"));

}  // namespace
