// DataManager: preview bytes for the library's cells. Requests wait in a
// queue served by up to five workers (coroutines on the main thread); each
// tries the picture's local files and server paths in a fixed order and
// queues one callback; the callbacks go out one per frame.

#include <algorithm>
#include <exception>

#include "catalogue/data_manager.h"
#include "core/ddebug.h"
#include "core/file_names.h"
#include "core/game_config.h"
#include "core/image_map.h"
#include "core/local_data_manager.h"
#include "core/serialization/serializer.h"
#include "core/texture_scale.h"
#include "core/textures_pools_controller.h"
#include "engine/scheduler.h"

namespace catalogue {
namespace {

using core::DDebug;
using core::LocalDataManager;

// Falls back to a default-made configuration while no instance exists, so callers need no null
// check.
const core::GameConfig& Config() {
  static const core::GameConfig fallback;
  const auto* c = core::GameConfig::Instance();
  return c ? *c : fallback;
}

bool IsEmbedded(const std::string& key) {
  const auto& ids = Config().EmbedIds;
  return std::any_of(ids.begin(), ids.end(), [&key](const auto& e) { return e.Key == key; });
}

// Calls one callback; what it throws is logged and goes no further.
template <class F, class... Args>
void CallSafely(const F& callback, const std::string& imageId, Args&&... args) {
  if (!callback) return;
  try {
    callback(std::forward<Args>(args)...);
  } catch (const std::exception& e) {
    DDebug::LogError("Preview callback of " + imageId + " failed: " + e.what());
  } catch (...) {
    DDebug::LogError("Preview callback of " + imageId + " failed");
  }
}

}  // namespace

// ---- queueing ----

void DataManager::GetPreviewBytes(std::string imageId, std::string previewUrl, std::string previewUrlV2,
                                  std::string screenshotUrl, bool withScreenshot,
                                  PreviewCallback endLoadingCallback) {
  LoadPreview(std::move(imageId), std::move(previewUrl), std::move(previewUrlV2), std::move(screenshotUrl),
              withScreenshot, std::move(endLoadingCallback), nullptr);
}

// Differs from the overload above only in the callback, which also gets the image id as its last
// argument.
void DataManager::GetPreviewBytes(std::string imageId, std::string previewUrl, std::string previewUrlV2,
                                  std::string screenshotUrl, bool withScreenshot,
                                  PreviewCallbackTest endLoadingCallback) {
  LoadPreview(std::move(imageId), std::move(previewUrl), std::move(previewUrlV2), std::move(screenshotUrl),
              withScreenshot, nullptr, std::move(endLoadingCallback));
}

// Loads nothing itself. Both overloads end here, each with one of the two callbacks null, and the
// request is then left to the queue.
void DataManager::LoadPreview(std::string imageId, std::string previewUrl, std::string previewUrlV2,
                              std::string screenshotUrl, bool withScreenshot, PreviewCallback callback,
                              PreviewCallbackTest callbackTest) {
  auto request = std::make_shared<PreviewTaskLoading>();
  request->ImageId = std::move(imageId);
  request->Url = std::move(previewUrl);
  request->UrlV2 = std::move(previewUrlV2);
  request->ScreenshotUrl = std::move(screenshotUrl);
  request->IsWithScreenshot = withScreenshot;
  request->Callback = std::move(callback);
  request->CallbackTest = std::move(callbackTest);
  QueuePreview(std::move(request));
}

// Holds at most one waiting request per image. A request that a worker has already taken is no
// longer in the list, so a new call for the same image queues a second one.
void DataManager::QueuePreview(PreviewTask request) {
  const auto waiting = std::find_if(m_taskLoadings.begin(), m_taskLoadings.end(),
                                    [&request](const PreviewTask& r) { return r->ImageId == request->ImageId; });
  if (waiting != m_taskLoadings.end()) {
    // The waiting request answers this caller too.
    PreviewTaskLoading& w = **waiting;
    // Only the callbacks are taken over. The paths and the screenshot flag of the request that was
    // waiting first stay in force.
    if (request->Callback) w.MoreCallbacks.push_back(std::move(request->Callback));
    if (request->CallbackTest) w.MoreCallbacksTest.push_back(std::move(request->CallbackTest));
    for (auto& c : request->MoreCallbacks) w.MoreCallbacks.push_back(std::move(c));
    for (auto& c : request->MoreCallbacksTest) w.MoreCallbacksTest.push_back(std::move(c));
    // Keeps the mark if either request has it, so that an image already converted is not converted
    // once more.
    w.IsConverted = w.IsConverted || request->IsConverted;
    return;
  }
  m_taskLoadings.push_back(std::move(request));
  // With a limit of five, eight requests arriving together start five workers; the other three
  // stay queued until a worker comes back for the next. The worker is counted before it starts, so
  // the next call sees the right number.
  if (m_loadingPreviewWorkers < m_maxLoadingPreviewWorkers) {
    ++m_loadingPreviewWorkers;
    StartTask(PreviewWorker());
  }
}

// Drops the request with all the callers that joined it. A request that a worker is serving at
// this moment is in neither list, so it runs on and still calls back.
void DataManager::CancelLoadingPreview(const std::string& imageId) {
  const auto same = [&imageId](const PreviewTask& r) { return r->ImageId == imageId; };
  if (auto it = std::find_if(m_taskLoadings.begin(), m_taskLoadings.end(), same); it != m_taskLoadings.end())
    m_taskLoadings.erase(it);
  if (auto it = std::find_if(m_sendingCallbaclTasks.begin(), m_sendingCallbaclTasks.end(), same);
      it != m_sendingCallbaclTasks.end())
    m_sendingCallbaclTasks.erase(it);
}

// ---- workers ----

engine::Task<void> DataManager::PreviewWorker() {
  // A worker lives until the queue is empty and then gives up its place. It takes the oldest
  // request first and removes it before serving it, so no two workers serve the same request.
  while (!m_taskLoadings.empty()) {
    PreviewTask request = m_taskLoadings.front();
    m_taskLoadings.erase(m_taskLoadings.begin());
    // The text is carried out of the handlers because C++ does not allow co_await inside a catch
    // block, and the failure path below has to wait a frame.
    std::string error;
    try {
      co_await ServePreview(request);
    } catch (const std::exception& e) {
      error = e.what();
    } catch (...) {
      error = "unknown error";
    }
    if (error.empty()) continue;
    DDebug::LogError("Preview of " + request->ImageId + " failed: " + error);
    // The callback was queued before the failure, so the callers get their answer from that entry.
    // Queueing again would call them twice.
    if (request->IsCallbackQueued) continue;
    // The request ends without bytes; the worker goes on with the others.
    request->Data.clear();
    request->PreviewBytes = PreviewResultType::Undefined;
    QueuePreviewCallback(request);
    co_await engine::NextFrame();
  }
  m_loadingPreviewWorkers = std::max(0, m_loadingPreviewWorkers - 1);
}

// False means there were no bytes and nothing was queued, so the caller goes on to its next
// source. True means the request is answered and the caller must stop.
engine::Task<bool> DataManager::SendPreview(PreviewTask request, PreviewResultType type) {
  if (request->Data.empty()) co_return false;
  request->PreviewBytes = type;
  QueuePreviewCallback(request);
  co_await engine::NextFrame();
  co_return true;
}

// Goes from the most wanted picture to the least: screenshots if asked for, then the new preview
// from device or server, then a converted old preview, then the old preview from device or server.
// Each path ends either with one queued callback or with the request handed over to a fresh one by
// ConvertOldPreview.
engine::Task<void> DataManager::ServePreview(PreviewTask request) {
  const std::string key = request->ImageId;
  if (!core::CheckedFileName(key, "image key")) {
    // A bad key is answered as well, without any file or server being tried, so the caller does
    // not wait for nothing.
    QueuePreviewCallback(request);
    co_await engine::NextFrame();
    co_return;
  }

  if (request->IsWithScreenshot) {
    request->Data = co_await ReadImageMapFile(key + SCREENSHOT_EXT_NEW);
    const bool screenshot = co_await SendPreview(request, PreviewResultType::ScreenshotV2);
    if (screenshot) co_return;

    std::optional<Bytes> old = co_await LocalDataManager::GetLocalFileBytes(key + SCREENSHOT_EXT, false, false);
    request->Data = old ? std::move(*old) : Bytes{};
    // An old screenshot is raw data without a structure to check, so its exact size is the test.
    // One of another size is skipped but left on the device.
    if (!request->Data.empty() && request->Data.size() != kScreenshotOldBytes) {
      DDebug::LogError("Preview of " + key + ": the old screenshot has " + std::to_string(request->Data.size()) +
                       " bytes; skipped");
      request->Data.clear();
    }
    const bool oldScreenshot = co_await SendPreview(request, PreviewResultType::Screenshot_old);
    if (oldScreenshot) co_return;

    if (!request->ScreenshotUrl.empty()) {
      Bytes shot = co_await DownloadPictureFile(request->ScreenshotUrl);
      std::shared_ptr<core::ImageMap> map;
      if (!shot.empty()) {
        std::shared_ptr<core::ImageMap> read = co_await Serialization::Serializer::LoadFromBytesAsync<core::ImageMap>(shot);
        map = std::move(read);
        if (!map) DDebug::LogError("Preview of " + key + ": the downloaded screenshot does not read; not stored");
      }
      if (map) {
        // A copy goes into the request because the original is moved into the save two steps
        // below.
        request->Data = shot;
        request->PreviewBytes = PreviewResultType::ScreenshotV2;
        QueuePreviewCallback(request);
        // The store is not waited for, since the callers already have their bytes queued. If it
        // fails, a later request downloads the screenshot again.
        engine::Forget(LocalDataManager::SaveToLocalBytes(key + SCREENSHOT_EXT_NEW, std::move(shot)));
        co_await engine::NextFrame();
        co_return;
      }
    }
  }

  std::optional<Bytes> v2 = co_await LocalDataManager::GetLocalFileBytes(key + PREVIEW_EXT_NEW, false, true);
  request->Data = v2 ? std::move(*v2) : Bytes{};
  const bool preview = co_await SendPreview(request, PreviewResultType::PreviewV2);
  if (preview) co_return;

  if (!request->UrlV2.empty()) {
    Bytes bytes = co_await DownloadPictureFile(request->UrlV2);
    // An empty download is left out of the test, so it falls through to the older formats without
    // a misleading size message.
    if (!bytes.empty() && bytes.size() != kPreviewV2Bytes) {
      DDebug::LogError("Preview of " + key + ": the new preview has " + std::to_string(bytes.size()) +
                       " bytes, not " + std::to_string(kPreviewV2Bytes) + "; not stored");
      bytes.clear();
    }
    if (!bytes.empty()) {
      request->Data = bytes;
      request->PreviewBytes = PreviewResultType::PreviewV2;
      const bool stored = co_await LocalDataManager::SaveToLocalBytes(key + PREVIEW_EXT_NEW, std::move(bytes));
      // Removes the old preview and its conversion only after the new one is stored. The true
      // keeps the file just written. If storing failed, the old files remain as a fallback, while
      // the callers still get the new bytes.
      if (stored) DeletePreview(key, true);
      QueuePreviewCallback(request);
      co_await engine::NextFrame();
      co_return;
    }
  }

  // An old preview converted earlier.
  request->Data = co_await ReadImageMapFile(key + PREVIEW_MAP_EXT);
  // The conversion is stored as an ImageMap, the same form as a new screenshot, so it is sent with
  // that type and not as a preview.
  const bool converted = co_await SendPreview(request, PreviewResultType::ScreenshotV2);
  if (converted) co_return;

  std::optional<Bytes> old =
      co_await LocalDataManager::GetLocalFileBytes(key + PREVIEW_EXT, true, true, kPreviewOldBytes);
  request->Data = old ? std::move(*old) : Bytes{};
  if (!request->Data.empty()) {
    request->PreviewBytes = PreviewResultType::Preview_old;
    // Embedded pictures keep their old preview. The IsConverted check breaks the loop that would
    // arise if a converted request came here again and was converted and queued anew.
    if (!IsEmbedded(key) && Config().RegeneratePreviewToV2 && !request->IsConverted) {
      const bool requeued = co_await ConvertOldPreview(request);
      // The request now belongs to the fresh one, which holds the callbacks. After a failed
      // conversion they are still here, and the old bytes are sent as they are.
      if (requeued) co_return;
    }
    QueuePreviewCallback(request);
    co_await engine::NextFrame();
    co_return;
  }

  if (!request->Url.empty()) {
    Bytes packed = co_await DownloadPictureFile(request->Url);
    if (!packed.empty()) {
      auto decode = [packed = std::move(packed)] { return LocalDataManager::DecodeLzf(packed, kPreviewOldBytes); };
      // Unpacking runs on the pool, so it does not hold up the main thread. The packed bytes are
      // moved into the lambda, which owns them for as long as it runs.
      std::optional<Bytes> decoded = co_await engine::RunOnPool(std::move(decode));
      Bytes data = decoded ? std::move(*decoded) : Bytes{};
      if (!data.empty() && data.size() != kPreviewOldBytes) {
        DDebug::LogError("Preview of " + key + ": the old preview decodes to " + std::to_string(data.size()) +
                         " bytes, not " + std::to_string(kPreviewOldBytes) + "; not stored");
        data.clear();
      }
      if (!data.empty()) {
        request->Data = data;
        request->PreviewBytes = PreviewResultType::Preview_old;
        // On this branch the old preview itself is not stored. If the conversion fails the callers
        // get the old bytes, and the next request downloads them again.
        if (Config().RegeneratePreviewToV2 && !request->IsConverted) {
          const bool requeued = co_await ConvertOldPreview(request);
          if (requeued) co_return;
          QueuePreviewCallback(request);
          co_await engine::NextFrame();
          co_return;
        }
        const bool stored = co_await LocalDataManager::SaveToLocalBytes(key + PREVIEW_EXT, std::move(data));
        (void)stored;
      }
    }
  }

  // Reached with an old preview just downloaded or with nothing found at all. In the second case
  // the callers get empty bytes and the type Undefined.
  if (request->Data.empty()) request->PreviewBytes = PreviewResultType::Undefined;
  QueuePreviewCallback(request);
  co_await engine::NextFrame();
}

engine::Task<bool> DataManager::ConvertOldPreview(PreviewTask request) {
  // The bytes are passed as a copy, so the request still has them to send if the conversion fails.
  const bool stored = co_await ConvertPreviewToMap(request->ImageId, request->Data);
  if (!stored) co_return false;
  // The same callers, answered by a fresh request that finds the converted
  // preview on the device; it never converts again.
  auto again = std::make_shared<PreviewTaskLoading>();
  again->ImageId = request->ImageId;
  again->Url = request->Url;
  again->UrlV2 = request->UrlV2;
  again->ScreenshotUrl = request->ScreenshotUrl;
  again->IsWithScreenshot = request->IsWithScreenshot;
  // The callbacks move only after a successful conversion. Moving them earlier would leave the old
  // request with nobody to answer when false is returned.
  again->Callback = std::move(request->Callback);
  again->CallbackTest = std::move(request->CallbackTest);
  again->MoreCallbacks = std::move(request->MoreCallbacks);
  again->MoreCallbacksTest = std::move(request->MoreCallbacksTest);
  again->IsConverted = true;
  // If the same image is already waiting, QueuePreview joins the callbacks to that request and
  // passes the converted mark on to it.
  QueuePreview(std::move(again));
  co_return true;
}

// Returns the file's raw bytes; the image is read only to prove that it can be, and is then
// dropped. A file that does not read is deleted, so later requests go straight to the next source.
// Missing, empty and unreadable files all give an empty result.
engine::Task<DataManager::Bytes> DataManager::ReadImageMapFile(std::string name) {
  std::optional<Bytes> bytes = co_await LocalDataManager::GetLocalFileBytes(name, false, false);
  if (!bytes || bytes->empty()) co_return Bytes{};
  std::shared_ptr<core::ImageMap> map = co_await Serialization::Serializer::LoadFromBytesAsync<core::ImageMap>(*bytes);
  if (!map) {
    DDebug::LogError("The tiled image " + name + " does not read; it is deleted");
    LocalDataManager::DeleteLocalFile(name);
    co_return Bytes{};
  }
  co_return std::move(*bytes);
}

// ---- callbacks ----

void DataManager::QueuePreviewCallback(const PreviewTask& request) {
  // PreviewWorker looks at this mark after an exception to decide whether the request still needs
  // an answer.
  request->IsCallbackQueued = true;
  m_sendingCallbaclTasks.push_back(request);
  if (m_isSendingCallbackLoadingProgress) return;
  // Set before the task starts, so that requests queued in the meantime join the list and no
  // second sender runs beside the first.
  m_isSendingCallbackLoadingProgress = true;
  StartTask(SendPreviewCallbacks());
}

engine::Task<void> DataManager::SendPreviewCallbacks() {
  while (!m_sendingCallbaclTasks.empty()) {
    co_await engine::NextFrame();
    // The list is checked again because CancelLoadingPreview may have emptied it during the frame.
    if (m_sendingCallbaclTasks.empty()) break;
    PreviewTask r = m_sendingCallbaclTasks.front();
    // Taken off the list before the callbacks run, since a callback may cancel or queue previews
    // and so change the list.
    m_sendingCallbaclTasks.erase(m_sendingCallbaclTasks.begin());
    // True when the bytes have one receiver. A request with just Callback set gives true; once a
    // second caller has joined through MoreCallbacks it gives false, because a move would leave
    // that caller with empty data.
    const bool single = r->MoreCallbacks.empty() && r->MoreCallbacksTest.empty() && !(r->Callback && r->CallbackTest);
    // A request with one caller hands its bytes over; others get copies.
    if (single && r->Callback) {
      CallSafely(r->Callback, r->ImageId, std::move(r->Data), r->PreviewBytes);
      continue;
    }
    CallSafely(r->Callback, r->ImageId, r->Data, r->PreviewBytes);
    CallSafely(r->CallbackTest, r->ImageId, r->Data, r->PreviewBytes, r->ImageId);
    for (const auto& c : r->MoreCallbacks) CallSafely(c, r->ImageId, r->Data, r->PreviewBytes);
    for (const auto& c : r->MoreCallbacksTest) CallSafely(c, r->ImageId, r->Data, r->PreviewBytes, r->ImageId);
  }
  // There is no wait between finding the list empty and clearing the flag, so a request cannot be
  // queued in between and be left without a sender.
  m_isSendingCallbackLoadingProgress = false;
}

// ---- screenshots ----

engine::Task<std::shared_ptr<core::ImageMap>> DataManager::GetScreenshotMap(std::string imageId,
                                                                             std::string screenshotUrl) {
  if (!core::CheckedFileName(imageId, "image key")) co_return nullptr;
  const std::string name = imageId + SCREENSHOT_EXT_NEW;
  auto self = engine::Ref(this);
  // A stored file that does not read is deleted and the server is asked next. The shipped copy is
  // tried only when no stored file exists.
  if (LocalDataManager::ExistsDownloadedFile(name)) {
    std::shared_ptr<core::ImageMap> map = co_await LocalDataManager::GetDownloadedFileAsync<core::ImageMap>(name);
    if (map) co_return map;
    DDebug::LogError("The screenshot " + name + " does not read; it is deleted");
    LocalDataManager::DeleteLocalFile(name);
  } else {
    std::shared_ptr<core::ImageMap> shipped = co_await LocalDataManager::GetEmbeddedFile<core::ImageMap>(name);
    if (shipped) co_return shipped;
  }
  // The server is the last source, so without a path the answer is null. The manager must still be
  // alive because the download uses its connector.
  if (screenshotUrl.empty() || !engine::Alive(self)) co_return nullptr;
  Bytes bytes = co_await DownloadPictureFile(std::move(screenshotUrl));
  if (bytes.empty()) co_return nullptr;
  std::shared_ptr<core::ImageMap> map = co_await Serialization::Serializer::LoadFromBytesAsync<core::ImageMap>(bytes);
  if (!map) {
    DDebug::LogError("The downloaded screenshot of " + imageId + " does not read; it is not stored");
    co_return nullptr;
  }
  // The image has been read from the bytes already, so they can be moved into the store. A failed
  // store is only logged and the caller still gets the image.
  const bool stored = co_await LocalDataManager::SaveToLocalBytes(name, std::move(bytes));
  if (!stored) DDebug::LogError("The screenshot of " + imageId + " could not be stored");
  co_return map;
}

// Returns whether the new screenshot was stored; a bad key or a null image gives false without
// touching any file.
engine::Task<bool> DataManager::SetScreenshotMap(std::string imageId, std::shared_ptr<core::ImageMap> map) {
  if (!core::CheckedFileName(imageId, "image key") || !map) co_return false;
  const bool stored = co_await LocalDataManager::SaveToLocalFileAsync(imageId + SCREENSHOT_EXT_NEW, std::move(map));
  // The old-format screenshot goes only once the new one is stored.
  if (stored) DeleteScreenshot(imageId, true);
  co_return stored;
}

// ---- conversion of old previews ----

engine::Task<bool> DataManager::ConvertPreviewToMap(std::string imageId, Bytes textureBytes) {
  // Loads the raw bytes into a texture, crops it to the picture's own rectangle, splits the crop
  // into an ImageMap and stores that under the key with PREVIEW_MAP_EXT, where ServePreview looks
  // for it. False at any step leaves the old preview in use.
  if (!core::CheckedFileName(imageId, "image key")) co_return false;
  // The image info supplies the crop rectangle, so a picture without an entry cannot be converted.
  ImageInfoPtr info = m_imagesInfo ? m_imagesInfo->GetImageInfoByID(imageId) : nullptr;
  if (!info) co_return false;
  // Checked before a texture is taken from the pool, so this way out has nothing to give back.
  if (textureBytes.size() != kPreviewOldBytes) {
    DDebug::LogError("ConvertPreviewToMap: " + imageId + " has " + std::to_string(textureBytes.size()) +
                     " bytes of old preview");
    co_return false;
  }
  // ETC2_RGB takes 4 bits a pixel, so one 1024 by 1024 level is 1024 * 1024 / 2 = 524288 bytes.
  core::TexturePtr texture = core::TexturesPoolsController::GetTexture2D(1024, 1024, engine::TextureFormat::ETC2_RGB);
  if (!texture->LoadRawTextureData(textureBytes)) {
    // The crop step, which otherwise gives the texture back, is not reached on this path, so it is
    // released here.
    core::TexturesPoolsController::ReleaseTexture(texture);
    co_return false;
  }
  texture->Apply(false);
  const core::ConfigRect r = info->GetUVRect();
  // The crop gives the 1024 texture back, also when the rectangle is bad.
  core::TexturePtr crop = core::TextureScale::ApplyUV(texture, engine::Rect(r.x, r.y, r.width, r.height));
  if (!crop) co_return false;
  crop->Apply(false);
  auto map = core::ImageMap::CreateNew(crop, engine::TextureFormat::RGB24);
  // The split gives the crop back however it ends.
  const bool split = co_await map->InitializeTexture(128, 384, true);
  bool stored = false;
  if (split) {
    const bool saved = co_await LocalDataManager::SaveToLocalFileAsync(imageId + PREVIEW_MAP_EXT, map);
    stored = saved;
  }
  // Runs after a failed split or save as well as after success, so the map's images are let go on
  // each path that created it.
  map->Unload();
  co_return stored;
}

}  // namespace catalogue
