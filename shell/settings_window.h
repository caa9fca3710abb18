#pragma once
// SettingsWindow: the "more" screen, a window of the window manager,
// cached and reused between openings. Its switches show and set the
// player's settings (hide completed pictures, cloud backup, three
// vibration switches); its rows open the tutorial, the support desk (a
// press held past 7 s mails the diagnostics log when the log file is on),
// the app's share sheet and the about window. Development builds with the
// debug flag add the developer rows.
//
// Every listener an opening adds ends when the window closes, however it
// closes (its own Close, the back key, the about window's done button), so
// a cached window carries none into its next opening. Switches moved to
// show stored settings (on activation, or after the cloud backup applied
// settings) are not changes of the player's: they stamp no change time,
// play no sound and send no analytics.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/core_hooks.h"
#include "core/extensions.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/task.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "shell/base_window.h"
#include "shell/settings_button.h"
#include "shell/switch_toggle.h"

namespace shell {

// What the settings window asks of the catalogue and the machine. Every
// member has a desktop default; the composition root fills them.
struct SettingsHooks : core::WorldHooks<SettingsHooks> {
  // Whether the network is reachable. Default: the engine's reachability.
  std::function<bool()> isInternetAvailable;
  // Deletes every downloaded picture file and server cache and fetches the
  // catalogue, news and texts again. Default: nothing.
  std::function<engine::Task<void>()> clearAllAndLoadNew;
  // The keys of the catalogue's bonus pictures, in catalogue order.
  // Default: none.
  std::function<engine::Task<std::vector<std::string>>()> bonusImageKeys;
  // Puts a text on the system clipboard. Default: a warning.
  std::function<void(const std::string&)> setClipboard;

  SettingsHooks();

  template <class V>
  void Members(V&& v) {
    v("isInternetAvailable", isInternetAvailable);
    v("clearAllAndLoadNew", clearAllAndLoadNew);
    v("bonusImageKeys", bonusImageKeys);
    v("setClipboard", setClipboard);
  }
};

class SettingsWindow : public BaseWindow {
 public:
  static constexpr const char* ClassName = "SettingsWindow";
  // The support button held longer than this mails the log; a hold within
  // kSupportLogTolerance of it counts as exactly this long.
  static constexpr double kSupportLogSeconds = 7.0;
  static constexpr double kSupportLogTolerance = 1e-4;
  static constexpr const char* kNewsTest = "ab_news_test";
  static constexpr const char* kShareText = "Jigsaw puzzles are stunning with Tilvane!";
  static constexpr const char* kStoreLink = "https://play.google.com/store/apps/details?id=com.nuvelo.zelvo";
  static constexpr const char* kBonusLink = "zelvocoloring://bonus?id=";
  static constexpr const char* kBonusBanner = "banner_04";
  static constexpr const char* kDeepLinkMethod = "OnOpenWithUrlNative";

  // ---- set by the template ----
  engine::Handle<SwitchToggle> m_showCompletedToggle;    // on: completed pictures hidden
  engine::Handle<SwitchToggle> m_backupMyWorksToggle;    // the cloud backup
  engine::Handle<SwitchToggle> m_vibroColorToggle;
  engine::Handle<SwitchToggle> m_vibroErrorToggle;
  engine::Handle<SwitchToggle> m_vibroFinishColorToggle;
  engine::Handle<engine::ui::Text> m_abNewsGroupText;    // the news test's group (developer)
  std::string m_settingsButtonTemplate;                  // a developer row
  std::string m_separatorTemplate;                       // the line between rows
  engine::Handle<engine::Transform> m_transformContainer;  // where developer rows go
  engine::Handle<engine::ui::Button> m_aboutButton;
  engine::Handle<engine::ui::Button> m_closeButton;

  std::vector<SettingsButtonInfo> m_settingsButtonInfos;
  std::vector<engine::Handle<SettingsButton>> m_settingsButtons;

  // The draws of the developer tools (a count, the shuffle).
  std::shared_ptr<core::Random> m_random = std::make_shared<core::Random>();

  WindowType Type() const override { return WindowType::SettingsWindow; }
  platform::ScreenId GetScreen() const override { return platform::ScreenId::more; }
  void Init() override;
  void BeforeClosed() override;

  virtual void PrepareDebugButtonInfos();
  virtual void PrepareDebugButtons();

  // ---- the template's controls ----
  void Help_HowToPlay();
  void UISupportPointerDown();
  void UISupportPointerUp();
  void UISupportPointerExit();
  void Help_ShareApp();
  void ClearCash();
  void UIChangeAbNewsGroup();
  void UIGetTestBonusImages();
  void UITestFabricCrash();

  // The switches set from the stored settings.
  void OnUpdatedSettings();

  // ---- inspection ----
  bool SupportPressing() const { return m_supportPressing; }
  bool ListenersActive() const { return !m_openListeners.Empty(); }

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  engine::Task<void> DeferredInit(unsigned opening);
  engine::Task<void> UpdateSettingsNextFrame();
  // Adds a switch's listener for this opening.
  void Listen(const engine::Handle<SwitchToggle>& toggle, void (SettingsWindow::*handler)(bool));
  // Shows a stored setting on a switch without running its handler.
  void ShowStored(const engine::Handle<SwitchToggle>& toggle, bool value);
  void ReleaseListeners();

  void OnShowCompleted(bool value);
  void OnVibroColor(bool value);
  void OnVibroError(bool value);
  void OnVibroFinishColor(bool value);
  void OnBackupChanged(bool value);
  engine::Task<void> OnBackup(bool value);
  void OnClickAboutButtonHandler();
  // The change time of a setting the player changed, and the click sound.
  static void StampChange();

  void ShowSupportDesk();
  engine::Task<void> ContentReset();
  engine::Task<void> GetTestBonusImages();
  engine::Task<void> GetBonusLink();
  // Draws 1..5 bonus keys from `keys` (shuffled first when asked).
  std::vector<std::string> DrawBonusKeys(std::vector<std::string> keys, bool shuffle);
  void ShowNewsGroup();

  bool m_supportPressing = false;
  double m_timeSupportPointerDown = -1;  // game time of the press; -1 idle
  bool m_showingStored = false;          // switches are moved to show stored settings
  bool m_open = false;
  unsigned m_opening = 0;                // counts openings; a late set-up of an old one does nothing
  engine::Subscriptions m_openListeners; // added by an opening's set-up, ended at its close
  engine::Subscription m_cloudSettings;
};

// The tablet's settings window: the same window on the tablet template.
class SettingsWindowForPad : public SettingsWindow {
 public:
  static constexpr const char* ClassName = "SettingsWindowForPad";
};

}  // namespace shell
