// The colouring screen's content bug report button from the app's
// templates: wired to the scene's photographer and its press handlers, and
// shown only in a test build with the test flag and the tracker settings.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/templates/app_templates.h"
#include "colouring/game_manager.h"
#include "colouring/picture_photographer.h"
#include "core/game_config.h"
#include "debug/send_jira_image.h"
#include "debug/tracker_settings.h"
#include "engine/templates.h"
#include "engine/ui/button.h"
#include "shell/pointer_relay.h"
#include "tests/support/app_fixture.h"

namespace {

// The fixture gives the test a running app and a data folder of its own, but it does not start the
// game, so the test registers templates and builds the configuration itself.
class DebugTemplatesTest : public zelvo_test::AppTest {
 protected:
  DebugTemplatesTest() : zelvo_test::AppTest("zelvo-debug-templates", /*quiet=*/true) {}
};

TEST_F(DebugTemplatesTest, TheGameScreenCarriesTheReportButtonShownOnlyWhenReportsCanBeFiled) {
  // With these variables unset, the settings file written in the second round is the test's own
  // source of tracker settings.
  for (const char* name : {debug::TrackerSettings::kUrlVariable, debug::TrackerSettings::kLoginVariable,
                           debug::TrackerSettings::kTokenVariable})
    ::unsetenv(name);
  app::RegisterPaletteTemplates();
  app::RegisterDebugTemplates();
  app::RegisterGameTemplates();
  // An ofstream creates no folders, so this one has to exist before the settings file is written.
  std::filesystem::create_directories(dataDir());
  core::GameConfig config = core::DefaultGameConfig(false);
  config.Init();
  // The false round has to come first, because the settings file stays on disk once written.
  for (const bool ready : {false, true}) {
    SCOPED_TRACE(ready);
    config.IsTestImagesWithJira = ready;
    if (ready)
      std::ofstream(dataDir() / debug::TrackerSettings::kFileName)
          << R"({"url":"https://tracker.test","login":"a@b.test","token":"t"})";
    auto game = engine::Instantiate(app::kGamePhoneTemplate);
    ASSERT_TRUE(game);
    // In the false round the button's object is inactive, and the search would skip it without
    // this flag.
    auto* report = game->GetComponentInChildren<debug::SendJiraImage>(/*includeInactive=*/true);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->gameObject()->activeSelf(), ready);
    EXPECT_EQ(report->IsAvailable(), ready);
    auto* manager = game->GetComponent<colouring::GameManager>();
    EXPECT_EQ(report->m_photographer.get(), manager->m_picturePhotographer.get());
    // Two null pointers would pass the comparison above, so the photographer is also checked to
    // exist.
    EXPECT_NE(report->m_photographer.get(), nullptr);
    EXPECT_NE(report->GetComponent<engine::ui::Button>(), nullptr);
    EXPECT_NE(report->GetComponent<shell::PointerRelay>(), nullptr);
    EXPECT_TRUE(engine::Alive(report->m_icon));
    engine::DestroyImmediate(game.get());
  }
}

}  // namespace
