#pragma once
// GdprManager: the consent gate. Initialize (once, at start-up) binds the
// native consent bridge's slots and records consent at once (Accepted),
// which analytics waits for. The consent screens open only through the
// bridge's callbacks: the terms and ads screens of the template
// "gdpr_ios_common" and the dialogs "dialog_window_options",
// "dialog_window_ads_inter" and "dialog_window_ads_pref", each under the
// manager's canvas. Main thread only.

#include "core/world_value.h"
#include "engine/object.h"
#include "engine/ui/canvas.h"
#include "platform/gdpr_screen_base.h"

namespace platform {

class GdprManager : public engine::Component {
 public:
  // Consent granted; false at the start of every run, never stored.
  static inline core::WorldValue<struct GdprAcceptedTag, bool> Accepted{false};
  // The terms screen has been shown.
  static inline core::WorldValue<struct GdprShownTag, bool> IsGdprShown{false};

  static GdprManager* Instance();

  // Shown when consent finishes.
  engine::Handle<engine::GameObject> m_blockPanel;

  void Initialize();
  // The maker's privacy settings.
  static void ShowPrivacySettings();

  void ShowTermsScreen();
  void ShowAdsExperienceMainScreen();
  void ShowTermsOptionsScreen();
  void ShowAdsExperienceIntermediateScreen();
  void ShowAdsAdvertisingPreferenceScreen();
  void GdprFinished();
  void CloseCurrentScreen() {}
  void CloseLastScreen();

  GdprScreenBase* CurrentScreen() const { return m_currentScreen.get(); }
  // Stores the screen and shows it when there is one.
  void SetCurrentScreen(GdprScreenBase* screen);
  GdprScreenBase* CurrentWindow() const { return m_currentWindow.get(); }
  GdprScreenBase* TermsScreen() const { return m_termsScreen.get(); }
  GdprScreenBase* AdsScreen() const { return m_adsScreen.get(); }
  engine::ui::Canvas* Canvas() const { return m_canvas.get(); }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void CreateGdprScreen();
  void HideCurrentWindow();
  void ShowWindow(const char* templateName);

  engine::Handle<engine::ui::Canvas> m_canvas;
  engine::Handle<GdprScreenBase> m_termsScreen, m_adsScreen;
  engine::Handle<GdprScreenBase> m_termsOptionsWindow, m_adsIntermediateWindow, m_adsPreferencesWindow;
  engine::Handle<GdprScreenBase> m_currentScreen, m_currentWindow;
};

}  // namespace platform
