#pragma once
// The content cache: files by plain name in the downloads folder
// (AppPathsConfig::DownloadsPath) with the read-only shipped copies
// (AppPathsConfig::StreamingAssetsPath) as fallback. Downloaded copies always
// win. Record files go through the serializer; raw byte files take turns per
// name through a busy list that only the main thread touches. Shipped copies
// are read through the engine's web request (file:// addresses), as the
// platform profile reads its app package.
//
// Names are relative to either folder; a name that is not a plain relative
// path (see core/file_names.h) is refused and logged.
//
// Everything starts on the main thread; tasks resume there.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/app_paths_config.h"
#include "core/serialization/serializer.h"
#include "engine/scheduler.h"
#include "engine/task.h"

namespace catalogue {
class ImagesInfo;
}
namespace engine {
class AssetPackage;
}

namespace core {

class LocalDataManager {
 public:
  using Bytes = std::vector<std::uint8_t>;

  static std::string DownloadedPath(const std::string& name) { return AppPathsConfig::DownloadsPath() + name; }
  static std::string EmbeddedPath(const std::string& name) { return AppPathsConfig::StreamingAssetsPath() + name; }
  // A file:// address of a local path.
  static std::string FileUrl(const std::string& path);
  // The name is usable (logged when not).
  static bool CheckName(const std::string& name);

  static bool ExistsDownloadedFile(const std::string& name);
  static engine::Task<bool> ExistsEmbeddedFile(std::string name);

  // ---- record files ----

  template <class T>
  static engine::Task<std::shared_ptr<T>> GetDownloadedFileAsync(std::string name) {
    if (!CheckName(name) || !ExistsDownloadedFile(name)) co_return nullptr;
    std::shared_ptr<T> record = co_await Serialization::Serializer::LoadFromFileAsync<T>(DownloadedPath(name));
    co_return record;
  }

  template <class T>
  static engine::Task<std::shared_ptr<T>> GetEmbeddedFile(std::string name) {
    if (!CheckName(name)) co_return nullptr;
    std::optional<Bytes> bytes = co_await ReadShipped(EmbeddedPath(name));
    if (!bytes) co_return nullptr;
    std::shared_ptr<T> record = co_await Serialization::Serializer::LoadFromBytesAsync<T>(std::move(*bytes));
    co_return record;
  }

  template <class T>
  static engine::Task<std::shared_ptr<T>> GetLocalFile(std::string name) {
    std::shared_ptr<T> record = co_await GetDownloadedFileAsync<T>(name);
    if (record) co_return record;
    std::shared_ptr<T> shipped = co_await GetEmbeddedFile<T>(std::move(name));
    co_return shipped;
  }

  template <class T>
  static engine::Task<bool> SaveToLocalFileAsync(std::string name, std::shared_ptr<T> record) {
    if (!CheckName(name)) co_return false;
    const bool saved = co_await Serialization::Serializer::SaveToFileAsync(DownloadedPath(name), std::move(record));
    co_return saved;
  }

  // ---- raw bytes ----

  // Null when missing or unreadable (an input/output failure is logged).
  static engine::Task<std::optional<Bytes>> GetDownloadedBytes(std::string name);
  // The shipped copy, or null.
  static engine::Task<std::optional<Bytes>> GetEmbeddedBytes(std::string name);
  // The downloaded copy when not empty; otherwise, with `loadEmbedded`, the
  // shipped copy, LZF-decoded when `decodeEmbeddedBytes` (the decoded copy is
  // then cached in the downloads folder; with `maxDecodedBytes` above 0 a
  // copy that would decode to more is refused). Waits while the name is busy.
  static engine::Task<std::optional<Bytes>> GetLocalFileBytes(std::string name, bool decodeEmbeddedBytes,
                                                              bool loadEmbedded, std::size_t maxDecodedBytes = 0);
  // Up to three attempts; each writes a temporary file and renames it over
  // the target, so a torn write never leaves a truncated file under the name.
  static engine::Task<bool> SaveToLocalBytes(std::string name, Bytes bytes);

  // ---- asset packages ----

  // The package file in the downloads folder, loaded through the engine;
  // null when it is missing or does not load (logged).
  static engine::Task<std::shared_ptr<engine::AssetPackage>> GetDownloadedAssetBundle(std::string name);
  // The shipped copy, read from the streaming folder and loaded from memory;
  // null when there is none or it does not load.
  static engine::Task<std::shared_ptr<engine::AssetPackage>> GetEmbeddedAssetBundle(std::string name);

  // ---- the catalogue cache ----
  // Templates over the catalogue's types (catalogue/images_info.h, included
  // where they are called), so core names them without including them.

  // "image_list.bin", else the legacy "images.bin" converted (and deleted).
  template <class Images = catalogue::ImagesInfo>
  static engine::Task<std::shared_ptr<Images>> GetDownloadedImages() {
    if (ExistsDownloadedFile(AppPathsConfig::ImagesFile)) {
      std::shared_ptr<typename Images::ImageList> list =
          co_await GetDownloadedFileAsync<typename Images::ImageList>(AppPathsConfig::ImagesFile);
      if (!list) co_return nullptr;
      co_return Images::CreateNew(std::move(list));
    }
    if (ExistsDownloadedFile(AppPathsConfig::ImagesOldFile)) {
      std::shared_ptr<Images> old = co_await GetDownloadedFileAsync<Images>(AppPathsConfig::ImagesOldFile);
      co_await engine::NextFrame();
      DeleteLocalFile(AppPathsConfig::ImagesOldFile);
      if (!old) co_return nullptr;
      old->ConvertFromOld();
      co_return Images::CreateNew(old->SerializedList);
    }
    co_return nullptr;
  }
  template <class Images = catalogue::ImagesInfo>
  static engine::Task<std::shared_ptr<Images>> GetEmbeddedImages() {
    std::shared_ptr<typename Images::ImageList> list =
        co_await GetEmbeddedFile<typename Images::ImageList>(AppPathsConfig::ImagesFile);
    if (!list) co_return nullptr;
    co_return Images::CreateNew(std::move(list));
  }

  // Deletes the downloaded copy; a failure goes to the crash reporter.
  static void DeleteLocalFile(const std::string& name);

  // ---- support ----

  // The LibLZF stream format; null when the data does not decode or, with
  // `maxOutput` above 0, would decode to more than that many bytes (logged).
  static std::optional<Bytes> DecodeLzf(const Bytes& data, std::size_t maxOutput = 0);
  // True while a raw-byte read or write of the name runs. Main thread only.
  // A request that waited for a busy name gives up when the app controller
  // is gone (CoreHooks::appControllerExists).
  static bool IsBusy(const std::string& name);

 private:
  static engine::Task<std::optional<Bytes>> ReadShipped(std::string path);
  static engine::Task<bool> WaitForName(const std::string& name);
};

}  // namespace core
