/*
 * Turns a button click into a deep-link call: Awake caches the button, Start subscribes to it,
 * OnDestroy drops the subscription and OnClick picks the link.
 */
#include "shell/open_url.h"

#include "core/ddebug.h"
#include "platform/wrapper_plugins.h"

namespace shell {

void OpenLink(const std::string& url) {
  if (url.empty()) {
    core::DDebug::LogError("OpenUrl: no link to open");
    return;
  }
  platform::WrapperPlugins::OpenDeepLink(url);
}

void OpenUrl::Awake() { m_joinButton = engine::Ref(gameObject()->GetComponent<engine::ui::Button>()); }

void OpenUrl::Start() {
  if (auto* button = m_joinButton.get()) m_click = button->onClick.Subscribe([this] { OnClick(); });
}

void OpenUrl::OnDestroy() { m_click.Reset(); }

void OpenUrl::OnClick() {
  // With the flag set but the app absent, m_url is the fallback.
  if (m_isFacebook && platform::WrapperPlugins::IsPackageInstalled(kFacebookApp))
    OpenLink(m_facebookLink);
  else
    OpenLink(m_url);
}

}  // namespace shell
