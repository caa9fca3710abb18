// The analytics and consent wiring of zelvo's start, and the consent
// screens built from the app's templates. With ZELVO_CONSENT_SHOTS set to a
// folder, each screen is also written there as a PNG.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "app/composition.h"
#include "engine/object.h"
#include "engine/ui/canvas.h"
#include "native/testing/fake_host.h"
#include "platform/event_manager.h"
#include "platform/gdpr_manager.h"
#include "platform/gdpr_window_info.h"
#include "platform/gdpr_accept_screen.h"
#include "platform/gdpr_terms_screen.h"
#include "platform/gdpr_ads_main_screen.h"
#include "platform/gdpr_terms_options_screen.h"
#include "platform/gdpr_ads_intermediate_screen.h"
#include "platform/gdpr_ads_preferences_screen.h"
#include "platform/maker_wrapper.h"
#include "platform/nuve_gdpr_native_bridge.h"
#include "platform/open_hyperlinks.h"
#include "shell/main_manager.h"
#include "shell/shell_hooks.h"
#include "tests/app/game_boot_support.h"

namespace {

using platform::NuveGdprNativeBridge;

// Hides the base Boot with one that also waits for consent, so the tests can use the consent
// manager and its screens as soon as it returns.
class ConsentBoot : public app_test::GameBoot {
 protected:
  ConsentBoot() : GameBoot("zelvo-consent", "ZELVO_CONSENT_SHOTS") {}

  // The controller's start-up initialises the consent layer.
  shell::MainManager* Boot() {
    game_.emplace(app());
    if (!game_->Started()) return nullptr;
    // The condition needs both the controller and the accepted consent. The result of the wait is
    // not looked at: after 600 frames without consent the controller is still returned, which is
    // why the first test checks Accepted itself.
    zelvo_test::RunFramesSettled(
        frames(), app(), [] { return shell::MainManager::Instance() != nullptr && platform::GdprManager::Accepted; },
        600);
    return shell::MainManager::Instance();
  }
};

TEST_F(ConsentBoot, TheStartGrantsConsentAndWiresTheHubAndTheScreenTracker) {
  shell::MainManager* controller = Boot();
  ASSERT_NE(controller, nullptr);
  auto* hub = platform::EventManager::Instance();
  ASSERT_NE(hub, nullptr);
  // The event hub is a component on the controller's own object, so the two share a lifetime.
  EXPECT_EQ(hub->gameObject(), controller->gameObject());
  EXPECT_TRUE(platform::GdprManager::Accepted);
  auto* consent = platform::GdprManager::Instance();
  ASSERT_NE(consent, nullptr);
  EXPECT_EQ(consent->Canvas()->sortingOrder(), 1000);

  // Events reach the SDK stand-in's file at once.
  platform::EventManager::SettingsAction("tutorial");
  // No frame runs between the event and this read, so the line has to be written out during the
  // call itself.
  std::ifstream in(dataDir() / "analytics.jsonl");
  const std::string lines{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Looks for a fragment of the whole file, so other events and further fields on the line do not
  // matter.
  EXPECT_NE(lines.find(R"("event":"moreTab_action","params":{"action":"tutorial"})"), std::string::npos) << lines;

  // The windows' reports reach the screen statistics.
  auto host = native::testing::FakeHost::Install();
  shell::ShellHooks::SetActiveScreen(platform::ScreenId::more);
  // The fake host went in after the start-up, so the count of one covers this report and none of
  // the calls made while booting.
  ASSERT_EQ(host->Count(platform::maker::kWrapper, platform::maker::method::kSetActiveScreen), 1u);
  EXPECT_EQ(host->CallsTo(platform::maker::kWrapper, platform::maker::method::kSetActiveScreen)[0].args.at(0),
            native::Value(std::string("more")));
}

TEST_F(ConsentBoot, ConsentScreensOpenFromTheirTemplatesWithTheirTexts) {
  ASSERT_NE(Boot(), nullptr);
  auto* consent = platform::GdprManager::Instance();
  ASSERT_NE(consent, nullptr);

  // Calling the bridge's callback directly stands for the native side asking for the screen. The
  // two full screens are then read through their own accessors, the dialogs further down through
  // CurrentWindow.
  NuveGdprNativeBridge::ShowTermsScreenCallback();
  // The cast gives null both when no screen opened and when one of another type did.
  auto* terms = dynamic_cast<platform::GdprTermsScreen*>(consent->TermsScreen());
  ASSERT_NE(terms, nullptr);
  // An ASSERT rather than an EXPECT, because the next lines dereference these members.
  ASSERT_TRUE(terms->_title && terms->_message && terms->m_acceptButton && terms->m_acceptText);
  EXPECT_EQ(terms->_title->text(), "Terms");
  EXPECT_EQ(terms->m_acceptText->text(), "Accept");
  EXPECT_EQ(terms->_message->Label()->links().size(), 1u);
  Shot("consent_terms.png");
  terms->DisableButton();
  // Disabling has to show in two places: the button stops taking input and the screen reports
  // itself disabled.
  EXPECT_FALSE(terms->m_acceptButton->interactable());
  EXPECT_TRUE(terms->IsDisabled());

  NuveGdprNativeBridge::ShowAdsExperienceMainScreenCallback();
  auto* ads = dynamic_cast<platform::GdprAdsMainScreen*>(consent->AdsScreen());
  ASSERT_NE(ads, nullptr);
  ASSERT_TRUE(ads->_title && ads->_message && ads->m_acceptButton);
  // This time passes in each run, while Shot returns at once unless the folder variable is set.
  frames().Advance(0.2);
  Shot("consent_ads.png");

  // Closes the ads screen, the last one opened, before the dialogs begin.
  consent->CloseLastScreen();
  NuveGdprNativeBridge::ShowTermsOptionsScreenCallback();
  auto* options = dynamic_cast<platform::GdprTermsOptionsScreen*>(consent->CurrentWindow());
  ASSERT_NE(options, nullptr);
  ASSERT_TRUE(options->m_panel && options->m_background && options->m_closeButton);
  EXPECT_EQ(options->m_closeText->text(), "Close");
  frames().Advance(0.2);
  Shot("consent_dialog_options.png");

  // The options dialog is still open here. The new dialog must become the current window over it,
  // and the preferences dialog below does the same in turn.
  NuveGdprNativeBridge::ShowAdsExperienceIntermediateScreenCallback();
  auto* inter = dynamic_cast<platform::GdprAdsIntermediateScreen*>(consent->CurrentWindow());
  ASSERT_NE(inter, nullptr);
  ASSERT_TRUE(inter->m_preferencesButton && inter->m_moreButton && inter->m_backButton);
  frames().Advance(0.2);
  Shot("consent_dialog_ads_inter.png");

  NuveGdprNativeBridge::ShowAdsAdvertisingPreferenceScreenCallback();
  auto* prefs = dynamic_cast<platform::GdprAdsPreferencesScreen*>(consent->CurrentWindow());
  ASSERT_NE(prefs, nullptr);
  ASSERT_TRUE(prefs->m_toggle && prefs->m_saveButton && prefs->m_backButton);
  // Nothing has touched the toggle yet, so this is the state its template and opening give it.
  EXPECT_TRUE(prefs->m_toggle->isOn());
  frames().Advance(0.2);
  Shot("consent_dialog_ads_pref.png");
}

}  // namespace
