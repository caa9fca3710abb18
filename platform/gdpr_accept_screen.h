#pragma once
// GdprAcceptScreen: the base of the two full consent screens, with their
// accept button; and what a tapped link of their messages does.

#include <functional>
#include <string>

#include "engine/event.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "platform/gdpr_screen_base.h"

namespace platform {

// The maker's web pages that the consent messages' links open.
inline constexpr const char* kMakerTermsPage = "https://www.nuvelo.com/terms";
inline constexpr const char* kMakerPrivacyPage = "https://www.nuvelo.com/privacy";

// What a consent message's link does: a link naming "options" opens
// `optionsDialog` through the bridge; any other opens the maker's terms page
// (a link naming "terms") or privacy page in the browser.
void OpenConsentLink(const std::string& linkId, void (*optionsDialog)());

// A full consent screen with one accept button; disabling it marks the
// screen disabled.
class GdprAcceptScreen : public GdprScreenBase {
 public:
  engine::Handle<engine::ui::Button> m_acceptButton;
  engine::Handle<engine::ui::Text> m_acceptText;

  void DisableButton() override;

 protected:
  // Shows the localised accept text and binds the button.
  void BindAccept(const std::string& text, std::function<void()> press);

 private:
  engine::Subscription m_accept;
};

}  // namespace platform
