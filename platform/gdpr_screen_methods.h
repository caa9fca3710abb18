/*
 * Supplies each consent screen with its wording and button hooks through one stateless struct of
 * static functions. A screen's OnInit reads the texts to fill its labels and binds its buttons to
 * the hooks, so wording can change here without touching the screen code.
 */
#pragma once
// The consent screens' texts and press hooks: fixed texts, the two messages
// with their links read from JSON, and hooks that do nothing.

#include <string>

#include "platform/nuve_text_with_links.h"

namespace platform {

struct GdprTermsScreenMethods {
  static std::string GetTitle() { return "Terms"; }
  // Serves as a localisation key: GdprAcceptScreen::BindAccept looks it up and shows the key
  // itself only when there is no LocalizationManager. The title, by contrast, is shown as it
  // stands.
  static std::string GetAcceptText() { return "Accept"; }
  static NuveTextWithLinks GetTermsMessageWithUrls();
  static void OnAcceptPressed() {}
};

struct GdprAdsMainScreenMethods {
  static std::string GetTitle() { return "Personalize your Experience"; }
  // Looked up as a localisation key too, so a new wording here needs a matching entry in the
  // localisation data.
  static std::string GetAcceptText() { return "Accept"; }
  static NuveTextWithLinks GetAdsExperienceMainMessageWithUrls();
  static void OnAcceptPressed() {}
};

struct GdprTermsOptionsScreenMethods {
  static std::string GetCloseText() { return "Close"; }
  static std::string GetMessage() { return ""; }
  static void OnClosePressed() {}
};

struct GdprAdsIntermediateScreenMethods {
  static std::string GetText() { return "Terms"; }
  static std::string GetMessage() { return ""; }
  static void OnPreferencesPressed() {}
  static void OnMorePressed() {}
  static void OnBackPressed() {}
};

struct GdprAdsPreferencesScreenMethods {
  static std::string GetText() { return "Terms"; }
  static std::string GetMessage() { return ""; }
  static bool GetIsPreferencesPersonalized() { return true; }
  static void OnSavePressed() {}
  static void OnBackPressed() {}
};

}  // namespace platform
