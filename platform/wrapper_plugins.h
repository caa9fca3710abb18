#pragma once
// WrapperPlugins: the one facade over the device-side plugins (sharing,
// e-mail, vibration, permissions, screen and system facts, installed apps,
// the app size, the crash and hang tests). Every call goes through
// native::Host by class and static method; the answers of shares and
// permission requests come back as SendMessage to the scene object
// "WrapperPlugins", which carries this component (made by Create, or at the
// first request that waits for an answer).
//
// The state lives in the current App's world. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/task.h"
#include "native/value.h"

namespace platform {

class WrapperPlugins : public engine::Component {
 public:
  enum class SharedBy { Unknown = 0, Gallery = 1 };

  enum class AndroidPermission {
    ACCESS_COARSE_LOCATION, ACCESS_FINE_LOCATION, ADD_VOICEMAIL, BODY_SENSORS, CALL_PHONE, CAMERA,
    GET_ACCOUNTS, PROCESS_OUTGOING_CALLS, READ_CALENDAR, READ_CALL_LOG, READ_CONTACTS, READ_EXTERNAL_STORAGE,
    READ_PHONE_STATE, READ_SMS, RECEIVE_MMS, RECEIVE_SMS, RECEIVE_WAP_PUSH, RECORD_AUDIO, SEND_SMS, USE_SIP,
    WRITE_CALENDAR, WRITE_CALL_LOG, WRITE_CONTACTS, WRITE_EXTERNAL_STORAGE,
  };
  // "android.permission." and the permission's name.
  static std::string PermissionString(AndroidPermission permission);

  // (isSuccess, isErrors, sharedBy)
  using ShareCallback = std::function<void(bool, bool, SharedBy)>;
  using Action = std::function<void()>;

  // The scene object "WrapperPlugins" with this component, kept across
  // scene loads; the existing one when there is one.
  static WrapperPlugins* Create();
  static WrapperPlugins* Instance();

  // ---- sharing and e-mail ----

  // Writes the JPEG bytes as "zelvo_share_<local yyyyMMddHHmmss>.jpg" in the
  // saves folder (a share of the same second gets "_2", "_3", ... so no
  // file is written over) and opens the share sheet. `callback` replaces a
  // pending share's; it is answered by ShareImageCallback, or with a
  // failure (false, true, Unknown) when the file cannot be written or a soft
  // restart to the menu runs (nothing is shown then).
  static engine::Task<void> ShareImage(native::Bytes bytes, ShareCallback callback);
  static void ShareApp(const std::string& message);
  static void ShareText(const std::string& handline, const std::string& subject, const std::string& text);
  static void SendEmail(const std::string& title, const std::string& message, const std::string& email,
                        const std::string& pathToFile);
  static void SendEmail(const std::string& title, const std::string& message, const std::string& email);
  static bool CanFacebookSharePhoto();
  static bool CanFacebookShareVideo();
  static void ShareImageFacebook(const native::Bytes& bytes);
  // Reads the file and passes its bytes; a file that cannot be read is logged.
  static void ShareImageFacebook(const std::string& filePath);
  static void ShareVideoFacebook(const std::string& handline, const std::string& subject, const std::string& text,
                                 const std::string& filePath);
  static bool CanInstagrammSharePhoto();
  static bool CanInstagrammShareVideo();
  static void ShareImageInstagram(const std::string& filePath);
  static void ShareVideoInstagram(const std::string& filePath);

  // ---- vibration ----
  static bool IsVibroAvailable();
  static void PlayVibroRight();
  static void PlayVibroMedium();
  static void PlayVibroWrong();
  static void PlayVibroCustom(std::int64_t milliseconds, int amplitude);

  // ---- permissions ----
  static bool CheckWritePermission(AndroidPermission permission);
  // Each request is answered once, in the order asked: an answer that names
  // a waiting permission goes to that request, any other to the oldest.
  static void RequestWritePermission(AndroidPermission permission, Action onPermit, Action notPermit);
  // Asks each permission in list order, one after the other, then calls
  // `allPermessionComplete` once, whatever the answers.
  static void RequestWritePermission(const std::vector<AndroidPermission>& listPermission,
                                     Action allPermessionComplete);
  // Requests asked and not answered yet.
  static std::size_t PendingPermissionRequests();

  // ---- screen and system ----
  static float Density();
  static bool GetEnableAutoRotation();
  // "ja_JP" is "jp"; any other locale as the device gives it.
  static std::string GetLocale();
  static std::string IDFA();
  static std::string GetInstallDate();
  static std::string GetInstanceId();
  static std::string GetUniqueID();
  static std::string GetAndroidId();
  static std::string GetIosId();
  static int GetLibraryTimeout();
  // The app's size in MiB rounded up to a bucket (AppSizeBucket); measured
  // once per run.
  static int GetAppSize();
  // 50, 100 or 200 below those sizes; from 200 MiB on, the next multiple of
  // 200 above the size.
  static int AppSizeBucket(std::int64_t bytes);

  // ---- apps, links and the activity ----
  static bool IsPackageInstalled(const std::string& appId);
  static bool LaunchPackageInstalled();
  // The device side opens it (never through a shell).
  static void OpenDeepLink(const std::string& deepLink);
  static void Toast(const std::string& message, bool isLong);
  static void OpenAppSettings();
  static void Minimize();
  static void CloseDialogs() {}
  static void IosLog(const std::string&) {}
  static void LogSettingsEvent(const std::string& eventName);

  // ---- crash and hang tests ----
  static void SimulateCrash();
  static void SimulateAnr();
  static void SimulateAnr2();
  static void SimulateWebViewCrash();
  static void SimulateSignal5();
  static void SimulateSignal6();
  static void SimulateSignal7();
  static void SimulateSignal11();
  static void ForceSleep();

  // ---- answers from the device side ----
  // "<activity>;<flag>": "SaveIntoGalleryActivity" gives (flag is "1", not,
  // Gallery); an empty activity or "Cancel" is a cancelled share (false,
  // false, Unknown); any other activity a success (true, false, Unknown).
  // Without ";" the answer is ignored and the share stays pending.
  void ShareImageCallback(const std::string& res);
  void OnPermit(const std::string& permission);
  void NotPermit(const std::string& permission);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  static void AnswerPermission(const std::string& permission, bool granted);
  static void RequestNextInBatch();
};

}  // namespace platform
