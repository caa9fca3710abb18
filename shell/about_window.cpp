/*
 * Connects the buttons of the about window to links, privacy settings and the closing of windows,
 * and fills in the version text. Start makes the subscriptions and shows the version once; a later
 * update of the localized texts shows it again. OnDestroy drops them all, since most handlers
 * refer to this window.
 */
#include "shell/about_window.h"

#include <string>

#include "core/app_paths_config.h"
#include "core/ddebug.h"
#include "core/exception_handler.h"
#include "platform/gdpr_manager.h"
#include "shell/localization_manager.h"
#include "shell/open_url.h"
#include "shell/windows_manager.h"

namespace shell {

using core::AppPathsConfig;

void AboutWindow::Start() {
  Listen(m_closeButton, &AboutWindow::OnClickCloseHandler);
  // Closes all windows, whereas the close button closes only this one.
  if (auto* done = m_doneButton.get()) m_listeners += done->onClick.Subscribe([] {
    if (auto* windows = WindowsManager::Instance()) windows->CloseAll();
  });
  Listen(m_privacyPolicy, &AboutWindow::Help_PrivacyPolicy);
  Listen(m_termsOfServiceButton, &AboutWindow::Help_EULA);
  Listen(m_visitNuvelo, &AboutWindow::VisitNuveloCom);
  Listen(m_privacySettings, &AboutWindow::OpenPrivacySettings);
  Listen(m_moreGamesButton, &AboutWindow::OnMoreGames);
  Listen(m_nuveloOnFacebook, &AboutWindow::OnNuveloFacebook);
  ShowVersion();
  if (auto* localization = LocalizationManager::Instance())
    m_textsUpdated = localization->OnUpdated.Subscribe([this] { ShowVersion(); });
}

void AboutWindow::OnDestroy() {
  // Without this, a click or a text update after destruction would call into a window that is
  // gone.
  m_listeners.Clear();
  m_textsUpdated.Reset();
}

void AboutWindow::Listen(const engine::Handle<engine::ui::Button>& button, void (AboutWindow::*handler)()) {
  // A button that is not present is skipped, so a layout may leave some out.
  if (auto* b = button.get()) m_listeners += b->onClick.Subscribe([this, handler] { (this->*handler)(); });
}

void AboutWindow::ShowVersion() {
  auto* label = m_versionText.get();
  auto* localization = LocalizationManager::Instance();
  if (!label || !localization) return;
  const std::string version = core::CallHook(&core::LogFileHooks::appVersion);
  // With version \"1.2\", both \"Version {0}\" and plain \"Version\" show \"Version 1.2\". The
  // search leaves out the closing brace, so a placeholder with a format part also counts.
  const std::string format = localization->GetString(LocalizeKeys::version);
  // A text without its place for the version (or no text for the key) still shows it.
  if (format.find("{0") == std::string::npos)
    label->SetText(format + " " + version);
  else
    label->SetText(core::FormatComposite(format, {version}));
}

void AboutWindow::OnClickCloseHandler() {
  if (auto* windows = WindowsManager::Instance()) windows->CloseWindow(this, false);
}

void AboutWindow::Help_PrivacyPolicy() { OpenLink(AppPathsConfig::PrivacyUrl); }
void AboutWindow::Help_EULA() { OpenLink(AppPathsConfig::TermsUrl); }
void AboutWindow::VisitNuveloCom() { OpenLink(AppPathsConfig::Nuvelo_com); }
void AboutWindow::OnMoreGames() { OpenLink(AppPathsConfig::NuveloGames); }
void AboutWindow::OnNuveloFacebook() { OpenLink(AppPathsConfig::NuveloFacebook); }

void AboutWindow::OpenPrivacySettings() {
  core::DDebug::Log("OpenPrivacySettings 1");
  platform::GdprManager::ShowPrivacySettings();
}

}  // namespace shell
