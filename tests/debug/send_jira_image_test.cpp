// The content bug report against a loopback tracker: the requests it makes
// (method, path, authorisation, body, attachment), the dialog each answer
// leads to, a stalled tracker, a double tap, and when the report is off.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "colouring/game_manager.h"
#include "colouring/picture_photographer.h"
#include "core/extensions.h"
#include "core/game_config.h"
#include "debug/send_jira_image.h"
#include "debug/tracker_settings.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/render/camera.h"
#include "native/class_names.h"
#include "native/testing/fake_host.h"
#include "tests/debug/loopback_tracker.h"
#include "tests/support/app_fixture.h"
#include "works/work_data.h"

namespace debug_test {
namespace {

using debug::SendJiraImage;
using debug::TrackerSettings;

// Files content bug reports over HTTP to a loopback tracker and checks both ends: the requests the
// tracker kept and the dialogs the fake host recorded. A test sets the tracker's answers,
// WriteSettings puts its address in the data folder, MakeButton wakes a button with those
// settings, and File sends and waits for the end. A report creates the issue, attaches the
// photograph and then adds the comment if there is one; the first step that fails ends it with a
// dialog. The settings must be written before the button wakes. The settings loader also has a
// test of its own, with a bare app and no tracker.
constexpr const char* kLogin = "tester@studio.test";
constexpr const char* kToken = "t0kenT0kenT0kenT0kenT0ke";
// Paths here have no leading slash, since the tracker strips it before it looks up an answer.
constexpr const char* kIssue = "rest/api/3/issue";
// The key in this path and the next is the one kCreated returns, so these answers are reached only
// if the button builds its paths from the reply to the first request.
constexpr const char* kAttach = "rest/api/3/issue/ZV-7/attachments";
constexpr const char* kComment = "rest/api/3/issue/ZV-7/comment";
// The "self" address names another host on purpose to no effect: the follow-up requests still
// arrive at the address from the settings.
constexpr const char* kCreated = R"({"id":"10100","key":"ZV-7","self":"http://tracker/rest/api/3/issue/10100"})";

class SendJiraImageTest : public zelvo_test::AppTest {
 protected:
  SendJiraImageTest() : zelvo_test::AppTest("zelvo-bugrep", /*quiet=*/true) {}

  void SetUp() override {
    // Variables override the settings file, so a value left in the developer's environment would
    // replace the one a test writes.
    for (const char* name : {TrackerSettings::kUrlVariable, TrackerSettings::kLoginVariable,
                             TrackerSettings::kTokenVariable})
      ::unsetenv(name);
    zelvo_test::AppTest::SetUp();
    host = native::testing::FakeHost::Install();
    config = core::DefaultGameConfig(false);
    config.IsTestImagesWithJira = true;
    config.Init();

    auto cameraObject = engine::GameObject::Create("GameCamera");
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    auto photoObject = engine::GameObject::Create("PhotoCamera");
    auto* photoCamera = photoObject->AddComponent<engine::Camera>();
    photoCamera->SetEnabled(false);
    photographer = cameraObject->AddComponent<colouring::PicturePhotographer>();
    photographer->m_mainCamera = engine::Ref(camera);
    photographer->m_photoCamera = engine::Ref(photoCamera);
    photographer->PlaceCamera({0, 0}, {10, 10});
    auto gameObject = engine::GameObject::Create("GameManager");
    game = gameObject->AddComponent<colouring::GameManager>();
    // The id "zv_cat" comes back in the issue's summary and in the attachment's file name.
    game->SetCurrentWorkData(works::WorkData::CreateNew("zv_cat", false, "", nullptr, nullptr));
  }

  void WriteSettings(const std::string& url) {
    // An ofstream does not create missing folders and would fail without a word.
    std::filesystem::create_directories(dataDir());
    // Opening truncates the file, so a later call replaces the earlier address. The temporary
    // stream closes at the end of the statement, which leaves the file complete before a button
    // reads it.
    std::ofstream(dataDir() / TrackerSettings::kFileName)
        << nlohmann::json{{"url", url}, {"login", kLogin}, {"token", kToken}}.dump();
  }

  // The button, woken with the settings of the data folder.
  SendJiraImage* MakeButton() {
    auto object = engine::GameObject::Create("SendJiraImage");
    auto icon = engine::GameObject::Create("Icon", object->transform());
    // Kept inactive while its references are filled in, so the component wakes at SetActive(true)
    // with the photographer and the icon in place.
    object->SetActive(false);
    auto* button = object->AddComponent<SendJiraImage>();
    button->m_photographer = engine::Ref(photographer);
    button->m_icon = engine::Ref(icon.get());
    object->SetActive(true);
    return button;
  }

  SendJiraImage* ReadyButton() {
    WriteSettings(tracker.BaseUrl());
    return MakeButton();
  }

  // Files a report and waits until it has ended.
  void File(SendJiraImage* button) {
    button->Send();
    // A failed ASSERT here leaves only this helper, and the calling test goes on to its own
    // checks.
    ASSERT_TRUE(frames().WaitFor([&] { return !button->IsSending(); }, 20));
  }

  // Returns the text of each dialog in the order shown, taking argument 1 as the text and argument
  // 2 as the button's label. Tests compare the whole vector, so a second, unexpected dialog fails
  // them too.
  std::vector<std::string> Dialogs() const {
    std::vector<std::string> texts;
    for (const auto& call : host->CallsTo(native::classes::kDialogs, "ShowOneButtonDialog")) {
      EXPECT_EQ(std::get<std::string>(call.args.at(2)), "OK");
      texts.push_back(std::get<std::string>(call.args.at(1)));
    }
    return texts;
  }

  // GoogleTest builds a new fixture for each test, so the request count starts at zero every time.
  LoopbackTracker tracker;
  std::shared_ptr<native::testing::FakeHost> host;
  core::GameConfig config;
  colouring::PicturePhotographer* photographer = nullptr;
  colouring::GameManager* game = nullptr;
};

TEST_F(SendJiraImageTest, FilesTheIssueAndAttachesThePhotograph) {
  tracker.Answer(kIssue, 201, kCreated);
  tracker.Answer(kAttach, 200, "[]");
  SendJiraImage* button = ReadyButton();
  EXPECT_TRUE(button->gameObject()->activeSelf());
  File(button);

  EXPECT_EQ(Dialogs(), std::vector<std::string>{SendJiraImage::kSuccess});
  const auto requests = tracker.Requests();
  // Two requests and no third: an empty comment is not sent.
  ASSERT_EQ(requests.size(), 2u);
  const std::string auth = "Basic " + core::StringExtensions::Base64Encode(std::string(kLogin) + ":" + kToken);

  const TrackerRequest& create = requests[0];
  EXPECT_EQ(create.method, "POST");
  EXPECT_EQ(create.path, kIssue);
  EXPECT_EQ(create.Header("authorization"), auth);
  EXPECT_EQ(create.Header("accept"), "application/json");
  EXPECT_EQ(create.Header("content-type"), "application/json");
  // The body is compared as text, so the order of the keys and the lack of spaces count as well as
  // the values.
  EXPECT_EQ(create.body,
            R"({"fields":{"project":{"id":"10030"},"issuetype":{"id":"10004"},"summary":"Content problems! ImageId: zv_cat"}})");

  const TrackerRequest& attach = requests[1];
  EXPECT_EQ(attach.method, "POST");
  EXPECT_EQ(attach.path, kAttach);
  EXPECT_EQ(attach.Header("authorization"), auth);
  EXPECT_EQ(attach.Header("accept"), "application/json");
  // Jira refuses an attachment upload that lacks this header, as part of its cross-site request
  // check.
  EXPECT_EQ(attach.Header("x-atlassian-token"), "no-check");
  const auto parts = ParseMultipart(attach.Header("content-type"), attach.body);
  ASSERT_EQ(parts.size(), 1u);
  const std::string disposition = parts[0].headers.at("content-disposition");
  EXPECT_NE(disposition.find("name=\"file\""), std::string::npos) << disposition;
  EXPECT_NE(disposition.find("filename=\"contentBug_zv_cat.png\""), std::string::npos) << disposition;
  EXPECT_EQ(parts[0].headers.at("content-type"), "image/jpeg");
  // Asserted before the bytes are indexed, so an empty part ends the test here.
  ASSERT_GT(parts[0].data.size(), 100u);
  // The cast matters where char is signed: the byte would otherwise read as -1 and never equal
  // 0xFF.
  EXPECT_EQ(static_cast<unsigned char>(parts[0].data[0]), 0xFF);  // a JPEG
  EXPECT_EQ(static_cast<unsigned char>(parts[0].data[1]), 0xD8);
}

TEST_F(SendJiraImageTest, AddsTheCommentInTheTrackersDocumentFormat) {
  tracker.Answer(kIssue, 201, kCreated);
  tracker.Answer(kAttach, 200, "[]");
  tracker.Answer(kComment, 201, "{}");
  SendJiraImage* button = ReadyButton();
  // The quotes and the line break must be escaped in the JSON. The expected body is a raw string,
  // so its \" and \n are the literal two-character escapes.
  button->m_issueComment = "Piece 12 \"gap\"\nleft";
  File(button);

  EXPECT_EQ(Dialogs(), std::vector<std::string>{SendJiraImage::kSuccess});
  const auto requests = tracker.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[2].path, kComment);
  EXPECT_EQ(requests[2].Header("content-type"), "application/json");
  EXPECT_EQ(requests[2].body,
            R"({"body":{"type":"doc","version":1,"content":[{"type":"paragraph","content":[{"type":"text","text":"Piece 12 \"gap\"\nleft"}]}]}})");
}

TEST_F(SendJiraImageTest, EachFailureEndsInItsDialog) {
  struct Case {
    const char* name;
    int create;
    const char* createBody;
    // Zero sets no answer for the attachment path; those cases are expected to end at the first
    // request and never ask for it.
    int attach;
    int comment;  // 0: no comment
    const char* dialog;
    // Shows where the report stopped: 1 after the issue, 2 after the attachment, 3 after the
    // comment.
    std::size_t requests;
  };
  // The same status can lead to different dialogs by step: 401 on the issue is kAuthError, on the
  // attachment kAttachmentError. A 201 is not enough by itself either, since the body must name an
  // issue key, and a key holding "/../" is turned down before any second request is made.
  const Case cases[] = {
      {"wrong credentials", 401, "{}", 0, 0, SendJiraImage::kAuthError, 1},
      {"not permitted", 403, "{}", 0, 0, SendJiraImage::kForbiddenError, 1},
      {"server error", 500, "{}", 0, 0, SendJiraImage::kSendError, 1},
      {"an answer naming no issue", 201, "<html>", 0, 0, SendJiraImage::kSendError, 1},
      {"an issue key unfit for a path", 201, R"({"key":"ZV-7/../../admin"})", 0, 0, SendJiraImage::kSendError, 1},
      {"attachment not permitted", 201, kCreated, 403, 0, SendJiraImage::kForbiddenError, 2},
      {"issue not found", 201, kCreated, 404, 0, SendJiraImage::kNotFoundError, 2},
      {"photograph too large", 201, kCreated, 413, 0, SendJiraImage::kTooLargeError, 2},
      {"attachment with wrong credentials", 201, kCreated, 401, 0, SendJiraImage::kAttachmentError, 2},
      {"comment refused", 201, kCreated, 200, 500, SendJiraImage::kCommentError, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own tracker, so neither the count nor the answers of an earlier case carry
    // over.
    LoopbackTracker local;
    local.Answer(kIssue, c.create, c.createBody);
    if (c.attach) local.Answer(kAttach, c.attach, "{}");
    if (c.comment) local.Answer(kComment, c.comment, "{}");
    // The host is shared by all the cases and would still hold the previous dialog.
    host->ClearCalls();
    WriteSettings(local.BaseUrl());
    SendJiraImage* button = MakeButton();
    if (c.comment) button->m_issueComment = "note";
    File(button);
    EXPECT_EQ(Dialogs(), std::vector<std::string>{c.dialog});
    EXPECT_EQ(local.Count(), c.requests);
    engine::DestroyImmediate(button->gameObject());
  }
}

TEST_F(SendJiraImageTest, AStalledTrackerEndsInTheErrorDialog) {
  tracker.Stall(kIssue);
  SendJiraImage* button = ReadyButton();
  button->Send();
  // Waits until the tracker has read the request, which is when a stalled one counts as handled.
  // Moving the clock earlier could end the request before it ever reached the tracker.
  ASSERT_TRUE(frames().WaitFor([&] { return tracker.Handled() == 1; }, 20));
  // One second past the limit, reached by moving the test's clock instead of waiting it out.
  frames().Advance(SendJiraImage::kRequestTimeout + 1);
  ASSERT_TRUE(frames().WaitFor([&] { return !button->IsSending(); }, 20));
  EXPECT_EQ(Dialogs(), std::vector<std::string>{SendJiraImage::kSendError});
}

TEST_F(SendJiraImageTest, ADoubleTapFilesOneReport) {
  tracker.Answer(kIssue, 201, kCreated);
  tracker.Answer(kAttach, 200, "[]");
  SendJiraImage* button = ReadyButton();
  button->Send();
  button->Send();
  ASSERT_TRUE(frames().WaitFor([&] { return !button->IsSending(); }, 20));
  // One issue and one attachment; a second report would have made it four.
  EXPECT_EQ(tracker.Count(), 2u);
  EXPECT_EQ(Dialogs(), std::vector<std::string>{SendJiraImage::kSuccess});
  // Once it has ended, the next tap files the next report.
  File(button);
  EXPECT_EQ(tracker.Count(), 4u);
}

TEST_F(SendJiraImageTest, AReportThatCannotStartTellsTheTester) {
  SendJiraImage* button = ReadyButton();
  // The button is on and its settings are good, so the missing work is the only thing that stops
  // the report.
  game->SetCurrentWorkData(nullptr);
  File(button);
  EXPECT_EQ(Dialogs(), std::vector<std::string>{SendJiraImage::kSendError});
  EXPECT_EQ(tracker.Count(), 0u);
}

TEST_F(SendJiraImageTest, IsOffWithoutTheFlagTheSettingsOrInARelease) {
  struct Case {
    const char* name;
    bool flag;
    bool release;
    bool settings;
    // The warning to look for, or null where the case checks none.
    const char* why;
  };
  // Each case breaks a single condition and leaves the other two met, so a failure points at one
  // cause.
  const Case cases[] = {
      {"no flag", false, false, true, nullptr},
      {"release", true, true, true, nullptr},
      {"no settings", true, false, false, "no tracker address, login, API token"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Changed on the config object after its Init, without a second call, so the button has to see
    // the current values.
    config.IsTestImagesWithJira = c.flag;
    config.IsRelease = c.release;
    // Clears what the previous case wrote; removing a file that is not there is not an error.
    std::filesystem::remove(dataDir() / TrackerSettings::kFileName);
    if (c.settings) WriteSettings(tracker.BaseUrl());
    // Started before the button is made, so a warning logged while it wakes is caught.
    engine::LogCapture log;
    SendJiraImage* button = MakeButton();
    EXPECT_FALSE(button->gameObject()->activeSelf());
    EXPECT_FALSE(button->m_icon->activeSelf());
    // Called directly, because an inactive button must also refuse a Send from code.
    button->Send();
    EXPECT_FALSE(button->IsSending());
    if (c.why) {
      EXPECT_TRUE(log.Contains(engine::LogType::Warning, c.why));
    }
    frames().RunFrames(2);
    EXPECT_EQ(tracker.Count(), 0u);
    EXPECT_TRUE(Dialogs().empty());
  }
}

TEST_F(SendJiraImageTest, ALongPressStartsANewComment) {
  SendJiraImage* button = ReadyButton();
  // The limit is strict: 1.5 s is not long and keeps "old", while 1.6 s empties the comment and
  // starts waiting for a new one.
  for (const double held : {1.5, 1.6}) {
    SCOPED_TRACE(held);
    // Both fields are set again on each pass, so the second does not inherit the first one's
    // outcome.
    button->m_issueComment = "old";
    button->m_waitingComment = false;
    button->OnPointerDownHandler();
    frames().Advance(held);
    button->OnPointerUpHandler();
    EXPECT_EQ(button->m_waitingComment, held > 1.5);
    EXPECT_EQ(button->m_issueComment, held > 1.5 ? "" : "old");
    EXPECT_EQ(button->m_downTime, SendJiraImage::kNoPress);
  }
  EXPECT_EQ(host->Count(native::classes::kVibro, "PlayVibroWrong"), 2u);
  // A release without a press is never long.
  button->m_waitingComment = false;
  // Far more than 1.5 s, so a down time left over from the loop would make this release count as
  // long.
  frames().Advance(5);
  button->OnPointerUpHandler();
  EXPECT_FALSE(button->m_waitingComment);
}

TEST(TrackerSettingsTest, ComeFromTheEnvironmentOrTheDataFolderAndKeepSecretsOutOfTheLog) {
  zelvo_test::TempDir dir("zelvo-tracker");
  engine::AppOptions options;
  options.dataDir = dir.path();
  options.headless = true;
  engine::App app(options, std::make_shared<engine::testing::FakeClock>());
  for (const char* name : {TrackerSettings::kUrlVariable, TrackerSettings::kLoginVariable,
                           TrackerSettings::kTokenVariable})
    ::unsetenv(name);
  std::string why;
  EXPECT_FALSE(TrackerSettings::Load(&why));
  EXPECT_NE(why.find("no tracker address, login, API token"), std::string::npos) << why;

  std::ofstream(dir.path() / TrackerSettings::kFileName)
      << R"({"url":"https://tracker.test/","login":"file-login","token":"file-token"})";
  auto fromFile = TrackerSettings::Load(&why);
  ASSERT_TRUE(fromFile);
  // The trailing slash is dropped, so joining a path with "/" does not double it.
  EXPECT_EQ(fromFile->baseUrl, "https://tracker.test");
  EXPECT_EQ(fromFile->login, "file-login");

  ::setenv(TrackerSettings::kTokenVariable, "env-token", 1);
  // Each field is looked up separately: the token comes from the environment while the login still
  // comes from the file. The variable is unset before any assertion can leave the test, so it does
  // not reach later ones.
  auto mixed = TrackerSettings::Load(&why);
  ::unsetenv(TrackerSettings::kTokenVariable);
  ASSERT_TRUE(mixed);
  EXPECT_EQ(mixed->apiToken, "env-token");
  EXPECT_EQ(mixed->login, "file-login");

  // Credentials never go in the clear to another host.
  std::ofstream(dir.path() / TrackerSettings::kFileName)
      << R"({"url":"http://tracker.test","login":"file-login","token":"file-token"})";
  // Plain http is refused for this host, though the loopback tracker's http address is accepted in
  // the tests above.
  EXPECT_FALSE(TrackerSettings::Load(&why));
  EXPECT_NE(why.find("must be https"), std::string::npos) << why;
  // The reason names the broken rule and must not quote the values beside it.
  EXPECT_EQ(why.find("file-token"), std::string::npos);
  EXPECT_EQ(why.find("file-login"), std::string::npos);

  std::ofstream(dir.path() / TrackerSettings::kFileName) << "[not an object";
  EXPECT_FALSE(TrackerSettings::Load(&why));
  EXPECT_NE(why.find("not a JSON object"), std::string::npos) << why;
}

TEST_F(SendJiraImageTest, NoLogLineHoldsTheLoginOrTheToken) {
  // A refused login takes the failure path, where logging the request's details would be most
  // tempting.
  tracker.Answer(kIssue, 401, "{}");
  engine::LogCapture log;
  File(ReadyButton());
  // With no entries the loop below would pass without checking anything.
  ASSERT_FALSE(log.Entries().empty());
  // Base64 is reversible, so the encoded pair reveals as much as the plain text.
  const std::string encoded = core::StringExtensions::Base64Encode(std::string(kLogin) + ":" + kToken);
  for (const auto& entry : log.Entries()) {
    EXPECT_EQ(entry.message.find(kToken), std::string::npos) << entry.message;
    EXPECT_EQ(entry.message.find(kLogin), std::string::npos) << entry.message;
    EXPECT_EQ(entry.message.find(encoded), std::string::npos) << entry.message;
  }
}

}  // namespace
}  // namespace debug_test
