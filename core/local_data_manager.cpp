/*
 * Finds, reads, writes and deletes cached files by name, falling back to shipped copies fetched by
 * web request. GetLocalFileBytes joins most of it: it waits for its turn on the name, tries the
 * downloaded file, then the shipped one, decodes that and hands the result to SaveToLocalBytes.
 * File reads, writes and decoding of raw bytes run on the pool, while the shared list of busy
 * names is changed only in the coroutines around them. Missing or unreadable content comes back as
 * null or false.
 */
#include "core/local_data_manager.h"

#include <lzf.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unordered_set>

#include "core/crash_reporter.h"
#include "core/ddebug.h"
#include "core/file_names.h"
#include "core/core_hooks.h"
#include "engine/package/asset_package.h"
#include "engine/slots.h"
#include "engine/web/web_request.h"

namespace core {
namespace {

namespace fs = std::filesystem;

// The list is found through the engine's world by the local Slot type and returned by reference,
// so each caller changes the same set.
std::unordered_set<std::string>& BusyNames() {
  struct Slot {
    std::unordered_set<std::string> names;
  };
  return engine::World().Get<Slot>().names;
}

bool AppControllerExists() { return CallHook(&CoreHooks::appControllerExists); }

// Takes the name off the busy list when it goes out of scope.
class BusyName {
 public:
  // The set does not count holders, so two for one name would both end with the first release.
  // Create this only after WaitForName returned true, with no suspension in between.
  explicit BusyName(std::string name) : m_name(std::move(name)) { BusyNames().insert(m_name); }
  ~BusyName() { Release(); }
  BusyName(const BusyName&) = delete;
  BusyName& operator=(const BusyName&) = delete;
  // m_held makes a second call do nothing. After an early release another request may hold the
  // same name, and the destructor must not erase that entry.
  void Release() {
    if (m_held) BusyNames().erase(m_name);
    m_held = false;
  }

 private:
  std::string m_name;
  bool m_held = true;
};

// Carries the error text back from the pool so that the caller can log it after resuming. An empty
// file counts as success with empty bytes.
struct ReadResult {
  std::optional<LocalDataManager::Bytes> bytes;
  std::string error;
};

ReadResult ReadAll(const std::string& path) {
  ReadResult r;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    r.error = "cannot open " + path;
    return r;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // tellg gives -1 on failure, which must not reach the conversion to size_t.
  if (size < 0) {
    r.error = "cannot read " + path;
    return r;
  }
  in.seekg(0);
  LocalDataManager::Bytes bytes(static_cast<std::size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    r.error = "cannot read " + path;
    return r;
  }
  r.bytes = std::move(bytes);
  return r;
}

// One attempt: the bytes to a temporary file, checked, then renamed over the target.
bool WriteAttempt(const std::string& path, const LocalDataManager::Bytes& bytes) {
  std::error_code ec;
  const fs::path target(path);
  const fs::path folder = target.parent_path();
  // Creating a missing folder uses up this attempt: it returns false and leaves the writing to the
  // next call, so callers need to try more than once.
  if (!fs::is_directory(folder, ec)) {
    fs::create_directories(folder, ec);
    return false;
  }
  // The temporary file sits beside the target, which keeps the rename within one folder.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    if (!bytes.empty()) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing brings buffered write errors out before the stream is tested. The enclosing block
    // then closes the file ahead of the size check and rename.
    out.flush();
    if (!out) {
      out.close();
      fs::remove(temporary, ec);
      return false;
    }
  }
  // On error file_size returns the largest value and sets ec, so both are looked at.
  if (fs::file_size(temporary, ec) != bytes.size() || ec) {
    fs::remove(temporary, ec);
    return false;
  }
  fs::rename(temporary, target, ec);
  if (ec) {
    fs::remove(temporary, ec);
    return false;
  }
  return fs::exists(target, ec) && fs::file_size(target, ec) == bytes.size();
}

}  // namespace

std::string LocalDataManager::FileUrl(const std::string& path) {
  static const char* kHex = "0123456789ABCDEF";
  std::string url = "file://";
  // Taken as unsigned char so that bytes above 127 are valid for isalnum and give a table index of
  // 0..15. A space becomes %20, and each byte of a UTF-8 character is escaped on its own.
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

bool LocalDataManager::CheckName(const std::string& name) {
  if (IsPlainRelativePath(name)) return true;
  // Called for its report of the bad name; the result is not needed.
  CheckedFileName(name, "local file name");
  return false;
}

bool LocalDataManager::ExistsDownloadedFile(const std::string& name) {
  // Tests the name without CheckName, so asking about an unusable name gives a plain false.
  if (!IsPlainRelativePath(name)) return false;
  std::error_code ec;
  return fs::is_regular_file(DownloadedPath(name), ec);
}

engine::Task<std::optional<LocalDataManager::Bytes>> LocalDataManager::ReadShipped(std::string path) {
  // Without a streaming folder no request is made.
  if (AppPathsConfig::StreamingAssetsPath().empty()) co_return std::nullopt;
  auto request = engine::WebRequest::Get(FileUrl(path));
  request->Send();
  co_await request->Wait();
  if (!request->IsSuccess()) co_return std::nullopt;
  co_return request->Bytes();
}

engine::Task<bool> LocalDataManager::ExistsEmbeddedFile(std::string name) {
  if (!CheckName(name)) co_return false;
  // Existence is found by reading the whole file, so this costs as much as GetEmbeddedBytes.
  std::optional<Bytes> bytes = co_await ReadShipped(EmbeddedPath(name));
  co_return bytes.has_value();
}

engine::Task<std::optional<LocalDataManager::Bytes>> LocalDataManager::GetDownloadedBytes(std::string name) {
  // Does not consult the busy list, which lets GetLocalFileBytes call it while holding the name
  // itself.
  if (!CheckName(name) || !ExistsDownloadedFile(name)) co_return std::nullopt;
  auto read = [path = DownloadedPath(name)] { return ReadAll(path); };
  ReadResult result = co_await engine::RunOnPool(std::move(read));
  if (!result.bytes) DDebug::LogError(result.error);
  co_return std::move(result.bytes);
}

engine::Task<std::optional<LocalDataManager::Bytes>> LocalDataManager::GetEmbeddedBytes(std::string name) {
  if (!CheckName(name)) co_return std::nullopt;
  std::optional<Bytes> bytes = co_await ReadShipped(EmbeddedPath(name));
  co_return bytes;
}

bool LocalDataManager::IsBusy(const std::string& name) { return BusyNames().count(name) != 0; }

engine::Task<bool> LocalDataManager::WaitForName(const std::string& name) {
  // After the name comes free one more frame passes and it is tested again, since another waiter
  // may have taken it. A name that is free at once returns true without asking about the app
  // controller. The name is a reference, so callers keep it alive while they wait.
  while (IsBusy(name)) {
    while (IsBusy(name) && AppControllerExists()) co_await engine::NextFrame();
    co_await engine::NextFrame();
    if (!AppControllerExists()) co_return false;
  }
  co_return true;
}

engine::Task<std::optional<LocalDataManager::Bytes>> LocalDataManager::GetLocalFileBytes(std::string name,
                                                                                          bool decodeEmbeddedBytes,
                                                                                          bool loadEmbedded,
                                                                                          std::size_t maxDecodedBytes) {
  if (!CheckName(name)) co_return std::nullopt;
  const bool free = co_await WaitForName(name);
  if (!free) co_return std::nullopt;
  BusyName busy(name);
  std::optional<Bytes> downloaded = co_await GetDownloadedBytes(name);
  // An empty downloaded file is treated like a missing one and falls through to the shipped copy.
  if (downloaded && !downloaded->empty()) co_return downloaded;
  if (!loadEmbedded) co_return std::nullopt;
  std::optional<Bytes> shipped = co_await GetEmbeddedBytes(name);
  if (!shipped || shipped->empty()) co_return std::nullopt;
  if (!decodeEmbeddedBytes) co_return shipped;
  auto decode = [data = std::move(*shipped), maxDecodedBytes] { return DecodeLzf(data, maxDecodedBytes); };
  std::optional<Bytes> decoded = co_await engine::RunOnPool(std::move(decode));
  if (!decoded || decoded->empty()) co_return decoded;
  // SaveToLocalBytes waits for this same name, so holding on to it here would leave the save
  // waiting for its own caller.
  busy.Release();
  // The outcome is ignored: the caller gets the decoded bytes even when they could not be cached.
  const bool saved = co_await SaveToLocalBytes(name, *decoded);
  (void)saved;
  co_return decoded;
}

engine::Task<bool> LocalDataManager::SaveToLocalBytes(std::string name, Bytes bytes) {
  if (!CheckName(name)) co_return false;
  const bool free = co_await WaitForName(name);
  if (!free) co_return false;
  BusyName busy(name);
  // Shared so that the attempts reuse one buffer instead of copying it for each job.
  auto data = std::make_shared<const Bytes>(std::move(bytes));
  const std::string path = DownloadedPath(name);
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto write = [path, data] { return WriteAttempt(path, *data); };
    const bool written = co_await engine::RunOnPool(std::move(write));
    if (written) co_return true;
  }
  co_return false;
}

engine::Task<std::shared_ptr<engine::AssetPackage>> LocalDataManager::GetDownloadedAssetBundle(std::string name) {
  // Asset packages are loaded without taking a turn on the busy list.
  if (!CheckName(name) || !ExistsDownloadedFile(name)) co_return nullptr;
  std::shared_ptr<engine::AssetPackage> package =
      co_await engine::AssetPackage::LoadFromFileAsync(DownloadedPath(name));
  co_return package;
}

engine::Task<std::shared_ptr<engine::AssetPackage>> LocalDataManager::GetEmbeddedAssetBundle(std::string name) {
  if (!CheckName(name)) co_return nullptr;
  std::optional<Bytes> bytes = co_await ReadShipped(EmbeddedPath(name));
  if (!bytes || bytes->empty()) co_return nullptr;
  std::shared_ptr<engine::AssetPackage> package = co_await engine::AssetPackage::LoadFromMemoryAsync(std::move(*bytes));
  co_return package;
}

void LocalDataManager::DeleteLocalFile(const std::string& name) {
  if (!CheckName(name)) return;
  try {
    const fs::path path = DownloadedPath(name);
    // A file that is already gone is no error. These overloads throw on failure, which the handler
    // turns into a report.
    if (fs::exists(path)) fs::remove(path);
  } catch (const std::exception& e) {
    CrashReporter::RecordException(e.what());
  }
}

std::optional<LocalDataManager::Bytes> LocalDataManager::DecodeLzf(const Bytes& data, std::size_t maxOutput) {
  // Empty input decodes to empty bytes, not null, so callers can tell it from damaged data.
  if (data.empty()) return Bytes{};
  if (maxOutput > 0) {
    // One pass into the largest output allowed: more than that is refused.
    Bytes out(maxOutput);
    // lzf_decompress returns 0 for any failure and gives the reason in errno: E2BIG means the
    // output buffer was too small.
    errno = 0;
    const unsigned int n = lzf_decompress(data.data(), static_cast<unsigned int>(data.size()), out.data(),
                                          static_cast<unsigned int>(out.size()));
    if (n == 0) {
      DDebug::LogError(errno == E2BIG ? "LZF data decodes to more than " + std::to_string(maxOutput) + " bytes"
                                      : std::string("LZF data does not decode"));
      return std::nullopt;
    }
    out.resize(n);
    return out;
  }
  constexpr std::size_t kLimit = std::size_t{1} << 30;
  // The stream does not state its decoded size, so the buffer starts at four times the input, at
  // least 256, and doubles up to 1 GiB. 100 bytes try 400, 800, 1600 and so on; 50 bytes start at
  // 256.
  std::size_t capacity = std::max<std::size_t>(data.size() * 4, 256);
  while (capacity <= kLimit) {
    Bytes out(capacity);
    errno = 0;
    const unsigned int n = lzf_decompress(data.data(), static_cast<unsigned int>(data.size()), out.data(),
                                          static_cast<unsigned int>(out.size()));
    if (n > 0) {
      out.resize(n);
      return out;
    }
    // Only a buffer that was too small is worth another round; damaged data would fail at any
    // size.
    if (errno != E2BIG) return std::nullopt;
    capacity *= 2;
  }
  return std::nullopt;
}

}  // namespace core
