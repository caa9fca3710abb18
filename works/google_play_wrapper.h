#pragma once
// GooglePlayWrapper: the saved-games transport over the device side's
// saved-games service. It signs the player in (with the offline and the
// connect-account dialogs), keeps one queue of requests, opens each saved
// game by name, reads or writes its bytes through the local file the caller
// names, and answers every request once, by calling the cloud manager's
// handler whose name the request carries.
//
// Rules the callers rely on:
// - A request that cannot be sent (signed out, a bad name, the device
//   refusing it) is answered with its failure handler at once.
// - A read or commit runs at most `timeout` seconds; past it the request
//   fails, and a device answer that comes later is dropped (logged).
// - Every 10 s of a run with requests, a queue that kept its length fails
//   its requests that are past their own limit.
// - A download is written to folder + name through a temporary file and a
//   rename; an upload reads folder + name. Callers keep downloads and
//   uploads in separate folders so one never reads what the other writes.
// - A saved game that holds nothing yet (created by its open, never
//   committed) downloads as an empty file, a success; a read that answers
//   no bytes for a saved game that holds some is a failure.
// Main thread only.

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <vector>
#include <memory>
#include <string>

#include "engine/event.h"
#include "engine/object.h"
#include "engine/task.h"
#include "works/cloud_handlers.h"
#include "works/i_sync_wrapper.h"

namespace works {

class GooglePlayWrapper : public ISyncWrapper, public std::enable_shared_from_this<GooglePlayWrapper> {
 public:
  // The handlers' instance, resolved at each answer (null: none; logged).
  using HandlersInstance = std::function<CloudHandlers*()>;

  enum class OpenPurpose { Read = 0, Save = 1, Delete = 2 };
  struct RequestInfo {
    std::string folderPath;
    std::string fileName;
    OpenPurpose purpose = OpenPurpose::Read;
    std::string goodCallback;
    std::string badCallback;
    bool saveWithAnotherName = false;
    float stopTime = 0;
    std::int32_t openTicket = 0;  // the open in flight; 0: none
    // Bytes the saved game held when it was opened; -1: not told.
    std::int64_t openedLength = -1;
  };

  static constexpr float timeout = 60.0f;
  // Seconds between two looks of the stall check.
  static constexpr float kStallCheckPeriod = 10.0f;

  // Makes the wrapper and the scene object that takes the device's answers.
  static std::shared_ptr<GooglePlayWrapper> Create(HandlersInstance handlers);
  // A wrapper whose answers go to the run's cloud manager.
  static std::shared_ptr<GooglePlayWrapper> ForCloudManager();
  ~GooglePlayWrapper() override;
  GooglePlayWrapper(const GooglePlayWrapper&) = delete;
  GooglePlayWrapper& operator=(const GooglePlayWrapper&) = delete;

  engine::Task<void> Init() override;
  void GetRecord(std::string folderPathForSave, std::string recordName, std::string downloadedCallback,
                 std::string notFoundCallback) override;
  void UploadRecord(std::string folderPathForSave, std::string recordName, std::string saveSuccessCallback,
                    std::string saveErrorCallback) override;
  void DeleteRecord(std::string recordName) override;
  void DeleteAllRecords() override {}
  void SignOut() override;
  bool Inited() const override { return m_inited; }

  // The pause handler (MainManager.OnAppPaused): parks the queue on pause,
  // takes it up again on resume.
  void ApplicationInBackground(bool isPause);

  // For tests and diagnostics.
  const std::list<RequestInfo>& RequestsList() const { return requestsList; }
  const std::list<RequestInfo>& LostRequests() const { return lostRequests; }
  bool SigningIn() const { return m_authenticated; }
  // The name of the scene object that takes the device's answers.
  const std::string& ListenerName() const { return m_listenerName; }

 private:
  class Listener;
  struct Transfer {
    RequestInfo request;
    bool answered = false;
  };

  explicit GooglePlayWrapper(HandlersInstance handlers);

  void AddToRequestList(RequestInfo request);
  void OpenRecord(const std::string& fileName);
  void OpenHead();
  void OnRecordOpen(const std::string& answer);
  void ReadRecord(RequestInfo request);
  void SaveRecord(RequestInfo request);
  void OnReadAnswer(const std::string& answer);
  void OnCommitAnswer(const std::string& answer);
  void OnSignInAnswer(const std::string& answer);
  void CheckRequestsForTimeOut();
  void SubscribePause();
  // Fails the transfer of `ticket` when it has not ended `timeout` s later.
  void StartLimit(std::int32_t ticket);
  // Runs a timer or a file step with the answer object, so it ends with it.
  void Run(engine::Task<void> task);
  static engine::Task<void> WriteDownload(std::weak_ptr<GooglePlayWrapper> weak, RequestInfo request,
                                          std::vector<std::uint8_t> bytes);
  static engine::Task<void> SendUpload(std::weak_ptr<GooglePlayWrapper> weak, RequestInfo request);
  static engine::Task<void> Limit(std::weak_ptr<GooglePlayWrapper> weak, std::int32_t ticket);
  static engine::Task<void> StallCheck(std::weak_ptr<GooglePlayWrapper> weak);
  // Ends the transfer of `ticket` and returns it; none when it has ended.
  std::optional<RequestInfo> EndTransfer(std::int32_t ticket);
  // Answers by handler name; nothing for an empty name.
  void CallMethod(const std::string& methodName, const std::string& message);
  void Fail(const RequestInfo& request);
  void Succeed(const RequestInfo& request);

  HandlersInstance m_handlers;
  std::string m_listenerName;
  std::shared_ptr<engine::GameObject> m_listenerObject;
  engine::Handle<Listener> m_listener;

  std::list<RequestInfo> requestsList;
  std::list<RequestInfo> lostRequests;
  bool m_inited = false;
  bool m_authenticated = false;
  bool m_checkingForTimeout = false;
  std::map<std::int32_t, Transfer> m_transfers;  // reads and commits in flight
  std::optional<bool> m_signInAnswer;
  engine::Subscription m_pauseSubscription;
};

}  // namespace works
