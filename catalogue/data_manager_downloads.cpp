// DataManager: a picture's asset package and number model, from the device
// or downloaded and stored.

#include <set>

#include "catalogue/data_manager.h"
#include "catalogue/loading_status.h"
#include "catalogue/server_connector.h"
#include "colouring/numbers_model.h"
#include "core/core_hooks.h"
#include "core/ddebug.h"
#include "core/file_names.h"
#include "core/local_data_manager.h"
#include "core/serialization/serializer.h"
#include "engine/package/asset_package.h"
#include "engine/scheduler.h"
#include "works/work_data.h"

namespace catalogue {
namespace {

using core::DDebug;
using core::LocalDataManager;

// Package file names whose load (or download, for the caller that missed
// locally) runs; class-wide, one list per App.
std::set<std::string>& GettingAssetBundleBytes() {
  struct Slot {
    std::set<std::string> names;
  };
  return engine::World().Get<Slot>().names;
}

bool AppControllerExists() { return core::CallHook(&core::CoreHooks::appControllerExists); }

// Holds a package name on the list until it goes out of scope.
class GettingName {
 public:
  explicit GettingName(std::string name) : m_name(std::move(name)) { GettingAssetBundleBytes().insert(m_name); }
  ~GettingName() { GettingAssetBundleBytes().erase(m_name); }
  // A copy would erase the name in its destructor while the first holder is still loading, and
  // waiting callers would go on too early.
  GettingName(const GettingName&) = delete;
  GettingName& operator=(const GettingName&) = delete;

 private:
  std::string m_name;
};

}  // namespace

// Tries the stored package, then the shipped one, then the server. A download is stored only after
// it has loaded as a package. Null stands for a bad key, a missing source, a cancelled or failed
// download, or an owner that has gone.
engine::Task<std::shared_ptr<engine::AssetPackage>> DataManager::GetAssetImage(
    std::string imageId, std::string bundleUrl, std::function<void(float)> onProgressChanged,
    std::shared_ptr<works::WorkData> workData) {
  if (!core::CheckedFileName(imageId, "image key")) co_return nullptr;
  const std::string fileName = imageId + BUNDLE_EXT;
  auto self = engine::Ref(this);

  // One caller at a time per package: a second one waits until the first
  // has loaded it or downloaded and stored it, then finds it on the device.
  if (GettingAssetBundleBytes().count(fileName)) {
    // The wait also ends when the app controller is gone, so it cannot hang at shutdown. The
    // captured fileName lives in the coroutine frame and stays valid across the waits.
    auto done = [&fileName] { return !GettingAssetBundleBytes().count(fileName) || !AppControllerExists(); };
    co_await engine::Until(done);
    co_await engine::NextFrame();
    if (!AppControllerExists() || !engine::Alive(self)) co_return nullptr;
  }
  // Every way out below, an exception included, releases the name through the destructor. A caller
  // that did not have to wait reaches this line without suspending after the check, so no other
  // coroutine on the thread can slip in between.
  GettingName getting(fileName);

  std::shared_ptr<engine::AssetPackage> local = co_await LocalDataManager::GetDownloadedAssetBundle(fileName);
  if (!local) {
    std::shared_ptr<engine::AssetPackage> shipped = co_await LocalDataManager::GetEmbeddedAssetBundle(fileName);
    local = std::move(shipped);
  }
  // A package found on the device is returned even if the manager has gone meanwhile; only the
  // server path below needs its members.
  if (local) co_return local;
  if (!engine::Alive(self)) co_return nullptr;

  // The local pointer keeps the connector alive during the download, even if the member is
  // replaced.
  std::shared_ptr<ContentServer> server = m_serverConnector;
  if (!server || bundleUrl.empty()) {
    DDebug::LogError("GetAssetImage: " + imageId + " is not on the device and has no server path");
    co_return nullptr;
  }
  auto status = std::make_shared<LoadingStatus>();
  engine::Event<float>::Id progressId = 0;
  if (onProgressChanged) progressId = status->OnChangedProgress.Add(onProgressChanged);
  if (workData) {
    // The handler stays on the work after the download, so it holds the status only weakly. A
    // cancel that comes later finds nothing to lock and does nothing.
    std::weak_ptr<LoadingStatus> weak = status;
    workData->OnLoadingCancel.Add([weak] {
      if (auto s = weak.lock()) s->SetShouldCancel(true);
    });
  }
  std::optional<Bytes> bytes =
      co_await server->GetPackageBytes(bundleUrl, 120.0f, status, ServerConnector::MaxPackageBytes);
  if (onProgressChanged) status->OnChangedProgress.Remove(progressId);
  if (!engine::Alive(self)) co_return nullptr;
  // Tested before the bytes, so a cancel is logged as such and not as a missing package. A
  // download that completed despite the cancel is dropped too.
  if (status->ShouldCancel()) {
    DDebug::Log("GetAssetImage: the download of " + imageId + " was cancelled");
    co_return nullptr;
  }
  if (!bytes || bytes->empty()) {
    DDebug::LogError("GetAssetImage: no package bytes for " + imageId);
    co_return nullptr;
  }

  std::shared_ptr<engine::AssetPackage> package = co_await engine::AssetPackage::LoadFromMemoryAsync(*bytes);
  if (!package) {
    // Not stored: the next attempt downloads it again.
    DDebug::LogError("GetAssetImage: the downloaded package of " + imageId + " does not load; it is not stored");
    co_return nullptr;
  }
  // The bytes may be moved away now that the package has loaded from them. If storing fails the
  // caller still gets the package, and the next call has to download it again.
  const bool stored = co_await LocalDataManager::SaveToLocalBytes(fileName, std::move(*bytes));
  if (!stored) DDebug::LogError("GetAssetImage: the package of " + imageId + " could not be stored");
  co_return package;
}

// Takes the same course as GetAssetImage, without a shipped copy, progress or cancelling: local
// file first, then download, read, store. A model that was read is returned even if it could not
// be stored.
engine::Task<std::shared_ptr<colouring::NumbersModel>> DataManager::GetNumberModel(std::string imageId,
                                                                                   std::string remoteName) {
  if (!core::CheckedFileName(imageId, "image key")) co_return nullptr;
  const std::string fileName = imageId + NUMBERS_EXT;
  auto self = engine::Ref(this);
  std::shared_ptr<colouring::NumbersModel> local =
      co_await LocalDataManager::GetLocalFile<colouring::NumbersModel>(fileName);
  if (local) co_return local;
  if (!engine::Alive(self)) co_return nullptr;

  Bytes bytes = co_await DownloadPictureFile(remoteName);
  // Empty bytes cover an empty path, a missing connector and a failed download alike, because
  // DownloadPictureFile turns each of them into an empty result.
  if (bytes.empty() || !engine::Alive(self)) co_return nullptr;
  // Outside input: only a NumbersModel graph, within the reader's limits.
  std::shared_ptr<colouring::NumbersModel> model =
      co_await Serialization::Serializer::LoadFromBytesAsync<colouring::NumbersModel>(bytes);
  if (!model) {
    DDebug::LogError("GetNumberModel: the number model of " + imageId + " does not read; it is not stored");
    co_return nullptr;
  }
  const bool stored = co_await LocalDataManager::SaveToLocalBytes(fileName, std::move(bytes));
  if (!stored) DDebug::LogError("GetNumberModel: the number model of " + imageId + " could not be stored");
  co_return model;
}

// Gives the raw bytes and leaves checking them to the caller, which knows the expected format or
// size. Nothing is stored here.
engine::Task<DataManager::Bytes> DataManager::DownloadPictureFile(std::string path) {
  std::shared_ptr<ContentServer> server = m_serverConnector;
  if (path.empty() || !server) co_return Bytes{};
  std::optional<Bytes> bytes = co_await server->GetRawBytes(std::move(path));
  if (!bytes) co_return Bytes{};
  co_return std::move(*bytes);
}

}  // namespace catalogue
