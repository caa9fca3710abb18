// Consent: the gate opens at Initialize; the consent screens open only
// through the native bridge's callbacks, from their templates; the texts
// with links.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/templates.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/rect_transform.h"
#include "platform/gdpr_manager.h"
#include "platform/gdpr_window_info.h"
#include "platform/gdpr_accept_screen.h"
#include "platform/gdpr_terms_screen.h"
#include "platform/gdpr_ads_main_screen.h"
#include "platform/gdpr_terms_options_screen.h"
#include "platform/gdpr_ads_intermediate_screen.h"
#include "platform/gdpr_ads_preferences_screen.h"
#include "platform/nuve_gdpr_native_bridge.h"
#include "platform/nuve_text_with_links.h"
#include "platform/open_hyperlinks.h"
#include "tests/platform/platform_support.h"

namespace {

using platform::GdprManager;
using platform::NuveGdprNativeBridge;
using platform::NuveTextWithLinks;
using NuveTextWithLinksTest = platform_test::PlatformTest;

// Minimal consent templates: each screen with a title and a message label.
template <class Screen>
Screen* AddScreen(engine::GameObject* object) {
  // The returned pointer is borrowed: the component belongs to the object passed in. Title and
  // message are made as children of that object, so they stay reachable through the screen's
  // fields after the local pointers here are gone.
  auto* screen = object->AddComponent<Screen>();
  auto title = engine::ui::CreateUIObject("Title", object->transform());
  screen->_title = engine::Ref(title->template AddComponent<engine::ui::Text>());
  auto message = engine::ui::CreateUIObject("Message", object->transform());
  // The message object carries both a Text and an OpenHyperlinks. The screen keeps only the
  // second, and the text is reached through its Label().
  message->template AddComponent<engine::ui::Text>();
  screen->_message = engine::Ref(message->template AddComponent<platform::OpenHyperlinks>());
  return screen;
}

template <class Screen>
void RegisterDialog(const char* name) {
  // The factory captures the name as a bare pointer, not a copy, so the string must outlive the
  // registration. The callers below pass literals, which do.
  engine::Templates::Register(name, [name] {
    auto root = engine::ui::CreateUIObject(name);
    AddScreen<Screen>(root.get());
    return root;
  });
}

// SetUp registers the templates under the names the manager asks for and builds the manager by
// hand, but does not call Initialize. Each test does that itself, so it can first look at the
// unbound state or take templates away.
class GdprManagerTest : public platform_test::PlatformTest {
 protected:
  void SetUp() override {
    platform_test::PlatformTest::SetUp();
    // Terms and ads share one root, while the three dialogs below each have a template of their
    // own. This is why unregistering this single name leaves the manager without its terms screen.
    engine::Templates::Register("gdpr_ios_common", [] {
      auto root = engine::ui::CreateUIObject("gdpr_ios_common");
      // The size is unequal in x and y, so the check of the canvas scaler's reference resolution
      // would notice swapped axes.
      root->AddComponent<platform::GDPRWindowInfo>()->m_size = {1000, 2000};
      auto terms = engine::ui::CreateUIObject("Terms", root->transform());
      AddScreen<platform::GdprTermsScreen>(terms.get());
      // Both screens start switched off. A screen found active later must therefore have been
      // shown by a callback, not merely created.
      terms->SetActive(false);
      auto ads = engine::ui::CreateUIObject("Ads", root->transform());
      AddScreen<platform::GdprAdsMainScreen>(ads.get());
      ads->SetActive(false);
      return root;
    });
    RegisterDialog<platform::GdprTermsOptionsScreen>("dialog_window_options");
    RegisterDialog<platform::GdprAdsIntermediateScreen>("dialog_window_ads_inter");
    RegisterDialog<platform::GdprAdsPreferencesScreen>("dialog_window_ads_pref");
    m_object = engine::ui::CreateUIObject("Gdpr");
    m_object->AddComponent<engine::ui::Canvas>();
    m_object->AddComponent<engine::ui::CanvasScaler>();
    manager = m_object->AddComponent<GdprManager>();
    // The panel starts hidden so that seeing it active at the end of the dialog test can only come
    // from the finish callback. The manager gets a reference, and the panel lives as a child of
    // the manager's object.
    auto block = engine::ui::CreateUIObject("Block", m_object->transform());
    block->SetActive(false);
    manager->m_blockPanel = engine::Ref(block.get());
  }
  void TearDown() override {
    // The manager's object goes before the base fixture takes down the environment it lives in.
    // The raw manager pointer is invalid from here on.
    m_object.reset();
    platform_test::PlatformTest::TearDown();
  }
  // An unset handle gives a marker text, so a missing label shows up as a failed comparison
  // instead of a null access.
  std::string TextOf(const engine::Handle<engine::ui::Text>& label) { return label ? label->text() : "<none>"; }

  GdprManager* manager = nullptr;
  std::shared_ptr<engine::GameObject> m_object;
};

TEST_F(GdprManagerTest, InitializeGrantsConsentAndBindsTheBridgeUntilTheManagerGoes) {
  NuveGdprNativeBridge::ShowTermsScreenCallback();  // nothing bound yet: nothing happens
  EXPECT_EQ(manager->TermsScreen(), nullptr);
  EXPECT_FALSE(GdprManager::Accepted);
  manager->Initialize();
  EXPECT_TRUE(GdprManager::Accepted);
  EXPECT_EQ(manager->Canvas()->sortingOrder(), 1000);
  EXPECT_TRUE(NuveGdprNativeBridge::Callbacks().GdprFinished);
  // The fixture still holds its shared pointer here, so the slots must be emptied by the
  // destruction itself, not by the last reference going. The frame that follows lets the
  // destruction take effect.
  engine::Destroy(m_object.get());
  frames().RunFrames(1);
  EXPECT_FALSE(NuveGdprNativeBridge::Callbacks().ShowTermsScreen) << "the slots are cleared";
  // Nothing is checked after these two calls: they pass if calling through an emptied slot simply
  // returns.
  NuveGdprNativeBridge::ShowAdsExperienceMainScreenCallback();
  NuveGdprNativeBridge::GdprFinishedCallback();
}

TEST_F(GdprManagerTest, TermsAndAdsScreensComeFromTheCommonTemplate) {
  manager->Initialize();
  NuveGdprNativeBridge::ShowTermsScreenCallback();
  auto* terms = manager->TermsScreen();
  ASSERT_NE(terms, nullptr);
  EXPECT_EQ(manager->CurrentScreen(), terms);
  EXPECT_TRUE(terms->gameObject()->activeInHierarchy());
  EXPECT_TRUE(GdprManager::IsGdprShown);
  EXPECT_EQ(TextOf(terms->_title), "Terms");
  // The link's id and its visible words are the same here. Searching for the fragment, rather than
  // comparing the whole message, leaves the wording around it free to change.
  EXPECT_NE(terms->_message->Label()->text().find(R"(<link="Privacy Policy"><color=#00aeef>Privacy Policy</color></link>)"),
            std::string::npos);
  const auto size = m_object->GetComponent<engine::ui::CanvasScaler>()->referenceResolution;
  EXPECT_EQ(size.x, 1000);
  EXPECT_EQ(size.y, 2000);

  NuveGdprNativeBridge::ShowAdsExperienceMainScreenCallback();
  auto* ads = manager->AdsScreen();
  ASSERT_NE(ads, nullptr);
  EXPECT_EQ(manager->CurrentScreen(), ads);
  EXPECT_EQ(TextOf(ads->_title), "Personalize your Experience");
  NuveGdprNativeBridge::ShowTermsScreenCallback();
  EXPECT_EQ(manager->TermsScreen(), terms) << "the screens are made once";
  manager->CloseLastScreen();
  // The wait of 0.2 s is longer than the 0.1 s hide delay, so the state is read after the hide has
  // run.
  frames().Advance(0.2);
  EXPECT_FALSE(terms->gameObject()->activeSelf()) << "the terms screen hides 0.1 s later";
}

TEST_F(GdprManagerTest, EachDialogReplacesTheLastAndFinishingShowsTheBlockPanel) {
  manager->Initialize();
  // Initialize has already set this static flag. It is cleared so that finding it true at the end
  // shows that GdprFinishedCallback sets it as well.
  GdprManager::Accepted = false;
  NuveGdprNativeBridge::ShowTermsOptionsScreenCallback();
  auto* options = manager->CurrentWindow();
  ASSERT_NE(dynamic_cast<platform::GdprTermsOptionsScreen*>(options), nullptr);
  EXPECT_EQ(options->gameObject()->transform()->parent(), m_object->transform()) << "under the manager's canvas";
  // A shared pointer is taken while the dialog is still current. The raw options pointer may not
  // be used once the dialog is destroyed, whereas Alive can still be asked about this one.
  const auto optionsObject = options->gameObject()->shared();

  // No time passes between these calls: CurrentWindow names the new dialog at once, while the
  // replaced ones go only as the clock advances below.
  NuveGdprNativeBridge::ShowAdsExperienceIntermediateScreenCallback();
  ASSERT_NE(dynamic_cast<platform::GdprAdsIntermediateScreen*>(manager->CurrentWindow()), nullptr);
  NuveGdprNativeBridge::ShowAdsAdvertisingPreferenceScreenCallback();
  ASSERT_NE(dynamic_cast<platform::GdprAdsPreferencesScreen*>(manager->CurrentWindow()), nullptr);
  EXPECT_TRUE(platform::GdprAdsPreferencesScreen::State);
  frames().Advance(0.2);
  EXPECT_FALSE(engine::Alive(optionsObject)) << "a hidden dialog slides out and is destroyed";
  EXPECT_TRUE(manager->CurrentWindow()->gameObject()->activeInHierarchy());

  NuveGdprNativeBridge::CloseCurrentScreenCallback();  // no effect
  EXPECT_NE(manager->CurrentWindow(), nullptr);
  NuveGdprNativeBridge::GdprFinishedCallback();
  EXPECT_TRUE(GdprManager::Accepted);
  EXPECT_TRUE(manager->m_blockPanel->activeSelf());
}

TEST_F(GdprManagerTest, MissingTemplatesAreLoggedAndPrivacySettingsReachTheSdk) {
  // The templates are removed before Initialize, and the log capture starts after it, so the
  // errors found come from the two callbacks.
  engine::Templates::Unregister("gdpr_ios_common");
  engine::Templates::Unregister("dialog_window_options");
  manager->Initialize();
  engine::LogCapture capture;
  NuveGdprNativeBridge::ShowTermsScreenCallback();
  NuveGdprNativeBridge::ShowTermsOptionsScreenCallback();
  // A failed creation leaves both pointers null, so code that reads them must expect null even
  // after a show callback.
  EXPECT_EQ(manager->CurrentScreen(), nullptr);
  EXPECT_EQ(manager->CurrentWindow(), nullptr);
  EXPECT_TRUE(capture.Contains(engine::LogType::Error, "gdpr_ios_common"));
  EXPECT_TRUE(capture.Contains(engine::LogType::Error, "dialog_window_options"));
  GdprManager::ShowPrivacySettings();
  EXPECT_EQ(host->Count(platform::maker::kWrapper, platform::maker::method::kShowPrivacyPolicy), 1u);
}

TEST_F(NuveTextWithLinksTest, TermsTextLinksItsFirstPrivacyPolicy) {
  // The link words arrive with blanks on both sides and are trimmed before the search. Only the
  // first of the two occurrences is wrapped. Message marks it with a bare anchor, while
  // TextWithUrls puts the key "pp" into a coloured link tag.
  const auto text = NuveTextWithLinks::FromJson(
      R"({"message":"Our Privacy Policy applies. See Privacy Policy.","urls":[{"key":"pp","value":" Privacy Policy "}]})");
  EXPECT_EQ(text.Urls(), std::vector<std::string>{"pp"});
  EXPECT_EQ(text.Message(), "Our <a>Privacy Policy</a> applies. See Privacy Policy.");
  EXPECT_EQ(text.TextWithUrls(),
            R"(Our <link="pp"><color=#00aeef>Privacy Policy</color></link> applies. See Privacy Policy.)");
  // Leaving out the urls list altogether is valid input: the text passes through unchanged.
  const auto plain = NuveTextWithLinks::FromJson(R"({"message":"No links here."})");
  EXPECT_TRUE(plain.Urls().empty());
  EXPECT_EQ(plain.Message(), "No links here.");
  EXPECT_EQ(plain.TextWithUrls(), "No links here.");
}

// The link words are matched as written: characters a pattern would read
// as operators match only themselves.
TEST_F(NuveTextWithLinksTest, LinkWordsAreNoPatterns) {
  struct Case {
    const char* message;
    const char* value;
    const char* linked;
  };
  // Read as a pattern, "a.b" would already match "axb", "a+" would match "aaaa", and ".*" would
  // take the whole of "a.*b". The expected results show the literal reading: the second word is
  // linked, nothing is linked, and only the two middle characters are.
  const std::vector<Case> cases = {
      {"axb or a.b", "a.b", "axb or <a>a.b</a>"},
      {"Terms (v2) apply", "Terms (v2)", "<a>Terms (v2)</a> apply"},
      {"pay $5 now", "$5", "pay <a>$5</a> now"},
      {"unbalanced [ here", "[", "unbalanced <a>[</a> here"},
      {"aaaa", "a+", "aaaa"},
      {"a.*b", ".*", "a<a>.*</a>b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    NuveTextWithLinks text;
    // The fields are filled directly, so parsing and trimming play no part in these cases.
    text.message = c.message;
    text.urls = {{"k", c.value}};
    EXPECT_EQ(text.Message(), c.linked);
  }
}

TEST_F(NuveTextWithLinksTest, TextThatIsNoObjectGivesAnEmptyMessage) {
  // The inputs are empty text, an array, broken JSON and a bare string. FromJson has to return
  // normally for each, since an exception would fail the test.
  for (const char* json : {"", "[]", "{oops", "\"text\""}) {
    SCOPED_TRACE(json);
    const auto text = NuveTextWithLinks::FromJson(json);
    EXPECT_EQ(text.message, "");
    EXPECT_TRUE(text.Urls().empty());
  }
}

}  // namespace

namespace {

TEST_F(GdprManagerTest, MessageLinksOpenTheOptionsDialogOrTheMakersPages) {
  manager->Initialize();
  NuveGdprNativeBridge::ShowTermsScreenCallback();
  auto* terms = manager->TermsScreen();
  ASSERT_NE(terms, nullptr);
  terms->_message->IsOpenHyperLink = false;
  // The event is raised by hand with a link's id, which leaves out hit testing and runs just what
  // is subscribed to the message.
  terms->_message->OnHyperlinkClicked.Invoke("privacy options");
  EXPECT_NE(dynamic_cast<platform::GdprTermsOptionsScreen*>(manager->CurrentWindow()), nullptr);
  terms->_message->OnHyperlinkClicked.Invoke("terms");
  terms->_message->OnHyperlinkClicked.Invoke("Privacy Policy");
  NuveGdprNativeBridge::ShowAdsExperienceMainScreenCallback();
  manager->AdsScreen()->_message->OnHyperlinkClicked.Invoke("options");
  EXPECT_NE(dynamic_cast<platform::GdprAdsIntermediateScreen*>(manager->CurrentWindow()), nullptr);
  std::vector<std::string> opened;
  for (const auto& call : host->CallsTo(native::classes::kBrowser, "OpenURL"))
    opened.push_back(std::get<std::string>(call.args.at(0)));
  // The comparison is exact and in click order, so it also shows that the two links that open
  // dialogs, "privacy options" and "options", send no page to the browser.
  EXPECT_EQ(opened, (std::vector<std::string>{platform::kMakerTermsPage, platform::kMakerPrivacyPage}));
}

}  // namespace
