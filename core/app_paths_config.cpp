#include "core/app_paths_config.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "core/ddebug.h"
#include "engine/application.h"
#include "platform/crash_reporter.h"

namespace core {
namespace {

namespace fs = std::filesystem;

struct Paths {
  std::string saves;
  std::string savedImages;
  std::string downloads;
  std::string streamingAssets;
  std::string host;
};

std::string WithSlash(std::string folder) {
  if (folder.empty()) return folder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder + "/";
}

void CreateFolder(const std::string& folder) {
  std::error_code ec;
  if (fs::exists(folder, ec)) return;
  fs::create_directories(folder, ec);
  if (ec) DDebug::LogError("Cannot create folder " + folder + ": " + ec.message());
}

// Deletes every file directly inside the temporary-cache folder; the first
// failure stops it.
void ClearTemporaryCache() {
  const std::string cache = engine::Application::temporaryCachePath();
  if (cache.empty()) return;
  std::error_code ec;
  if (!fs::is_directory(cache, ec)) return;
  try {
    for (const auto& entry : fs::directory_iterator(cache)) {
      if (entry.symlink_status().type() == fs::file_type::directory) continue;
      fs::remove(entry.path());
    }
  } catch (const std::exception& e) {
    platform::CrashReporter::RecordException(e.what());
    DDebug::LogError(std::string("ClearCacheError: ") + e.what());
  }
}

Paths Build() {
  Paths p;
  const std::string data = engine::Application::persistentDataPath();
  p.host = AppPathsConfig::DefaultHost;
  p.streamingAssets = WithSlash(engine::Application::streamingAssetsPath());
  if (data.empty()) {
    DDebug::LogError("AppPathsConfig: no persistent data folder (no App)");
    return p;
  }
  p.saves = WithSlash(data) + "Saves/";
  p.savedImages = WithSlash(data) + "SavedImages/";
  p.downloads = WithSlash(data) + "StreamingAssets/";
  CreateFolder(p.saves);
  CreateFolder(p.savedImages);
  CreateFolder(p.downloads);
  ClearTemporaryCache();
  return p;
}

std::mutex& PathsMutex() {
  static std::mutex m;
  return m;
}

// The strings live for the whole process, so references handed out stay valid.
struct Slot {
  Paths paths;
  bool built = false;
};

Slot& TheSlot() {
  static Slot slot;
  return slot;
}

Paths& Get() {
  std::lock_guard lock(PathsMutex());
  Slot& slot = TheSlot();
  if (!slot.built) {
    slot.paths = Build();
    slot.built = true;
  }
  return slot.paths;
}

}  // namespace

const std::string& AppPathsConfig::SavesPath() { return Get().saves; }
const std::string& AppPathsConfig::SavedImagesPath() { return Get().savedImages; }
const std::string& AppPathsConfig::DownloadsPath() { return Get().downloads; }
const std::string& AppPathsConfig::StreamingAssetsPath() { return Get().streamingAssets; }

std::string AppPathsConfig::Host() {
  Paths& p = Get();
  std::lock_guard lock(PathsMutex());
  return p.host;
}

void AppPathsConfig::SetHost(const std::string& host) {
  Paths& p = Get();
  std::lock_guard lock(PathsMutex());
  if (host != p.host) p.host = host;
}

void AppPathsConfig::Reinitialize() {
  Paths fresh = Build();
  std::lock_guard lock(PathsMutex());
  TheSlot().paths = std::move(fresh);
  TheSlot().built = true;
}

}  // namespace core
