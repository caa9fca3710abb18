#pragma once
// AboutWindow: the app's version, the legal and company links, the consent
// module's privacy settings and the store page of the maker's other apps.
// A window of the window manager, opened from the settings window; its
// close button goes back to the settings window, its done button closes
// both. Its listeners are added once per window object.

#include "engine/event.h"
#include "engine/object.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "shell/base_window.h"

namespace shell {

class AboutWindow : public BaseWindow {
 public:
  static constexpr const char* ClassName = "AboutWindow";

  // Set by the template.
  engine::Handle<engine::ui::Button> m_closeButton;
  engine::Handle<engine::ui::Button> m_doneButton;
  engine::Handle<engine::ui::Button> m_moreGamesButton;
  engine::Handle<engine::ui::Button> m_visitNuvelo;
  engine::Handle<engine::ui::Button> m_nuveloOnFacebook;
  engine::Handle<engine::ui::Button> m_termsOfServiceButton;
  engine::Handle<engine::ui::Button> m_privacyPolicy;
  engine::Handle<engine::ui::Button> m_privacySettings;
  engine::Handle<engine::ui::Text> m_versionText;

  WindowType Type() const override { return WindowType::AboutWindow; }
  platform::ScreenId GetScreen() const override { return platform::ScreenId::about; }

  void OnClickCloseHandler();
  void Help_PrivacyPolicy();
  void Help_EULA();
  void VisitNuveloCom();
  void OpenPrivacySettings();
  void OnMoreGames();
  void OnNuveloFacebook();

  // The version line: the "version" text with the app's version as {0}.
  void ShowVersion();

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void Listen(const engine::Handle<engine::ui::Button>& button, void (AboutWindow::*handler)());
  engine::Subscriptions m_listeners;
  engine::Subscription m_textsUpdated;
};

}  // namespace shell
