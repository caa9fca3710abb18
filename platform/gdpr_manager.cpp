/*
 * Puts consent screens and dialogs on the canvas when the native bridge asks for them. Initialize
 * must run first, since it fills the bridge's callback slots with the Show methods below. The two
 * full screens come from one template and are reused through m_currentScreen, while each dialog is
 * instantiated anew by ShowWindow and tracked in m_currentWindow; showing either kind first hides
 * the dialog that was open.
 */
#include "platform/gdpr_manager.h"

#include "core/ddebug.h"
#include "engine/templates.h"
#include "engine/ui/canvas_scaler.h"
#include "platform/gdpr_window_info.h"
#include "platform/gdpr_accept_screen.h"
#include "platform/gdpr_terms_screen.h"
#include "platform/gdpr_ads_main_screen.h"
#include "platform/gdpr_terms_options_screen.h"
#include "platform/gdpr_ads_intermediate_screen.h"
#include "platform/gdpr_ads_preferences_screen.h"
#include "platform/nuve_gdpr_native_bridge.h"

namespace platform {

GdprManager* GdprManager::Instance() { return core::WorldInstance<GdprManager>().get(); }

void GdprManager::Awake() {
  core::WorldInstance<GdprManager>() = engine::Ref(this);
  m_canvas = engine::Ref(gameObject()->GetComponent<engine::ui::Canvas>());
}

void GdprManager::OnDestroy() {
  NuveGdprNativeBridge::Callbacks() = {};
  // A later Awake puts its own manager in the slot, so only the current holder clears it.
  if (core::WorldInstance<GdprManager>() == this) core::WorldInstance<GdprManager>().reset();
}

void GdprManager::Initialize() {
  auto self = engine::Ref(this);
  auto bind = [self](void (GdprManager::*op)()) {
    // The callback outlives this call and may come after the manager is gone, so it holds a
    // reference and does nothing when that yields null.
    return [self, op] {
      if (auto* manager = self.get()) (manager->*op)();
    };
  };
  auto& slots = NuveGdprNativeBridge::Callbacks();
  slots.ShowTermsScreen = bind(&GdprManager::ShowTermsScreen);
  slots.ShowTermsOptionsScreen = bind(&GdprManager::ShowTermsOptionsScreen);
  slots.ShowAdsExperienceMainScreen = bind(&GdprManager::ShowAdsExperienceMainScreen);
  slots.ShowAdsAdvertisingPreferenceScreen = bind(&GdprManager::ShowAdsAdvertisingPreferenceScreen);
  slots.ShowAdsExperienceIntermediateScreen = bind(&GdprManager::ShowAdsExperienceIntermediateScreen);
  slots.GdprFinished = bind(&GdprManager::GdprFinished);
  slots.CloseCurrentScreen = bind(&GdprManager::CloseCurrentScreen);
  Accepted = true;
  // Second try, for when Awake found no canvas.
  if (!m_canvas) m_canvas = engine::Ref(gameObject()->GetComponent<engine::ui::Canvas>());
  if (auto* canvas = m_canvas.get()) canvas->SetSortingOrder(1000);
}

void GdprManager::ShowPrivacySettings() { NuveGdprNativeBridge::ShowPrivacySettings(); }

void GdprManager::SetCurrentScreen(GdprScreenBase* screen) {
  m_currentScreen = engine::Ref(screen);
  if (screen) screen->Show();
}

void GdprManager::CreateGdprScreen() {
  // The screens are made on first need; once both are set, later calls return here and keep the
  // same objects.
  if (m_termsScreen && m_adsScreen) return;
  engine::Transform* parent = m_canvas ? m_canvas->gameObject()->transform() : gameObject()->transform();
  auto root = engine::Instantiate("gdpr_ios_common", parent);
  if (!root) {
    core::DDebug::LogError("GdprManager: no template gdpr_ios_common");
    return;
  }
  m_termsScreen = engine::Ref(static_cast<GdprScreenBase*>(root->GetComponentInChildren<GdprTermsScreen>(true)));
  if (auto* second = root->GetChild(1))
    m_adsScreen = engine::Ref(static_cast<GdprScreenBase*>(second->GetComponentInChildren<GdprAdsMainScreen>(true)));
  // Takes the scaler's reference resolution from the template; if the template has no
  // GDPRWindowInfo or the canvas no scaler, it stays unchanged.
  if (auto* info = root->GetComponent<GDPRWindowInfo>())
    if (auto* scaler = m_canvas ? m_canvas->gameObject()->GetComponent<engine::ui::CanvasScaler>() : nullptr)
      scaler->referenceResolution = info->Size();
}

void GdprManager::HideCurrentWindow() {
  if (auto* window = m_currentWindow.get()) window->Hide();
}

void GdprManager::ShowTermsScreen() {
  CreateGdprScreen();
  HideCurrentWindow();
  SetCurrentScreen(m_termsScreen.get());
  IsGdprShown = true;
}

void GdprManager::ShowAdsExperienceMainScreen() {
  CreateGdprScreen();
  HideCurrentWindow();
  // Show slides the ads screen in, so calling it again for the screen already current would replay
  // the animation.
  if (m_currentScreen.get() != m_adsScreen.get()) SetCurrentScreen(m_adsScreen.get());
}

void GdprManager::ShowWindow(const char* templateName) {
  HideCurrentWindow();
  engine::Transform* parent = m_canvas ? m_canvas->gameObject()->transform() : gameObject()->transform();
  auto object = engine::Instantiate(templateName, parent);
  auto* window = object ? object->GetComponent<GdprScreenBase>() : nullptr;
  if (!window) {
    core::DDebug::LogError(std::string("GdprManager: no consent dialog in the template ") + templateName);
    // An object without a GdprScreenBase could not be hidden through m_currentWindow, so it is
    // destroyed rather than left on the canvas.
    if (object) engine::Destroy(object.get());
    return;
  }
  window->Show();
  m_currentWindow = engine::Ref(window);
}

void GdprManager::ShowTermsOptionsScreen() {
  ShowWindow("dialog_window_options");
  m_termsOptionsWindow = m_currentWindow;
}

void GdprManager::ShowAdsExperienceIntermediateScreen() {
  ShowWindow("dialog_window_ads_inter");
  m_adsIntermediateWindow = m_currentWindow;
}

void GdprManager::ShowAdsAdvertisingPreferenceScreen() {
  ShowWindow("dialog_window_ads_pref");
  m_adsPreferencesWindow = m_currentWindow;
}

void GdprManager::GdprFinished() {
  Accepted = true;
  if (auto* panel = m_blockPanel.get()) panel->SetActive(true);
}

void GdprManager::CloseLastScreen() {
  // Hides the full screen only; a dialog in m_currentWindow stays, and m_currentScreen is not
  // reset here.
  if (auto* screen = m_currentScreen.get()) screen->Hide();
}

}  // namespace platform
