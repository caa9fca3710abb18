/*
 * Holds one work's record and runs the coroutines that load its preview, store its screenshot and
 * load its asset package. A preview load goes from LoadPreviewAsync to LoadPreviewInner, which
 * polls for bytes from the DataManager and turns them into a pooled texture or a tiled map; an
 * old-format screenshot goes through ConvertToNewScreenshot and is then loaded again. TryLoad
 * starts TryLoadTask, which hands over to TryLoadAssetImage and reports through
 * OnLoadingAssetEnded. Jobs wait on one another by looking at boolean marks frame by frame, and
 * MarkGuard clears those marks on exit. Conversions instead share one set of picture keys across
 * works.
 */
#include "works/work_data.h"

#include <random>
#include <unordered_set>

#include "catalogue/data_manager.h"
#include "colouring/asset_image.h"
#include "colouring/numbers_model.h"
#include "core/ddebug.h"
#include "core/game_config.h"
#include "core/image_map.h"
#include "core/local_data_manager.h"
#include "core/serialization/serializer.h"
#include "core/system_extends.h"
#include "core/texture_scale.h"
#include "engine/package/asset_package.h"
#include "engine/slots.h"

namespace works {
namespace {

using catalogue::DataManager;
using catalogue::PreviewResultType;
using core::DDebug;

// Keys whose old-format screenshot is being converted, shared by all works.
std::unordered_set<std::string>& RegenerationList() {
  struct Slot {
    std::unordered_set<std::string> m_regenerationList;
  };
  return engine::World().Get<Slot>().m_regenerationList;
}

// Clears a run-time mark of a work when its operation ends, however it ends.
class MarkGuard {
 public:
  // Holds the work by raw pointer, so a coroutine has to declare its Keep() result before the
  // guard: locals die in reverse order, and the work must outlive the write in Release.
  MarkGuard(WorkData* owner, bool WorkData::*mark) : m_owner(owner), m_mark(mark) {}
  ~MarkGuard() { Release(); }
  MarkGuard(const MarkGuard&) = delete;
  MarkGuard& operator=(const MarkGuard&) = delete;
  // Dropping the owner makes a second call do nothing. After an early release the destructor
  // therefore cannot clear a mark that another job has set in the meantime.
  void Release() {
    if (m_owner) m_owner->*m_mark = false;
    m_owner = nullptr;
  }

 private:
  WorkData* m_owner;
  bool WorkData::*m_mark;
};

// Gives null for a work that no shared_ptr owns, where shared_from_this would throw. Such a work
// is not kept alive, so its owner must hold it until the job ends.
std::shared_ptr<WorkData> Keep(WorkData* work) { return work->weak_from_this().lock(); }

engine::Rect ToRect(const core::ConfigRect& r) { return engine::Rect(r.x, r.y, r.width, r.height); }

core::ConfigRect NoFullscreenRect() {
  const auto* config = core::GameConfig::Instance();
  return config ? config->NoFullscreenImageRect : core::ConfigRect{0, 0, 1, 1};
}

}  // namespace

std::optional<RawPreviewFormat> RawPreviewFormatOf(PreviewResultType type) {
  switch (type) {
    case PreviewResultType::PreviewV2: return RawPreviewFormat{512, engine::TextureFormat::ETC_RGB4};
    case PreviewResultType::Preview_old: return RawPreviewFormat{1024, engine::TextureFormat::ETC2_RGB};
    case PreviewResultType::Screenshot_old: return RawPreviewFormat{1024, engine::TextureFormat::RGB24};
    default: return std::nullopt;
  }
}

core::TexturePtr DecodeRawPreview(std::span<const std::uint8_t> bytes, PreviewResultType type) {
  const auto format = RawPreviewFormatOf(type);
  if (!format) {
    DDebug::LogError("Preview bytes of kind " + std::to_string(static_cast<int>(type)) + " are not raw texture data");
    return nullptr;
  }
  // The size must match exactly, neither shorter nor longer. For Screenshot_old, 1024 by 1024
  // pixels at three bytes each make 3,145,728 bytes.
  const std::size_t expected = engine::RawDataSize(format->format, format->side, format->side);
  if (bytes.size() != expected) {
    DDebug::LogError("Preview bytes of kind " + std::to_string(static_cast<int>(type)) + " hold " +
                     std::to_string(bytes.size()) + " bytes, not the " + std::to_string(expected) + " of a " +
                     std::to_string(format->side) + " texture");
    return nullptr;
  }
  core::TexturePtr texture = core::TexturesPoolsController::GetTexture2D(format->side, format->side, format->format);
  if (!texture) return nullptr;
  if (!texture->LoadRawTextureData(bytes)) {
    // The texture is already borrowed from the pool at this point, so a failed load has to give it
    // back; the caller sees just the null.
    core::TexturesPoolsController::ReleaseTexture(texture);
    return nullptr;
  }
  texture->SetWrapMode(engine::TextureWrapMode::Clamp);
  texture->Apply(false);
  return texture;
}

// ---- the record ----

WorkData::~WorkData() = default;

void WorkData::OnDeserialized() {
  // These marks are among the stored members, so a record saved in the middle of a job comes back
  // with them set. Left that way, SetNewPreview and TryLoadTask would wait for a job that does not
  // exist and never go on.
  m_isSaving = false;
  m_loadingPreviewAsync = false;
  m_isAssetLoading = false;
  m_cancelLoadingPreview = false;
  m_isLoadingAsset = false;
}

std::string WorkData::NewGuid() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  std::uint64_t hi = rng(), lo = rng();
  // Bits 12 to 15 of the high word are the thirteenth digit printed, which becomes 4.
  hi = (hi & ~0xF000ull) | 0x4000ull;                 // version 4
  // Clearing the top two bits and setting the highest one makes the seventeenth digit 8, 9, a or
  // b.
  lo = (lo & 0x3FFFFFFFFFFFFFFFull) | (1ull << 63);  // variant 10
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 32; ++i) {
    // Hyphens go in before digits 8, 12, 16 and 20, giving groups of 8, 4, 4, 4 and 12: 32 digits
    // and 4 hyphens fill the 36 characters reserved.
    if (i == 8 || i == 12 || i == 16 || i == 20) out += '-';
    const std::uint64_t word = i < 16 ? hi : lo;
    // Digits come out from the highest four bits down. For i = 12 the shift is (15 - 12) * 4 = 12,
    // which picks the version digit; for i = 16 it is 60 again, now on the low word.
    out += kHex[(word >> ((15 - i % 16) * 4)) & 0xF];
  }
  return out;
}

std::shared_ptr<WorkData> WorkData::CreateNew(std::string id, bool ended, std::string fileName,
                                              std::shared_ptr<HistoryMap> history, catalogue::ImageInfoPtr imageInfo) {
  auto work = std::make_shared<WorkData>();
  work->ImageID = std::move(id);
  work->Completed = ended;
  work->MaxSymbolCount = 0;
  work->ImageInfo = std::move(imageInfo);
  work->ProgressPath = fileName.empty() ? NewGuid() : std::move(fileName);
  work->History = history ? std::move(history) : std::make_shared<HistoryMap>();
  return work;
}

void WorkData::AddStep(std::int32_t imageIndex, const std::array<float, 3>& clickPos) {
  // A work not built by CreateNew starts with a null History, so the map is made on the first
  // step.
  if (!History) History = std::make_shared<HistoryMap>();
  History->TryAdd(imageIndex, {clickPos[0], clickPos[1], clickPos[2]});
}

void WorkData::ClearHistory() {
  // Stays set from here on; IsReopened() turns false again as soon as the first new step makes
  // IsBegined() true.
  m_isReopened = true;
  Completed = false;
  // Written directly, next to the reset of Completed, which lets the TimeToWork setter accept
  // values again. The total count is left as it was.
  m_timeToWork = 0;
  if (History) History->Clear();
  else History = std::make_shared<HistoryMap>();
}

colouring::AssetImage* WorkData::AssetImagePrefab() const { return m_assetImagePrefab.get(); }
colouring::AssetImage* WorkData::AssetImageInstance() const { return m_assetImageInstance.get(); }

void WorkData::AssetImageInstance(colouring::AssetImage* instance) { m_assetImageInstance = engine::Ref(instance); }

std::string WorkData::ToString() const { return "Work data: " + ProgressPath + " (ID: " + ImageID + ")"; }

// ---- preview ----

engine::Task<std::shared_ptr<PreviewResult>> WorkData::LoadPreviewAsync(bool withScreenshot,
                                                                        engine::Handle<engine::GameObject> goController) {
  if (!goController) {
    if (DataManager* data = DataManager::Instance()) goController = engine::Ref(data->gameObject());
  }
  std::shared_ptr<PreviewResult> result = co_await LoadPreviewInner(withScreenshot, goController, true, true);
  co_return result;
}

// Does one pass of the preview load. The public call waits for a running load and allows
// conversion; the reload after a conversion passes false for both, since it takes over from the
// pass that called it and must not convert again, so the recursion ends at the second pass.
engine::Task<std::shared_ptr<PreviewResult>> WorkData::LoadPreviewInner(bool withScreenshot,
                                                                        engine::Handle<engine::GameObject> anchor,
                                                                        bool waitForMark, bool convertOld) {
  auto self = Keep(this);
  while (waitForMark && engine::Alive(anchor) && m_loadingPreviewAsync) co_await engine::NextFrame();
  // Looked up after the wait, because the anchor or the data manager may have gone during those
  // frames.
  DataManager* data = DataManager::Instance();
  if (!engine::Alive(anchor) || !data) co_return nullptr;

  // The cancel mark applies to one load: without this reset, the cancel that ended the previous
  // load would end this one too. No await stands between leaving the wait and setting the running
  // mark, so a second waiting load finds the mark set and keeps waiting.
  m_cancelLoadingPreview = false;
  m_loadingPreviewAsync = true;
  MarkGuard running(this, &WorkData::m_loadingPreviewAsync);

  struct Delivery {
    bool came = false;
    DataManager::Bytes bytes;
    PreviewResultType type = PreviewResultType::Undefined;
  };
  // Shared with the callback, which may still run after this coroutine has given up on a cancel or
  // a lost anchor; it then writes into memory that it keeps alive itself.
  auto delivery = std::make_shared<Delivery>();
  std::string screenshotUrl;
  if (Completed && ImageInfo && ImageInfo->ColoredUrl() && !ImageInfo->ColoredUrl()->empty())
    screenshotUrl = *ImageInfo->ColoredUrl();
  const std::string previewUrl = ImageInfo && ImageInfo->PreviewUrl() ? *ImageInfo->PreviewUrl() : std::string();
  const std::string previewUrlV2 =
      ImageInfo && ImageInfo->PreviewUrlNew() ? *ImageInfo->PreviewUrlNew() : std::string();
  // A screenshot is asked for only when the work has at least one recorded step. The callback only
  // fills the delivery, so it works the same whether it runs inside this call or frames later.
  data->GetPreviewBytes(ImageID, previewUrl, previewUrlV2, screenshotUrl, withScreenshot && IsBegined(),
                        [delivery](DataManager::Bytes bytes, PreviewResultType type) {
                          delivery->bytes = std::move(bytes);
                          delivery->type = type;
                          delivery->came = true;
                        });
  while (engine::Alive(anchor) && !delivery->came && !m_cancelLoadingPreview) co_await engine::NextFrame();
  // The wait can end for three reasons, so each is checked again, along with a delivery that came
  // but carries no bytes or no kind.
  if (!engine::Alive(anchor) || m_cancelLoadingPreview || !delivery->came || delivery->bytes.empty() ||
      delivery->type == PreviewResultType::Undefined)
    co_return nullptr;

  auto result = std::make_shared<PreviewResult>();
  result->PreviewResultType = delivery->type;
  if (delivery->type == PreviewResultType::ScreenshotV2) {
    std::shared_ptr<core::ImageMap> map =
        co_await Serialization::Serializer::LoadFromBytesAsync<core::ImageMap>(std::move(delivery->bytes));
    bool loaded = false;
    if (map) {
      const bool built = co_await map->LoadTextures(true);
      loaded = built;
    }
    if (!loaded) {
      // The map is dropped here rather than handed to the caller, so whatever it has loaded must
      // be released first.
      if (map) map->Unload();
      // The stored screenshot does not read: the next load falls back to the preview.
      DDebug::LogError("The screenshot of " + ImageID + " cannot be read; it is deleted");
      core::LocalDataManager::DeleteLocalFile(ImageID + DataManager::SCREENSHOT_EXT_NEW);
      co_return nullptr;
    }
    result->ImageMap = std::move(map);
    co_return result;
  }

  core::TexturePtr texture = DecodeRawPreview(delivery->bytes, delivery->type);
  delivery->bytes.clear();
  if (!texture) {
    // Bytes that do not fit their texture: fetched anew next time.
    DeleteScreenshot();
    DeletePreview();
    // Unlike a cancelled load, this returns a result that is not null: its kind is set, but it has
    // neither texture nor map, so callers have to test those as well.
    co_return result;
  }
  if (delivery->type != PreviewResultType::Screenshot_old || !convertOld) {
    result->Texture = std::move(texture);
    co_return result;
  }
  // The texture is given away here and must not be used afterwards. False can also mean that
  // another load was already converting the same picture, which is why the reload follows in
  // either case.
  const bool converted = co_await ConvertToNewScreenshot(std::move(texture));
  if (!converted) DDebug::LogWarning("The old screenshot of " + ImageID + " was not converted");
  // The reload sets and clears the same mark with its own guard. If this guard still held it, its
  // destructor would clear the mark a second time, when another load may already own it.
  running.Release();
  // The reload shows the converted screenshot; without a conversion it shows
  // the old one as it is rather than converting again.
  std::shared_ptr<PreviewResult> reloaded = co_await LoadPreviewInner(true, anchor, false, false);
  co_return reloaded;
}

void WorkData::CancelLoadingPreview() {
  // Seen by the polling loop at its next check, and the load then returns null. Once the bytes
  // have been accepted, decoding and conversion no longer look at it.
  m_cancelLoadingPreview = true;
  if (DataManager* data = DataManager::Instance()) data->CancelLoadingPreview(ImageID);
}

engine::Task<bool> WorkData::ConvertToNewScreenshot(core::TexturePtr texture) {
  auto self = Keep(this);
  const std::string key = ImageID;
  auto& list = RegenerationList();
  // Another work object with the same ImageID may be converting already. This call then waits for
  // it to finish, gives back its own texture, since it took that over, and reports that it stored
  // nothing itself.
  if (list.count(key) != 0) {
    while (RegenerationList().count(key) != 0) co_await engine::NextFrame();
    co_await engine::NextFrame();
    core::TexturesPoolsController::ReleaseTexture(texture);
    co_return false;
  }
  list.insert(key);
  // Takes the key out on every way out, including the early return when scaling fails. A key left
  // behind would keep later conversions of this picture waiting forever.
  struct Leave {
    std::string key;
    ~Leave() { RegenerationList().erase(key); }
  } leave{key};

  core::TexturePtr scaled = co_await core::TextureScale::ApplyUVAndScale(std::move(texture), ToRect(NoFullscreenRect()));
  if (!scaled) co_return false;
  std::shared_ptr<core::ImageMap> map = core::ImageMap::CreateNew(scaled, engine::TextureFormat::RGB24);
  // The last argument is true here and false in SetNewPreview, in line with ownership: this
  // texture was taken over, while the one there stays the caller's.
  const bool split = co_await map->InitializeTexture(core::ImageMap::SIZE, core::ImageMap::TOTAL_SIZE, true);
  bool stored = false;
  // The data manager is fetched again after the await, as it may have gone while the tiles were
  // being made.
  if (split && DataManager::Instance()) {
    const bool done = co_await DataManager::Instance()->SetScreenshotMap(key, map);
    stored = done;
  }
  // The map served only to store the tiles, so it is unloaded whether or not storing succeeded.
  map->Unload();
  co_return stored;
}

engine::Task<bool> WorkData::SetNewPreview(core::TexturePtr texture) {
  auto self = Keep(this);
  // Tested before the mark is touched, so a call with nothing to save neither waits nor holds up
  // another save.
  if (!ImageInfo || !texture) co_return false;
  if (m_isSaving) {
    while (m_isSaving) co_await engine::NextFrame();
    co_await engine::NextFrame();
  }
  m_isSaving = true;
  MarkGuard saving(this, &WorkData::m_isSaving);
  std::shared_ptr<core::ImageMap> map = core::ImageMap::CreateNew(texture, engine::TextureFormat::RGB24);
  const bool split = co_await map->InitializeTexture(core::ImageMap::SIZE, core::ImageMap::TOTAL_SIZE, false);
  bool stored = false;
  if (split && DataManager::Instance()) {
    const bool done = co_await DataManager::Instance()->SetScreenshotMap(ImageInfo->Key, map);
    stored = done;
  }
  map->Unload();
  co_return stored;
}

void WorkData::DeleteScreenshot() { DataManager::DeleteScreenshot(ImageID, false); }
void WorkData::DeletePreview() { DataManager::DeletePreview(ImageID, false); }

// ---- the picture's package ----

void WorkData::TryLoad() { engine::Forget(TryLoadTask()); }

engine::Task<void> WorkData::TryLoadTask() {
  auto self = Keep(this);
  if (m_isAssetLoading) {
    while (m_isAssetLoading) co_await engine::NextFrame();
    co_await engine::NextFrame();
  }
  // Also reached by a call that waited for another load: if that one succeeded, the template is
  // there and only the event is sent again.
  if (engine::Alive(m_assetImagePrefab)) {
    core::SystemExtends::SafeInvoke(OnLoadingAssetEnded, true);
    co_return;
  }
  m_isAssetLoading = true;
  // This mark outlasts m_isLoadingAsset: it is still set while the OnLoadingAssetEnded handlers
  // run, so a TryLoad made from a handler waits until this task has finished.
  MarkGuard loading(this, &WorkData::m_isAssetLoading);
  co_await TryLoadAssetImage();
}

void WorkData::OnLoadingAssetProgressChangedHandler(float progress) {
  m_loadingAssetProgress = progress;
  core::SystemExtends::SafeInvoke(OnLoadingAssetProgressChanged, progress);
}

engine::Task<void> WorkData::TryLoadAssetImage() {
  auto self = Keep(this);
  m_isLoadingAsset = true;
  MarkGuard loadingAsset(this, &WorkData::m_isLoadingAsset);
  DataManager* data = DataManager::Instance();
  std::shared_ptr<engine::AssetPackage> package;
  std::optional<engine::Task<std::shared_ptr<colouring::NumbersModel>>> numbers;
  if (data && ImageInfo) {
    const std::string numbersFile = ImageInfo->m_numbersFile.value_or("");
    // Requested before the package and awaited only once the template exists, so the model need
    // not wait for the package to arrive.
    numbers.emplace(data->GetNumberModel(ImageInfo->Key, numbersFile));
    // Captures the raw pointer; self, held by this coroutine during the await, keeps it valid.
    auto progress = [this](float p) { OnLoadingAssetProgressChangedHandler(p); };
    std::shared_ptr<engine::AssetPackage> loaded =
        co_await data->GetAssetImage(ImageInfo->Key, ImageInfo->Url().value_or(""), progress, self);
    package = std::move(loaded);
  } else {
    DDebug::LogError("The package of " + ImageID + " cannot be loaded: " +
                     (data ? "the work has no catalogue record" : "there is no data manager"));
  }
  bool ok = false;
  if (package) {
    // Kept even if no picture is found in it, so UnloadAssetImage can still unload it.
    m_assetBundleMain = package;
    const auto names = package->GetAllAssetNames();
    std::shared_ptr<engine::GameObject> templ;
    if (!names.empty()) {
      // The first asset listed is taken as the picture's template; other names are ignored.
      std::shared_ptr<engine::GameObject> built = co_await package->LoadAssetAsync(names.front());
      templ = std::move(built);
    }
    if (templ) {
      ok = true;
      m_assetImagePrefab = engine::Ref(templ->GetComponent<colouring::AssetImage>());
      if (auto* prefab = m_assetImagePrefab.get(); prefab && numbers) {
        std::shared_ptr<colouring::NumbersModel> model = co_await std::move(*numbers);
        // UnloadAssetImage may have destroyed the template while the model was loading, so the
        // handle is tested again and the pointer taken before the await is not used.
        if (engine::Alive(m_assetImagePrefab)) m_assetImagePrefab->NumberModelPtr(std::move(model));
      }
    } else {
      DDebug::LogError("The package of " + ImageID + " holds no picture");
    }
  }
  // A model still loading is stored all the same for the next open.
  if (numbers && !numbers->IsCompleted()) engine::Forget(std::move(*numbers));
  // Released before the event, so that handlers already see IsLoadingAsset() as false.
  loadingAsset.Release();
  // Cancel subscribers belong to the load that has just ended; a later CancelLoadingAsset must not
  // reach them.
  OnLoadingCancel.Clear();
  // Sent on failure too, including when there was no catalogue record or data manager, so a
  // listener is not left waiting.
  core::SystemExtends::SafeInvoke(OnLoadingAssetEnded, ok);
}

void WorkData::CancelLoadingAsset() {
  // Only tells the subscribers. The ending event still comes from the running TryLoadAssetImage,
  // once its awaits return.
  core::SystemExtends::CatchedInvoke([this] { OnLoadingCancel.Invoke(); });
  OnLoadingCancel.Clear();
}

bool WorkData::SetAssetPackage(std::shared_ptr<engine::AssetPackage> package,
                               std::shared_ptr<colouring::NumbersModel> numbers) {
  const auto names = package ? package->GetAllAssetNames() : std::vector<std::string>{};
  std::shared_ptr<engine::GameObject> templ = names.empty() ? nullptr : package->LoadAsset(names.front());
  auto* prefab = templ ? templ->GetComponent<colouring::AssetImage>() : nullptr;
  if (!prefab) {
    DDebug::LogError("The package of " + ImageID + " holds no picture");
    return false;
  }
  // Members change only after the picture has been found, so a refused package leaves the work as
  // it was. No event is sent; the return value is the whole answer.
  m_assetBundleMain = std::move(package);
  m_assetImagePrefab = engine::Ref(prefab);
  prefab->NumberModelPtr(std::move(numbers));
  return true;
}

void WorkData::UnloadAssetImage() {
  // Goes from the dependent to the source: the instance, then the template, then the package they
  // came from. Each part is tested and reset, so a second call does nothing, and with the template
  // gone the next TryLoad loads afresh.
  if (auto* instance = m_assetImageInstance.get()) engine::Destroy(instance->gameObject());
  m_assetImageInstance.reset();
  if (auto* prefab = m_assetImagePrefab.get()) engine::DestroyImmediate(prefab->gameObject());
  m_assetImagePrefab.reset();
  if (m_assetBundleMain) m_assetBundleMain->Unload(true);
  m_assetBundleMain.reset();
}

}  // namespace works
