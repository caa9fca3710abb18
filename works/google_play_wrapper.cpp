/*
 * Signs the player in to the device's saved games and carries record reads, uploads and deletes to
 * that service and back. Init must succeed before requests are accepted. A request waits in
 * requestsList until its open is answered; reads and uploads then move to m_transfers under a new
 * ticket, where the answer or a time limit ends them. Outcomes go to the cloud handlers by method
 * name. Device answers arrive as messages on a listener object, which also runs the tasks, and
 * those tasks hold the wrapper weakly so that it can go away while they wait.
 */
#include "works/google_play_wrapper.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "core/app_data.h"
#include "core/ddebug.h"
#include "core/file_names.h"
#include "core/game_config.h"
#include "engine/app.h"
#include "engine/application.h"
#include "engine/scheduler.h"
#include "engine/slots.h"
#include "engine/time.h"
#include "native/host.h"
#include "platform/dialog_tool_wrapper.h"
#include "shell/main_manager.h"
#include "works/cloud_manager.h"

namespace works {

using core::DDebug;
using core::GameConfig;

namespace {

// An upload of this record goes to the front of the queue in AddToRequestList.
constexpr const char* kCloudContainer = "cloudInfo.cld";
// Seconds the device may take to answer a sign-in.
constexpr double kSignInLimit = 60.0;

// The ticket ties an answer to the request that asked for it, and status 0 means success.
struct DeviceAnswer {
  std::int32_t ticket = 0;
  int status = -1;
  std::string name;
};

// "<ticket>;<status>;<name>"; nothing (logged) for anything else.
std::optional<DeviceAnswer> ParseAnswer(const std::string& text) {
  const auto first = text.find(';');
  const auto second = first == std::string::npos ? std::string::npos : text.find(';', first + 1);
  DeviceAnswer a;
  if (second != std::string::npos) {
    const char* b = text.data();
    const auto t = std::from_chars(b, b + first, a.ticket);
    const auto s = std::from_chars(b + first + 1, b + second, a.status);
    // Both numbers must fill their fields to the last character. "12;0;a.cld" gives ticket 12,
    // status 0 and name "a.cld"; "12x;0;a.cld" and "12;;a.cld" are refused. The name is the rest
    // of the text, so it may itself hold semicolons.
    if (t.ec == std::errc() && t.ptr == b + first && s.ec == std::errc() && s.ptr == b + second) {
      a.name = text.substr(second + 1);
      return a;
    }
  }
  DDebug::LogError("GooglePlayWrapper: unreadable answer of the saved-games service \"" + text + "\"");
  return std::nullopt;
}

// Kept in the engine's world rather than in a wrapper, so the count goes on after a wrapper is
// destroyed and its name isn't given out again.
struct WrappersMade {
  int count = 0;
};

bool Online() {
  return engine::Application::internetReachability() != engine::NetworkReachability::NotReachable;
}

std::shared_ptr<native::Host> Client() { return native::GetHost(); }

native::Call ClientCall(std::string_view method, auto&&... args) {
  return native::Call::Static(native::classes::kSavedGames, method, std::forward<decltype(args)>(args)...);
}

// Joined without a separator, so folderPath has to end with its own slash: "dir" and "a.cld" would
// give "dira.cld".
std::string PathOf(const GooglePlayWrapper::RequestInfo& r) { return r.folderPath + r.fileName; }

// Folder and callbacks don't count, so a read of one name into two folders is the same request,
// while a read and an upload of that name are two different ones.
bool SameRequest(const GooglePlayWrapper::RequestInfo& a, const GooglePlayWrapper::RequestInfo& b) {
  return a.purpose == b.purpose && a.fileName == b.fileName;
}

// Writes the file whole through a temporary file and a rename; the error's
// text, or "" when written.
std::string WriteWhole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path target(path);
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  // The temporary file sits beside the target, so the rename stays within one directory, and a
  // failed write leaves the earlier file as it was.
  const fs::path tmp = target.string() + ".part";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushed before the check, so that an error still held back in the stream's buffer is seen
    // before the rename.
    out.flush();
    if (!out) {
      fs::remove(tmp, ec);
      return "cannot write " + tmp.string();
    }
  }
  fs::rename(tmp, target, ec);
  if (ec) {
    // The message is built before the clean-up, because remove reuses ec and would overwrite the
    // rename's error.
    const std::string reason = "cannot write " + path + ": " + ec.message();
    fs::remove(tmp, ec);
    return reason;
  }
  return {};
}

struct ReadFile {
  std::vector<std::uint8_t> bytes;
  std::string error;  // "" when read
};

// An empty file is not an error here: bytes is empty and error is "", so the caller has to test
// both.
ReadFile ReadWhole(const std::string& path) {
  ReadFile r;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    r.error = "cannot read " + path;
    return r;
  }
  r.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) r.error = "cannot read " + path;
  return r;
}

}  // namespace

// Takes the device's answers by message and runs the wrapper's timers, so
// they end with it.
class GooglePlayWrapper::Listener : public engine::Component {
 public:
  explicit Listener(std::weak_ptr<GooglePlayWrapper> owner) : m_owner(std::move(owner)) {}

 protected:
  void Awake() override {
    Forward("OnSignIn", &GooglePlayWrapper::OnSignInAnswer);
    Forward("OnRecordOpen", &GooglePlayWrapper::OnRecordOpen);
    Forward("OnRead", &GooglePlayWrapper::OnReadAnswer);
    Forward("OnCommit", &GooglePlayWrapper::OnCommitAnswer);
  }

 private:
  void Forward(const char* method, void (GooglePlayWrapper::*fn)(const std::string&)) {
    // The handler captures the weak pointer and not the listener, and a message that comes after
    // the wrapper has gone is ignored.
    RegisterMessage(method, [owner = m_owner, fn](const std::string& text) {
      if (auto w = owner.lock()) ((*w).*fn)(text);
    });
  }
  std::weak_ptr<GooglePlayWrapper> m_owner;
};

std::shared_ptr<GooglePlayWrapper> GooglePlayWrapper::Create(HandlersInstance handlers) {
  // The shared pointer has to exist before the listener is added, since the listener takes a weak
  // pointer made from it.
  std::shared_ptr<GooglePlayWrapper> wrapper(new GooglePlayWrapper(std::move(handlers)));
  // Each wrapper of a run takes its answers on an object of its own name.
  int& made = engine::World().Get<WrappersMade>().count;
  // The first wrapper gets the plain name. For the second, made++ yields 1 and leaves 2, so its
  // name ends in "#2".
  wrapper->m_listenerName = "GooglePlayWrapper" + (made++ ? "#" + std::to_string(made) : std::string());
  wrapper->m_listenerObject = engine::GameObject::Create(wrapper->m_listenerName);
  engine::DontDestroyOnLoad(wrapper->m_listenerObject.get());
  wrapper->m_listener = engine::Ref(wrapper->m_listenerObject->AddComponent<Listener>(wrapper));
  return wrapper;
}

std::shared_ptr<GooglePlayWrapper> GooglePlayWrapper::ForCloudManager() {
  return Create([]() -> CloudHandlers* { return CloudManager::Instance(); });
}

GooglePlayWrapper::GooglePlayWrapper(HandlersInstance handlers) : m_handlers(std::move(handlers)) {}

GooglePlayWrapper::~GooglePlayWrapper() {
  // The object is destroyed only while the app and the object itself still exist; the wrapper may
  // outlive both.
  if (m_listenerObject && engine::App::Current() && engine::Alive(m_listenerObject))
    engine::Destroy(m_listenerObject.get());
}

// ---- sign-in

engine::Task<void> GooglePlayWrapper::Init() {
  // Held through the waits below, so the wrapper can't be destroyed in the middle of the flow.
  auto self = shared_from_this();
  // m_authenticated means that a sign-in flow is running, not that the player is signed in;
  // m_inited tells that. A caller that waited has to look at m_inited for the outcome.
  if (m_authenticated) {
    // One flow at a time: a second caller waits for the running one.
    auto flowEnded = [self] { return !self->m_authenticated; };
    co_await engine::Until(flowEnded);
    co_return;
  }
  m_authenticated = true;

  while (!Online()) {
    // Shared with the dialog's callback, and optional so that "not answered yet" differs from
    // "no".
    auto answer = std::make_shared<std::optional<bool>>();
    platform::DialogToolWrapper::CheckInternetConnectionAndTryAgain([answer](bool retry) { *answer = retry; });
    auto answered = [answer] { return answer->has_value(); };
    co_await engine::Until(answered);
    DDebug::Log("backup result = " + std::string(**answer ? "True" : "False"));
    co_await engine::NextFrame();
    if (!**answer) {
      // The flag must be cleared on each way out, or later callers of Init would wait for good.
      m_authenticated = false;
      co_return;
    }
  }

  CheckRequestsForTimeOut();
  DDebug::Log("Enter in Init");
  // Requests added while the flow runs fail at once, because AddToRequestList tests this flag.
  m_inited = false;

  if (Client()->CallStatic<bool>(native::classes::kSavedGames, "isSignedIn")) {
    DDebug::Log("User authenticated");
    m_inited = true;
  }
  while (!m_inited) {
    DDebug::Log("User not authenticated");
    const bool clientDebug = GameConfig::Instance() && GameConfig::Instance()->SimpleDebug;
    DDebug::Log(std::string("GooglePlayWrapper: saved games on, client debug log ") + (clientDebug ? "on" : "off"));

    // Cleared before asking, because OnSignInAnswer keeps the first answer it gets and drops later
    // ones. An answer left from a timed-out attempt would otherwise count for this one.
    m_signInAnswer.reset();
    const bool asked = Client()->TryCall(ClientCall("signIn", m_listenerName, "OnSignIn")).has_value();
    if (asked) {
      const double limit = engine::Time::timeAsDouble() + kSignInLimit;
      auto signInEnded = [self, limit] {
        // Whichever comes first ends the wait: the answer or the limit of 60 seconds.
        return self->m_signInAnswer.has_value() || engine::Time::timeAsDouble() >= limit;
      };
      co_await engine::Until(signInEnded);
      if (!m_signInAnswer) DDebug::LogError("GooglePlayWrapper: the sign-in was not answered in time");
    }
    // A call that failed, an answer that never came and a refusal all end up as false and lead to
    // the same dialog.
    m_inited = m_signInAnswer.value_or(false);
    core::AppData::GooglePlayGamesAvailable(m_inited);
    if (m_inited) break;

    auto answer = std::make_shared<std::optional<bool>>();
    platform::DialogToolWrapper::ShowGooglePlayConnectAccAlert([answer](bool retry) { *answer = retry; });
    auto answered = [answer] { return answer->has_value(); };
    co_await engine::Until(answered);
    // The player chose to retry, so the loop asks the device again.
    if (**answer) continue;
    core::AppData::GooglePlayAlertAtStart(true);
    // Also fails whatever is still queued or parked, so their callers hear of it.
    SignOut();
    break;
  }

  // Reached whether the sign-in succeeded or was given up; repeated flows don't subscribe twice.
  SubscribePause();
  m_authenticated = false;
}

void GooglePlayWrapper::OnSignInAnswer(const std::string& answer) {
  if (m_signInAnswer) {
    DDebug::LogWarning("GooglePlayWrapper: a second sign-in answer is dropped");
    return;
  }
  // Any text other than "1" counts as a refusal.
  m_signInAnswer = answer == "1";
}

void GooglePlayWrapper::SubscribePause() {
  if (m_pauseSubscription.Active()) return;
  auto* main = shell::MainManager::Instance();
  if (!main) {
    DDebug::LogWarning("GooglePlayWrapper: no app controller; the queue is not parked on pause");
    return;
  }
  // A weak pointer, so the subscription doesn't keep the wrapper alive.
  std::weak_ptr<GooglePlayWrapper> weak = weak_from_this();
  m_pauseSubscription = main->OnAppPaused.Subscribe([weak](bool isPause) {
    if (auto w = weak.lock()) w->ApplicationInBackground(isPause);
  });
}

void GooglePlayWrapper::SignOut() {
  Client()->TryCall(ClientCall("signOut"));
  m_inited = false;
  m_authenticated = false;
  // Both lists are emptied before the first callback runs, so a handler that adds or ends requests
  // can't disturb this loop. m_inited is already false by then, so a request added from a callback
  // fails straight away. Transfers under way are left to their answers or limits.
  std::list<RequestInfo> failed;
  failed.splice(failed.end(), requestsList);
  failed.splice(failed.end(), lostRequests);
  for (const RequestInfo& r : failed) Fail(r);
  core::AppData::GooglePlayGamesAvailable(false);
}

// ---- requests

void GooglePlayWrapper::GetRecord(std::string folderPathForSave, std::string recordName,
                                  std::string downloadedCallback, std::string notFoundCallback) {
  RequestInfo r{std::move(folderPathForSave), std::move(recordName), OpenPurpose::Read, std::move(downloadedCallback),
                std::move(notFoundCallback)};
  AddToRequestList(std::move(r));
}

void GooglePlayWrapper::UploadRecord(std::string folderPathForSave, std::string recordName,
                                     std::string saveSuccessCallback, std::string saveErrorCallback) {
  RequestInfo r{std::move(folderPathForSave), std::move(recordName), OpenPurpose::Save, std::move(saveSuccessCallback),
                std::move(saveErrorCallback)};
  AddToRequestList(std::move(r));
}

void GooglePlayWrapper::DeleteRecord(std::string recordName) {
  // A delete has no callbacks, so neither its success nor its failure is reported to the handlers.
  RequestInfo r{{}, std::move(recordName), OpenPurpose::Delete, {}, {}};
  AddToRequestList(std::move(r));
}

// A request that can't be queued is failed before this returns, so the caller's error callback may
// run inside its own call.
void GooglePlayWrapper::AddToRequestList(RequestInfo request) {
  if (!m_inited) {
    DDebug::LogWarning("GooglePlayWrapper: not signed in; " + request.fileName + " fails");
    Fail(request);
    return;
  }
  if (!core::CheckedFileName(request.fileName, "saved-game name")) {
    Fail(request);
    return;
  }
  // A duplicate fails through its own error callback, and the queued one goes on undisturbed.
  for (const RequestInfo& queued : requestsList)
    if (SameRequest(queued, request)) {
      Fail(request);
      return;
    }
  // A delete's stop time of 0 makes it overdue at the first stall check that finds the queue's
  // length unchanged.
  request.stopTime = request.purpose == OpenPurpose::Delete ? 0.0f : engine::Time::time() + timeout;
  // Copied because the request is moved into the queue before the name is used again.
  const std::string name = request.fileName;
  if (request.purpose == OpenPurpose::Save && name == kCloudContainer)
    requestsList.push_front(std::move(request));
  else
    requestsList.push_back(std::move(request));
  // Up to two opens start straight away. With one request waiting, a second makes the size 2 and
  // is opened as well; a third waits until OpenHead reaches it.
  if (requestsList.size() <= 2) OpenRecord(name);
}

void GooglePlayWrapper::OpenHead() {
  if (!requestsList.empty()) OpenRecord(requestsList.front().fileName);
}

void GooglePlayWrapper::OpenRecord(const std::string& fileName) {
  // The first queued request of this name without an open in flight.
  auto it = requestsList.begin();
  while (it != requestsList.end() && (it->fileName != fileName || it->openTicket != 0)) ++it;
  if (it == requestsList.end()) return;

  std::optional<std::int32_t> ticket;
  if (Client()->CallStatic<bool>(native::classes::kSavedGames, "isSignedIn"))
    ticket = Client()->TryCall<std::int32_t>(ClientCall("open", fileName, m_listenerName, "OnRecordOpen"));
  else
    DDebug::LogError("GooglePlayWrapper: signed out on the device; " + fileName + " fails");
  if (!ticket || *ticket == 0) {
    if (ticket) DDebug::LogError("GooglePlayWrapper: the open of " + fileName + " was refused");
    // Copied before the erase because Fail needs the request afterwards. From OpenHead, fileName
    // refers into this same queue element, so it must not be used once the element is erased.
    const RequestInfo failed = *it;
    requestsList.erase(it);
    Fail(failed);
    // Moves on to the next request. When the device is signed out, this fails the queued requests
    // one after another, each step taking one out.
    OpenHead();
    return;
  }
  // From here OnRecordOpen finds the request by this ticket; 0 means that no open is in flight.
  it->openTicket = *ticket;
}

void GooglePlayWrapper::OnRecordOpen(const std::string& text) {
  if (requestsList.empty()) return;
  const auto answer = ParseAnswer(text);
  auto it = requestsList.begin();
  if (answer)
    while (it != requestsList.end() && it->openTicket != answer->ticket) ++it;
  // The saved game's length, told once per successful open.
  std::int64_t length = -1;
  // Asked before the ticket is known to have a request, so the length is also taken for an open
  // whose request was parked or timed out.
  if (answer && answer->status == 0)
    length = Client()->TryCall<std::int64_t>(ClientCall("takeLength", answer->ticket)).value_or(-1);
  // The answer belongs to no queued request, but the queue still has to be moved on.
  if (!answer || it == requestsList.end()) {
    OpenHead();
    return;
  }
  RequestInfo request = std::move(*it);
  requestsList.erase(it);
  // The next open starts before this request is carried out, so a long transfer doesn't hold up
  // the queue.
  OpenHead();
  if (answer->status != 0) {
    Fail(request);
    return;
  }
  // OnReadAnswer needs it to tell a record that holds nothing from a read that failed; -1 stands
  // for unknown.
  request.openedLength = length;
  switch (request.purpose) {
    case OpenPurpose::Read: ReadRecord(std::move(request)); break;
    case OpenPurpose::Save: SaveRecord(std::move(request)); break;
    case OpenPurpose::Delete: Client()->TryCall(ClientCall("remove", request.fileName)); break;
  }
}

void GooglePlayWrapper::ReadRecord(RequestInfo request) {
  const auto ticket = Client()->TryCall<std::int32_t>(ClientCall("read", request.fileName, m_listenerName, "OnRead"));
  if (!ticket || *ticket == 0) {
    Fail(request);
    return;
  }
  // The request has left the queue, so m_transfers is now its only holder, and StartLimit makes
  // sure it ends even without an answer.
  m_transfers[*ticket] = Transfer{std::move(request)};
  StartLimit(*ticket);
}

void GooglePlayWrapper::OnReadAnswer(const std::string& text) {
  const auto answer = ParseAnswer(text);
  if (!answer) return;
  // Empty when the limit ran out first. That request has already been failed, so it must not be
  // reported a second time.
  auto request = EndTransfer(answer->ticket);
  if (!request) {
    DDebug::LogWarning("GooglePlayWrapper: a late read of " + answer->name + " is dropped");
    Client()->TryCall<native::Bytes>(ClientCall("takeData", answer->ticket));
    return;
  }
  native::Bytes bytes;
  if (answer->status == 0)
    bytes = Client()->TryCall<native::Bytes>(ClientCall("takeData", answer->ticket)).value_or(native::Bytes());
  if (bytes.empty()) {
    // Status 0 with length 0 writes an empty file and reports success. Status 0 with length 20 or
    // -1 but no bytes is a failure.
    if (answer->status == 0 && request->openedLength == 0) {
      // Nothing was ever committed to it: an empty download, not a failure.
      DDebug::Log("GooglePlayWrapper: " + request->fileName + " holds nothing yet");
      Run(WriteDownload(weak_from_this(), std::move(*request), {}));
      return;
    }
    if (answer->status == 0)
      DDebug::LogError("GooglePlayWrapper: the read of " + request->fileName + " gave no bytes");
    Fail(*request);
    return;
  }
  Run(WriteDownload(weak_from_this(), std::move(*request), std::move(bytes)));
}

// Static, with its parameters held by value, because the wrapper may be destroyed while the pool
// writes. The file is then still written, but nobody is told.
engine::Task<void> GooglePlayWrapper::WriteDownload(std::weak_ptr<GooglePlayWrapper> weak, RequestInfo request,
                                                    native::Bytes bytes) {
  const std::string path = PathOf(request);
  // Captures only copies or moved values, so the pool's work touches nothing of the wrapper.
  auto job = [path, bytes = std::move(bytes)] { return WriteWhole(path, bytes); };
  const std::string error = co_await engine::RunOnPool(std::move(job));
  auto w = weak.lock();
  if (!w) co_return;
  if (!error.empty()) {
    DDebug::LogError("GooglePlayWrapper: " + error);
    w->Fail(request);
  } else {
    w->Succeed(request);
  }
}

void GooglePlayWrapper::SaveRecord(RequestInfo request) { Run(SendUpload(weak_from_this(), std::move(request))); }

engine::Task<void> GooglePlayWrapper::SendUpload(std::weak_ptr<GooglePlayWrapper> weak, RequestInfo request) {
  const std::string path = PathOf(request);
  auto job = [path] { return ReadWhole(path); };
  ReadFile file = co_await engine::RunOnPool(std::move(job));
  // Locked only after the read, so a slow disk doesn't keep the wrapper alive.
  auto w = weak.lock();
  if (!w) co_return;
  // An empty file is refused like an unreadable one, which keeps an empty local file from
  // replacing the saved record.
  if (!file.error.empty() || file.bytes.empty()) {
    DDebug::LogError("GooglePlayWrapper: " + (file.error.empty() ? path + " is empty" : file.error) +
                     "; nothing is uploaded");
    w->Fail(request);
    co_return;
  }
  const auto ticket = Client()->TryCall<std::int32_t>(
      ClientCall("commit", request.fileName, std::move(file.bytes), w->m_listenerName, "OnCommit"));
  if (!ticket || *ticket == 0) {
    w->Fail(request);
    co_return;
  }
  // The same hand-over as in ReadRecord: the ticket now holds the request and its limit starts.
  w->m_transfers[*ticket] = Transfer{request};
  w->StartLimit(*ticket);
}

void GooglePlayWrapper::OnCommitAnswer(const std::string& text) {
  const auto answer = ParseAnswer(text);
  if (!answer) return;
  auto request = EndTransfer(answer->ticket);
  if (!request) {
    DDebug::LogWarning("GooglePlayWrapper: a late commit answer of " + answer->name + " is dropped");
    return;
  }
  // Success passes on the local path of the uploaded file, failure only the record's name.
  if (answer->status == 0)
    Succeed(*request);
  else
    Fail(*request);
}

void GooglePlayWrapper::StartLimit(std::int32_t ticket) { Run(Limit(weak_from_this(), ticket)); }

// One runs for each transfer and isn't cancelled when the answer comes; it then wakes, finds no
// transfer under its ticket and ends quietly.
engine::Task<void> GooglePlayWrapper::Limit(std::weak_ptr<GooglePlayWrapper> weak, std::int32_t ticket) {
  co_await engine::Seconds(timeout);
  auto w = weak.lock();
  if (!w) co_return;
  if (auto request = w->EndTransfer(ticket)) {
    DDebug::LogError("GooglePlayWrapper: " + request->fileName + " was not answered in " +
                     std::to_string(static_cast<int>(timeout)) + " s");
    w->Fail(*request);
  }
}

// Tasks belong to the listener object and end with it. Without a listener the task is dropped
// unstarted, so its request gets no callback from it.
void GooglePlayWrapper::Run(engine::Task<void> task) {
  if (auto* listener = m_listener.get())
    listener->StartTask(std::move(task));
  else
    DDebug::LogError("GooglePlayWrapper: its answer object is gone; a timer does not run");
}

// Takes the transfer out as it returns it. The answer and the limit both come through here, so
// only the first of them gets the request and reports it.
std::optional<GooglePlayWrapper::RequestInfo> GooglePlayWrapper::EndTransfer(std::int32_t ticket) {
  auto it = m_transfers.find(ticket);
  if (it == m_transfers.end()) return std::nullopt;
  RequestInfo request = std::move(it->second.request);
  m_transfers.erase(it);
  return request;
}

// ---- stall check, pause

void GooglePlayWrapper::CheckRequestsForTimeOut() {
  // Init may run again, but one check loop is enough for the wrapper's life.
  if (m_checkingForTimeout) return;
  m_checkingForTimeout = true;
  Run(StallCheck(weak_from_this()));
}

engine::Task<void> GooglePlayWrapper::StallCheck(std::weak_ptr<GooglePlayWrapper> weak) {
  std::size_t before = 0;
  for (;;) {
    co_await engine::Seconds(kStallCheckPeriod);
    // The strong pointer lasts for one pass and is released before the next wait, so this endless
    // loop doesn't keep the wrapper alive.
    auto w = weak.lock();
    if (!w) co_return;
    auto& queue = w->requestsList;
    DDebug::Log("requestsList.Count = " + std::to_string(queue.size()));
    // Only a queue whose length is the same as at the last check is looked at: 3 then 3 is, 3 then
    // 2 isn't. Lengths are compared, not requests, so one added and one finished also look like no
    // movement.
    if (!queue.empty() && queue.size() == before) {
      const float now = engine::Time::time();
      std::list<RequestInfo> overdue;
      for (auto it = queue.begin(); it != queue.end();) {
        // The next position is taken first, because splice moves the element to the other list and
        // the iterator goes with it.
        auto next = std::next(it);
        if (it->stopTime < now) overdue.splice(overdue.end(), queue, it);
        it = next;
      }
      // Run after the overdue requests have left the queue, so a callback may add new ones without
      // upsetting the walk above.
      for (const RequestInfo& r : overdue) w->Fail(r);
      if (!overdue.empty()) w->OpenHead();
    }
    // Taken after the removals, so the next check compares with what was left.
    before = queue.size();
  }
}

void GooglePlayWrapper::ApplicationInBackground(bool isPause) {
  if (!m_inited) return;
  if (isPause) {
    for (RequestInfo& r : requestsList) {
      bool parked = false;
      for (const RequestInfo& p : lostRequests) parked = parked || SameRequest(p, r);
      if (parked) continue;
      // With the ticket cleared, OpenRecord can open the request again on return, and a late
      // answer to the old open finds no match.
      r.openTicket = 0;  // its open's answer no longer counts
      lostRequests.push_back(std::move(r));
    }
    requestsList.clear();
    return;
  }
  // The time parked does not count against a request.
  const float stopTime = engine::Time::time() + timeout;
  for (RequestInfo& r : lostRequests)
    if (r.purpose != OpenPurpose::Delete) r.stopTime = stopTime;
  // Parked requests go behind those added meanwhile, and splice leaves lostRequests empty for the
  // next pause.
  requestsList.splice(requestsList.end(), lostRequests);
  OpenHead();
}

// ---- answers

void GooglePlayWrapper::CallMethod(const std::string& methodName, const std::string& message) {
  if (methodName.empty()) return;
  // Looked up at each call rather than stored, so the manager may appear or change after the
  // wrapper is made.
  CloudHandlers* handlers = m_handlers ? m_handlers() : nullptr;
  if (!handlers) {
    DDebug::LogError("GooglePlayWrapper: no cloud manager takes " + methodName + "(" + message + ")");
    return;
  }
  handlers->CallMethod(methodName, message);
}

void GooglePlayWrapper::Fail(const RequestInfo& request) { CallMethod(request.badCallback, request.fileName); }

// Gives the handler the full local path, where Fail gives only the record's name; a handler that
// needs the id has to strip the folder first.
void GooglePlayWrapper::Succeed(const RequestInfo& request) { CallMethod(request.goodCallback, PathOf(request)); }

}  // namespace works
