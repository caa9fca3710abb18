/*
 * Builds the settings and about windows from code and gives tests a fixture to open and drive
 * them. Four templates are registered by name before the app starts, and the settings template
 * itself holds the names of the row and line templates, so the four belong together. Tests change
 * the app's settings or flags first, open a window, then work its controls and read the settings
 * or the recorded device calls. Flipping a switch relies on the knob sitting directly under the
 * object that carries the toggle.
 */
#pragma once
// The settings and about windows over the shell's stand-in scenes, from
// minimal templates of the controls the windows use, with the device side
// faked (its calls are recorded).

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/app_data.h"
#include "core/game_config.h"
#include "engine/templates.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"
#include "native/class_names.h"
#include "native/testing/fake_host.h"
#include "platform/maker_wrapper.h"
#include "platform/testing/fake_shell_platform.h"
#include "scene_support.h"
#include "shell/about_window.h"
#include "shell/settings_button.h"
#include "shell/settings_window.h"
#include "shell/switch_toggle.h"

namespace shell_test {

inline constexpr const char* kTestRow = "TestSettingsRow";
inline constexpr const char* kTestLine = "TestSettingsLine";

// Puts the Toggle on the outer object and the SwitchToggle on its child, and returns the child.
// Flip goes one parent up to find the Toggle, so no level may come between them.
inline engine::Handle<shell::SwitchToggle> TestSwitch(engine::Transform* parent, const std::string& name) {
  auto track = engine::ui::CreateUIObject(name, parent);
  track->AddComponent<engine::ui::Toggle>();
  auto knob = engine::ui::CreateUIObject("Knob", track->transform());
  return engine::Ref(knob->AddComponent<shell::SwitchToggle>());
}

inline engine::Handle<engine::ui::Button> TestButton(engine::Transform* parent, const std::string& name) {
  auto object = engine::ui::CreateUIObject(name, parent);
  return engine::Ref(object->AddComponent<engine::ui::Button>());
}

inline void RegisterSettingsTemplates() {
  engine::Templates::Register("Windows/SettingsWindow", [] {
    auto root = engine::ui::CreateUIObject("Windows/SettingsWindow");
    auto* w = root->AddComponent<shell::SettingsWindow>();
    auto* t = root->transform();
    w->m_showCompletedToggle = TestSwitch(t, "Completed");
    w->m_backupMyWorksToggle = TestSwitch(t, "Backup");
    w->m_vibroColorToggle = TestSwitch(t, "VibroColor");
    w->m_vibroErrorToggle = TestSwitch(t, "VibroError");
    w->m_vibroFinishColorToggle = TestSwitch(t, "VibroFinish");
    w->m_aboutButton = TestButton(t, "About");
    w->m_closeButton = TestButton(t, "Close");
    auto group = engine::ui::CreateUIObject("Group", t);
    w->m_abNewsGroupText = engine::Ref(group->AddComponent<engine::ui::Text>());
    auto rows = engine::ui::CreateUIObject("Rows", t);
    w->m_transformContainer = engine::Ref(rows->transform());
    // Row and line go in by name, not by handle; both names are registered further down in this
    // function.
    w->m_settingsButtonTemplate = kTestRow;
    w->m_separatorTemplate = kTestLine;
    return root;
  });
  engine::Templates::Register(kTestRow, [] {
    auto row = engine::ui::CreateUIObject(kTestRow);
    auto* b = row->AddComponent<shell::SettingsButton>();
    b->m_button = engine::Ref(row->AddComponent<engine::ui::Button>());
    auto label = engine::ui::CreateUIObject("Label", row->transform());
    b->m_text = engine::Ref(label->AddComponent<engine::ui::Text>());
    // The row leaves its factory inactive and stays hidden until something activates it.
    row->SetActive(false);
    return row;
  });
  engine::Templates::Register(kTestLine, [] {
    auto line = engine::ui::CreateUIObject(kTestLine);
    line->SetActive(false);
    return line;
  });
  engine::Templates::Register("Windows/AboutWindow", [] {
    auto root = engine::ui::CreateUIObject("Windows/AboutWindow");
    auto* w = root->AddComponent<shell::AboutWindow>();
    auto* t = root->transform();
    w->m_closeButton = TestButton(t, "Close");
    w->m_doneButton = TestButton(t, "Done");
    w->m_moreGamesButton = TestButton(t, "MoreGames");
    w->m_visitNuvelo = TestButton(t, "Visit");
    w->m_nuveloOnFacebook = TestButton(t, "Facebook");
    w->m_termsOfServiceButton = TestButton(t, "Terms");
    w->m_privacyPolicy = TestButton(t, "Privacy");
    w->m_privacySettings = TestButton(t, "PrivacySettings");
    auto version = engine::ui::CreateUIObject("Version", t);
    w->m_versionText = engine::Ref(version->AddComponent<engine::ui::Text>());
    return root;
  });
}

class SettingsTest : public ShellSceneTest {
 protected:
  void SetUp() override {
    ShellSceneTest::SetUp();
    // Made before StartApp, so that device calls during the start reach the fake as well.
    m_platform.emplace();
    // Each flag opens another path in the windows: developer rows, the content reset and the
    // mailed log. Tests that need one turn it on themselves.
    m_config.SimpleDebug = false;
    m_config.ClearCashInMore = false;
    m_config.IsLogInFile = false;
    RegisterSettingsTemplates();
    StartApp();
  }
  // Undoes SetUp in reverse, with the fake going before the base's own tear-down. A template added
  // to RegisterSettingsTemplates needs its name in this list too.
  void TearDown() override {
    for (const char* n : {"Windows/SettingsWindow", "Windows/AboutWindow", kTestRow, kTestLine})
      engine::Templates::Unregister(n);
    m_platform.reset();
    ShellSceneTest::TearDown();
  }

  native::testing::FakeHost& host() { return *m_platform->Host(); }

  // Opens the settings window and runs the frame of its deferred set-up.
  shell::SettingsWindow* OpenSettings() {
    auto* w = windows()->OpenWindow<shell::SettingsWindow>();
    // Flags and settings meant to shape the window must be set before this call.
    m_frames->RunFrames(2);
    return w;
  }
  // The last opened window is the top one. Null means that nothing is open or that another kind of
  // window is on top.
  shell::AboutWindow* TopAbout() {
    auto open = windows()->OpenedWindows();
    return open.empty() ? nullptr : dynamic_cast<shell::AboutWindow*>(open.back());
  }
  // A tap on a switch: its control flips.
  void Flip(const engine::Handle<shell::SwitchToggle>& knob) {
    // Goes through the control, not through the setting, so the window's change handlers run as
    // they do for a player.
    auto* toggle = knob->transform()->parent()->gameObject()->GetComponent<engine::ui::Toggle>();
    toggle->SetIsOn(!toggle->isOn());
  }
  static bool IsOn(const engine::Handle<shell::SwitchToggle>& knob) { return knob->IsOn(); }

  std::size_t Calls(std::string_view className, std::string_view member) { return host().Count(className, member); }

  // Optional, so that it is created and destroyed inside SetUp and TearDown and not with the
  // fixture object.
  std::optional<platform::testing::FakeShellPlatform> m_platform;
};

}  // namespace shell_test
