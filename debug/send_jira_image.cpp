/*
 * Files a report as a chain of web requests run in one coroutine: photograph, create the issue,
 * attach the image, then add the comment if there is one. Send checks availability and the running
 * flag and starts SendTask, which wraps Report and clears the flag when it ends. Report shows its
 * own dialog when a request fails or the answer names no issue, and throws when the picture or
 * photograph cannot be had, which SendTask turns into a general error dialog. Each step needs the
 * one before it, since the later addresses are built from the key in the first answer.
 */
#include "debug/send_jira_image.h"

#include <cctype>
#include <exception>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "colouring/game_manager.h"
#include "colouring/picture_photographer.h"
#include "core/ddebug.h"
#include "core/extensions.h"
#include "core/file_names.h"
#include "core/game_config.h"
#include "core/textures_pools_controller.h"
#include "engine/log.h"
#include "engine/render/texture.h"
#include "engine/time.h"
#include "engine/web/web_request.h"
#include "platform/dialog_tool_wrapper.h"
#include "platform/wrapper_plugins.h"

namespace debug {
namespace {

constexpr const char* kLogPrefix = "Content bug report: ";

// An issue key fit to stand in a request path ("ZV-123").
bool IsPlainIssueKey(std::string_view key) {
  // The key comes from the server's answer and becomes part of later addresses, so a slash, dot,
  // space or percent sign is refused, as is an empty or overlong key.
  if (key.empty() || key.size() > 64) return false;
  for (char c : key)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
  return true;
}

bool TestFlagSet() {
  const core::GameConfig* config = core::GameConfig::Instance();
  return config && config->IsTestImagesWithJira;
}

}  // namespace

void SendJiraImage::Awake() {
  std::string why;
  // Settings assigned beforehand are kept. The load is tried only with the test flag on, and its
  // problem text is kept for IsAvailable to report.
  if (!m_settings && TestFlagSet()) m_settings = TrackerSettings::Load(&m_settingsProblem);
  const bool available = IsAvailable(&why);
  // Only a build that asked for the feature is told why it is off; others stay quiet.
  if (!available && TestFlagSet()) engine::Log::Warning(std::string(kLogPrefix) + "off: " + why);
  if (auto* icon = m_icon.get()) icon->SetActive(available);
  gameObject()->SetActive(available);
}

bool SendJiraImage::IsAvailable(std::string* whyNot) const {
  const core::GameConfig* config = core::GameConfig::Instance();
  std::string why;
  // The first reason that applies wins, and an empty reason at the end means available.
  if (core::IsReleaseBuild() || (config && config->IsRelease)) why = "a release build files no reports";
  else if (!config || !config->IsTestImagesWithJira) why = "the test flag IsTestImagesWithJira is not set";
  else if (!m_settings) why = m_settingsProblem.empty() ? "the tracker settings are missing" : m_settingsProblem;
  if (whyNot) *whyNot = why;
  return why.empty();
}

void SendJiraImage::OnPointerDownHandler() {
  if (!IsAvailable()) return;
  m_downTime = engine::Time::time();
  platform::WrapperPlugins::PlayVibroWrong();
}

void SendJiraImage::OnPointerUpHandler() {
  if (!IsAvailable()) return;
  // A press at 10.0 released at 12.0 lasts 2.0 and starts a new comment; released at 11.5 it lasts
  // exactly 1.5 and does not. With no press, subtracting kNoPress gives a large negative number,
  // so a stray release fails the test.
  if (engine::Time::time() - m_downTime > kLongPressSeconds) {
    m_waitingComment = true;
    m_issueComment.clear();
  }
  m_downTime = kNoPress;
}

void SendJiraImage::Send() {
  std::string why;
  if (!IsAvailable(&why)) {
    engine::Log::Warning(std::string(kLogPrefix) + "off: " + why);
    return;
  }
  if (m_sending) {
    core::DDebug::Log(std::string(kLogPrefix) + "one is being filed; this tap is ignored");
    return;
  }
  m_waitingComment = false;
  // Set before the task starts: SendTask clears it at its end, so setting it afterwards could
  // leave it on for good if the task finished at once.
  m_sending = true;
  StartTask(SendTask());
}

// Catches what Report throws so that the flag is still cleared and the next tap can file again.
engine::Task<void> SendJiraImage::SendTask() {
  bool failed = false;
  try {
    co_await Report();
  } catch (const std::exception& e) {
    core::DDebug::LogError(std::string(kLogPrefix) + "failed: " + e.what());
    failed = true;
  }
  // The tester learns of a report that ended early too.
  if (failed) ShowDialog(kSendError);
  m_sending = false;
}

engine::Task<void> SendJiraImage::Report() {
  colouring::PicturePhotographer* photographer = m_photographer.get();
  if (!photographer) throw std::runtime_error("no photographer");
  auto shot = photographer->TakeAPhoto(true);
  core::TexturePtr photo = co_await shot;
  if (!photo) throw std::runtime_error("no photograph of the picture");
  std::vector<std::uint8_t> jpeg = photo->EncodeToJPG(75);
  // The pixels are now in the JPEG bytes, so the texture goes back before the slow network steps
  // instead of being held through them.
  core::TexturesPoolsController::ReleaseTexture(photo);
  photo.reset();

  const works::WorkDataPtr work = colouring::GameManager::CurrentWork();
  if (!work) throw std::runtime_error("no picture is open");
  // The key becomes part of the uploaded file's name, hence the check before any request is made.
  if (!core::IsPlainFileName(work->ImageID)) throw std::runtime_error("the picture's key is not a plain name");
  const std::string imageKey = work->ImageID;

  JiraIssue issue;
  issue.fields.project.id = kProjectId;
  issue.fields.issuetype.id = kIssueTypeId;
  issue.fields.summary = kSummaryPrefix + imageKey;
  auto create = CreateJsonRequest(kIssuePath, IssueJson(issue));
  create->Send();
  co_await create->Wait();
  if (!create->IsSuccess()) {
    const long code = create->responseCode();
    core::DDebug::LogError(std::string(kLogPrefix) + "creating the issue failed: " + create->error());
    // 401 and 403 have their own texts; any other failure, including one without an HTTP status,
    // gets the general one.
    ShowDialog(code == 401 ? kAuthError : code == 403 ? kForbiddenError : kSendError);
    co_return;
  }
  // The result owns its strings, so the request can be released right after.
  const std::optional<IssueResponse> created = ReadIssueResponse(create->Text());
  create.reset();
  if (!created || !IsPlainIssueKey(created->key)) {
    core::DDebug::LogError(std::string(kLogPrefix) + "the tracker's answer names no issue");
    ShowDialog(kSendError);
    co_return;
  }
  // For the key "ZV-123" this is "/rest/api/3/issue/ZV-123", to which "/attachments" and
  // "/comment" are added below.
  const std::string issuePath = std::string(kIssuePath) + "/" + created->key;
  core::DDebug::Log(std::string(kLogPrefix) + "issue " + created->key + " created for " + imageKey);

  auto attach = CreateImageRequest(issuePath + "/attachments", std::move(jpeg), imageKey);
  attach->Send();
  co_await attach->Wait();
  // The issue already exists by now and is not withdrawn: a failure here leaves it without
  // photograph or comment, and another Send creates a second issue.
  if (!attach->IsSuccess()) {
    const long code = attach->responseCode();
    core::DDebug::LogError(std::string(kLogPrefix) + "attaching the photograph failed: " + attach->error());
    ShowDialog(code == 403   ? kForbiddenError
               : code == 404 ? kNotFoundError
               : code == 413 ? kTooLargeError
                             : kAttachmentError);
    co_return;
  }
  attach.reset();

  // Read only now, so a comment changed while the earlier requests ran goes out in its latest
  // form.
  if (!m_issueComment.empty()) {
    auto comment = CreateJsonRequest(issuePath + "/comment", CommentJson(m_issueComment));
    comment->Send();
    co_await comment->Wait();
    if (!comment->IsSuccess()) {
      core::DDebug::LogError(std::string(kLogPrefix) + "adding the comment failed: " + comment->error());
      ShowDialog(kCommentError);
      co_return;
    }
  }
  ShowDialog(kSuccess);
}

std::shared_ptr<engine::WebRequest> SendJiraImage::CreateJsonRequest(const std::string& url,
                                                                     const std::string& param) const {
  auto request = engine::WebRequest::Post((m_settings ? m_settings->baseUrl : std::string()) + url, param,
                                          "application/json");
  request->SetRequestHeader("Authorization", "Basic " + GetAuthToken());
  request->SetRequestHeader("Accept", "application/json");
  request->SetTimeout(kRequestTimeout);
  return request;
}

std::shared_ptr<engine::WebRequest> SendJiraImage::CreateImageRequest(const std::string& url,
                                                                      std::vector<std::uint8_t> data,
                                                                      const std::string& imageKey) const {
  std::vector<engine::WebRequest::FormFile> files;
  // The tracker's attachment call expects the form part to be named "file".
  files.push_back({"file", "contentBug_" + imageKey + ".png", "image/jpeg", std::move(data)});
  auto request =
      engine::WebRequest::PostForm((m_settings ? m_settings->baseUrl : std::string()) + url, std::move(files));
  request->SetRequestHeader("Authorization", "Basic " + GetAuthToken());
  request->SetRequestHeader("Accept", "application/json");
  // Jira rejects attachment uploads that lack this header, as part of its cross-site request
  // check.
  request->SetRequestHeader("X-Atlassian-Token", "no-check");
  request->SetTimeout(kRequestTimeout);
  return request;
}

std::string SendJiraImage::GetAuthToken() const {
  if (!m_settings) return "";
  return core::StringExtensions::Base64Encode(m_settings->login + ":" + m_settings->apiToken);
}

// Gives {"fields":{"project":{"id":"10030"},"issuetype":{"id":"10004"},"summary":"..."}}; the
// ordered type keeps the keys in the order they are set.
std::string SendJiraImage::IssueJson(const JiraIssue& issue) {
  nlohmann::ordered_json json;
  json["fields"]["project"]["id"] = issue.fields.project.id;
  json["fields"]["issuetype"]["id"] = issue.fields.issuetype.id;
  json["fields"]["summary"] = issue.fields.summary;
  // Indent -1 means one compact line. The replace handler swaps invalid UTF-8 for the replacement
  // character, where the default would throw.
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Nests the text in a paragraph in a document: "Hi" becomes a body of type doc, version 1, whose
// content is one paragraph holding one text node "Hi". The whole comment goes into that single
// node.
std::string SendJiraImage::CommentJson(std::string_view comment) {
  nlohmann::ordered_json text;
  text["type"] = "text";
  text["text"] = std::string(comment);
  nlohmann::ordered_json paragraph;
  paragraph["type"] = "paragraph";
  paragraph["content"] = nlohmann::ordered_json::array({text});
  nlohmann::ordered_json json;
  json["body"]["type"] = "doc";
  json["body"]["version"] = 1;
  json["body"]["content"] = nlohmann::ordered_json::array({paragraph});
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<IssueResponse> SendJiraImage::ReadIssueResponse(std::string_view text) {
  // With exceptions off, malformed text yields a discarded value, which is not an object and so
  // ends in no result.
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object()) return std::nullopt;
  // A field that is missing or not a string reads as empty. Only an empty key rejects the answer,
  // so a numeric id still leaves a usable record.
  auto field = [&](const char* name) {
    const auto it = json.find(name);
    return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  IssueResponse response{field("id"), field("key"), field("self")};
  if (response.key.empty()) return std::nullopt;
  return response;
}

void SendJiraImage::ShowDialog(const std::string& message) {
  // Logged as well, so the outcome can be found after the dialog is closed.
  core::DDebug::Log(std::string(kLogPrefix) + message);
  platform::DialogToolWrapper::ShowCustomDialog(message, "OK");
}

}  // namespace debug
