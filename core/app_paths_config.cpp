/*
 * Works out the app's folders and holds the current content host, both in one slot per App guarded
 * by a mutex. The public accessors go through Get, which runs Build on first use: it joins the
 * paths, creates the writable folders and empties the temporary cache. Later calls return the
 * stored strings.
 */
#include "core/app_paths_config.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "core/crash_reporter.h"
#include "core/ddebug.h"
#include "engine/application.h"
#include "engine/slots.h"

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
  // An empty folder stays empty; adding the slash would turn it into the file system's root.
  if (folder.empty()) return folder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder + "/";
}

// Uses the error-code overloads, so a failure is logged rather than thrown and the path is still
// handed out.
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
      // The type is taken without following links, so a link to a folder is removed as a link and
      // its target is left alone.
      if (entry.symlink_status().type() == fs::file_type::directory) continue;
      fs::remove(entry.path());
    }
  } catch (const std::exception& e) {
    CrashReporter::RecordException(e.what());
    DDebug::LogError(std::string("ClearCacheError: ") + e.what());
  }
}

Paths Build() {
  Paths p;
  const std::string data = engine::Application::persistentDataPath();
  p.host = AppPathsConfig::DefaultHost;
  p.streamingAssets = WithSlash(engine::Application::streamingAssetsPath());
  // Host and shipped content are already filled in here, so they can be read without a data
  // folder. The empty saves path tells Get to build again.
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

// This App's folders, set up on first use; the strings live as long as the
// App, so references handed out stay valid for its run.
struct Slot {
  std::mutex mutex;
  Paths paths;
  bool built = false;
};

Slot& TheSlot() { return engine::World().Get<Slot>(); }

// The lock covers the build, so two threads making the first call cannot both run it. It is
// released on return; once built is set, the folder strings are not reassigned.
Paths& Get() {
  Slot& slot = TheSlot();
  std::lock_guard lock(slot.mutex);
  if (!slot.built) {
    slot.paths = Build();
    // Read with no data folder (no App yet): built again on the next read.
    slot.built = !slot.paths.saves.empty();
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
  // Get has already released this non-recursive mutex, so it can be taken again; calling Get while
  // holding it would deadlock. The host is returned as a copy because SetHost may replace the
  // string.
  std::lock_guard lock(TheSlot().mutex);
  return p.host;
}

void AppPathsConfig::SetHost(const std::string& host) {
  Paths& p = Get();
  std::lock_guard lock(TheSlot().mutex);
  if (host != p.host) p.host = host;
}

}  // namespace core
