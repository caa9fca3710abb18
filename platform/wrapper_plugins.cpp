/*
 * Passes requests to the device side by class and method name, and turns the answers that come
 * back as messages into callbacks. Shares and permission requests leave their callbacks in the
 * world's state, and the scene component receives the messages and looks the callbacks up there.
 * That component therefore has to exist before such a request goes out, which is why those paths
 * call Create first. Image files are written on a pool thread, while the state is touched outside
 * that work. Screen density and app size are kept after they are first obtained.
 */
#include "platform/wrapper_plugins.h"

#include <algorithm>
#include <array>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>
#include <utility>

#include "core/app_paths_config.h"
#include "core/date_time.h"
#include "core/ddebug.h"
#include "engine/application.h"
#include "engine/scheduler.h"
#include "engine/slots.h"
#include "native/host.h"
#include "platform/detail/callbacks.h"
#include "platform/maker_wrapper.h"
#include "shell/localization_manager.h"
#include "shell/main_manager.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
namespace classes = native::classes;
using Permission = WrapperPlugins::AndroidPermission;

// Indexed by the numeric value of AndroidPermission, so both lists must keep the same order and
// length. CAMERA has the value 5 and finds its name at index 5; an entry inserted in one list
// alone would make later permissions ask for the wrong name.
constexpr std::array<const char*, 24> kPermissionNames = {
    "ACCESS_COARSE_LOCATION", "ACCESS_FINE_LOCATION", "ADD_VOICEMAIL", "BODY_SENSORS", "CALL_PHONE",
    "CAMERA", "GET_ACCOUNTS", "PROCESS_OUTGOING_CALLS", "READ_CALENDAR", "READ_CALL_LOG",
    "READ_CONTACTS", "READ_EXTERNAL_STORAGE", "READ_PHONE_STATE", "READ_SMS", "RECEIVE_MMS",
    "RECEIVE_SMS", "RECEIVE_WAP_PUSH", "RECORD_AUDIO", "SEND_SMS", "USE_SIP",
    "WRITE_CALENDAR", "WRITE_CALL_LOG", "WRITE_CONTACTS", "WRITE_EXTERNAL_STORAGE",
};

// One request sent and not yet answered. The name is kept in the full form given to the device,
// because answers are matched against it.
struct PermissionRequest {
  std::string permission;  // "android.permission.CAMERA"
  WrapperPlugins::Action onPermit;
  WrapperPlugins::Action notPermit;
};

// Shared by the static methods and the component. It belongs to the current world, so another
// world starts with no callbacks, no queues and nothing cached.
struct PluginsState {
  engine::Handle<WrapperPlugins> instance;
  WrapperPlugins::ShareCallback sharedCallback;
  std::set<std::string> sharesBeingWritten;  // paths taken by writes not done yet
  std::deque<PermissionRequest> permissionRequests;  // asked, in order
  std::deque<Permission> permissionQueue;            // the batch's next ones
  WrapperPlugins::Action allPermissionRequested;
  bool batchWaiting = false;  // a batch request is asked and not answered
  // Negative means not asked yet.
  float density = -1;
  // Measured bytes, not the bucket; 0 means not measured yet.
  std::int64_t size = 0;
};

PluginsState& State() { return engine::World().Get<PluginsState>(); }

std::shared_ptr<native::Host> Host() { return native::GetHost(); }

// A free path for a shared image of this second: no file there, and none
// being written.
std::string SharePath(const PluginsState& state) {
  const std::string stem =
      core::AppPathsConfig::SavesPath() + "zelvo_share_" + core::DateTime::Now().ToString("yyyyMMddHHmmss");
  // The first try has no suffix. If that file exists and the \"_2\" path is still being written, n
  // reaches 3 and the result ends in \"_3.jpg\".
  for (int n = 1;; ++n) {
    std::string path = stem + (n == 1 ? "" : "_" + std::to_string(n)) + ".jpg";
    std::error_code ec;
    // The existence check alone is not enough, since a write handed to the pool may not have
    // created its file yet. With the error code, a check that fails reports false instead of
    // throwing, so the loop can't spin on an unreadable folder.
    if (!fs::exists(path, ec) && !state.sharesBeingWritten.contains(path)) return path;
  }
}

// "" when written, else why not.
std::string WriteShareFile(const std::string& path, const native::Bytes& bytes) {
  std::error_code ec;
  // The error is not examined here: if the folder is missing, opening the file fails and the
  // stream's state reports it below.
  fs::create_directories(fs::path(path).parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes, so a write that fails only at the flush, as on a full
  // disk, is seen by the test that follows.
  out.close();
  if (out) return "";
  // Removes what a failed write may have left, so that no partial image stays under this name.
  fs::remove(path, ec);
  return "cannot write " + path;
}

void AnswerShare(bool isSuccess, bool isErrors, WrapperPlugins::SharedBy by) {
  // The stored callback is taken out before it runs. It can thus start another share and store a
  // new callback without that one being cleared afterwards.
  detail::RunCallback(std::exchange(State().sharedCallback, nullptr), "ShareImageCallback", isSuccess, isErrors, by);
}

// The bytes of every file under `root` (a file: its own length), without
// following links; what cannot be read counts 0.
std::uintmax_t BytesUnder(const fs::path& root) {
  std::error_code ec;
  // The status is that of the entry itself, so a root that is a link is neither a regular file nor
  // a directory here and counts 0.
  const auto status = fs::symlink_status(root, ec);
  if (ec) return 0;
  if (fs::is_regular_file(status)) {
    const auto n = fs::file_size(root, ec);
    return ec ? 0 : n;
  }
  if (!fs::is_directory(status)) return 0;
  std::uintmax_t total = 0;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
  // An error while advancing ends the walk, and the sum reached so far is returned.
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code fileError;
    // is_regular_file follows links and would accept a link to a file, so links are excluded by a
    // separate test. An entry whose type can't be read is skipped and the walk goes on.
    if (!it->is_regular_file(fileError) || it->is_symlink(fileError)) continue;
    const auto n = it->file_size(fileError);
    if (!fileError) total += n;
  }
  return total;
}

// The folders summed once each: a folder inside another already counted
// (or the same one) is left out.
std::vector<fs::path> DistinctRoots(const std::vector<fs::path>& paths) {
  std::vector<fs::path> roots;
  for (const fs::path& p : paths) {
    if (p.empty()) continue;
    std::error_code ec;
    // Resolves links and dot parts as far as the path exists, so two spellings of one folder
    // compare equal. If that fails, the path is only tidied as text.
    fs::path canonical = fs::weakly_canonical(p, ec);
    if (ec) canonical = p.lexically_normal();
    roots.push_back(canonical);
  }
  const auto inside = [](const fs::path& child, const fs::path& parent) {
    // Compares whole path parts, not characters: \"/data/app2\" is not inside \"/data/app\", while
    // \"/data/app/cache\" is. The parent may also end in an empty part, which a trailing slash
    // leaves.
    auto [c, p] = std::mismatch(child.begin(), child.end(), parent.begin(), parent.end());
    return p == parent.end() || (std::next(p) == parent.end() && p->empty());
  };
  std::vector<fs::path> distinct;
  for (std::size_t i = 0; i < roots.size(); ++i) {
    bool covered = false;
    for (std::size_t j = 0; j < roots.size() && !covered; ++j) {
      if (i == j) continue;
      const bool same = roots[i] == roots[j];
      // Of equal paths the first one stays. For A, A/cache, A the second is covered by the first,
      // the third is a later duplicate, and the result is A alone.
      covered = same ? j < i : inside(roots[i], roots[j]);
    }
    if (!covered) distinct.push_back(roots[i]);
  }
  return distinct;
}

}  // namespace

std::string WrapperPlugins::PermissionString(AndroidPermission permission) {
  // A negative value becomes a very large index, so the one upper bound check catches both ends
  // and yields \"android.permission.UNKNOWN\".
  const auto i = static_cast<std::size_t>(permission);
  return std::string("android.permission.") + (i < kPermissionNames.size() ? kPermissionNames[i] : "UNKNOWN");
}

WrapperPlugins* WrapperPlugins::Create() {
  if (auto* existing = Instance()) return existing;
  auto object = engine::GameObject::Create(std::string(native::kPluginsObject));
  // Answers can arrive after a scene change, so the object that receives them has to survive the
  // load.
  engine::DontDestroyOnLoad(object.get());
  return object->AddComponent<WrapperPlugins>();
}

WrapperPlugins* WrapperPlugins::Instance() { return State().instance.get(); }

void WrapperPlugins::Awake() {
  // From here on Instance and Create find this component. The registered names are the message
  // names the device side sends, so they must match as text.
  State().instance = engine::Ref(this);
  RegisterMessage("ShareImageCallback", &WrapperPlugins::ShareImageCallback);
  RegisterMessage("OnPermit", &WrapperPlugins::OnPermit);
  RegisterMessage("NotPermit", &WrapperPlugins::NotPermit);
}

void WrapperPlugins::OnDestroy() {
  auto& state = State();
  // Clears the handle only if it still refers to this component; destroying another one must not
  // unregister the current receiver.
  if (state.instance == this) state.instance.reset();
}

// ---- sharing and e-mail ----

engine::Task<void> WrapperPlugins::ShareImage(native::Bytes bytes, ShareCallback callback) {
  Create();  // the answer needs its object
  State().sharedCallback = std::move(callback);
  const std::string path = SharePath(State());
  // Reserved before the coroutine suspends, so another share started in the same second during the
  // write gets a different path.
  State().sharesBeingWritten.insert(path);
  // The work owns its path and bytes, and so depends on no shared state while it runs on the pool.
  auto write = [path, bytes = std::move(bytes)] { return WriteShareFile(path, bytes); };
  const std::string error = co_await engine::RunOnPool(std::move(write));
  // By now the file either exists, and blocks the name by itself, or the write failed and the name
  // is free again.
  State().sharesBeingWritten.erase(path);
  if (!error.empty()) {
    core::DDebug::LogError("ShareImage: " + error);
    AnswerShare(false, true, SharedBy::Unknown);
    co_return;
  }
  // Checked after the wait, because a restart may have begun while the file was being written.
  if (const auto* main = shell::MainManager::Instance(); main && main->IsShowingSplash()) {
    core::DDebug::LogWarning("ShareImage: the app is restarting; nothing is shared");
    AnswerShare(false, true, SharedBy::Unknown);
    co_return;
  }
  const std::string text = shell::LocalizationManager::Instance()->GetString(
      shell::LocalizeKeys::share_text, shell::LocalizationManager::Format::None, true);
  // The callback stays stored after this call; ShareImageCallback takes it when the device reports
  // the outcome.
  Host()->CallStatic(classes::kShare, "shareImage", "Share image..", "Subject", text, path);
}

void WrapperPlugins::ShareImageCallback(const std::string& res) {
  const std::size_t split = res.find(';');
  if (split == std::string::npos) {
    core::DDebug::LogWarning("ShareImageCallback: ignored \"" + res + "\"");
    return;
  }
  const std::string activity = res.substr(0, split);
  // The flag ends at a second \";\" if there is one. For \"Cancel;0;x\" the separators are at 6
  // and 8, which gives length 1 and \"0\". Without a second one the length is huge, and substr
  // stops at the end of the text.
  const std::string flag = res.substr(split + 1, res.find(';', split + 1) - split - 1);
  if (activity == "SaveIntoGalleryActivity") {
    // Any flag other than \"1\", an empty one included, reports an error instead of a cancelled
    // share.
    const bool ok = flag == "1";
    AnswerShare(ok, !ok, SharedBy::Gallery);
  } else if (activity.empty() || activity == "Cancel") {
    AnswerShare(false, false, SharedBy::Unknown);
  } else {
    AnswerShare(true, false, SharedBy::Unknown);
  }
}

void WrapperPlugins::ShareApp(const std::string& message) { ShareText("", "Share", message); }

void WrapperPlugins::ShareText(const std::string& handline, const std::string& subject, const std::string& text) {
  Host()->CallStatic(classes::kShare, "share", handline, subject, text);
}

void WrapperPlugins::SendEmail(const std::string& title, const std::string& message, const std::string& email,
                               const std::string& pathToFile) {
  // The device method takes the address before the message, unlike the parameters here; swapping
  // them would still compile, as both are strings.
  Host()->CallStatic(classes::kEmail, "Send", native::Activity{}, title, email, message, pathToFile);
}

void WrapperPlugins::SendEmail(const std::string& title, const std::string& message, const std::string& email) {
  Host()->CallStatic(classes::kEmail, "Send", native::Activity{}, title, email, message);
}

bool WrapperPlugins::CanFacebookSharePhoto() { return Host()->CallStatic<bool>(classes::kFacebook, "CanSharePhoto"); }
bool WrapperPlugins::CanFacebookShareVideo() { return Host()->CallStatic<bool>(classes::kFacebook, "CanShareVideo"); }
void WrapperPlugins::ShareImageFacebook(const native::Bytes& bytes) {
  Host()->CallStatic(classes::kFacebook, "ShareImage", bytes);
}
void WrapperPlugins::ShareImageFacebook(const std::string& filePath) {
  std::ifstream in(filePath, std::ios::binary);
  if (!in) {
    core::DDebug::LogError("ShareImageFacebook: cannot read " + filePath);
    return;
  }
  // The whole file is read into memory before the call, and an empty file is passed on as an empty
  // byte list.
  ShareImageFacebook(native::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}
// Only the file path reaches the device; the three texts are accepted and unused.
void WrapperPlugins::ShareVideoFacebook(const std::string&, const std::string&, const std::string&,
                                        const std::string& filePath) {
  Host()->CallStatic(classes::kFacebook, "ShareVideo", filePath);
}
bool WrapperPlugins::CanInstagrammSharePhoto() {
  return Host()->CallStatic<bool>(classes::kInstagram, "CanSharePhoto");
}
bool WrapperPlugins::CanInstagrammShareVideo() {
  return Host()->CallStatic<bool>(classes::kInstagram, "CanShareVideo");
}
void WrapperPlugins::ShareImageInstagram(const std::string& filePath) {
  Host()->CallStatic(classes::kInstagram, "ShareImage", "file://" + filePath);
}
void WrapperPlugins::ShareVideoInstagram(const std::string& filePath) {
  Host()->CallStatic(classes::kInstagram, "ShareVideo", "file://" + filePath);
}

// ---- vibration ----

bool WrapperPlugins::IsVibroAvailable() { return Host()->CallStatic<bool>(classes::kVibro, "IsVibroAvailable"); }
void WrapperPlugins::PlayVibroRight() { Host()->CallStatic(classes::kVibro, "PlayVibroRight"); }
// Has no pattern of its own and plays the one for a right answer.
void WrapperPlugins::PlayVibroMedium() { PlayVibroRight(); }
void WrapperPlugins::PlayVibroWrong() { Host()->CallStatic(classes::kVibro, "PlayVibroWrong"); }
void WrapperPlugins::PlayVibroCustom(std::int64_t milliseconds, int amplitude) {
  Host()->CallStatic(classes::kVibro, "PlayVibroCustom", milliseconds, amplitude);
}

// ---- permissions ----

bool WrapperPlugins::CheckWritePermission(AndroidPermission permission) {
  return Host()->CallStatic<bool>(classes::kPermissions, "hasPermission", PermissionString(permission));
}

void WrapperPlugins::RequestWritePermission(AndroidPermission permission, Action onPermit, Action notPermit) {
  Create();  // the answer needs its object
  std::string name = PermissionString(permission);
  // Stored before the device is asked, so an answer that arrives during the call already finds its
  // request.
  State().permissionRequests.push_back({name, std::move(onPermit), std::move(notPermit)});
  Host()->CallStatic(classes::kPermissions, "requestPermission", name);
}

void WrapperPlugins::RequestWritePermission(const std::vector<AndroidPermission>& listPermission,
                                            Action allPermessionComplete) {
  auto& state = State();
  // A list given while another batch waits is appended to it. The completion kept is the newest
  // one, and it runs when the joined queue is empty.
  state.permissionQueue.insert(state.permissionQueue.end(), listPermission.begin(), listPermission.end());
  state.allPermissionRequested = std::move(allPermessionComplete);
  // A batch already waiting for an answer goes on by itself.
  if (!state.batchWaiting) RequestNextInBatch();
}

// Sends one queued permission and passes itself as both outcomes, so a refusal moves the batch on
// just as a grant does. For CAMERA and SEND_SMS it runs three times: it asks the first, asks the
// second, then finds the queue empty and completes. An empty list completes at once.
void WrapperPlugins::RequestNextInBatch() {
  auto& state = State();
  if (state.permissionQueue.empty()) {
    // Cleared before the completion runs, so that a batch started from inside it is sent instead
    // of waiting for an answer nobody was asked for.
    state.batchWaiting = false;
    detail::RunCallback(std::exchange(state.allPermissionRequested, nullptr), "allPermissionRequested");
    return;
  }
  const Permission next = state.permissionQueue.front();
  // Removed and marked as waiting before the request goes out, because an answer during that call
  // enters this function again and must see the next entry.
  state.permissionQueue.pop_front();
  state.batchWaiting = true;
  RequestWritePermission(next, RequestNextInBatch, RequestNextInBatch);
}

std::size_t WrapperPlugins::PendingPermissionRequests() { return State().permissionRequests.size(); }

void WrapperPlugins::OnPermit(const std::string& permission) { AnswerPermission(permission, true); }
void WrapperPlugins::NotPermit(const std::string& permission) { AnswerPermission(permission, false); }

void WrapperPlugins::AnswerPermission(const std::string& permission, bool granted) {
  auto& requests = State().permissionRequests;
  if (requests.empty()) {
    core::DDebug::LogWarning(std::string(granted ? "OnPermit" : "NotPermit") + ": no request waits");
    return;
  }
  // Accepts the full name or the short one, so \"CAMERA\" matches \"android.permission.CAMERA\".
  // Among requests for the same permission the oldest is found first.
  auto it = std::find_if(requests.begin(), requests.end(), [&](const PermissionRequest& r) {
    return !permission.empty() && (r.permission == permission || r.permission == "android.permission." + permission);
  });
  // An empty or unknown name still uses up the oldest request; otherwise a batch waiting on it
  // would never continue.
  if (it == requests.end()) it = requests.begin();
  // Moved out and erased before the callback runs. The callback may add a request to this deque,
  // which would invalidate the iterator and references into it.
  PermissionRequest request = std::move(*it);
  requests.erase(it);
  detail::RunCallback(granted ? request.onPermit : request.notPermit, granted ? "OnPermit" : "NotPermit");
}

// ---- screen and system ----

float WrapperPlugins::Density() {
  auto& state = State();
  // Asked once and then reused; a negative answer would be asked for again.
  if (state.density < 0) state.density = Host()->CallStatic<float>(classes::kScreen, "getScreenDensity");
  return state.density;
}

bool WrapperPlugins::GetEnableAutoRotation() {
  return Host()->CallStatic<bool>(classes::kScreen, "getEnableAutoRotation");
}

std::string WrapperPlugins::GetLocale() {
  std::string locale = Host()->CallStatic<std::string>(classes::kSystem, "GetLocale");
  return locale == "ja_JP" ? "jp" : locale;
}

std::string WrapperPlugins::IDFA() { return Host()->CallStatic<std::string>(classes::kSystem, "GetAdid"); }
std::string WrapperPlugins::GetInstallDate() {
  return Host()->CallStatic<std::string>(classes::kSystem, "GetInstallDate");
}
std::string WrapperPlugins::GetInstanceId() {
  return Host()->GetStatic<std::string>(maker::kWrapper, maker::method::kAppInstanceId);
}
std::string WrapperPlugins::GetUniqueID() { return GetInstanceId(); }
std::string WrapperPlugins::GetAndroidId() {
  return Host()->GetStatic<std::string>(maker::kWrapper, maker::method::kAndroidId);
}
std::string WrapperPlugins::GetIosId() { return ""; }
int WrapperPlugins::GetLibraryTimeout() { return MakerWrapper::GetLibraryTimeout(); }

int WrapperPlugins::AppSizeBucket(std::int64_t bytes) {
  const float m = static_cast<float>(bytes) / 1024.0f / 1024.0f;
  if (m < 50) return 50;
  if (m < 100) return 100;
  if (m < 200) return 200;
  // The division is cut to a whole number, so 200 MiB gives 200 * 1 + 200 = 400, and 450 MiB gives
  // 200 * 2 + 200 = 600. An exact multiple moves up to the next bucket.
  return 200 * static_cast<int>(m / 200) + 200;
}

int WrapperPlugins::GetAppSize() {
  auto& state = State();
  // Only the byte count is kept, and the bucket is worked out on each call. A measured total of 0
  // looks like no measurement and is taken again.
  if (state.size != 0) return AppSizeBucket(state.size);
  const fs::path data = engine::Application::dataPath();
  const fs::path persistent = engine::Application::persistentDataPath();
  const fs::path streaming = engine::Application::streamingAssetsPath();
  const fs::path cache = engine::Application::temporaryCachePath();
  core::DDebug::Log("files size Application.dataPath " + data.string());
  core::DDebug::Log("files size Application.persistentDataPath " + persistent.string());
  core::DDebug::Log("files size Application.streamingAssetsPath " + streaming.string());
  core::DDebug::Log("files size Application.temporaryCachePath " + cache.string());
  std::uintmax_t total = 0;
  // An exception ends the measuring, but the sum reached by then is still logged, stored and used
  // for the bucket.
  try {
    for (const fs::path& root : DistinctRoots({persistent, streaming, cache})) total += BytesUnder(root);
    // The app's package: the entry at the data path, or on the desktop,
    // where that is the program's folder, the program itself.
    std::error_code ec;
    // On Linux and Android this link names the running program. When it is read, its result
    // replaces the error code of the file check, so a missing data path alone does not stop the
    // count.
    const fs::path package = fs::is_regular_file(data, ec) ? data : fs::read_symlink("/proc/self/exe", ec);
    if (!ec) total += BytesUnder(package);
  } catch (const std::exception& e) {
    core::DDebug::LogError(std::string("files size GetAppSize Error = ") + e.what());
  }
  core::DDebug::Log("files size = " + std::to_string(total));
  state.size = static_cast<std::int64_t>(total);
  return AppSizeBucket(state.size);
}

// ---- apps, links and the activity ----

bool WrapperPlugins::IsPackageInstalled(const std::string& appId) {
  return Host()->CallStatic<bool>(classes::kMyTools, "isAppInstalled", appId);
}
bool WrapperPlugins::LaunchPackageInstalled() {
  return Host()->CallStatic<bool>(classes::kSystem, "LaunchPackageInstalled");
}
void WrapperPlugins::OpenDeepLink(const std::string& deepLink) {
  Host()->CallStatic(classes::kBrowser, "OpenURL", deepLink);
}
void WrapperPlugins::Toast(const std::string& message, bool isLong) {
  Host()->CallStatic(classes::kSystem, "Toast", message, isLong);
}
void WrapperPlugins::OpenAppSettings() { Host()->CallStatic(classes::kSystem, "OpenAppSettings"); }
// With true, Android moves the task back even if this activity is not the root of its task.
void WrapperPlugins::Minimize() { Host()->CallActivity("moveTaskToBack", true); }
void WrapperPlugins::LogSettingsEvent(const std::string& eventName) {
  Host()->CallStatic(maker::kWrapper, maker::method::kLogSettingsEvent, eventName);
}

// ---- crash and hang tests ----

void WrapperPlugins::SimulateCrash() { Host()->CallStatic(maker::kWrapper, maker::method::kSimulateCrash); }
void WrapperPlugins::SimulateAnr() { Host()->CallStatic(maker::kWrapper, maker::method::kSimulateAnr); }
void WrapperPlugins::SimulateAnr2() { Host()->CallStatic(maker::kWrapper, maker::method::kAnotherSimulateAnr); }
void WrapperPlugins::SimulateWebViewCrash() { Host()->CallStatic(maker::kWrapper, maker::method::kSimulateWebViewCrash); }
// The four signal tests and ForceSleep go to the activity object, unlike the tests above, which
// call static methods by class.
void WrapperPlugins::SimulateSignal5() { Host()->CallActivity("SimulateSiganl5"); }
void WrapperPlugins::SimulateSignal6() { Host()->CallActivity("SimulateSiganl6"); }
void WrapperPlugins::SimulateSignal7() { Host()->CallActivity("SimulateSiganl7"); }
void WrapperPlugins::SimulateSignal11() { Host()->CallActivity("SimulateSiganl11"); }
void WrapperPlugins::ForceSleep() { Host()->CallActivity("ForceSleep"); }

}  // namespace platform
