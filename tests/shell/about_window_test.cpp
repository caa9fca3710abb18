// The about window: its links, the consent module's privacy settings, the
// version line, the way back to the settings window, and OpenUrl.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_paths_config.h"
#include "core/exception_handler.h"
#include "settings_support.h"
#include "shell/open_url.h"

namespace shell_test {
namespace {

using core::AppPathsConfig;
namespace maker = platform::maker;

class AboutTest : public SettingsTest {
 protected:
  // Goes through the settings window, so that one lies below the about window and the way back can
  // be tested. Callers check the result for null before they use it.
  shell::AboutWindow* OpenAbout() {
    auto* settings = OpenSettings();
    settings->m_aboutButton->Press();
    m_frames->RunFrames(1);
    return TopAbout();
  }
  std::vector<std::string> OpenedUrls() {
    std::vector<std::string> urls;
    for (const auto& call : host().CallsTo(native::classes::kBrowser, "OpenURL"))
      urls.push_back(std::get<std::string>(call.args.at(0)));
    return urls;
  }
};

TEST_F(AboutTest, EachLinkOpensItsPageAndPrivacySettingsOpenTheConsentScreen) {
  auto* about = OpenAbout();
  ASSERT_NE(about, nullptr);
  struct Case {
    engine::Handle<engine::ui::Button> button;
    std::string url;
  };
  const std::vector<Case> cases = {
      {about->m_privacyPolicy, AppPathsConfig::PrivacyUrl},
      {about->m_termsOfServiceButton, AppPathsConfig::TermsUrl},
      {about->m_visitNuvelo, AppPathsConfig::Nuvelo_com},
      {about->m_moreGamesButton, AppPathsConfig::NuveloGames},
      {about->m_nuveloOnFacebook, AppPathsConfig::NuveloFacebook},
  };
  for (const auto& c : cases) {
    host().ClearCalls();
    c.button->Press();
    EXPECT_EQ(OpenedUrls(), std::vector<std::string>{c.url});
  }
  host().ClearCalls();
  about->m_privacySettings->Press();
  EXPECT_EQ(Calls(maker::kWrapper, maker::method::kShowPrivacyPolicy), 1u);
  // The consent screen is opened by the maker call alone; a browser page as well would be one too
  // many.
  EXPECT_TRUE(OpenedUrls().empty());
}

TEST_F(AboutTest, CloseGoesBackToSettingsAndDoneClosesBoth) {
  auto* about = OpenAbout();
  ASSERT_NE(about, nullptr);
  about->m_closeButton->Press();
  auto open = windows()->OpenedWindows();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0]->Type(), shell::BaseWindow::WindowType::SettingsWindow);
  EXPECT_TRUE(open[0]->gameObject()->activeSelf());

  // Opened again from the cache: one set of listeners.
  open[0]->GetComponent<shell::SettingsWindow>()->m_aboutButton->Press();
  m_frames->RunFrames(1);
  // The same object comes back, so a listener added at each opening would now be there twice and
  // one press would open two pages; the single url below rules that out.
  ASSERT_EQ(TopAbout(), about);
  host().ClearCalls();
  about->m_privacyPolicy->Press();
  EXPECT_EQ(OpenedUrls().size(), 1u);
  about->m_doneButton->Press();
  EXPECT_FALSE(windows()->IsHasOpened());
}

TEST_F(AboutTest, TheVersionLineCarriesTheAppVersion) {
  // Set before the window is opened, so the text it fills in is made with this version.
  core::LogFileHooks::Get().appVersion = [] { return std::string("9.8.7"); };
  auto* about = OpenAbout();
  ASSERT_NE(about, nullptr);
  // Only the number is looked for, which leaves the wording of the line free.
  EXPECT_NE(about->m_versionText->text().find("9.8.7"), std::string::npos) << about->m_versionText->text();
}

TEST_F(AboutTest, OpenUrlPrefersTheSocialAppsLinkWhenItIsInstalled) {
  auto object = engine::ui::CreateUIObject("Join");
  auto* button = object->AddComponent<engine::ui::Button>();
  auto* link = object->AddComponent<shell::OpenUrl>();
  link->m_url = "https://example.org/page";
  link->m_facebookLink = "fb://page/1";
  m_frames->RunFrames(1);
  struct Case {
    bool isFacebook, installed;
    std::string url;
  };
  // The app link needs both the facebook flag and the installed app. With one of them missing, the
  // web address is opened.
  for (const Case& c : {Case{false, true, "https://example.org/page"}, Case{true, false, "https://example.org/page"},
                        Case{true, true, "fb://page/1"}}) {
    host().ClearCalls();
    host().SetResult(native::classes::kMyTools, "isAppInstalled", c.installed);
    // Both values change between presses of one component, so the choice has to be made at the
    // press and not kept from the start.
    link->m_isFacebook = c.isFacebook;
    button->Press();
    EXPECT_EQ(OpenedUrls(), std::vector<std::string>{c.url});
  }
}

}  // namespace
}  // namespace shell_test
