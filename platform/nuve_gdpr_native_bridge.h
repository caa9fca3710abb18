#pragma once
// NuveGdprNativeBridge: the native consent screens' callbacks into the app,
// seven slots that the consent manager binds; each entry point invokes its
// slot when set. On this platform the native side never calls them, and the
// initialisation and link entry points do nothing.

#include <functional>
#include <string>

#include "platform/nuve_text_with_links.h"

namespace platform {

struct NuveGdprNativeBridge {
  using Action = std::function<void()>;
  struct Slots {
    Action ShowTermsScreen;
    Action ShowTermsOptionsScreen;
    Action ShowAdsExperienceMainScreen;
    Action ShowAdsExperienceIntermediateScreen;
    Action ShowAdsAdvertisingPreferenceScreen;
    Action CloseCurrentScreen;
    Action GdprFinished;
  };
  // The current App's slots.
  static Slots& Callbacks();

  static void ShowTermsScreenCallback();
  static void ShowTermsOptionsScreenCallback();
  static void ShowAdsExperienceMainScreenCallback();
  static void ShowAdsExperienceIntermediateScreenCallback();
  static void ShowAdsAdvertisingPreferenceScreenCallback();
  static void CloseCurrentScreenCallback();
  static void GdprFinishedCallback();

  static void Initialize() {}
  static void InitializeIOS() {}
  static void LinkPressed(const std::string& key) { (void)key; }

  static NuveTextWithLinks GetTextWithLinks(const std::string& value) { return NuveTextWithLinks::FromJson(value); }
  // The maker's privacy settings (the wrapper's ShowPrivacyPolicy).
  static void ShowPrivacySettings();
};

}  // namespace platform
