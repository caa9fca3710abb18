#pragma once
// The consent screens: the terms and ads screens (full screens) and the
// three consent dialogs. Each fills its texts when first shown, logging
// each with the prefix "GDPR_Text "; their templates set the parts.

#include <functional>
#include <string>

#include "core/world_value.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/toggle_group.h"
#include "platform/dialog_window.h"
#include "platform/gdpr_screen_base.h"

namespace platform {

// The reference resolution of a consent template.
class GDPRWindowInfo : public engine::Component {
 public:
  engine::Vector2 m_size{1125, 2436};
  engine::Vector2 Size() const { return m_size; }
};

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

class GdprTermsScreen : public GdprAcceptScreen {
 public:
  void OnInit() override;
  // Deactivates 0.1 s later.
  void Hide() override;

 protected:
  void OnMessageClick(const std::string& linkId) override;

 private:
  engine::Task<void> HideLater();
};

class GdprAdsMainScreen : public GdprAcceptScreen {
 public:
  void OnInit() override;
  // Slides in from the right over 0.1 s.
  void Show() override;

 protected:
  void OnMessageClick(const std::string& linkId) override;

 private:
  engine::Task<void> SlideIn();
};

class GdprTermsOptionsScreen : public DialogWindow {
 public:
  engine::Handle<engine::ui::Button> m_closeButton;
  engine::Handle<engine::ui::Text> m_closeText;
  void OnInit() override;

 private:
  engine::Subscription m_close;
};

class GdprAdsIntermediateScreen : public DialogWindow {
 public:
  engine::Handle<engine::ui::Text> m_preferencesText, m_moreText, m_backText;
  engine::Handle<engine::ui::Button> m_preferencesButton, m_moreButton, m_backButton;
  void OnInit() override;

 private:
  engine::Subscriptions m_presses;
};

class GdprAdsPreferencesScreen : public DialogWindow {
 public:
  // The toggle's value, kept for the run.
  static inline core::WorldValue<struct GdprAdsPreferencesStateTag, bool> State{false};

  engine::Handle<engine::ui::Text> m_saveText, m_backText, m_toggleText, m_notesText;
  engine::Handle<engine::ui::Button> m_saveButton, m_backButton;
  engine::Handle<engine::ui::Toggle> m_toggle;
  void OnInit() override;
  void Show() override;

 private:
  engine::Subscriptions m_presses;
};

}  // namespace platform
