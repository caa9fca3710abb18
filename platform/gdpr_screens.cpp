// The consent screens. Each fills its texts when first shown, logging each
// with the prefix "GDPR_Text "; their templates set the parts.

#include "platform/gdpr_window_info.h"
#include "platform/gdpr_accept_screen.h"
#include "platform/gdpr_terms_screen.h"
#include "platform/gdpr_ads_main_screen.h"
#include "platform/gdpr_terms_options_screen.h"
#include "platform/gdpr_ads_intermediate_screen.h"
#include "platform/gdpr_ads_preferences_screen.h"

#include "core/ddebug.h"
#include "engine/scheduler.h"
#include "engine/time.h"
#include "engine/ui/rect_transform.h"
#include "native/class_names.h"
#include "native/host.h"
#include "platform/gdpr_screen_methods.h"
#include "platform/nuve_gdpr_native_bridge.h"
#include "platform/open_hyperlinks.h"
#include "shell/localization_manager.h"

namespace platform {

namespace {

// Logs before checking the label, so the text appears in the log even when the template leaves
// this label unset.
void SetText(const engine::Handle<engine::ui::Text>& label, const std::string& text) {
  core::DDebug::Log("GDPR_Text " + text);
  if (auto* l = label.get()) l->SetText(text);
}

// The text goes to the label owned by the OpenHyperlinks component, so both the component and its
// label may be absent; the log line is written either way.
void SetMessage(const engine::Handle<OpenHyperlinks>& message, const std::string& text) {
  core::DDebug::Log("GDPR_Text " + text);
  if (auto* m = message.get())
    if (auto* label = m->Label()) label->SetText(text);
}

// Falls back to the key itself when no LocalizationManager exists, so the button still gets a
// readable text.
std::string Localized(const std::string& key) {
  auto* localization = shell::LocalizationManager::Instance();
  return localization ? localization->GetString(key, shell::LocalizationManager::Format::FirstUpper) : key;
}

// The caller must keep the returned subscription. A template without this button gives an empty
// one, which is stored just the same.
engine::Subscription OnPress(const engine::Handle<engine::ui::Button>& button, std::function<void()> press) {
  if (auto* b = button.get()) return b->onClick.Subscribe(std::move(press));
  return {};
}

}  // namespace

void OpenConsentLink(const std::string& linkId, void (*optionsDialog)()) {
  // Tested first, so an id that contains both "options" and "terms" opens the dialog and not the
  // web page.
  if (linkId.find("options") != std::string::npos) {
    optionsDialog();
    return;
  }
  // The search is case-sensitive and privacy is the fallback: "Privacy Policy" contains neither
  // "options" nor "terms", so it opens the privacy page.
  const char* page = linkId.find("terms") != std::string::npos ? kMakerTermsPage : kMakerPrivacyPage;
  native::GetHost()->CallStatic(native::classes::kBrowser, "OpenURL", page);
}

// ---- full screens ----

void GdprAcceptScreen::BindAccept(const std::string& text, std::function<void()> press) {
  // Localised before SetText, so the log shows the text the player sees and not the key.
  SetText(m_acceptText, Localized(text));
  m_accept = OnPress(m_acceptButton, std::move(press));
}

// The flag is set even when there is no button, so IsDisabled tells callers the state without
// looking at the template.
void GdprAcceptScreen::DisableButton() {
  if (auto* b = m_acceptButton.get()) b->SetInteractable(false);
  m_disabled = true;
}

// ---- terms ----

void GdprTermsScreen::OnMessageClick(const std::string& linkId) {
  // The dialog is requested through the bridge's callback, which keeps this screen independent of
  // the manager that opens it.
  OpenConsentLink(linkId, &NuveGdprNativeBridge::ShowTermsOptionsScreenCallback);
}

void GdprTermsScreen::OnInit() {
  // The base step subscribes to the message's links; without this call OnMessageClick would not be
  // reached.
  GdprScreenBase::OnInit();
  SetText(_title, GdprTermsScreenMethods::GetTitle());
  SetMessage(_message, GdprTermsScreenMethods::GetTermsMessageWithUrls().TextWithUrls());
  BindAccept(GdprTermsScreenMethods::GetAcceptText(), [] {
    core::DDebug::Log("accept pressed ");
    GdprTermsScreenMethods::OnAcceptPressed();
  });
}

// Returns at once while the screen stays active for another 0.1 s; callers must not expect it to
// be inactive straight after Hide.
void GdprTermsScreen::Hide() { StartTask(HideLater()); }

engine::Task<void> GdprTermsScreen::HideLater() {
  co_await engine::Seconds(0.1f);
  gameObject()->SetActive(false);
}


// ---- ads ----

void GdprAdsMainScreen::OnMessageClick(const std::string& linkId) {
  // Differs from the terms screen only in the dialog that an "options" link opens.
  OpenConsentLink(linkId, &NuveGdprNativeBridge::ShowAdsExperienceIntermediateScreenCallback);
}

void GdprAdsMainScreen::OnInit() {
  GdprScreenBase::OnInit();
  SetText(_title, GdprAdsMainScreenMethods::GetTitle());
  BindAccept(GdprAdsMainScreenMethods::GetAcceptText(), [] { GdprAdsMainScreenMethods::OnAcceptPressed(); });
  SetMessage(_message, GdprAdsMainScreenMethods::GetAdsExperienceMainMessageWithUrls().TextWithUrls());
}

// The base call comes first, so the texts are filled and the object is active before the slide
// moves it. The slide runs on every Show, not just the first.
void GdprAdsMainScreen::Show() {
  GdprScreenBase::Show();
  StartTask(SlideIn());
}

engine::Task<void> GdprAdsMainScreen::SlideIn() {
  auto* rect = dynamic_cast<engine::ui::RectTransform*>(gameObject()->transform());
  // Without a RectTransform there is nothing to slide, and the screen simply appears where it is.
  if (!rect) co_return;
  auto* parent = dynamic_cast<engine::ui::RectTransform*>(rect->parent());
  // The distance is one parent width, which puts the screen just outside the parent's right edge;
  // with no parent it is 0 and the screen does not move sideways.
  const float w = parent ? parent->rect().width : 0;
  // Both offsets get the same value, so the rectangle is shifted without being stretched.
  rect->SetOffsetMin({w, 0});
  rect->SetOffsetMax({w, 0});
  const engine::Vector2 start = rect->anchoredPosition();
  constexpr float kSeconds = 0.1f;
  const float end = engine::Time::time() + kSeconds;
  while (engine::Time::time() < end) {
    // Runs from 0 to 1 as the time left shrinks. With start.x = 1125 and 0.05 s left, t = 1 - 0.05
    // / 0.1 = 0.5 and x = 1125 * 0.5 = 562.5.
    const float t = 1 - (end - engine::Time::time()) / kSeconds;
    rect->SetAnchoredPosition({start.x * (1 - t), start.y * (1 - t)});
    co_await engine::NextFrame();
  }
  // The last frame inside the loop still has t below 1, so the exact end position is set here.
  rect->SetAnchoredPosition({0, 0});
}


// ---- dialogs ----

void GdprTermsOptionsScreen::OnInit() {
  GdprScreenBase::OnInit();
  SetText(m_closeText, GdprTermsOptionsScreenMethods::GetCloseText());
  SetMessage(_message, GdprTermsOptionsScreenMethods::GetMessage());
  // A single button needs one subscription; the dialogs with several buttons collect theirs in
  // m_presses.
  m_close = OnPress(m_closeButton, [] { GdprTermsOptionsScreenMethods::OnClosePressed(); });
}

void GdprAdsIntermediateScreen::OnInit() {
  GdprScreenBase::OnInit();
  SetText(_title, GdprAdsIntermediateScreenMethods::GetText());
  SetText(m_preferencesText, GdprAdsIntermediateScreenMethods::GetText());
  SetText(m_moreText, GdprAdsIntermediateScreenMethods::GetText());
  SetText(m_backText, GdprAdsIntermediateScreenMethods::GetText());
  SetMessage(_message, GdprAdsIntermediateScreenMethods::GetMessage());
  // Adds to the collection, so all three button subscriptions are held together by the dialog.
  m_presses += OnPress(m_preferencesButton, [] { GdprAdsIntermediateScreenMethods::OnPreferencesPressed(); });
  m_presses += OnPress(m_moreButton, [] { GdprAdsIntermediateScreenMethods::OnMorePressed(); });
  m_presses += OnPress(m_backButton, [] { GdprAdsIntermediateScreenMethods::OnBackPressed(); });
}

void GdprAdsPreferencesScreen::OnInit() {
  GdprScreenBase::OnInit();
  SetText(_title, GdprAdsPreferencesScreenMethods::GetText());
  SetText(m_saveText, GdprAdsPreferencesScreenMethods::GetText());
  SetText(m_backText, GdprAdsPreferencesScreenMethods::GetText());
  SetText(m_toggleText, GdprAdsPreferencesScreenMethods::GetText());
  SetMessage(_message, GdprAdsPreferencesScreenMethods::GetMessage());
  SetText(m_notesText, GdprAdsPreferencesScreenMethods::GetMessage());
  m_presses += OnPress(m_saveButton, [] { GdprAdsPreferencesScreenMethods::OnSavePressed(); });
  m_presses += OnPress(m_backButton, [] { GdprAdsPreferencesScreenMethods::OnBackPressed(); });
  // State is static, so the handler captures nothing and the chosen value stays readable after the
  // dialog is gone.
  if (auto* toggle = m_toggle.get()) m_presses += toggle->onValueChanged.Subscribe([](bool on) { State = on; });
}

void GdprAdsPreferencesScreen::Show() {
  DialogWindow::Show();
  // Every opening starts with the toggle on, whatever the player chose the time before.
  if (auto* toggle = m_toggle.get()) toggle->SetIsOn(true);
  // Written directly as well, so State is true even when the template has no toggle to report a
  // change.
  State = true;
}

}  // namespace platform
