#pragma once
// Application facts: the data folders, network reachability, the platform
// profile, and the pause, focus, low-memory and quit notifications.
//
// ApplicationState belongs to the App; engine::Application is the static
// facade over App::Current() that game code uses.

#include <filesystem>
#include <string>

#include "engine/event.h"

namespace engine {

struct AppOptions;

enum class NetworkReachability {
  NotReachable,
  ReachableViaCarrierDataNetwork,
  ReachableViaLocalAreaNetwork,
};

enum class RuntimePlatform {
  Android,
  IPhonePlayer,
};

class ApplicationState {
 public:
  // Resolves and creates the folders:
  //   persistent data: --data-dir, else $XDG_DATA_HOME/zelvo, else ~/.local/share/zelvo
  //   streaming assets: --assets-dir, else the first of <exe dir>/assets,
  //     <exe dir>/../share/zelvo/assets, and the assets/ of a source tree that
  //     holds the executable's folder
  //   temporary cache: <data dir>/cache with --data-dir, else
  //     $XDG_CACHE_HOME/zelvo or ~/.cache/zelvo
  explicit ApplicationState(const AppOptions& options);
  ~ApplicationState();
  ApplicationState(const ApplicationState&) = delete;
  ApplicationState& operator=(const ApplicationState&) = delete;

  const std::filesystem::path& persistentDataPath() const { return m_persistentDataPath; }
  const std::filesystem::path& streamingAssetsPath() const { return m_streamingAssetsPath; }
  const std::filesystem::path& temporaryCachePath() const { return m_temporaryCachePath; }
  // The folder of the installed program.
  const std::filesystem::path& dataPath() const { return m_dataPath; }

  NetworkReachability internetReachability() const { return m_reachability; }
  void SetInternetReachability(NetworkReachability r) { m_reachability = r; }

  bool isEditor() const { return false; }
  RuntimePlatform platform() const { return m_platform; }
  void SetPlatform(RuntimePlatform p) { m_platform = p; }  // tests of the other platform's paths

  bool isPaused() const { return m_paused; }
  bool isFocused() const { return m_focused; }

  // Raised on the main thread.
  Event<bool>& OnPauseChanged() { return m_onPause; }
  Event<bool>& OnFocusChanged() { return m_onFocus; }
  Event<>& OnLowMemory() { return m_onLowMemory; }
  Event<>& OnQuitting() { return m_onQuit; }

  // Set the state and raise the events (the scene manager's broadcasts call these).
  void NotifyPause(bool paused);
  void NotifyFocus(bool focused);
  void NotifyQuit();
  void NotifyLowMemory();

 private:
  std::filesystem::path m_persistentDataPath;
  std::filesystem::path m_streamingAssetsPath;
  std::filesystem::path m_temporaryCachePath;
  std::filesystem::path m_dataPath;
  NetworkReachability m_reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
  RuntimePlatform m_platform = RuntimePlatform::Android;
  bool m_paused = false;
  bool m_focused = true;
  Event<bool> m_onPause;
  Event<bool> m_onFocus;
  Event<> m_onLowMemory;
  Event<> m_onQuit;
};

// The current App's application state. Without an App the paths are empty,
// the network counts as unreachable and the events are inert.
class Application {
 public:
  static std::string persistentDataPath();
  static std::string streamingAssetsPath();
  static std::string temporaryCachePath();
  static std::string dataPath();
  static NetworkReachability internetReachability();
  static bool isEditor() { return false; }
  static RuntimePlatform platform();
  static bool isPaused();
  static bool isFocused();
  static Event<bool>& OnPauseChanged();
  static Event<bool>& OnFocusChanged();
  static Event<>& OnLowMemory();
  static Event<>& OnQuitting();
  // Asks the App to end after this frame.
  static void Quit(int exitCode = 0);

  static ApplicationState* State();
};

}  // namespace engine
