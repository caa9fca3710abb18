#pragma once
// SendJiraImage: a tester's button in the colouring scene that files a
// content-problem issue for the open picture in the studio's issue tracker
// (REST API version 3): it photographs the picture, creates an issue whose
// summary names the picture's key, attaches the photograph (and a comment,
// when one is set) and shows the outcome in a native one-button dialog.
//
// It acts only in a test build with GameConfig::IsTestImagesWithJira set and
// the tracker's settings present (debug/tracker_settings.h); otherwise its
// button is hidden and Send logs why it does nothing. One report runs at a
// time: a tap while one is being filed is ignored.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "debug/tracker_settings.h"
#include "engine/object.h"
#include "engine/task.h"

namespace engine {
class GameObject;
class WebRequest;
}  // namespace engine
namespace colouring {
class PicturePhotographer;
}

namespace debug {

// The create-issue request's body.
struct JiraIssue {
  struct Fields {
    struct IdField {
      std::string id;
    };
    IdField project;
    IdField issuetype;
    std::string summary;
  };
  Fields fields;
};

// What the create-issue response tells of the new issue.
struct IssueResponse {
  std::string id;
  std::string key;
  std::string self;
};

class SendJiraImage : public engine::Component {
 public:
  static constexpr const char* kProjectId = "10030";
  static constexpr const char* kIssueTypeId = "10004";
  static constexpr const char* kSummaryPrefix = "Content problems! ImageId: ";
  static constexpr const char* kIssuePath = "/rest/api/3/issue";
  // A press held longer than this (seconds) starts a new comment.
  static constexpr float kLongPressSeconds = 1.5f;
  // m_downTime while no press is held.
  static constexpr float kNoPress = 2147483648.0f;
  // Seconds one request may take before the report gives up.
  static constexpr int kRequestTimeout = 30;

  // The dialogs' texts.
  static constexpr const char* kAuthError = "Error: the authentication credentials are incorrect or missing";
  static constexpr const char* kForbiddenError = "Error: the user is not permitted to access the application";
  static constexpr const char* kSendError = "Error sending...";
  static constexpr const char* kNotFoundError = "Error: issue is not found/user does not have permission to view the issue";
  static constexpr const char* kTooLargeError = "Error: the attachments exceed the maximum attachment size for issues";
  static constexpr const char* kAttachmentError = "Error sending attachments...";
  static constexpr const char* kCommentError = "Error sending comment...";
  static constexpr const char* kSuccess = "Issue created success";

  float m_downTime = kNoPress;     // scene-clock time of the last press
  bool m_waitingComment = false;   // set by a long press, cleared by a report
  std::string m_issueComment;      // sent as a comment when not empty
  engine::Handle<colouring::PicturePhotographer> m_photographer;
  engine::Handle<engine::GameObject> m_icon;

  // The tracker to report to; read when the component wakes. Tests set
  // their own.
  std::optional<TrackerSettings> m_settings;

  // True when reports can be filed: a non-release build, the test flag set
  // and the tracker's settings present. Otherwise `whyNot` says why.
  bool IsAvailable(std::string* whyNot = nullptr) const;

  // Bound to the button's press and release.
  void OnPointerDownHandler();
  void OnPointerUpHandler();
  // Bound to the button's click: files the report, unless one is running.
  void Send();
  // A report is being filed.
  bool IsSending() const { return m_sending; }

  // The requests of a report, to the tracker's base address + `url`.
  std::shared_ptr<engine::WebRequest> CreateJsonRequest(const std::string& url, const std::string& param) const;
  std::shared_ptr<engine::WebRequest> CreateImageRequest(const std::string& url, std::vector<std::uint8_t> data,
                                                         const std::string& imageKey) const;
  // Base64 of login + ":" + API token.
  std::string GetAuthToken() const;

  // The bodies: the issue record and a comment in the tracker's document
  // format, as compact JSON.
  static std::string IssueJson(const JiraIssue& issue);
  static std::string CommentJson(std::string_view comment);
  // The create response's issue; none when the text is not such a record.
  static std::optional<IssueResponse> ReadIssueResponse(std::string_view text);

 protected:
  void Awake() override;

 private:
  engine::Task<void> SendTask();
  engine::Task<void> Report();
  static void ShowDialog(const std::string& message);

  bool m_sending = false;
  std::string m_settingsProblem;  // why the settings could not be read
};

}  // namespace debug
